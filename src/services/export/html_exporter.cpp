/*
 * Writes the proposal as one HTML file; pictures are embedded before toHtml, which writes the
 * names it finds then.
 */
#include "services/export/html_exporter.h"

#include <QTextDocument>

#include "services/export/export_pictures.h"

namespace qz {

void HtmlExporter::export_(const Proposal& Record, const QString& FilePath) const {
  const std::unique_ptr<QTextDocument> Copy = build_document(Record);
  export_pictures::embed_pictures(*Copy);
  exporters::write_text_file(FilePath, Copy->toHtml());
}

}  // namespace qz
