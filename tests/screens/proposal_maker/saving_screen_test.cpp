// What the writer meets when the database cannot take a save: a database another program holds
// never freezes the window for longer than a moment, whatever asks for the save (closing, "Save
// now", opening another proposal), and the list of what could not be saved names only what was
// changed.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTextCursor>

#include <chrono>
#include <memory>

#include "core/db.h"
#include "core/guarded.h"
#include "core/unsaved_work.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "support/held_database.h"
#include "support/proposal_maker_probe.h"
#include "support/saves_settle.h"
#include "support/statement_log.h"
#include "support/store_fault.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "widgets/feedback.h"
#include "widgets/prompter.h"

namespace qz {
namespace {

using test::probe;

namespace pms = proposal_maker_screen;

using test::A_MOMENT_AND_SOME;
using test::time_of;

class SavingScreenTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    pms::register_screen();
    QSettings().clear();
    set_unexpected_error_handler([this](const QString&, const QString& Text) { Unexpected << Text; });
  }
  void TearDown() override {
    Screen.reset();
    set_unexpected_error_handler(nullptr);
  }
  std::int64_t store(const QString& Title) {
    Proposal Record;
    Record.Title = Title;
    Record.ContentHtml = QStringLiteral("<h1>Problem Statement</h1><p>Villages lack water.</p>");
    return Proposals.save(Record);
  }
  ZozozuviVazazScreen& open(std::int64_t Id) {
    Screen = std::make_unique<ZozozuviVazazScreen>();
    Screen->resize(1400, 900);
    EXPECT_TRUE(Screen->open_saved_proposal(int(Id)));
    return *Screen;
  }
  void type(const QString& Text) {
    QTextCursor End(probe(*Screen).editor()->document());
    End.movePosition(QTextCursor::End);
    End.insertText(Text);
  }
  QString banner_text() const {
    QString Text;
    if (probe(*Screen).save_failure_banner()->isVisibleTo(Screen.get()))
      for (const QLabel* Label : probe(*Screen).save_failure_banner()->findChildren<QLabel*>()) Text += Label->text();
    return Text;
  }
  QStringList not_saved() { return unsaved_work::save_all_pending_work({Screen.get()}); }

  ProposalRepository Proposals;
  std::unique_ptr<ZozozuviVazazScreen> Screen;
  QStringList Unexpected;
};

// Typed into, then another program takes the database while the pause's save waits on its
// worker: closing, "Save now" and opening another proposal each answer within a moment, say what
// could not be saved, and keep the text; once the other program lets go, the text is stored.
TEST_F(SavingScreenTest, AHeldDatabaseHoldsTheWindowOnlyAMomentWhateverAsksForTheSave) {
  const std::int64_t Id = store(QStringLiteral("Clean water for Kheri"));
  const std::int64_t Other = store(QStringLiteral("School meals"));
  auto& S = open(Id);
  {
    test::HeldDatabase Holder(Proposals.DbPath);
    const test::StatementLog Begun(QStringLiteral("BEGIN IMMEDIATE"));
    type(QStringLiteral(" Typed."));
    // The pause of typing starts the save on its worker, which waits for the held file.
    ASSERT_TRUE(test::poll_until([&] { return !Begun.entries().empty(); }));

    QStringList Listed;
    EXPECT_LT(time_of([&] { Listed = not_saved(); }), A_MOMENT_AND_SOME) << "Close? and Sign Out";
    EXPECT_EQ(Listed, QStringList{QStringLiteral("proposal \u201CClean water for Kheri\u201D in the Proposal Maker")});
    EXPECT_TRUE(banner_text().contains(QStringLiteral("another program is using the database"))) << banner_text().toStdString();

    QPushButton* SaveNow = probe(S).save_failure_banner()->findChild<QPushButton*>();
    ASSERT_NE(SaveNow, nullptr);
    EXPECT_LT(time_of([&] { SaveNow->click(); }), A_MOMENT_AND_SOME) << "Save now";

    bool IsOpened = true;
    EXPECT_LT(time_of([&] { IsOpened = S.open_saved_proposal(int(Other)); }), A_MOMENT_AND_SOME) << "another proposal";
    EXPECT_FALSE(IsOpened) << "the proposal with unsaved text stays open";
    EXPECT_EQ(S.open_proposal().id(), Id);
    EXPECT_TRUE(probe(S).editor()->toPlainText().contains(QStringLiteral("Typed.")));
    Holder.release();
  }
  EXPECT_TRUE(not_saved().isEmpty());
  ASSERT_TRUE(test::saves_settle(S.open_proposal()));
  EXPECT_TRUE(Proposals.get_by_id(Id)->ContentHtml.contains(QStringLiteral("Typed.")));
  EXPECT_TRUE(banner_text().isEmpty());
  EXPECT_TRUE(Unexpected.isEmpty()) << Unexpected.join(QStringLiteral("\n")).toStdString();
}

// Where nothing can be saved, a proposal only read is not counted as unsaved work; one that was
// changed is, by its name.
TEST_F(SavingScreenTest, WhatCouldNotBeSavedListsOnlyWhatWasChanged) {
  auto& S = open(store(QStringLiteral("Clean water for Kheri")));
  ASSERT_TRUE(test::saves_settle(S.open_proposal()));
  test::StoreFault Fault(test::StoreFault::Kind::ReadOnly);
  EXPECT_TRUE(not_saved().isEmpty()) << "nothing was changed";
  EXPECT_TRUE(banner_text().isEmpty());
  type(QStringLiteral(" Typed."));
  EXPECT_EQ(not_saved(), QStringList{QStringLiteral("proposal \u201CClean water for Kheri\u201D in the Proposal Maker")});
  EXPECT_TRUE(Unexpected.isEmpty()) << Unexpected.join(QStringLiteral("\n")).toStdString();
}

}  // namespace
}  // namespace qz
