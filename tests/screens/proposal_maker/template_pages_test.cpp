// A real funding notice with a template applied over it, as a writer sees it on the screen and
// in the exported PDF: its charts within the text column, and no sheet without text at the end.
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/templates/template_actions.h"
#include "services/visuals/document_visuals.h"
#include "services/document/print_layout.h"
#include "services/visuals/store.h"
#include "support/pdf_pages.h"
#include "support/proposal_maker_probe.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"
#include "support/template_picker_answer.h"
#include "support/open_proposal_test_seam.h"
#include "widgets/event_wait.h"
#include "utils/text.h"
#include "widgets/prompter.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <cmath>

namespace qz {
namespace {

using test::probe;

QString u8(const char* Text) { return QString::fromUtf8(Text); }

// The page (from 1) on which the last block holding text or a picture begins.
int page_of_last_content(const QTextDocument& Document, double PagePitch) {
  for (QTextBlock Block = Document.lastBlock(); Block.isValid(); Block = Block.previous()) {
    if (text::is_blank(Block.text())) continue;
    const QRectF Box = Document.documentLayout()->blockBoundingRect(Block);
    return int(std::floor((Box.bottom() - 1) / PagePitch)) + 1;
  }
  return 0;
}

class TemplatePagesTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    proposal_maker_screen::register_screen();
    ProposalRepository().delete_for_organization();
    // The picker, when the Templates button opens it, applies the EU concept note template.
    auto Answer = std::make_shared<test::TemplatePickerAnswer>();
    Answer->TemplateId = u8("T001");
    Answer->Action = QString::fromLatin1(TemplatePickerDialog::ACTION_APPLY);
    prompter::set_current(Answer);
    Screen = std::make_unique<ZozozuviVazazScreen>();
    OpenProposalTestSeam::set_chart_folder(Screen->open_proposal(), path(u8("visuals")));
  }
  void TearDown() override {
    Screen.reset();
    prompter::set_current(nullptr);
  }
  // The notice opened as a proposal with the EU concept note template applied.
  void open_notice_with_template(int ScreenWidth) {
    QFile Notice(qz::test::corpus_path(QStringLiteral("html/hhs-nofo_step_one.html")));
    ASSERT_TRUE(Notice.open(QIODevice::ReadOnly));
    Proposal Record;
    Record.Title = u8("Step one");
    Record.ContentHtml = QString::fromUtf8(Notice.readAll());
    const std::int64_t Id = ProposalRepository().save(Record);
    Screen->resize(ScreenWidth, 900);
    Screen->show();
    ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
    ASSERT_TRUE(Screen->templates().open_template_picker());
    // The application is under way while its busy cursor is up.
    ASSERT_TRUE(test::wait_until([] { return QApplication::overrideCursor() == nullptr; }, 20000));
    QApplication::processEvents();
  }
  // The PDF export's pagination of the open proposal; Copy is its print document afterwards.
  int export_pages(std::unique_ptr<QTextDocument>& Copy, double& PageHeight) {
    Proposal Printed = *Screen->open_proposal().record();
    Printed.ContentHtml = probe(*Screen).editor()->toHtml();
    if (SideMarginCm) Printed.MarginLeftCm = Printed.MarginRightCm = *SideMarginCm;
    const int Pages = test::paginate_as_pdf(Printed, path(u8("out.pdf")), Copy);
    PageHeight = Copy->pageSize().height();
    return Pages;
  }
  std::unique_ptr<ZozozuviVazazScreen> Screen;
  // Side margins the editor and the export take instead of the proposal's.
  std::optional<double> SideMarginCm;
};

TEST_F(TemplatePagesTest, ChartsStayInsideANarrowTextColumnOnScreenAndInThePdf) {
  // Side margins this wide leave a text column narrower than a chart is drawn (a sheet is A4
  // in any window).
  open_notice_with_template(1000);
  ProposalEditor& Editor = *probe(*Screen).editor();
  SideMarginCm = 3.5;
  const Proposal& Record = *Screen->open_proposal().record();
  Editor.apply_document_margins_cm(Record.MarginTopCm, Record.MarginBottomCm, *SideMarginCm, *SideMarginCm);
  QApplication::processEvents();
  QTextDocument& Document = *Editor.document();
  const QTextFrameFormat Root = Document.rootFrame()->frameFormat();
  const double Column = Document.textWidth() - Root.leftMargin() - Root.rightMargin();
  ASSERT_LT(Column, document_visuals::VISUAL_WIDTH_PX);
  ASSERT_GE(document_visuals::image_positions(Document).size(), 4u);
  // The layout rounds its width up to a whole pixel; the A4 sheet is 793.7 px wide.
  EXPECT_LE(Document.documentLayout()->documentSize().width(), Document.textWidth() + 0.5);
  test::grab_for_review(*Screen, u8("template_pages"), u8("narrow_column"));

  std::unique_ptr<QTextDocument> Copy;
  double PageHeight = 0;
  export_pages(Copy, PageHeight);
  EXPECT_LE(Copy->documentLayout()->documentSize().width(), Copy->pageSize().width() + 0.5);
}

TEST_F(TemplatePagesTest, TheDocumentEndsInTextAndThePdfHasNoEmptyLastSheet) {
  open_notice_with_template(1400);
  const QTextBlock Last = probe(*Screen).editor()->document()->lastBlock();
  EXPECT_FALSE(text::is_blank(Last.text())) << "the document ends in an empty paragraph";

  std::unique_ptr<QTextDocument> Copy;
  double PageHeight = 0;
  const int Pages = export_pages(Copy, PageHeight);
  EXPECT_EQ(page_of_last_content(*Copy, PageHeight), Pages);
}

}  // namespace
}  // namespace qz
