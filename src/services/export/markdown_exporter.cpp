#include "services/export/markdown_exporter.h"

#include <QTextDocument>

namespace qz {

void MarkdownExporter::export_(const Proposal& Record, const QString& FilePath) const {
  exporters::write_text_file(FilePath, build_document(Record)->toMarkdown());
}

}  // namespace qz
