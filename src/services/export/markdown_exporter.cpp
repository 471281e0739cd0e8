#include "services/export/markdown_exporter.h"

#include <QTextDocument>

#include "services/export/export_pictures.h"

namespace qz {

void MarkdownExporter::export_(const Proposal& Record, const QString& FilePath) const {
  const std::unique_ptr<QTextDocument> Copy = build_document(Record);
  export_pictures::write_pictures_beside(*Copy, FilePath);
  exporters::write_text_file(FilePath, Copy->toMarkdown());
}

}  // namespace qz
