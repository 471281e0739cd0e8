/*
 * Writes the export copy's text without picture placeholders; the unnamed copy lives until the
 * statement ends.
 */
#include "services/export/txt_exporter.h"

#include <QTextDocument>

#include "services/export/export_pictures.h"

namespace qz {

void TxtExporter::export_(const Proposal& Record, const QString& FilePath) const {
  exporters::write_text_file(FilePath, export_pictures::plain_text_without_pictures(*build_document(Record)));
}

}  // namespace qz
