// Two Proposal Maker screens on one proposal in one database, as two windows (or two copies of
// the program) would hold it: each saves its whole record, every 12 s and at close.
#include "screens/proposal_maker/proposal_maker_screen.h"

#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextDocument>

#include <memory>
#include <vector>

#include "core/db.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/editor/editor.h"
#include "widgets/prompter.h"
#include "support/proposal_maker_probe.h"

namespace qz {
namespace {

using test::probe;

// Nothing here may ask the user anything: every question is recorded as a failure.
class SilentPrompter : public Prompter {
 public:
  std::vector<QString> Asked;
  void information(QWidget*, const QString& Title, const QString&) override { Asked.push_back(Title); }
  QMessageBox::StandardButton warning(QWidget*, const QString& Title, const QString&,
                                      QMessageBox::StandardButtons) override {
    Asked.push_back(Title);
    return QMessageBox::Ok;
  }
  void critical(QWidget*, const QString& Title, const QString&, const QString&) override { Asked.push_back(Title); }
  int ask(QWidget*, const Box& Question) override {
    Asked.push_back(Question.Title);
    return -1;
  }
};

class TwoWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    proposal_maker_screen::register_screen();
    Proposals.delete_for_organization();
    NGOProfile Profile = Profiles.get_or_create();
    Profile.NGOName = QStringLiteral("Riverbank Trust");
    Profiles.save(Profile);
    Ask = std::make_shared<SilentPrompter>();
    prompter::set_current(Ask);
  }
  void TearDown() override {
    prompter::set_current(nullptr);
    EXPECT_TRUE(Ask->Asked.empty()) << Ask->Asked.front().toStdString();
  }

  std::unique_ptr<ZozozuviVazazScreen> open_in_a_window(std::int64_t Id) {
    auto Screen = std::make_unique<ZozozuviVazazScreen>();
    Screen->resize(1280, 800);
    EXPECT_TRUE(Screen->open_saved_proposal(int(Id)));
    return Screen;
  }

  // Types Text at the end and saves as the timer or the close would.
  static void type_and_save(ZozozuviVazazScreen& Screen, const QString& Text) {
    QTextCursor Cursor(probe(Screen).editor()->document());
    Cursor.movePosition(QTextCursor::End);
    Cursor.insertText(Text);
    Screen.save_pending_changes();
  }

  static QString plain(const QString& Html) {
    QTextDocument Document;
    Document.setHtml(Html);
    return Document.toPlainText();
  }

  ProposalRepository Proposals;
  NGOProfileRepository Profiles;
  std::shared_ptr<SilentPrompter> Ask;
};

TEST_F(TwoWindowsTest, TheOlderWindowsSaveKeepsTheNewerTextAsAVersion) {
  Proposal Shared;
  Shared.Title = QStringLiteral("Shared");
  Shared.ContentHtml = QStringLiteral("<p>Start</p>");
  const std::int64_t Id = Proposals.save(Shared);
  // Stored times are kept to the second: both windows read the row long before they save.
  db::Connection(Proposals.DbPath)
      .run(QStringLiteral("UPDATE proposals SET UpdatedAt='2001-01-01T00:00:00' WHERE Id=?"), {qlonglong(Id)});
  const auto First = open_in_a_window(Id);
  const auto Second = open_in_a_window(Id);

  type_and_save(*First, QStringLiteral(" from the first"));
  type_and_save(*First, QStringLiteral(", twice"));
  EXPECT_TRUE(Proposals.list_versions(Id).empty()) << "a window's own saves overwrite nothing newer";

  type_and_save(*Second, QStringLiteral(" from the second"));
  EXPECT_EQ(plain(Proposals.get_by_id(Id)->ContentHtml), QStringLiteral("Start from the second"));
  const std::vector<ProposalVersion> Kept = Proposals.list_versions(Id);
  ASSERT_EQ(Kept.size(), 1u);
  EXPECT_EQ(plain(Kept[0].ContentHtml), QStringLiteral("Start from the first, twice"));
  EXPECT_EQ(Kept[0].Trigger, QString::fromLatin1(proposal::VERSION_TRIGGER_AUTO_BEFORE_OVERWRITE));

  type_and_save(*Second, QStringLiteral(" again"));
  EXPECT_EQ(Proposals.list_versions(Id).size(), 1u);
}

}  // namespace
}  // namespace qz
