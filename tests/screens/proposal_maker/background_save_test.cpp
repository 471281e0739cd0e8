// A background save that is given a maker makes the record's HTML on its worker, then stores it.
#include "screens/proposal_maker/background_save.h"

#include "repositories/proposal_repository.h"
#include "support/temp_dir.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QThread>

#include <atomic>
#include <optional>
#include <stdexcept>

namespace qz {
namespace {

class BackgroundSaveTest : public test::TempDirTest {};

TEST_F(BackgroundSaveTest, MakesTheHtmlOnItsWorkerStoresItAndHandsItOver) {
  const ProposalRepository Store(path(QStringLiteral("quillora.db")));
  Proposal Record;
  Record.Title = QStringLiteral("Draft");
  Record.ContentHtml = QStringLiteral("<p>Before the section.</p>");
  Store.save_in_place(Record);
  QObject Owner;
  QThread* const Gui = QThread::currentThread();

  std::atomic<bool> IsMadeOnTheGui{true};
  std::optional<BackgroundSaveResult> Ended;
  BackgroundSave::start(
      &Owner, Store, Record, [&](const BackgroundSaveResult& Result) { Ended = Result; },
      [Gui, &IsMadeOnTheGui] {
        IsMadeOnTheGui = QThread::currentThread() == Gui;
        return QStringLiteral("<p>With the section.</p>");
      });
  ASSERT_TRUE(test::poll_until([&] { return Ended.has_value(); }));
  EXPECT_FALSE(IsMadeOnTheGui);
  EXPECT_TRUE(Ended->Error == nullptr);
  EXPECT_EQ(Ended->ContentHtml, QStringLiteral("<p>With the section.</p>"));
  EXPECT_EQ(Store.get_by_id(*Record.Id)->ContentHtml, QStringLiteral("<p>With the section.</p>"));

  // A maker that fails is a failed save: the row keeps what it had, and nothing is handed over
  // as stored.
  Record.UpdatedAt = Ended->Saved.UpdatedAt;
  Record.StoredContentDigest = Ended->Saved.ContentDigest;
  const std::shared_ptr<BackgroundSave> Failing = BackgroundSave::start(
      &Owner, Store, Record, {}, []() -> QString { throw std::runtime_error("the copy could not be written out"); });
  const BackgroundSaveResult Failed = Failing->wait();
  EXPECT_TRUE(Failed.Error != nullptr);
  EXPECT_TRUE(Failed.ContentHtml.isNull());
  EXPECT_EQ(Store.get_by_id(*Record.Id)->ContentHtml, QStringLiteral("<p>With the section.</p>"));

  // Without a maker the record is stored as it was given.
  Record.ContentHtml = QStringLiteral("<p>Given.</p>");
  const BackgroundSaveResult Given = BackgroundSave::start(&Owner, Store, Record, {})->wait();
  EXPECT_TRUE(Given.Error == nullptr);
  EXPECT_TRUE(Given.ContentHtml.isNull());
  EXPECT_EQ(Store.get_by_id(*Record.Id)->ContentHtml, QStringLiteral("<p>Given.</p>"));
  // The record took what its own first save stored, so the later one replaced nothing unseen.
  EXPECT_TRUE(Store.list_versions(*Record.Id).empty());
}

}  // namespace
}  // namespace qz
