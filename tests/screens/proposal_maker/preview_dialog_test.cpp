#include "core/background_task.h"
#include "core/qt_connect.h"
#include "core/registries.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/dialogs/page_furniture.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/dialogs/preview.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "services/export/exporter.h"
#include "services/import/readers/pdf_document.h"
#include "services/document/print_layout.h"
#include "services/document/proposal_text_format.h"
#include "services/templates/document.h"
#include "support/fonts.h"
#include "support/page_menu_answer.h"
#include "support/proposal_maker_probe.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "utils/text.h"
#include "widgets/prompter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QSettings>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <vector>

namespace qz {
namespace {

using test::probe;

QString u8(const char* Text) { return QString::fromUtf8(Text); }

TEST(PreviewSizingTest, FirstSizeAndTheA4Match) {
  EXPECT_EQ(preview::sheet_width_px(), 794);
  struct Case {
    int Chrome, WindowHeight, ScreenWidth;
    QSize Size;
  } Cases[] = {
      {20, 0, 0, {814, 600}},        // no visible parent
      {20, 1000, 1920, {814, 800}},  // 80 % of the window
      {20, 450, 1920, {814, 400}},   // never below the minimum height
      {20, 1001, 1920, {814, 800}},  // cut toward zero
      {20, 1000, 700, {668, 800}},   // the screen's width less 32
      {20, 1000, 400, {480, 800}},   // never below the minimum width
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(preview::first_size(C.Chrome, C.WindowHeight, C.ScreenWidth), C.Size) << C.WindowHeight << " " << C.ScreenWidth;
  }
  struct Match {
    int Dialog, Viewport, Screen, Width;
  } Matches[] = {
      {814, 794, 1920, 814},  // already one sheet wide
      {814, 770, 1920, 838},
      {814, 820, 0, 788},     // no screen: no limit
      {668, 648, 700, 668},   // the widened dialog would not fit
      {500, 200, 0, 1094},
      {485, 800, 1920, 485},  // would fall below the minimum width
  };
  for (const Match& M : Matches) EXPECT_EQ(preview::matched_width(M.Dialog, M.Viewport, M.Screen), M.Width) << M.Viewport;
}

TEST(PreviewDialogTest, ShowsACopyAndLeavesTheWritersDocumentAlone) {
  QTextDocument Source;
  Source.setHtml(u8("<h1>Contents</h1>") + template_document::contents_table_html({u8("Aims")}) +
                 u8("<h1>Aims</h1><p>Text.</p>"));
  Source.setModified(true);
  const QString Before = Source.toHtml();
  const int UndoSteps = Source.availableUndoSteps();
  Proposal Record;
  Record.ThemeName = u8("No such theme");
  {
    PreviewDialog Dialog(Record, Source);
    EXPECT_EQ(Dialog.windowTitle(), u8("\U0001F441 Preview \u00B7 No such theme"));
    EXPECT_NE(Dialog.viewer->document(), &Source);
    EXPECT_TRUE(Dialog.viewer->isReadOnly());
    EXPECT_GE(Dialog.page_count(), 1);
    Dialog.show();
    EXPECT_EQ(Dialog.viewer->document()->defaultFont().family(),
              proposal::lookup_theme(u8("Classic")).BodyFontFamily);
    EXPECT_EQ(Dialog.refresh_contents_numbers(), 0);  // already written on show
    EXPECT_EQ(Dialog.viewer->verticalScrollBar()->value(), 0);
  }
  EXPECT_EQ(Source.toHtml(), Before);
  EXPECT_TRUE(Source.isModified());
  EXPECT_EQ(Source.availableUndoSteps(), UndoSteps);

  QTextDocument Plain;
  Plain.setHtml(u8("<p>No Contents here.</p>"));
  PreviewDialog Quiet(Record, Plain);
  EXPECT_EQ(Quiet.refresh_contents_numbers(), 0);
}

// The header and footer of the preview's sheets follow the PDF's rule: the symbols a colour
// font would draw, which print blank, are left out, with the space beside them.
TEST(PreviewDialogTest, TheStripsLeaveOutTheSymbolsThePdfCannotPrint) {
  ASSERT_FALSE(test::register_dejavu_fonts().isEmpty());
  QTextDocument Source;
  Source.setHtml(u8("<p>Plain words.</p>"));
  Proposal Record;
  Record.Title = u8("\U0001F4A7 Clean Water");
  Record.HeaderText = u8("{title}");
  Record.FooterText = u8("\U0001F4E5 Imported call \u2705");
  PreviewDialog Dialog(Record, Source);
  Dialog.resize(900, 700);
  Dialog.show();
  QApplication::processEvents();
  const std::optional<Proposal> Strips = Dialog.viewer->header_footer_source();
  ASSERT_TRUE(Strips.has_value());
  EXPECT_EQ(print_layout::header_strip_text(&*Strips, 1, 1).first, u8("Clean Water"));
  EXPECT_EQ(print_layout::footer_strip_text(&*Strips, 1, 1).Left, u8("Imported call"));
  // Nothing on the sheet is drawn in colour: the page is black text on white, its strips grey.
  const QImage Shot = Dialog.viewer->viewport()->grab().toImage();
  int Coloured = 0;
  for (int Y = 0; Y < Shot.height(); ++Y)
    for (int X = 0; X < Shot.width(); ++X) {
      const QColor C = Shot.pixelColor(X, Y);
      if (C.hsvSaturation() > 120 && C.value() > 60) ++Coloured;
    }
  EXPECT_EQ(Coloured, 0);
}

// A blank proposal whose only line was made a list item is copied whole, its list kept, as is every
// other first line; the writer's document is left as it was.
TEST(PreviewDialogTest, CopiesABlankDocumentWhoseLineIsAListItem) {
  struct Case {
    const char* Name;
    std::optional<QTextListFormat::Style> List;
    QString Text;
  } Cases[] = {
      {"blank", std::nullopt, {}},
      {"blank bullet", QTextListFormat::ListDisc, {}},
      {"blank numbered", QTextListFormat::ListDecimal, {}},
      {"bullet with text", QTextListFormat::ListDisc, u8("Wells")},
  };
  Proposal Record;
  Record.ThemeName = u8("Classic");
  for (const Case& C : Cases) {
    QTextDocument Source;
    QTextCursor Cursor(&Source);
    Cursor.insertText(C.Text);
    if (C.List) Cursor.createList(*C.List);
    const QString Before = Source.toHtml();
    QTextDocument* Copy = build_preview_document(Source);
    ASSERT_NE(Copy, nullptr) << C.Name;
    EXPECT_EQ(Copy->toPlainText(), C.Text) << C.Name;
    EXPECT_FALSE(Copy->isModified()) << C.Name;
    const QTextList* List = Copy->begin().textList();
    EXPECT_EQ(List != nullptr, C.List.has_value()) << C.Name;
    if (List != nullptr && C.List) {
      EXPECT_EQ(List->format().style(), *C.List) << C.Name;
    }
    delete Copy;
    PreviewDialog Dialog(Record, Source);
    EXPECT_EQ(Dialog.page_count(), 1) << C.Name;
    EXPECT_EQ(Source.toHtml(), Before) << C.Name;
  }
}

// The first four words of Text, one space between them.
QString opening_words(const QString& Text) { return text::split(Text).mid(0, 4).join(QLatin1Char(' ')); }

// Accepts every dialog but the preview, which is widened to one A4 sheet,
// as its show handler does on any screen wider than the offscreen one, and read page by page.
class PreviewPrompter : public test::MenuKeyPrompter {
 public:
  QStringList PreviewPages;  // the first words of each sheet
  QString PreviewText;
  bool WasLayingOut = false;  // said so, with no page shown yet, as the dialog showed
  int exec_dialog(QDialog& Dialog) override {
    auto* Preview = dynamic_cast<PreviewDialog*>(&Dialog);
    if (Preview == nullptr) return QDialog::Accepted;
    Preview->show();
    const auto* Note = Preview->findChild<QLabel*>(QStringLiteral("PreviewLayingOutLabel"));
    WasLayingOut = Preview->is_laying_out() && Note != nullptr && Note->isVisible() &&
                   Note->text() == QString::fromUtf8("Laying out the printed pages…") &&
                   Preview->viewer->document()->isEmpty();
    if (Preview->is_laying_out()) {
      bool IsShown = false;
      QObject Watch;
      qz::connect(Preview, &PreviewDialog::PagesShown, &Watch, [&IsShown] { IsShown = true; });
      EXPECT_TRUE(test::wait_until([&] { return IsShown; }, test::GENEROUS_WAIT_MS))
          << "the pages laid out apart never came";
      EXPECT_FALSE(Note->isVisible());
    }
    QApplication::processEvents();
    Preview->resize(Preview->width() + preview::sheet_width_px() - Preview->viewer->viewport()->width(),
                    Preview->height());
    QApplication::processEvents();
    const int Pages = Preview->page_count();
    PreviewPages = QStringList(Pages, QString());
    const QTextDocument& Copy = *Preview->viewer->document();
    PreviewText = Copy.toPlainText();
    for (QTextBlock Block = Copy.begin(); Block.isValid(); Block = Block.next()) {
      QString& Opening = PreviewPages[std::min(Preview->viewer->page_of_block(Block), Pages) - 1];
      if (Opening.isEmpty()) Opening = opening_words(Block.text());
    }
    Preview->hide();
    return QDialog::Rejected;
  }
};

// The notice once (laid out at once) and eight times over, past the length from which the
// preview lays its copy out on a worker.
class PreviewAgainstExportTest : public test::TempDirTest, public testing::WithParamInterface<int> {};

TEST_P(PreviewAgainstExportTest, PreviewPageCountEqualsThePdfExports) {
  const int Copies = GetParam();
  ASSERT_FALSE(test::register_dejavu_fonts().isEmpty());
  proposal_maker_screen::register_screen();
  exporters::register_exporters();
  QSettings().clear();
  auto Ask = std::make_shared<PreviewPrompter>();
  prompter::set_current(Ask);
  QFile Notice(test::corpus_path(u8("html/hhs-nofo_step_one.html")));
  ASSERT_TRUE(Notice.open(QIODevice::ReadOnly));
  Proposal Record;
  Record.Title = u8("Step one");
  Record.HeaderText = u8("{title}");
  // An editor-only line: never printed, so never previewed either.
  const QString NoticeHtml = QString::fromUtf8(Notice.readAll());
  Record.ContentHtml = u8("<h1>Need</h1><p>") + proposal_text_format::AI_BANNER_PREFIX() + u8(" draft</p>");
  for (int Copy = 0; Copy < Copies; ++Copy) Record.ContentHtml += NoticeHtml;
  const std::int64_t Id = ProposalRepository().save(Record);
  {
    ZozozuviVazazScreen Screen;
    Screen.resize(1400, 900);
    Screen.show();
    ASSERT_TRUE(Screen.open_saved_proposal(int(Id)));
    ASSERT_TRUE(test::wait_until([&] { return !Screen.open_proposal().is_text_in_record(); }, test::GENEROUS_WAIT_MS));
    ASSERT_EQ(probe(Screen).editor()->document()->characterCount() >= preview::LAID_OUT_APART_FROM_CHARS, Copies > 1);
    test::insert_page_from_ribbon(Screen, *Ask, u8("ngo_cover"));
    QTextCursor AtNeed(probe(Screen).editor()->document()->find(u8("Need")));
    AtNeed.setPosition(AtNeed.selectionStart());
    probe(Screen).editor()->setTextCursor(AtNeed);
    test::insert_page_from_ribbon(Screen, *Ask, u8("index_toc"));
    Screen.page_dialogs().on_preview_clicked();
  }
  prompter::set_current(nullptr);
  // The record as the inserted pages saved it, exported as the Export command does.
  const std::optional<Proposal> Saved = ProposalRepository().get_by_id(Id);
  ASSERT_TRUE(Saved.has_value());
  ExportFactory::create(u8("pdf"))->export_(*Saved, path(u8("notice.pdf")));
  EXPECT_EQ(Ask->WasLayingOut, Copies > 1);
  EXPECT_FALSE(Ask->PreviewText.contains(proposal_text_format::AI_BANNER_PREFIX()));
  const auto Pdf = PdfDocument::open(path(u8("notice.pdf")));
  ASSERT_NE(Pdf, nullptr);
  ASSERT_GT(Pdf->page_count(), 10);
  EXPECT_EQ(Ask->PreviewPages.size(), Pdf->page_count());
  for (int Page = 0; Page < std::min(int(Ask->PreviewPages.size()), Pdf->page_count()); ++Page) {
    // Each PDF sheet holds the words its preview sheet opens with.
    const QString Printed = text::split(Pdf->page_text(Page)).join(QLatin1Char(' '));
    EXPECT_TRUE(Printed.contains(Ask->PreviewPages[Page])) << Page << ": " << Ask->PreviewPages[Page].toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(OnceAndLong, PreviewAgainstExportTest, testing::Values(1, 8),
                         [](const testing::TestParamInfo<int>& Info) {
                           return Info.param == 1 ? std::string("LaidOutAtOnce") : std::string("LaidOutApart");
                         });

// A text past the length the preview lays out on a worker: sections of prose under headings, a
// table of costs every fourth and a picture every fifth, given its width only.
QString long_mixed_html() {
  QImage Picture(400, 300, QImage::Format_RGB32);
  Picture.fill(Qt::darkCyan);
  QByteArray Png;
  QBuffer Buffer(&Png);
  Buffer.open(QIODevice::WriteOnly);
  Picture.save(&Buffer, "PNG");
  const QString Uri = u8("data:image/png;base64,") + QString::fromLatin1(Png.toBase64());
  QString Html;
  for (int Section = 0; Section < 160; ++Section) {
    Html += u8("<h1>Section %1</h1><p>%2</p>").arg(Section).arg(QString(u8("word ")).repeated(40 + Section % 7 * 30));
    if (Section % 4 == 0) {
      Html += u8("<table border=\"1\">");
      for (int Row = 0; Row < 3 + Section % 9; ++Row) Html += u8("<tr><td>Item %1</td><td>%2</td></tr>").arg(Row).arg(Row * 10);
      Html += u8("</table>");
    }
    if (Section % 5 == 0) Html += u8("<p><img src=\"%1\" width=\"%2\"></p>").arg(Uri).arg(200 + Section % 3 * 150);
  }
  return Html;
}

// The pages a block of the viewer's document is on, block by block.
std::vector<int> pages_of_blocks(PreviewDialog& Dialog) {
  std::vector<int> Pages;
  const QTextDocument& Copy = *Dialog.viewer->document();
  for (QTextBlock Block = Copy.begin(); Block.isValid(); Block = Block.next())
    Pages.push_back(Dialog.viewer->page_of_block(Block));
  return Pages;
}

// A long text's pages laid out on the worker are those it gets laid out at once, where its page
// count is asked before they came.
TEST(PreviewDialogTest, ALongTextLaidOutApartShowsThePagesItHasLaidOutAtOnce) {
  ASSERT_FALSE(test::register_dejavu_fonts().isEmpty());
  QTextDocument Source;
  Source.setHtml(long_mixed_html());
  ASSERT_GE(Source.characterCount(), preview::LAID_OUT_APART_FROM_CHARS);
  Proposal Record;
  Record.HeaderText = u8("{title}");
  Record.ShowPageNumbers = true;
  PreviewDialog AtOnce(Record, Source);
  ASSERT_TRUE(AtOnce.is_laying_out());
  const int Pages = AtOnce.page_count();
  EXPECT_FALSE(AtOnce.is_laying_out());
  EXPECT_GT(Pages, 20);
  PreviewDialog Apart(Record, Source);
  bool IsShown = false;
  QObject Watch;
  qz::connect(&Apart, &PreviewDialog::PagesShown, &Watch, [&IsShown] { IsShown = true; });
  ASSERT_TRUE(test::wait_until([&] { return IsShown; }, test::GENEROUS_WAIT_MS));
  EXPECT_EQ(Apart.viewer->document()->toPlainText(), AtOnce.viewer->document()->toPlainText());
  EXPECT_EQ(Apart.page_count(), Pages);
  EXPECT_EQ(pages_of_blocks(Apart), pages_of_blocks(AtOnce));
}

// A long text's preview closed while its pages are laid out: the worker is stopped and joined
// with the dialog, and the writer's document is left as it was.
TEST(PreviewDialogTest, ClosedWhileALongTextIsLaidOutItsWorkerEndsWithIt) {
  QTextDocument Source;
  Source.setHtml(long_mixed_html());
  ASSERT_GE(Source.characterCount(), preview::LAID_OUT_APART_FROM_CHARS);
  const QString Before = Source.toHtml();
  Proposal Record;
  const int Running = background::running_count();
  {
    PreviewDialog Dialog(Record, Source);
    Dialog.show();
    EXPECT_TRUE(Dialog.is_laying_out());
    EXPECT_EQ(background::running_count(&Dialog), 1);
  }
  EXPECT_EQ(background::running_count(), Running);
  // The dropped result delivers nothing later.
  QApplication::processEvents();
  EXPECT_EQ(Source.toHtml(), Before);
}

}  // namespace
}  // namespace qz
