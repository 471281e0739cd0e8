// The copies of the editor's document that the preview and the new section's page-break question
// take on the interface thread: made while the layout has not reached the end of the text (a read
// text laid out a share per turn, a page set up anew), they lay nothing of it out, and what the
// user sees of them (the preview's pages, the answer whether a section starts a page) is what a
// whole clone of the document gives.
#include "../editor_fixture.h"
#include "copy_cases.h"

#include "models/proposal.h"
#include "screens/proposal_maker/dialogs/preview.h"
#include "services/document/clone.h"
#include "services/document/print_layout.h"
#include "services/document/section_page_break.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <memory>
#include <vector>

namespace qz {
namespace {

using test::u8;

// A proposal's text in an editor set up as the proposal maker shows it, its page rules applied.
std::unique_ptr<ProposalEditor> editor_with(const test::CopyCase& Case) {
  auto Editor = test::make_editor(794, 700);
  Editor->setHtml(Case.Html);
  if (Case.Then) Case.Then(*Editor->document());
  // Coloured now, as an opening colours them, rather than by the editor's timer in a later turn.
  Editor->refresh_placeholder_highlights();
  test::set_up_pages(*Editor, 2.5, 0.0);
  Editor->recompute_page_breaks();
  return Editor;
}

// The pages the preview shows, once it has laid them out (on its worker for a long text): where
// each block of its copy stands, its page count last.
std::vector<int> shown_pages(PreviewDialog& Dialog) {
  EXPECT_TRUE(test::wait_until([&] { return !Dialog.is_laying_out(); }, test::GENEROUS_WAIT_MS));
  std::vector<int> Pages;
  const QTextDocument& Copy = *Dialog.viewer->document();
  for (QTextBlock Block = Copy.begin(); Block.isValid(); Block = Block.next())
    Pages.push_back(Dialog.viewer->page_of_block(Block));
  Pages.push_back(Dialog.page_count());
  return Pages;
}

class DocumentCopyTest : public ::testing::Test {
 protected:
  QTemporaryDir Files;
};

// A short text's preview is copied and laid out here, a long one's laid out on a worker: both.
TEST_F(DocumentCopyTest, ThePreviewLaysNothingOutAndShowsThePagesOfAWholeClone) {
  Proposal Record;
  Record.ThemeName = u8("Classic");
  Record.HeaderText = u8("{title}");
  Record.ShowPageNumbers = true;
  for (const int Sections : {6, 40}) {
    for (const test::CopyCase& Each : test::copy_cases(test::long_mix(Files, Sections), Files)) {
      SCOPED_TRACE(testing::Message() << Each.Name << ", " << Sections << " sections");
      const auto Editor = editor_with(Each);
      QTextDocument& Document = *Editor->document();
      ASSERT_EQ(Document.characterCount() >= preview::LAID_OUT_APART_FROM_CHARS, Sections > 6);
      const std::unique_ptr<QTextDocument> Whole(Document.clone());
      std::vector<int> Expected;
      QString ExpectedText;
      {
        PreviewDialog OfWhole(Record, *Whole);
        Expected = shown_pages(OfWhole);
        ExpectedText = OfWhole.viewer->document()->toHtml();
      }
      test::lay_out_anew(Document);
      ASSERT_FALSE(test::is_last_block_laid_out(Document)) << "the layout begun anew is short of the end";
      PreviewDialog Dialog(Record, Document);
      EXPECT_FALSE(test::is_last_block_laid_out(Document)) << "opening the preview laid the rest of the text out";
      EXPECT_EQ(shown_pages(Dialog), Expected);
      EXPECT_EQ(Dialog.viewer->document()->toHtml(), ExpectedText);
    }
  }
}

// Asked at the end of the text and at three places inside it, first with a fresh print clone.
TEST_F(DocumentCopyTest, TheNewSectionsPageBreakLaysNothingOutAndAnswersAsOnAWholeClone) {
  const QSizeF TextArea(605, 934);
  for (const test::CopyCase& Each : test::copy_cases(test::long_mix(Files), Files)) {
    SCOPED_TRACE(Each.Name);
    const auto Editor = editor_with(Each);
    QTextDocument& Document = *Editor->document();
    const std::unique_ptr<QTextDocument> Whole(Document.clone());
    std::vector<int> Positions;
    for (const int Quarter : {1, 2, 3}) Positions.push_back(Document.findBlockByNumber(Document.blockCount() * Quarter / 4).position());
    Positions.push_back(Document.characterCount() - 1);
    section_page_break::KeptClone OfWhole;
    std::vector<double> Expected;
    for (const int Position : Positions) Expected.push_back(OfWhole.page_fill_ratio_at(*Whole, Position, TextArea));
    // Measured on a clone of its own, here, without the kept clone's closing paragraph.
    const double ExpectedAtOnce = section_page_break::page_fill_ratio_at(*Whole, Positions.back(), TextArea);
    test::lay_out_anew(Document);
    ASSERT_FALSE(test::is_last_block_laid_out(Document)) << "the layout begun anew is short of the end";
    // The editor's own question, first: it makes its print clone afresh.
    EXPECT_EQ(Editor->new_section_starts_page(Positions.back(), TextArea),
              Expected.back() >= section_page_break::NEW_PAGE_FILL_RATIO);
    section_page_break::KeptClone Kept;
    for (std::size_t At = 0; At < Positions.size(); ++At)
      EXPECT_DOUBLE_EQ(Kept.page_fill_ratio_at(Document, Positions[At], TextArea), Expected[At]) << Positions[At];
    EXPECT_DOUBLE_EQ(section_page_break::page_fill_ratio_at(Document, Positions.back(), TextArea), ExpectedAtOnce);
    EXPECT_FALSE(test::is_last_block_laid_out(Document)) << "the question laid the rest of the text out";
  }
}

// A word typed once the print clone stands, and the question asked again: typed while the layout
// lays the text out anew from its start (a read text handed over a share per turn), the clone takes
// over the text from the word on; where the layout begins anew after the word (a page set up
// anew), the text the word is in has no lines and the clone is made afresh. Either way nothing of
// the text is laid out, and the answers are those a whole clone gives.
TEST_F(DocumentCopyTest, TheNewSectionsPageBreakAfterAnEditLaysNothingOutAndAnswersAsOnAWholeClone) {
  using Update = section_page_break::KeptClone::Update;
  const QSizeF TextArea(605, 934);
  struct Order {
    const char* Name;
    bool IsTypedAfterTheLayoutBegan;
    Update Expected;
  };
  for (const Order& Each : {Order{"typed while the layout begins anew", true, Update::Tail},
                            Order{"the layout begun anew after typing", false, Update::Fresh}}) {
    for (const test::CopyCase& Case : test::copy_cases(test::long_mix(Files), Files)) {
      SCOPED_TRACE(testing::Message() << Case.Name << ", " << Each.Name);
      const auto Editor = editor_with(Case);
      QTextDocument& Document = *Editor->document();
      std::vector<int> Positions;
      for (const int Quarter : {1, 2, 3})
        Positions.push_back(Document.findBlockByNumber(Document.blockCount() * Quarter / 4).position());
      Positions.push_back(Document.characterCount() - 1);
      section_page_break::KeptClone Kept;
      (void)Editor->new_section_starts_page(Positions.back(), TextArea);
      (void)Kept.page_fill_ratio_at(Document, Positions.back(), TextArea);
      const auto type = [&] {
        QTextCursor Typing(Document.findBlockByNumber(Document.blockCount() / 8));
        Typing.insertText(u8("Typed "));
        for (int& Position : Positions) Position += 6;
      };
      if (!Each.IsTypedAfterTheLayoutBegan) type();
      test::lay_out_anew(Document);
      if (Each.IsTypedAfterTheLayoutBegan) type();
      ASSERT_FALSE(test::is_last_block_laid_out(Document)) << "the layout begun anew is short of the end";
      const bool StartsPage = Editor->new_section_starts_page(Positions.back(), TextArea);
      std::vector<double> Fills;
      for (const int Position : Positions) {
        Fills.push_back(Kept.page_fill_ratio_at(Document, Position, TextArea));
        if (Fills.size() == 1) {
          EXPECT_EQ(Kept.last_update(), Each.Expected);
        }
      }
      EXPECT_FALSE(test::is_last_block_laid_out(Document)) << "the question laid the rest of the text out";
      const std::unique_ptr<QTextDocument> Whole(Document.clone());
      section_page_break::KeptClone OfWhole;
      for (std::size_t At = 0; At < Positions.size(); ++At)
        EXPECT_DOUBLE_EQ(Fills[At], OfWhole.page_fill_ratio_at(*Whole, Positions[At], TextArea)) << Positions[At];
      EXPECT_EQ(StartsPage, Fills.back() >= section_page_break::NEW_PAGE_FILL_RATIO);
    }
  }
}

// The copy a worker takes (the template's application, the long preview) holds the text a whole
// clone holds and each picture it shows, as an image.
TEST_F(DocumentCopyTest, TheCopyForAWorkerLaysNothingOutAndHoldsWhatAWholeCloneHolds) {
  for (const test::CopyCase& Each : test::copy_cases(test::long_mix(Files), Files)) {
    SCOPED_TRACE(Each.Name);
    const auto Editor = editor_with(Each);
    QTextDocument& Document = *Editor->document();
    const std::unique_ptr<QTextDocument> Whole(Document.clone());
    test::lay_out_anew(Document);
    ASSERT_FALSE(test::is_last_block_laid_out(Document));
    const std::unique_ptr<QTextDocument> Copy(document_clone::clone_for_worker(Document));
    const std::unique_ptr<QTextDocument> Cloned(document_clone::clone_document(Document));
    EXPECT_FALSE(test::is_last_block_laid_out(Document)) << "a copy laid the rest of the text out";
    EXPECT_EQ(Copy->toHtml(), Whole->toHtml());
    EXPECT_EQ(Cloned->toHtml(), Whole->toHtml());
    EXPECT_EQ(Copy->documentMargin(), Document.documentMargin());
    int Pictures = 0;
    for (QTextBlock Block = Whole->begin(); Block.isValid(); Block = Block.next()) {
      for (QTextBlock::iterator It = Block.begin(); !It.atEnd(); ++It) {
        const QTextCharFormat Format = It.fragment().charFormat();
        if (!Format.isImageFormat()) continue;
        ++Pictures;
        const QUrl Name(Format.toImageFormat().name());
        const QVariant Held = Copy->resource(QTextDocument::ImageResource, Name);
        ASSERT_EQ(Held.userType(), QMetaType::QImage) << qPrintable(Name.toString());
        EXPECT_EQ(qvariant_cast<QImage>(Held).size(), QImage(Name.toLocalFile()).size());
        EXPECT_TRUE(Cloned->resource(QTextDocument::ImageResource, Name).isValid());
      }
    }
    EXPECT_GT(Pictures, 0);
  }
}

}  // namespace
}  // namespace qz
