#include "services/export/markdown_exporter.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "services/export/export_pictures.h"

namespace qz {

namespace {

// The Markdown writer reads the font of every format it writes. A format that sets nothing of its
// font gives the application's font itself, whose font data all threads share; read on a worker after
// the fonts changed (an import adds its fonts), that data's engines are dropped there and their
// faces freed under the interface thread, which crashes at its next layout in that face. Every
// fragment and block of the copy names the document's families, so the writer's fonts are its
// own; the Markdown it writes is the same.
void name_font_families(QTextDocument& Copy) {
  const QFont Default = Copy.defaultFont();
  QTextCharFormat Named;
  Named.setFontFamilies(Default.families().isEmpty() ? QStringList{Default.family()} : Default.families());
  const auto names_none = [](const QTextCharFormat& Format) {
    return !Format.hasProperty(QTextFormat::FontFamilies) && !Format.hasProperty(QTextFormat::FontFamily);
  };
  QTextCursor Cursor(&Copy);
  for (QTextBlock Block = Copy.begin(); Block.isValid(); Block = Block.next()) {
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (!Fragment.isValid() || !names_none(Fragment.charFormat())) continue;
      Cursor.setPosition(Fragment.position());
      Cursor.setPosition(Fragment.position() + Fragment.length(), QTextCursor::KeepAnchor);
      Cursor.mergeCharFormat(Named);
    }
    if (names_none(Block.charFormat())) {
      Cursor.setPosition(Block.position());
      Cursor.mergeBlockCharFormat(Named);
    }
  }
}

}  // namespace

void MarkdownExporter::export_(const Proposal& Record, const QString& FilePath) const {
  const std::unique_ptr<QTextDocument> Copy = build_document(Record);
  export_pictures::write_pictures_beside(*Copy, FilePath);
  name_font_families(*Copy);
  exporters::write_text_file(FilePath, Copy->toMarkdown());
}

}  // namespace qz
