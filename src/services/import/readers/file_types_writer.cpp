#include "services/import/readers/file_types.h"

#include "services/docx/document.h"

#include <algorithm>

// The plain .docx of a read item list: headings, paragraphs, tables in "Table Grid" and page
// breaks, in the styles of the program's default template and nothing else.
namespace qz::import_file_types {

void write_items_as_docx(const ReadItems& Items, const QString& Output) {
  docx::Document Document = docx::Document::create();
  bool PendingBreak = false;
  for (const ReadItem& Item : Items) {
    if (Item.Kind == u"break") {
      PendingBreak = true;
      continue;
    }
    if (Item.Kind == u"table") {
      qsizetype Width = 1;
      for (const QStringList& Row : Item.Rows) Width = std::max(Width, Row.size());
      const docx::Table Table = Document.add_table(int(Item.Rows.size()), int(Width));
      Table.set_style(QStringLiteral("Table Grid"));
      for (size_t R = 0; R < Item.Rows.size(); ++R)
        for (qsizetype C = 0; C < Item.Rows[R].size(); ++C) Table.cell(int(R), int(C)).set_text(Item.Rows[R].at(C));
      // A table never takes the pending page break: the next heading or paragraph does.
      continue;
    }
    const docx::Paragraph Paragraph = Item.Kind == u"h"
                                          ? Document.add_heading(Item.Text, std::clamp(Item.Level, 1, 6))
                                          : Document.add_paragraph(Item.Text);
    if (PendingBreak) {
      Paragraph.set_page_break_before(true);
      PendingBreak = false;
    }
  }
  Document.save(Output);
}

}  // namespace qz::import_file_types
