#include "services/export/txt_exporter.h"

#include <QTextDocument>

namespace qz {

void TxtExporter::export_(const Proposal& Record, const QString& FilePath) const {
  exporters::write_text_file(FilePath, build_document(Record)->toPlainText());
}

}  // namespace qz
