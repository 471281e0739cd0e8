// The page furniture commands of the proposal maker: inserted pages. Each follows one pattern:
// a modal choice, the change only once it was accepted, the first pages settled, then a save.
#include <QMenu>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include "core/qt_connect.h"
#include "screens/proposal_maker/requirements.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/insert_page.h"
#include "screens/proposal_maker/editor/contents_numbers.h"
#include "screens/proposal_maker/editor/sheet_widgets.h"
#include "screens/proposal_maker/editor/sheet_controls.h"
#include "services/document/contents_page.h"
#include "services/document/print_layout.h"
#include "services/document/proposal_document.h"
#include "services/document/proposal_sections.h"
#include "services/templates/document.h"
#include "widgets/feedback.h"
#include "widgets/prompter.h"

namespace qz {

namespace {

// characterCount() includes the closing paragraph mark, so the last place a cursor can take is one
// less: "abc" counts 4 and gives 3, an empty document counts 1 and gives 0.
int last_position(const QTextDocument& Document) { return std::max(Document.characterCount() - 1, 0); }

}  // namespace

SheetControls::SheetControls(OpenProposal& Open, const SheetWidgets& Widgets, QWidget* Window)
    : open_(Open), widgets_(Widgets), window_(Window) {}

void SheetControls::on_insert_page_menu() {
  if (!require_open_proposal(window_, open_)) return;
  QMenu Menu(window_);
  Menu.setToolTipsVisible(true);
  // Set by the entry's handler, which a real menu runs while exec_menu is still open. The handler
  // holds it by reference; that works because the menu and the flag both belong to this call.
  bool IsTriggered = false;
  for (const insert_page::PageType& Type : insert_page::PAGE_TYPES()) {
    QAction* Entry = Menu.addAction(Type.Label);
    Entry->setToolTip(Type.Hint);
    Entry->setData(Type.Key);
    const QString Key = Type.Key;
    qz::connect(Entry, &QAction::triggered, this, [this, Key, &IsTriggered] {
      IsTriggered = true;
      on_insert_page(Key);
    });
  }
  QAction* Chosen = prompter::current().exec_menu(
      &Menu, widgets_.insert_page_button->mapToGlobal(widgets_.insert_page_button->rect().bottomLeft()));
  // A menu run by a stand-in hands the choice back without triggering it.
  if (Chosen != nullptr && !IsTriggered) Chosen->trigger();
}

// The cover and an existing Contents page are dealt with first, as neither needs a position. For
// the other pages the HTML is complete before the dialog opens, and the document is changed only
// after it is accepted. The guard is silent, unlike the menu's, because the message about a
// missing proposal belongs to the menu.
void SheetControls::on_insert_page(const QString& PageKey) {
  if (!open_.record() || widgets_.editor == nullptr || widgets_.editor->is_write_locked()) return;
  QTextDocument& Document = *widgets_.editor->document();
  // At most one cover, always on page 1: a second one shows the first.
  if (PageKey == QLatin1String("ngo_cover")) {
    if (print_layout::cover_page_count(Document) != 0) {
      show_position(0);
      feedback::show_toast(window_, QStringLiteral("This proposal already has a cover page \u2014 showing it."),
                           QStringLiteral("info"));
      return;
    }
    // Position 0 is fixed, so the writer is not asked where the cover goes.
    widgets_.editor->insert_page_html(
        0, insert_page::build_ngo_cover_page_html(open_.profile(), open_.record()->Title,
                                                  open_.record()->DonorName));
    // Settling comes before the save so that the stored document has the fitted cover. A pass
    // without a result, or one that fitted nothing, only drops the toast; the page is still saved.
    const std::optional<FirstPagesResult> Settled = settle_first_pages();
    if (Settled && Settled->IsCoverFitted) {
      feedback::show_toast(window_, QStringLiteral("Cover page added and sized to fill page 1."),
                           QStringLiteral("success"));
    }
    open_.save();
    return;
  }
  const bool IsContents = PageKey == QLatin1String("index_toc");
  if (IsContents) {
    const std::vector<ContentsPage> Pages = contents_page::find_contents_pages(Document);
    if (!Pages.empty()) {
      // The existing page is brought up to date before it is shown, and its positions were read
      // before that refresh.
      contents_numbers::refresh_template_contents(*widgets_.editor, open_);
      // A negative HeadingPosition stands for a Contents page without a heading: with -1 and a
      // Start of 40, the view goes to 40.
      show_position(Pages.front().HeadingPosition >= 0 ? Pages.front().HeadingPosition : Pages.front().Start);
      feedback::show_toast(window_, QStringLiteral("This proposal already has a Contents page \u2014 showing it."),
                           QStringLiteral("info"));
      return;
    }
  }
  const QString PageBreak = QString::fromLatin1(insert_page::PAGE_BREAK_HTML);
  QString Html;
  if (PageKey == QLatin1String("gallery")) {
    Html = insert_page::build_gallery_page_html(open_.profile());
  } else if (PageKey == QLatin1String("blank")) {
    Html = insert_page::build_blank_page_html();
  } else if (IsContents) {
    QStringList Headings;
    for (const DocumentBlock& Heading : proposal_document::extract_headings(Document)) {
      // Only top-level headings are listed, and one that reads as a Contents title is passed over
      // so the list does not name itself. A level 1 "Budget" with a level 2 "Staff" under it gives
      // just "Budget".
      if (Heading.HeadingLevel == 1 && !contents_page::is_contents_heading_text(Heading.Text)) {
        Headings << Heading.Text;
      }
    }
    Html = PageBreak + QStringLiteral("<h1>") + QString::fromLatin1(template_document::CONTENTS_HEADING) +
           QStringLiteral("</h1>") + template_document::contents_table_html(Headings) + PageBreak;
  } else if (PageKey == QLatin1String("section_break")) {
    Html = insert_page::build_section_break_html();
  } else if (PageKey == QLatin1String("annexure")) {
    Html = insert_page::build_annexure_page_html(open_.profile());
  } else {
    // An unknown key ends here, before the writer is asked for a position.
    return;
  }
  // One snapshot serves both the names offered and the lookup after the dialog. The heading
  // positions in it hold only while the document stays unchanged, so nothing may edit the text
  // between here and the insertion.
  const std::vector<SectionStatus> Sections = open_.sections();
  QStringList SectionNames;
  for (const SectionStatus& Row : Sections) {
    if (Row.IsPresent) SectionNames << Row.Name;
  }
  insert_page::InsertPositionDialog Dialog(SectionNames, window_);
  // Cancelling leaves the document as it was and saves nothing.
  if (prompter::current().exec_dialog(Dialog) != QDialog::Accepted) return;
  const int Position = std::clamp(resolve_insert_position(Dialog, Sections), 0, last_position(Document));
  widgets_.editor->insert_page_html(Position, Html);
  settle_first_pages(IsContents);
  // Sent after the settling, when the Contents page has its final place, and before the save.
  if (IsContents) Q_EMIT PagesMoved();
  open_.save();
}

// Turns the dialog's answer into a document position. A section that is not found, or has no
// heading block, falls back to the end of the document, so an accepted dialog always yields a
// place.
int SheetControls::resolve_insert_position(const insert_page::InsertPositionDialog& Dialog,
                                           const std::vector<SectionStatus>& Sections) const {
  const QString Mode = Dialog.selected_mode();
  const int End = last_position(*widgets_.editor->document());
  if (Mode == QLatin1String(insert_page::INSERT_MODE_END)) return End;
  if (Mode == QLatin1String(insert_page::INSERT_MODE_BEFORE_SECTION)) {
    const std::optional<SectionStatus> Target = proposal_sections::find_status(Sections, Dialog.selected_section());
    return Target && Target->HeadingBlock ? Target->HeadingBlock->StartPosition : End;
  }
  // Read after the dialog has closed, so it is the caret as it stands at the insertion.
  return widgets_.editor->textCursor().position();
}

void SheetControls::show_position(int Position) {
  // textCursor() returns a copy: moving it leaves the editor's own caret alone until show_cursor()
  // is given it.
  QTextCursor Cursor = widgets_.editor->textCursor();
  // setPosition ignores a place outside the text, so the value is brought into range first: 500 in
  // a document ending at 120 becomes 120.
  Cursor.setPosition(std::clamp(Position, 0, last_position(*widgets_.editor->document())));
  widgets_.editor->show_cursor(Cursor);
  widgets_.editor->setFocus();
}

}  // namespace qz
