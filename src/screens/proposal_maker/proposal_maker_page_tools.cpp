// The ribbon's document tools around the text: inserted pages, header and footer, the theme,
// the print preview and the removal of the generated-text banners. Each begins by requiring an
// open proposal and says what is missing when none is open.

#include <QMenu>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "core/qt_connect.h"
#include "screens/proposal_maker/editor.h"
#include "screens/proposal_maker/generation_queue.h"
#include "screens/proposal_maker/insert_page.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "services/body_typography.h"
#include "services/contents_page.h"
#include "services/proposal_document.h"
#include "services/proposal_text_format.h"
#include "utils/html.h"
#include "utils/text.h"
#include "widgets/feedback.h"
#include "widgets/prompter.h"

namespace qz {

using namespace proposal_maker_screen;

void ZozozuviVazazScreen::on_insert_page_menu() {
  if (!require_open_proposal()) return;
  QMenu Menu(this);
  Menu.setToolTipsVisible(true);
  for (const insert_page::PageType& Type : insert_page::PAGE_TYPES()) {
    QAction* Entry = Menu.addAction(Type.Label);
    Entry->setToolTip(Type.Hint);
    Entry->setData(Type.Key);
  }
  QAction* Chosen =
      prompter::current().exec_menu(&Menu, insert_page_button->mapToGlobal(insert_page_button->rect().bottomLeft()));
  if (Chosen != nullptr) insert_page(Chosen->data().toString());
}

void ZozozuviVazazScreen::insert_page(const QString& PageKey) {
  if (!proposal_ || editor == nullptr || editor->isReadOnly()) return;
  QTextDocument& Document = *editor->document();
  const int LastPosition = std::max(Document.characterCount() - 1, 0);
  const auto ShowPosition = [&](int Position) {
    QTextCursor Cursor = editor->textCursor();
    Cursor.setPosition(std::clamp(Position, 0, LastPosition));
    editor->setTextCursor(Cursor);
    editor->ensureCursorVisible();
    editor->setFocus();
  };
  // At most one cover, always on page 1, and at most one Contents page: asking for a second
  // one shows the first.
  if (PageKey == QLatin1String("ngo_cover")) {
    if (editor->cover_page_count() != 0) {
      ShowPosition(0);
      feedback::show_toast(this, QStringLiteral("This proposal already has a cover page — showing it."));
      return;
    }
    editor->insert_page_html(0, insert_page::build_ngo_cover_page_html(ngo_profile_, proposal_->Title,
                                                                       proposal_->DonorName));
    perform_autosave();
    return;
  }
  QString Html;
  if (PageKey == QLatin1String("index_toc")) {
    const std::vector<ContentsPage> Pages = contents_page::find_contents_pages(Document);
    if (!Pages.empty()) {
      ShowPosition(Pages.front().HeadingPosition >= 0 ? Pages.front().HeadingPosition : Pages.front().Start);
      feedback::show_toast(this, QStringLiteral("This proposal already has a Contents page — showing it."));
      return;
    }
    // The level-1 headings, one line each; their page numbers come with the Contents refresh.
    Html = QString::fromLatin1(insert_page::PAGE_BREAK_HTML) + QStringLiteral("<h1>Contents</h1>");
    for (const DocumentBlock& Heading : proposal_document::extract_headings(Document)) {
      if (Heading.HeadingLevel != 1 || contents_page::is_contents_heading_text(Heading.Text)) continue;
      Html += QStringLiteral("<p>") + html::escape(text::strip(Heading.Text)) + QStringLiteral("</p>");
    }
    Html += QString::fromLatin1(insert_page::PAGE_BREAK_HTML);
  } else if (PageKey == QLatin1String("gallery")) {
    Html = insert_page::build_gallery_page_html(ngo_profile_);
  } else if (PageKey == QLatin1String("blank")) {
    Html = insert_page::build_blank_page_html();
  } else if (PageKey == QLatin1String("section_break")) {
    Html = insert_page::build_section_break_html();
  } else if (PageKey == QLatin1String("annexure")) {
    Html = insert_page::build_annexure_page_html(ngo_profile_);
  } else {
    return;
  }
  // The page goes in at the caret (with a selection, its moving end), in a fresh block.
  editor->insert_page_html(std::clamp(editor->textCursor().position(), 0, LastPosition), Html);
  if (PageKey == QLatin1String("index_toc")) schedule_contents_refresh();
  perform_autosave();
}

void ZozozuviVazazScreen::on_header_footer_clicked() {
  if (!require_open_proposal()) return;
  const QString Title = QStringLiteral("Header & Footer");
  const std::optional<QString> Header =
      prompter::current().get_text(this, Title, QStringLiteral("Header text:"), proposal_->HeaderText);
  if (!Header) return;
  const std::optional<QString> Footer =
      prompter::current().get_text(this, Title, QStringLiteral("Footer text:"), proposal_->FooterText);
  if (!Footer) return;
  const int Numbers = prompter::current().choose(
      this, QMessageBox::Question, Title, QStringLiteral("Print page numbers on every exported page?"),
      {{QStringLiteral("Show page numbers"), QMessageBox::YesRole},
       {QStringLiteral("No page numbers"), QMessageBox::NoRole}});
  if (Numbers < 0) return;
  proposal_->HeaderText = *Header;
  proposal_->FooterText = *Footer;
  proposal_->ShowPageNumbers = Numbers == 0;
  apply_document_margins_from_proposal();
  perform_autosave();
}

void ZozozuviVazazScreen::on_theme_clicked() {
  if (!require_open_proposal()) return;
  QMenu Menu(this);
  const QString Current = proposal::resolve_theme_name(proposal_->ThemeName);
  for (const auto& [Name, Theme] : proposal::THEMES()) {
    QAction* Entry = Menu.addAction(Name);
    Entry->setCheckable(true);
    Entry->setChecked(Name == Current);
    Entry->setData(Name);
  }
  QAction* Chosen = prompter::current().exec_menu(&Menu, theme_button->mapToGlobal(theme_button->rect().bottomLeft()));
  if (Chosen == nullptr || editor->isReadOnly()) return;
  // The document is restyled in the chosen theme's type; its words stay as they are.
  const ThemeDefinition& Theme = proposal::lookup_theme(Chosen->data().toString());
  proposal::apply_theme(*proposal_, Theme);
  body_typography::apply_theme_typography(*editor->document(), Theme);
  apply_document_margins_from_proposal();
  perform_autosave();
}

void ZozozuviVazazScreen::on_preview_clicked() {
  if (!require_open_proposal()) return;
  auto* Preview = new QPrintPreviewDialog(this);
  Preview->setObjectName(QStringLiteral("ProposalPrintPreview"));
  Preview->setAttribute(Qt::WA_DeleteOnClose);
  Preview->setWindowTitle(QStringLiteral("Print Preview"));
  // The preview reads a copy taken now, so an edit while it is open never reflows what it shows.
  QPointer<QTextDocument> Copy = editor->document()->clone(Preview);
  qz::connect(Preview, &QPrintPreviewDialog::paintRequested, Preview, [Copy](QPrinter* Printer) {
    if (Copy) Copy->print(Printer);
  });
  Preview->open();
}

}  // namespace qz
