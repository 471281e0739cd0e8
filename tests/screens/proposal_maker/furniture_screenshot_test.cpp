// Not a check: the page-furniture dialogs and the editor after each command, on a proposal whose
// body is a real funding notice, for a person to look at.
//   build/tests/test_ui --gtest_also_run_disabled_tests --gtest_filter='FurnitureScreenshot.DISABLED_*'
// writes furniture_*.png and furniture_export.pdf into QZ_SCREENSHOT_DIR (default: the temp
// folder) and prints the preview's and the PDF's page counts.
#include "core/stylesheet.h"
#include "repositories/proposal_repository.h"
#include "repositories/proposal_template_repository.h"
#include "screens/proposal_maker/dialogs/page_furniture.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/dialogs/header_footer.h"
#include "screens/proposal_maker/editor/insert_page.h"
#include "screens/proposal_maker/dialogs/preview.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/templates/template_actions.h"
#include "screens/proposal_maker/templates/picker_dialog.h"
#include "screens/proposal_maker/dialogs/theme.h"
#include "screens/proposal_maker/dialogs/visual_editor.h"
#include "services/visuals/document_visuals.h"
#include "services/document/print_layout.h"
#include "services/visuals/store.h"
#include "support/fonts.h"
#include "support/pdf_pages.h"
#include "support/page_menu_answer.h"
#include "support/proposal_maker_probe.h"
#include "support/temp_dir.h"
#include "support/open_proposal_test_seam.h"
#include "widgets/prompter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QSettings>
#include <QTableWidget>
#include <QTextDocument>

#include <cstdio>
#include <functional>

namespace qz {
namespace {

using test::probe;

QString u8(const char* Text) { return QString::fromUtf8(Text); }

// Answers the screen's dialogs without a person: exec_dialog shows the dialog without blocking,
// saves its picture, then lets Act play the user and returns Act's result as the dialog's own.
class GrabbingPrompter : public test::MenuKeyPrompter {
 public:
  QString Folder;
  // Replaced before each command that needs another answer. While it is empty a dialog is still
  // grabbed but then rejected, so the command behind it sees a cancel.
  std::function<int(QDialog&)> Act;
  int exec_dialog(QDialog& Dialog) override {
    Dialog.show();
    // Layout and painting wait in the event queue; without this turn the grab could catch a
    // half-built dialog.
    QApplication::processEvents();
    // The name comes from the dialog's class, so a second dialog of the same class overwrites the
    // first one's picture.
    Dialog.grab().save(Folder + u8("/furniture_dialog_") + Dialog.metaObject()->className() + u8(".png"));
    const int Result = Act ? Act(Dialog) : int(QDialog::Rejected);
    Dialog.hide();
    return Result;
  }
};

class FurnitureScreenshot : public test::TempDirTest {};

// The commands run on one open proposal, and each starts from the document the previous one left.
// Moving a step therefore changes every later picture, and the page counts include the header,
// cover, contents and theme applied before them.
TEST_F(FurnitureScreenshot, DISABLED_DialogsAndCommands) {
  const QString Family = test::register_dejavu_fonts();
  if (!Family.isEmpty()) QApplication::setFont(QFont(Family, 10));
  qApp->setStyleSheet(stylesheet::app_stylesheet());
  proposal_maker_screen::register_screen();
  // Settings stored by an earlier run would otherwise carry over into these pictures.
  QSettings().clear();
  auto Ask = std::make_shared<GrabbingPrompter>();
  Ask->Folder = qEnvironmentVariable("QZ_SCREENSHOT_DIR", QDir::tempPath());
  prompter::set_current(Ask);
  QFile Notice(qz::test::corpus_path(QStringLiteral("html/hhs-nofo_step_one.html")));
  ASSERT_TRUE(Notice.open(QIODevice::ReadOnly));
  VisualStore Store(path(u8("visuals")));
  VisualSpec Chart;
  Chart.Kind = u8("bar");
  Chart.Title = u8("Reach");
  Chart.Series = {u8("2024")};
  Chart.Rows = {{u8("Clinics"), u8("12")}, {u8("Villages"), u8("30")}};
  Chart.IsSample = true;
  // ChartId is kept because it is how the chart's picture is found again further down, after the
  // inserted pages have moved it.
  const auto [ChartId, ChartPath] = Store.render(Chart, proposal::lookup_theme(u8("Classic")));
  Proposal Record;
  Record.Title = u8("Step one");
  // The heading and the chart go ahead of the notice; the heading's word is searched for later to
  // place the caret for the contents page.
  Record.ContentHtml = u8("<h1>Need</h1>") + document_visuals::visual_image_html(ChartPath, Chart) +
                       QString::fromUtf8(Notice.readAll());
  const std::int64_t Id = ProposalRepository().save(Record);
  auto Screen = std::make_unique<ZozozuviVazazScreen>();
  // The screen must look in the same folder the store rendered into, and must know it before the
  // proposal that refers to the chart is opened.
  OpenProposalTestSeam::set_chart_folder(Screen->open_proposal(), path(u8("visuals")));
  Screen->resize(1400, 900);
  Screen->show();
  ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
  const auto Snap = [&](const char* Name) {
    QApplication::processEvents();
    Screen->grab().save(Ask->Folder + u8("/furniture_editor_") + u8(Name) + u8(".png"));
  };
  Snap("opened");

  // The picker in apply mode (a proposal is open) and in new mode.
  Screen->templates().open_template_picker();
  // Shown directly instead of through the prompter, so it is grabbed by hand. Its own file name
  // keeps it apart from the pictures named after a class.
  TemplatePickerDialog Closed(ProposalTemplateRepository(), nullptr);
  Closed.show();
  QApplication::processEvents();
  Closed.grab().save(Ask->Folder + u8("/furniture_dialog_picker_new.png"));

  // The cast is to a reference, so if the command opened some other dialog it would throw
  // std::bad_cast instead of going on with the wrong one.
  Ask->Act = [](QDialog& Dialog) {
    auto& HeaderFooter = dynamic_cast<HeaderFooterDialog&>(Dialog);
    HeaderFooter.header_input->setText(u8("{title} \u2014 funding notice"));
    return int(QDialog::Accepted);
  };
  Screen->page_dialogs().on_header_footer_clicked();
  Snap("header");

  // Any dialog that opens during the two cover inserts is now grabbed and rejected.
  Ask->Act = nullptr;
  test::insert_page_from_ribbon(*Screen, *Ask, u8("ngo_cover"));
  test::insert_page_from_ribbon(*Screen, *Ask, u8("ngo_cover"));  // refused
  Snap("cover");
  Ask->Act = [](QDialog&) { return int(QDialog::Accepted); };
  QTextCursor Start = probe(*Screen).editor()->textCursor();
  // The search starts at the top of the document and ignores case by default. The start of the
  // match puts the caret in front of the word, not after it, so the contents page is inserted from
  // there.
  Start.setPosition(probe(*Screen).editor()->document()->find(u8("Need")).selectionStart());
  probe(*Screen).editor()->setTextCursor(Start);
  test::insert_page_from_ribbon(*Screen, *Ask, u8("index_toc"));
  Snap("contents");

  // Taken just before the theme is applied: a theme should change the look and leave the words
  // alone, and the comparison below prints whether it did.
  const QString PlainBefore = probe(*Screen).editor()->toPlainText();
  Ask->Act = [](QDialog& Dialog) {
    dynamic_cast<ThemePickerDialog&>(Dialog).on_apply_clicked(u8("Modern Blue"));
    return int(QDialog::Accepted);
  };
  Screen->page_dialogs().on_theme_clicked();
  std::printf("plain text identical after the theme: %s\n",
              probe(*Screen).editor()->toPlainText() == PlainBefore ? "yes" : "no");
  Snap("theme");

  int PreviewPages = 0;
  Ask->Act = [&PreviewPages](QDialog& Dialog) {
    // The offscreen screen is narrower than one sheet: widened as a wider screen lets it be.
    auto& Preview = dynamic_cast<PreviewDialog&>(Dialog);
    // Adds what the viewport lacks to the window's width, so the frame and scroll bar keep their
    // share. With a window of 800, a viewport of 760 and a sheet of 794, the window becomes 834
    // and the viewport 794.
    Preview.resize(Preview.width() + preview::sheet_width_px() - Preview.viewer->viewport()->width(), Preview.height());
    QApplication::processEvents();
    // Read while the dialog is still open and has handled the resize; the dialog is then rejected
    // because nothing in it needs saving.
    PreviewPages = Preview.page_count();
    return int(QDialog::Rejected);
  };
  Screen->page_dialogs().on_preview_clicked();
  // The PDF export's own pagination: its writer, page and margins, and its print document.
  Proposal Printed = *Screen->open_proposal().record();
  // Printed is a copy, so the open record stays as it is. Its HTML is taken from the live editor,
  // which holds the edits made since the proposal was opened.
  Printed.ContentHtml = probe(*Screen).editor()->toHtml();
  std::unique_ptr<QTextDocument> Copy;
  const int PdfPages = test::paginate_as_pdf(Printed, path(u8("out.pdf")), Copy);
  std::printf("preview pages %d, PDF pages %d\n", PreviewPages, PdfPages);
  // QFile::copy refuses to overwrite, so a file left by an earlier run has to go first.
  QFile::remove(Ask->Folder + u8("/furniture_export.pdf"));
  QFile::copy(path(u8("out.pdf")), Ask->Folder + u8("/furniture_export.pdf"));

  const auto Pictures = document_visuals::image_positions(*probe(*Screen).editor()->document());
  int ChartAt = -1;
  for (const auto& [Position, Name] : Pictures) {
    // Other pictures in the document may have a source that does not parse or that carries another
    // id; these are passed over, and -1 remains if the chart is not found.
    const auto Parsed = document_visuals::parse_visual_source(Name);
    if (Parsed && Parsed->first == ChartId) ChartAt = Position;
  }
  ASSERT_GE(ChartAt, 0);
  // Lists the picture sources in document order, so two lists are equal when the same pictures
  // stand in the same order.
  const auto picture_names = [&] {
    QStringList Names;
    for (const auto& [Position, Name] : document_visuals::image_positions(*probe(*Screen).editor()->document()))
      Names << Name;
    return Names;
  };
  const QStringList PicturesBefore = picture_names();
  Ask->Act = [](QDialog& Dialog) {
    auto& Editor = dynamic_cast<VisualEditorDialog&>(Dialog);
    // Changes the Clinics figure from 12 to 40, so saving has a real difference to draw.
    Editor.table->item(0, 1)->setText(u8("40"));
    Editor.on_save();
    // Hands back what on_save left as the dialog's result, so a save that did not accept is not
    // reported as accepted.
    return Editor.result();
  };
  Screen->page_dialogs().on_visual_edit_requested(ChartAt, ChartId);
  Snap("chart_edited");
  probe(*Screen).editor()->undo();
  // The Contents numbers are written outside the undo history, so only the pictures are compared.
  std::printf("one undo restores the chart: %s\n", picture_names() == PicturesBefore ? "yes" : "no");
  Snap("chart_undone");
  // The prompter is installed globally and would otherwise go on answering dialogs after this
  // test.
  prompter::set_current(nullptr);
}

}  // namespace
}  // namespace qz
