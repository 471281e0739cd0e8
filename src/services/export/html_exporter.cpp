#include "services/export/html_exporter.h"

#include <QTextDocument>

namespace qz {

void HtmlExporter::export_(const Proposal& Record, const QString& FilePath) const {
  exporters::write_text_file(FilePath, build_document(Record)->toHtml());
}

}  // namespace qz
