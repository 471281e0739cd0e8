// The ribbon's formatting commands: character toggles, headings, alignment, lists, pictures
// and tables, applied to the editor's document through a copy of its caret cursor.

#include <QFileInfo>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextListFormat>
#include <QTextTableFormat>
#include <QUrl>

#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/format_controls.h"
#include "screens/proposal_maker/editor/format_widgets.h"
#include "services/document/print_layout.h"
#include "utils/html.h"
#include "widgets/file_dialog_folder.h"
#include "widgets/prompter.h"

namespace qz {

namespace {

// Only the width goes into the picture's tag, so the height follows from the picture's
// proportions: 800 by 600 is shown at 400 by 300.
constexpr int PICTURE_WIDTH = 400;

// The size a heading of Level prints at, so that the editor shows the heading as the page will.
double heading_point_size(int Level) { return print_layout::heading_point_size(Level); }

}  // namespace

// The format at the caret decides the new state for the whole selection, so text of mixed weight
// becomes uniform. A weight of Bold or heavier turns to Normal, and a lighter one to Bold. Only
// the toggled property is set, so the others survive the merge; a Kind that matches none leaves
// the format empty and changes nothing.
void FormatControls::toggle_char_format(const QString& Kind) {
  if (widgets_.editor == nullptr || widgets_.editor->is_write_locked()) return;
  const QTextCharFormat Current = widgets_.editor->textCursor().charFormat();
  QTextCharFormat Format;
  if (Kind == QLatin1String("bold"))
    Format.setFontWeight(Current.fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
  else if (Kind == QLatin1String("italic"))
    Format.setFontItalic(!Current.fontItalic());
  else if (Kind == QLatin1String("underline"))
    Format.setFontUnderline(!Current.fontUnderline());
  widgets_.editor->mergeCurrentCharFormat(Format);
  schedule_format_controls_refresh();
}

// A heading is written in two parts: the level on the paragraph, and the weight and size on its
// characters. The level marks the structure but does not by itself enlarge the letters, so both
// merges are needed.
void FormatControls::apply_heading(int Level) {
  if (widgets_.editor == nullptr || widgets_.editor->is_write_locked()) return;
  QTextCursor Cursor = widgets_.editor->textCursor();
  if (!Cursor.hasSelection()) Cursor.select(QTextCursor::BlockUnderCursor);
  QTextBlockFormat BlockFormat;
  BlockFormat.setHeadingLevel(Level);
  Cursor.mergeBlockFormat(BlockFormat);
  QTextCharFormat CharFormat;
  CharFormat.setFontWeight(QFont::Bold);
  CharFormat.setFontPointSize(heading_point_size(Level));
  Cursor.mergeCharFormat(CharFormat);
  schedule_format_controls_refresh();
}

// Alignment belongs to the paragraph, so no selection is needed. None of the controls that the
// refresh updates shows it, so no refresh is scheduled.
void FormatControls::set_alignment(Qt::Alignment Alignment) {
  if (widgets_.editor == nullptr || widgets_.editor->is_write_locked()) return;
  QTextCursor Cursor = widgets_.editor->textCursor();
  QTextBlockFormat BlockFormat = Cursor.blockFormat();
  BlockFormat.setAlignment(Alignment);
  Cursor.mergeBlockFormat(BlockFormat);
}

// Style must hold a QTextListFormat::Style value, because the cast does not check it. Those values
// are negative, ListDisc being -1, so zero is not a usable default.
void FormatControls::apply_list(int Style) {
  if (widgets_.editor == nullptr || widgets_.editor->is_write_locked()) return;
  QTextCursor Cursor = widgets_.editor->textCursor();
  QTextListFormat ListFormat;
  ListFormat.setStyle(static_cast<QTextListFormat::Style>(Style));
  Cursor.createList(ListFormat);
}

void FormatControls::on_insert_image_clicked() {
  if (widgets_.editor == nullptr || widgets_.editor->is_write_locked()) return;
  const QString Path = file_dialog_folder::get_open_file_name(window_, QStringLiteral("Insert Image"),
                                                              QStringLiteral("Images (*.png *.jpg *.jpeg *.gif)"));
  // The lock is tested again because it may have been set while the dialog was open. An empty path
  // means that no file was chosen.
  if (Path.isEmpty() || widgets_.editor->is_write_locked()) return;
  // The canonical path resolves symbolic links, but is empty if the file no longer exists; the
  // plain absolute path is then used.
  const QString Resolved = QFileInfo(Path).canonicalFilePath();
  const QString Absolute = Resolved.isEmpty() ? QFileInfo(Path).absoluteFilePath() : Resolved;
  // The picture is referenced where it lies, never copied; the address is escaped for the
  // attribute so no character of a file name can end it.
  const QString Uri = QString::fromUtf8(QUrl::fromLocalFile(Absolute).toEncoded());
  // The cursor is fetched after the dialog has closed, so the picture goes where the caret is now.
  QTextCursor Cursor = widgets_.editor->textCursor();
  Cursor.insertHtml(QStringLiteral("<img src=\"") + html::escape(Uri) + QStringLiteral("\" width=\"") +
                    QString::number(PICTURE_WIDTH) + QStringLiteral("\">"));
}

// Both numbers are asked for before the document is touched, so cancelling either question leaves
// it unchanged.
void FormatControls::on_insert_table_clicked() {
  if (widgets_.editor == nullptr || widgets_.editor->is_write_locked()) return;
  const std::optional<int> Rows =
      prompter::current().get_int(window_, QStringLiteral("Insert Table"), QStringLiteral("Rows:"), 3, 1, 20);
  if (!Rows) return;
  const std::optional<int> Columns =
      prompter::current().get_int(window_, QStringLiteral("Insert Table"), QStringLiteral("Columns:"), 3, 1, 10);
  // As with pictures, the lock may have changed while the questions were open, so it is tested
  // again just before the insertion.
  if (!Columns || widgets_.editor->is_write_locked()) return;
  QTextTableFormat TableFormat;
  TableFormat.setBorder(1);
  TableFormat.setCellPadding(4);
  QTextCursor Cursor = widgets_.editor->textCursor();
  Cursor.insertTable(*Rows, *Columns, TableFormat);
}

}  // namespace qz
