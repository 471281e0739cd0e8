#include "services/export/base.h"

#include <QTextDocument>

#include "core/atomic_file.h"
#include "services/document/frames.h"
#include "services/document/print_layout.h"

namespace qz {

std::unique_ptr<QTextDocument> BaseExporter::build_document(const Proposal& Record) {
  auto Document = std::make_unique<QTextDocument>();
  Document->setHtml(import_frames::strip_editor_only_html(Record.ContentHtml));
  print_layout::remove_editor_markers(*Document);
  return Document;
}

const ThemeDefinition& BaseExporter::theme_for(const Proposal& Record) { return print_layout::theme_for(Record); }

}  // namespace qz

namespace qz::exporters {

void write_text_file(const QString& FilePath, const QString& Text) {
#ifdef Q_OS_WIN
  atomic_file::write(FilePath, QString(Text).replace(QLatin1Char('\n'), QLatin1String("\r\n")).toUtf8());
#else
  atomic_file::write(FilePath, Text.toUtf8());
#endif
}

}  // namespace qz::exporters
