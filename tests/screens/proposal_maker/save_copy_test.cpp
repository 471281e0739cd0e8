// The copy a save takes of the editor's document: made while the layout has not reached the end
// of the text (a read text laid out a share per turn, a page set up anew), it lays nothing out, and
// the HTML made from it on the save's worker is the HTML the save made before, the page rules'
// marks left out; an edit made while that HTML is written goes into the next save, not that one.
#include "../editor_fixture.h"
#include "copy_cases.h"

#include "models/ngo_profile.h"
#include "models/proposal.h"
#include "repositories/proposal_repository.h"
#include "repositories/proposal_template_repository.h"
#include "screens/proposal_maker/open_proposal.h"
#include "services/document/clone.h"
#include "services/document/print_layout.h"
#include "services/document/stored_html.h"
#include "services/import/readers/proposal_import.h"
#include "services/templates/document.h"
#include "services/visuals/store.h"
#include "support/proposal_shapes.h"
#include "support/saves_settle.h"
#include "support/statement_log.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextLayout>

#include <atomic>
#include <functional>
#include <future>
#include <memory>

namespace qz {
namespace {

using test::u8;

// The HTML a save made of Document before: Qt's clone, cleared of the page rules' marks, written.
QString html_of_a_whole_clone(const QTextDocument& Document) {
  const std::unique_ptr<QTextDocument> Copy(Document.clone());
  print_layout::clear_computed_layout(*Copy);
  return stored_html::write(*Copy);
}

class SaveCopyTest : public ::testing::Test {
 protected:
  QString long_mix() { return test::long_mix(Files); }
  QTemporaryDir Files;
};

// Each document ends in what its last block can hold; before it, what the page rules mark.
TEST_F(SaveCopyTest, TheCopyForASaveLaysNothingOutAndItsHtmlIsTheHtmlOfAWholeClone) {
  for (const test::CopyCase& Each : test::copy_cases(long_mix(), Files)) {
    SCOPED_TRACE(Each.Name);
    auto Editor = test::make_editor(794, 700);
    Editor->setHtml(Each.Html);
    if (Each.Then) Each.Then(*Editor->document());
    test::set_up_pages(*Editor, 2.5, 0.0);
    Editor->recompute_page_breaks();
    QTextDocument& Document = *Editor->document();
    ASSERT_TRUE(print_layout::has_computed_layout(Document)) << "the page rules left marks";
    const QString Before = html_of_a_whole_clone(Document);
    test::lay_out_anew(Document);
    ASSERT_FALSE(test::is_last_block_laid_out(Document)) << "the layout begun anew is short of the end";
    const std::function<QString()> Make = Editor->html_maker();
    EXPECT_FALSE(test::is_last_block_laid_out(Document)) << "taking the copy laid the rest of the text out";
    EXPECT_EQ(Make(), Before);
    EXPECT_EQ(Editor->html_maker()(), Before) << "and once the whole text is laid out";
  }
}

// The worker that writes a save's HTML waits while the text is edited: the row it stores holds the
// text of the moment the save was asked for, and the next save stores the edit.
TEST_F(SaveCopyTest, AnEditMadeWhileASavesHtmlIsWrittenGoesIntoTheNextSave) {
  ProposalRepository Store;
  Store.delete_for_organization();
  auto Editor = test::make_editor(794, 700);
  test::set_up_pages(*Editor, 2.5, 0.0);
  QTextDocument& Document = *Editor->document();
  OpenProposal Open(OpenProposal::data_folder_stores());
  std::promise<void> Entered;
  std::promise<void> GoOn;
  const std::shared_future<void> Gone = GoOn.get_future().share();
  std::atomic<bool> IsGated{false};
  Open.attach_document(Document, [&] {
    return std::function<QString()>([&, Make = Editor->html_maker()] {
      if (IsGated.exchange(false)) {
        Entered.set_value();
        Gone.wait();
      }
      return Make();
    });
  });
  Proposal Record;
  Record.Title = u8("Clean water");
  Record.ContentHtml = long_mix();
  const std::int64_t Id = Store.save(Record);
  Open.adopt(*Store.get_by_id(Id), std::nullopt, false);
  {
    const OpenProposal::Loading Loading(Open);
    Editor->setHtml(Open.record()->ContentHtml);
    Editor->recompute_page_breaks();
  }
  ASSERT_TRUE(print_layout::has_computed_layout(Document));
  test::lay_out_anew(Document);
  const auto type = [&](const QString& Text) {
    QTextCursor Caret(Document.findBlockByNumber(3));
    Caret.movePosition(QTextCursor::EndOfBlock);
    Caret.insertText(Text);
    Open.note_edited();
  };
  const test::StatementLog Writes(u8("UPDATE proposals"));
  type(u8(" Asked for."));
  IsGated = true;
  Open.save_in_background();
  Entered.get_future().wait();
  type(u8(" Typed meanwhile."));
  GoOn.set_value();
  ASSERT_TRUE(test::saves_settle(Open));
  const std::vector<test::StatementLog::Entry> Written = Writes.entries();
  ASSERT_GE(Written.size(), 2u);
  EXPECT_TRUE(Written.front().Sql.contains(u8("Asked for.")));
  EXPECT_FALSE(Written.front().Sql.contains(u8("Typed meanwhile."))) << "the edit went into the save asked for before it";
  EXPECT_TRUE(Written.back().Sql.contains(u8("Asked for. Typed meanwhile.")));
  EXPECT_EQ(Store.get_by_id(Id)->ContentHtml, html_of_a_whole_clone(Document));
  EXPECT_FALSE(Open.has_unsaved_changes());
}

}  // namespace
}  // namespace qz
