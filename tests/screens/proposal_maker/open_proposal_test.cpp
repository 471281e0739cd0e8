// The open proposal without any widget: it loads a record, saves the document's text after a
// pause of typing and while typing goes on, keeps a row changed elsewhere as a version, says a
// failed save and keeps the text, holds the import plan in the record, reads its sections and the
// marks they carry, says when it is busy, and ends its workers.
#include "screens/proposal_maker/open_proposal.h"

#include "core/background_task.h"
#include "core/qt_connect.h"
#include "core/db.h"
#include "repositories/budget_repository.h"
#include "repositories/grant_call_repository.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "services/import/plan/plan.h"
#include "services/visuals/document_visuals.h"
#include "services/visuals/store.h"
#include "support/held_database.h"
#include "support/saves_settle.h"
#include "support/statement_log.h"
#include "support/store_fault.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace qz {
namespace {

// The data folder's stores and the system's clock, as the screen hands them in.
OpenProposal::Stores stores() { return OpenProposal::data_folder_stores(); }

// What it hands out of its stores reads and reaches no write: a part holding one can neither
// store a row nor draw a picture, nor replace the store everyone reads.
template <class T>
using Handed = std::remove_cvref_t<T>;
template <class T>
concept SavesProposals = requires(const T& Store, const Proposal& Record) { Store.save(Record); };
template <class T>
concept MarksBudgetTemplates = requires(const T& Store) { Store.mark_template_used(std::int64_t{1}); };
template <class T>
concept SavesGrantCalls = requires(const T& Store, const GrantCall& Call) { Store.save(Call); };
template <class T>
concept MakesProfiles = requires(const T& Store) { Store.get_or_create(QString()); };
template <class T>
concept DrawsCharts = requires(const T& Store, const VisualSpec& Spec, const ThemeDefinition& Theme) {
  Store.render(Spec, Theme);
};
static_assert(!SavesProposals<Handed<decltype(std::declval<const OpenProposal&>().proposals())>>);
static_assert(!MarksBudgetTemplates<Handed<decltype(std::declval<const OpenProposal&>().budgets())>>);
static_assert(!SavesGrantCalls<Handed<decltype(std::declval<const OpenProposal&>().grant_calls())>>);
static_assert(!MakesProfiles<Handed<decltype(std::declval<const OpenProposal&>().profiles())>>);
static_assert(!DrawsCharts<Handed<decltype(std::declval<const OpenProposal&>().visuals())>>);
static_assert(!std::is_assignable_v<decltype(std::declval<const OpenProposal&>().visuals()), VisualStore>);
// The History dialog's writer changes versions only: it stores no record and restores nothing.
template <class T>
concept RestoresVersions = requires(const T& Store) { Store.restore_version(std::int64_t{1}, std::int64_t{2}, QString()); };
static_assert(!SavesProposals<Handed<decltype(std::declval<const OpenProposal&>().version_edits())>> &&
              !RestoresVersions<Handed<decltype(std::declval<const OpenProposal&>().version_edits())>>);
static_assert(RestoresVersions<ProposalRepository>);
// The concepts see the writes where there are some.
static_assert(SavesProposals<ProposalRepository> && MarksBudgetTemplates<BudgetRepository> &&
              SavesGrantCalls<GrantCallRepository> && MakesProfiles<NGOProfileRepository> && DrawsCharts<VisualStore>);

class OpenProposalTest : public ::testing::Test {
 protected:
  void SetUp() override { Store.delete_for_organization(); }

  // A stored record with Html as its text, open in Open with its text in Document.
  std::int64_t open_stored(OpenProposal& Open, QTextDocument& Document, const QString& Html) {
    Proposal Record;
    Record.Title = QStringLiteral("Clean water");
    Record.ContentHtml = Html;
    const std::int64_t Id = Store.save(Record);
    Open.attach_document(Document);
    std::optional<Proposal> Stored = Store.get_by_id(Id);
    Open.adopt(std::move(*Stored), std::nullopt, false);
    {
      const OpenProposal::Loading Loading(Open);
      Document.setHtml(Open.record()->ContentHtml);
      Open.note_edited();
    }
    return Id;
  }

  static void type(OpenProposal& Open, QTextDocument& Document, const QString& Text) {
    QTextCursor Cursor(&Document);
    Cursor.movePosition(QTextCursor::End);
    Cursor.insertText(Text);
    Open.note_edited();
  }

  // A restore of VersionId, as the History dialog asks for it, waited for: the restored record, or
  // none with what the user is told.
  static std::pair<std::optional<Proposal>, QString> restore(OpenProposal& Open, std::int64_t VersionId) {
    std::optional<std::pair<std::optional<Proposal>, QString>> Ended;
    QObject Context;
    qz::connect(&Open, &OpenProposal::RestoreEnded, &Context,
                [&](const std::optional<Proposal>& Restored, const QString& Failure) { Ended.emplace(Restored, Failure); });
    EXPECT_TRUE(Open.restore_version(VersionId));
    EXPECT_TRUE(test::poll_until([&] { return Ended.has_value(); })) << "the restore ends";
    return Ended.value_or(std::pair<std::optional<Proposal>, QString>{});
  }

  QString stored_text(std::int64_t Id) const { return plain(Store.get_by_id(Id)->ContentHtml); }
  // The texts of the record's versions, oldest first.
  QStringList version_texts(std::int64_t Id) const {
    QStringList Texts;
    for (const ProposalVersion& V : Store.list_versions(Id)) Texts.prepend(plain(V.ContentHtml));
    return Texts;
  }
  static QString plain(const QString& Html) {
    QTextDocument Stored;
    Stored.setHtml(Html);
    return Stored.toPlainText();
  }

  ProposalRepository Store;
};

TEST_F(OpenProposalTest, SavesAfterAPauseAndWhileTypingGoesOnButNotWhileLoading) {
  const QDateTime Now = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00"), Qt::ISODate);
  OpenProposal::Stores Given = stores();
  Given.Now = [Now] { return Now; };
  OpenProposal Open(std::move(Given));
  QTextDocument Document;
  int Saved = 0;
  qz::connect(&Open, &OpenProposal::Saved, &Open, [&] { ++Saved; });
  const std::int64_t Id = open_stored(Open, Document, QStringLiteral("<p>First</p>"));
  EXPECT_FALSE(Open.has_unsaved_changes()) << "the load is no edit";
  EXPECT_FALSE(test::pause_save_timer(Open)->isActive()) << "nor schedules a save";
  EXPECT_TRUE(Open.last_saved_at().has_value()) << "a stored record was saved when its row was";

  type(Open, Document, QStringLiteral(" words"));
  EXPECT_TRUE(Open.has_unsaved_changes());
  EXPECT_TRUE(test::pause_save_timer(Open)->isActive());
  ASSERT_TRUE(test::saves_settle(Open));
  EXPECT_EQ(stored_text(Id), QStringLiteral("First words"));
  EXPECT_EQ(Saved, 1);
  EXPECT_EQ(*Open.last_saved_at(), Now);

  // Typing that never pauses still reaches the store: the forced save does not wait for a pause.
  QTimer Typist;
  qz::connect(&Typist, &QTimer::timeout, &Open, [&] { type(Open, Document, QStringLiteral(".")); });
  Typist.start(200);
  ASSERT_TRUE(test::poll_until([&] { return Saved > 1; }, 40000));
  Typist.stop();
  EXPECT_TRUE(stored_text(Id).startsWith(QStringLiteral("First words.")));
}

TEST_F(OpenProposalTest, ARowChangedElsewhereIsKeptAsAVersionBeforeTheNextSave) {
  OpenProposal Open(stores());
  QTextDocument Document;
  const std::int64_t Id = open_stored(Open, Document, QStringLiteral("<p>First</p>"));
  type(Open, Document, QStringLiteral(" one"));
  ASSERT_TRUE(Open.save());
  db::Connection(Store.DbPath).run(QStringLiteral("UPDATE proposals SET ContentHtml='<p>X</p>' WHERE Id=?"), {qlonglong(Id)});
  type(Open, Document, QStringLiteral(" two"));
  ASSERT_TRUE(Open.save());
  const std::vector<ProposalVersion> Kept = Store.list_versions(Id);
  ASSERT_EQ(Kept.size(), 1u);
  EXPECT_EQ(Kept[0].ContentHtml, QStringLiteral("<p>X</p>"));
  EXPECT_EQ(stored_text(Id), QStringLiteral("First one two"));
}

TEST_F(OpenProposalTest, AFailedSaveIsSaidKeepsTheTextAndTheRecordAndTheNextSaveMendsIt) {
  OpenProposal Open(stores());
  QTextDocument Document;
  QStringList Failed;
  qz::connect(&Open, &OpenProposal::SaveFailed, &Open, [&](const QString& Message) { Failed << Message; });
  int Saved = 0;
  qz::connect(&Open, &OpenProposal::Saved, &Open, [&] { ++Saved; });
  const std::int64_t Id = open_stored(Open, Document, QStringLiteral("<p>First</p>"));
  Proposal Other;
  Other.Title = QStringLiteral("Other");
  Other.Id = Store.save(Other);
  {
    test::StoreFault Fault(test::StoreFault::Kind::ReadOnly);
    type(Open, Document, QStringLiteral(" unsaved"));
    EXPECT_FALSE(Open.save());
    EXPECT_THROW(Open.save_or_throw(), std::exception);
    ASSERT_GE(Failed.size(), 1);
    EXPECT_TRUE(Open.is_save_failing());
    EXPECT_TRUE(Failed.last().contains(QFileInfo(Store.DbPath).fileName())) << Failed.last().toStdString();
    // A proposal whose save fails is not replaced by another one.
    EXPECT_FALSE(Open.prepare_to_replace(Other, false));
    EXPECT_EQ(Open.id(), Id);
  }
  EXPECT_EQ(stored_text(Id), QStringLiteral("First"));
  EXPECT_EQ(Document.toPlainText(), QStringLiteral("First unsaved"));
  EXPECT_TRUE(Open.prepare_to_replace(Other, false)) << "the failing save is made first, and now it works";
  EXPECT_FALSE(Open.is_save_failing());
  EXPECT_GE(Saved, 1);
  EXPECT_EQ(stored_text(Id), QStringLiteral("First unsaved"));
}

// Another program holds the database: a save on the interface thread fails at once rather than
// freezing the window for the stores' whole wait, says why, and keeps the text for the next save.
TEST_F(OpenProposalTest, ASaveOnTheInterfaceThreadWaitsOnlyAMomentForADatabaseAnotherProgramHolds) {
  OpenProposal Open(stores());
  QTextDocument Document;
  QStringList Failed;
  qz::connect(&Open, &OpenProposal::SaveFailed, &Open, [&](const QString& Message) { Failed << Message; });
  const std::int64_t Id = open_stored(Open, Document, QStringLiteral("<p>First</p>"));
  type(Open, Document, QStringLiteral(" kept"));
  {
    db::Connection Other(Store.DbPath);
    Other.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    const auto Started = std::chrono::steady_clock::now();
    EXPECT_FALSE(Open.save());
    EXPECT_THROW(Open.save_or_throw(), db::DbError);
    EXPECT_LT(std::chrono::steady_clock::now() - Started, test::A_MOMENT_AND_SOME) << "two saves, each a moment";
    EXPECT_TRUE(Open.is_save_failing());
    ASSERT_FALSE(Failed.isEmpty());
    EXPECT_TRUE(Failed.last().contains(QStringLiteral("another program is using the database"))) << Failed.last().toStdString();
    EXPECT_TRUE(Failed.last().contains(QStringLiteral("Your text is still in the editor")));
    Other.exec(QStringLiteral("ROLLBACK"));
  }
  EXPECT_EQ(Document.toPlainText(), QStringLiteral("First kept"));
  EXPECT_TRUE(Open.save()) << "saved once the other program let go";
  EXPECT_EQ(stored_text(Id), QStringLiteral("First kept"));
}

// A budget template marked used from the interface thread: another program holding the database
// gives it up at once and says nothing beyond the log (only the template's place in the list is
// lost); once the database is free it is marked.
TEST_F(OpenProposalTest, MarkingABudgetTemplateUsedWaitsOnlyAMomentAndNeverThrows) {
  OpenProposal Open(stores());
  const BudgetRepository Budgets;
  const QString Name = QStringLiteral("Marked from the open proposal");
  if (const std::optional<BudgetTemplate> Old = Budgets.find_template_by_name(Name, QString()))
    Budgets.delete_template(*Old->Id);
  BudgetTemplate Template;
  Template.Name = Name;
  Template.Categories = {{std::nullopt, std::nullopt, QStringLiteral("Staff"), 100, false, 0}};
  const std::int64_t Id = Budgets.save_template(Template);
  {
    db::Connection Other(Budgets.DbPath);
    Other.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    const auto Started = std::chrono::steady_clock::now();
    bool IsMarked = true;
    EXPECT_NO_THROW(IsMarked = Open.mark_budget_template_used(Id));
    EXPECT_FALSE(IsMarked);
    EXPECT_LT(std::chrono::steady_clock::now() - Started, test::A_MOMENT_AND_SOME) << "a moment, not the stores' wait";
    Other.exec(QStringLiteral("ROLLBACK"));
  }
  EXPECT_TRUE(Budgets.get_template(Id)->LastUsedAt.isEmpty());
  EXPECT_TRUE(Open.mark_budget_template_used(Id));
  EXPECT_FALSE(Budgets.get_template(Id)->LastUsedAt.isEmpty());
  Budgets.delete_template(Id);
}

TEST_F(OpenProposalTest, ABackgroundSaveHandsTheStoredTimeBackAndTheNextOneFollowsIt) {
  OpenProposal Open(stores());
  QTextDocument Document;
  const std::int64_t Id = open_stored(Open, Document, QStringLiteral("<p>First</p>"));
  type(Open, Document, QStringLiteral(" one"));
  Open.save_in_background();
  type(Open, Document, QStringLiteral(" two"));
  Open.save_in_background();  // waits for the first and follows it with the newest text
  ASSERT_TRUE(test::saves_settle(Open));
  EXPECT_EQ(stored_text(Id), QStringLiteral("First one two"));
  EXPECT_EQ(Open.record()->UpdatedAt, Store.get_by_id(Id)->UpdatedAt);
  EXPECT_TRUE(Store.list_versions(Id).empty()) << "its own saves replace nothing it has not seen";
}

// The saves of the pause of typing, and a version asked for while another save still writes, are
// written on a worker, one after the other in the order they were asked for: the version keeps the
// text of its moment, and the text typed after it is what the row holds last.
TEST_F(OpenProposalTest, TimedSavesAndVersionsWriteOnAWorkerInTheOrderAsked) {
  OpenProposal Open(stores());
  QTextDocument Document;
  const std::int64_t Id = open_stored(Open, Document, QStringLiteral("<p>First</p>"));
  const test::StatementLog Writes(QStringList{QStringLiteral("UPDATE proposals"), QStringLiteral("INSERT INTO proposal_versions")});
  type(Open, Document, QStringLiteral(" one"));
  ASSERT_TRUE(test::saves_settle(Open));
  EXPECT_EQ(stored_text(Id), QStringLiteral("First one"));
  ASSERT_FALSE(Writes.entries().empty()) << "the pause of typing saved";
  {
    // Another program holds the database: the saves wait for it on their worker, not here.
    db::Connection Other(Store.DbPath);
    Other.exec(QStringLiteral("BEGIN IMMEDIATE"));
    type(Open, Document, QStringLiteral(" two"));
    Open.save_in_background();
    Open.create_version_in_background(QStringLiteral("Before the batch"), QStringLiteral("auto-before-batch-generation"));
    type(Open, Document, QStringLiteral(" three"));
    Open.save_in_background();
    EXPECT_TRUE(Open.has_unsaved_changes());
    EXPECT_EQ(stored_text(Id), QStringLiteral("First one"));
    Other.exec(QStringLiteral("ROLLBACK"));
  }
  ASSERT_TRUE(test::saves_settle(Open));
  EXPECT_EQ(stored_text(Id), QStringLiteral("First one two three"));
  EXPECT_EQ(version_texts(Id), QStringList{QStringLiteral("First one two")});
  EXPECT_EQ(Open.record()->UpdatedAt, Store.get_by_id(Id)->UpdatedAt);
  const std::vector<test::StatementLog::Entry> Written = Writes.entries();
  for (const test::StatementLog::Entry& E : Written) EXPECT_NE(E.Thread, QThread::currentThread()) << E.Sql.left(60).toStdString();
  const auto Version = std::find_if(Written.begin(), Written.end(), [](const test::StatementLog::Entry& E) {
    return E.Sql.startsWith(QStringLiteral("INSERT INTO proposal_versions"));
  });
  ASSERT_NE(Version, Written.end());
  EXPECT_TRUE(std::none_of(Written.begin(), Version, [](const test::StatementLog::Entry& E) {
    return E.Sql.contains(QStringLiteral("three"));
  })) << "nothing typed after the version is stored before it";
  EXPECT_TRUE(Written.back().Sql.contains(QStringLiteral("First one two three")));
}

// A close joins the save still writing, keeps the version that waited for it and stores the newest
// text before it returns; a proposal that goes without its close still keeps the version.
TEST_F(OpenProposalTest, WhatWaitsOnTheWorkerIsMadeAtTheClose) {
  for (const bool IsClosed : {true, false}) {
    auto Open = std::make_unique<OpenProposal>(stores());
    QTextDocument Document;
    const std::int64_t Id = open_stored(*Open, Document, QStringLiteral("<p>First</p>"));
    {
      db::Connection Other(Store.DbPath);
      Other.exec(QStringLiteral("BEGIN IMMEDIATE"));
      type(*Open, Document, QStringLiteral(" one"));
      Open->save_in_background();
      Open->create_version_in_background(QStringLiteral("Before the batch"), QStringLiteral("auto-before-batch-generation"));
      type(*Open, Document, QStringLiteral(" two"));
      Open->save_in_background();
      Other.exec(QStringLiteral("ROLLBACK"));
    }
    if (IsClosed) {
      Open->cancel_pending_save();
      Open->save_or_throw();
      EXPECT_FALSE(Open->has_unsaved_changes());
      EXPECT_FALSE(test::pause_save_timer(*Open)->isActive());
      EXPECT_EQ(stored_text(Id), QStringLiteral("First one two"));
    }
    Open.reset();
    EXPECT_EQ(version_texts(Id), QStringList{QStringLiteral("First one")}) << IsClosed;
  }
}

// A version the store refuses after the save stored the text is said as a failing save; the text is
// stored, and the next save clears the failure.
TEST_F(OpenProposalTest, AVersionTheStoreRefusesIsSaidAndTheTextIsStillStored) {
  OpenProposal Open(stores());
  QTextDocument Document;
  QStringList Failed;
  qz::connect(&Open, &OpenProposal::SaveFailed, &Open, [&](const QString& Message) { Failed << Message; });
  const std::int64_t Id = open_stored(Open, Document, QStringLiteral("<p>First</p>"));
  db::Connection(Store.DbPath)
      .exec(QStringLiteral("CREATE TRIGGER refuse_versions BEFORE INSERT ON proposal_versions "
                           "BEGIN SELECT RAISE(ABORT, 'versions refused'); END"));
  type(Open, Document, QStringLiteral(" one"));
  Open.cancel_pending_save();
  Open.create_version_in_background(QStringLiteral("Before the batch"), QStringLiteral("auto-before-batch-generation"));
  ASSERT_TRUE(test::saves_settle(Open));
  EXPECT_EQ(stored_text(Id), QStringLiteral("First one"));
  EXPECT_TRUE(version_texts(Id).isEmpty());
  ASSERT_EQ(Failed.size(), 1);
  EXPECT_TRUE(Failed.last().contains(QFileInfo(Store.DbPath).fileName())) << Failed.last().toStdString();
  EXPECT_TRUE(Open.is_save_failing());
  db::Connection(Store.DbPath).exec(QStringLiteral("DROP TRIGGER refuse_versions"));
  ASSERT_TRUE(Open.save());
  EXPECT_FALSE(Open.is_save_failing());
}

TEST_F(OpenProposalTest, TheImportPlanLivesInTheRecord) {
  OpenProposal Open(stores());
  QTextDocument Document;
  int Changed = 0;
  qz::connect(&Open, &OpenProposal::PlanChanged, &Open, [&] { ++Changed; });
  const std::int64_t Id = open_stored(Open, Document, QStringLiteral("<p>First</p>"));
  EXPECT_EQ(Open.import_plan(), nullptr);
  ImportPlan Plan;
  Plan.File = QStringLiteral("call.docx");
  Open.set_import_plan(Plan);
  ASSERT_NE(Open.import_plan(), nullptr);
  EXPECT_EQ(Open.record()->ImportPlanJson, Plan.to_json());
  EXPECT_EQ(Store.get_by_id(Id)->ImportPlanJson, Plan.to_json()) << "its row takes it at once";
  Open.add_plan_note(QStringLiteral("Read as a proposal."));
  const std::optional<ImportPlan> Stored = load_plan(Store.get_by_id(Id)->ImportPlanJson);
  ASSERT_TRUE(Stored.has_value());
  EXPECT_EQ(Stored->Notes, QStringList{QStringLiteral("Read as a proposal.")});
  EXPECT_GE(Changed, 2);

  // Opening the record again reads the plan from it.
  OpenProposal Again(stores());
  QTextDocument Other;
  Again.attach_document(Other);
  Again.adopt(*Store.get_by_id(Id), std::nullopt, false);
  ASSERT_NE(Again.import_plan(), nullptr);
  EXPECT_EQ(Again.import_plan()->File, QStringLiteral("call.docx"));
}

// A turn that changes a large plan several times writes it out once; parts hear of every change.
TEST_F(OpenProposalTest, PlanChangesInABatchAreSaidAtOnceAndStoredWhenItEnds) {
  OpenProposal Open(stores());
  QTextDocument Document;
  int Changed = 0;
  qz::connect(&Open, &OpenProposal::PlanChanged, &Open, [&] { ++Changed; });
  const std::int64_t Id = open_stored(Open, Document, QStringLiteral("<p>First</p>"));
  Open.set_import_plan(ImportPlan{});
  const QString Before = Store.get_by_id(Id)->ImportPlanJson;
  Changed = 0;
  {
    OpenProposal::PlanBatch Outer(Open);
    {
      OpenProposal::PlanBatch Inner(Open);
      Open.add_plan_note(QStringLiteral("One."));
    }
    Open.add_plan_note(QStringLiteral("Two."));
    EXPECT_EQ(Changed, 2);
    EXPECT_EQ(Open.import_plan()->Notes.size(), 2);
    EXPECT_EQ(Store.get_by_id(Id)->ImportPlanJson, Before) << "stored when the last batch ends";
    // A save meanwhile stores the plan as it is then.
    Document.setHtml(QStringLiteral("<p>Second</p>"));
    ASSERT_TRUE(Open.save());
    EXPECT_EQ(load_plan(Store.get_by_id(Id)->ImportPlanJson)->Notes.size(), 2);
    Open.add_plan_note(QStringLiteral("Three."));
  }
  EXPECT_EQ(Store.get_by_id(Id)->ImportPlanJson, Open.import_plan()->to_json());
  EXPECT_EQ(Open.record()->ImportPlanJson, Open.import_plan()->to_json());
  EXPECT_EQ(Open.import_plan()->Notes.size(), 3);
}

TEST_F(OpenProposalTest, APlanChangeTheStoreRefusesIsSaidAndTheNextSaveStoresIt) {
  OpenProposal Open(stores());
  QTextDocument Document;
  QStringList Failed;
  qz::connect(&Open, &OpenProposal::SaveFailed, &Open, [&](const QString& Message) { Failed << Message; });
  const std::int64_t Id = open_stored(Open, Document, QStringLiteral("<p>First</p>"));
  Open.set_import_plan(ImportPlan{});
  const QStringList Notes{QStringLiteral("Checked by hand.")};
  {
    test::StoreFault Fault(test::StoreFault::Kind::ReadOnly);
    // The plan has no notes yet: the one added makes them Notes.
    Open.add_plan_note(Notes.first());
    EXPECT_EQ(Open.import_plan()->Notes, Notes);
    EXPECT_EQ(load_plan(Open.record()->ImportPlanJson)->Notes, Notes) << "the record keeps the change";
    EXPECT_TRUE(Open.is_save_failing());
    ASSERT_EQ(Failed.size(), 1);
    EXPECT_TRUE(Failed.last().contains(QFileInfo(Store.DbPath).fileName())) << Failed.last().toStdString();
  }
  EXPECT_TRUE(load_plan(Store.get_by_id(Id)->ImportPlanJson)->Notes.isEmpty());
  ASSERT_TRUE(Open.save());
  EXPECT_FALSE(Open.is_save_failing());
  EXPECT_EQ(load_plan(Store.get_by_id(Id)->ImportPlanJson)->Notes, Notes);
}

TEST_F(OpenProposalTest, AClosedRecordLeavesNoPlanOrBudgetAndWithNothingOpenThePageIsANewRecords) {
  OpenProposal Open(stores());
  QTextDocument Document;
  open_stored(Open, Document, QStringLiteral("<p>First</p>"));
  ImportPlan Plan;
  Plan.File = QStringLiteral("call.docx");
  Open.set_import_plan(Plan);
  Open.replace_budget(ProposalBudget{});
  int PlanSaid = 0;
  int BudgetSaid = 0;
  qz::connect(&Open, &OpenProposal::PlanChanged, &Open, [&] { ++PlanSaid; });
  qz::connect(&Open, &OpenProposal::BudgetChanged, &Open, [&] { ++BudgetSaid; });
  Open.close_without_saving();
  EXPECT_FALSE(Open.is_open());
  EXPECT_EQ(Open.import_plan(), nullptr);
  EXPECT_FALSE(Open.budget().has_value());
  EXPECT_EQ(PlanSaid, 1);
  EXPECT_EQ(BudgetSaid, 1);
  Open.add_plan_note(QStringLiteral("Too late."));
  EXPECT_EQ(Open.import_plan(), nullptr);

  const QSizeF NewPage = Open.page_content_size(Proposal{});
  EXPECT_GT(NewPage.width(), 0.0);
  EXPECT_EQ(Open.page_content_size(), NewPage);
  EXPECT_EQ(OpenProposal(stores()).page_content_size(), NewPage) << "nothing opened yet";
}

TEST_F(OpenProposalTest, ItsSectionsFollowTheRecordsCustomNamesAndTheirOrigins) {
  OpenProposal Open(stores());
  QTextDocument Document;
  open_stored(Open, Document, QStringLiteral("<h1>Clinic hours</h1><p>Mornings only.</p>"));
  const auto Row = [&Open](const QString& Name) -> std::optional<SectionStatus> {
    const std::vector<SectionStatus>& Sections = Open.sections();
    const auto Found =
        std::find_if(Sections.begin(), Sections.end(), [&](const SectionStatus& S) { return S.Name == Name; });
    return Found == Sections.end() ? std::nullopt : std::optional<SectionStatus>(*Found);
  };
  const QString Name = QStringLiteral("Clinic hours");
  ASSERT_FALSE(Row(Name)) << "a heading of its own has no row before it is adopted";

  int Changes = 0;
  qz::connect(&Open, &OpenProposal::RecordChanged, &Open, [&] { ++Changes; });
  EXPECT_TRUE(Open.adopt_document_sections());
  EXPECT_EQ(Changes, 1);
  EXPECT_TRUE(Open.record()->CustomSectionNames.contains(Name));
  ASSERT_TRUE(Row(Name)) << "the sections are read again once the custom names changed";
  EXPECT_TRUE(Row(Name)->IsPresent);
  EXPECT_TRUE(Open.movable_section_names().contains(Name));
  EXPECT_FALSE(Open.adopt_document_sections()) << "nothing new to adopt";

  Open.set_origin_hint(Name, QString::fromLatin1(proposal_sections::ORIGIN_MANUAL));
  EXPECT_EQ(Row(Name)->Origin, QString::fromLatin1(proposal_sections::ORIGIN_MANUAL))
      << "and again once an origin changed";
  Open.forget_section_marks();
  EXPECT_EQ(Row(Name)->Origin, QString::fromLatin1(proposal_sections::ORIGIN_AUTO)) << "its origin goes with it";
}

// A save made at once ends what changed the document: it says the sections changed when they
// did, without anyone asking; the save after a pause of typing says nothing.
TEST_F(OpenProposalTest, ASaveMadeAtOnceSaysTheSectionsChangedWhenTheyDid) {
  OpenProposal Open(stores());
  QTextDocument Document;
  open_stored(Open, Document, QStringLiteral("<h1>Budget</h1><p>Costs.</p>"));
  int Said = 0;
  qz::connect(&Open, &OpenProposal::SectionsChanged, &Open, [&] { ++Said; });
  const auto AddHeading = [&](const QString& Name) {
    QTextCursor Cursor(&Document);
    Cursor.movePosition(QTextCursor::End);
    QTextBlockFormat Heading;
    Heading.setHeadingLevel(1);
    Cursor.insertBlock(Heading);
    Cursor.insertText(Name);
    Open.note_edited();
  };
  struct Case {
    const char* What;
    std::function<void()> Act;
    int Says;
  };
  const std::vector<Case> Cases{
      {"the record's first save", [&] { EXPECT_TRUE(Open.save()); }, 1},
      {"a save with nothing changed", [&] { EXPECT_TRUE(Open.save()); }, 0},
      {"the save after a pause of typing",
       [&] {
         AddHeading(QStringLiteral("Timeline"));
         ASSERT_TRUE(test::saves_settle(Open));
       },
       0},
      {"the next save, after that heading", [&] { EXPECT_TRUE(Open.save()); }, 1},
      {"a save on the worker after another heading",
       [&] {
         AddHeading(QStringLiteral("Annexures"));
         Open.cancel_pending_save();
         Open.save_in_background();
         ASSERT_TRUE(test::saves_settle(Open));
       },
       1},
  };
  for (const Case& C : Cases) {
    const int Before = Said;
    C.Act();
    EXPECT_EQ(Said - Before, C.Says) << C.What;
  }
  const auto Names = [&] {
    QStringList Present;
    for (const SectionStatus& Row : Open.sections())
      if (Row.IsPresent) Present << Row.Name;
    return Present;
  };
  EXPECT_TRUE(Names().contains(QStringLiteral("Annexures"))) << Names().join(u", ").toStdString();
}

TEST_F(OpenProposalTest, ItsEndStopsAndJoinsARunningWorker) {
  // A worker that runs until it is asked to stop.
  class Waiting : public QThread {
   public:
    std::atomic<bool> IsStarted{false};

   protected:
    void run() override {
      IsStarted = true;
      while (!isInterruptionRequested()) QThread::yieldCurrentThread();
    }
  };
  auto Open = std::make_unique<OpenProposal>(stores());
  auto* Worker = new Waiting;
  const QPointer<QThread> Watched(Worker);
  Open->keep_worker(Worker);
  Worker->start();
  ASSERT_TRUE(test::poll_until([&] { return Worker->IsStarted.load(); }));
  EXPECT_TRUE(Worker->isRunning());
  Open.reset();
  EXPECT_TRUE(Watched.isNull()) << "joined and deleted, not left running";
}

// ---- One write policy: the interface thread waits only a moment, and nothing is lost --------

using test::A_MOMENT_AND_SOME;
using test::HeldDatabase;
using test::time_of;

ImportPlan plan_of_one_section() {
  ImportPlan Plan;
  Plan.File = QStringLiteral("call.docx");
  PlanItem Item;
  Item.SourceId = QStringLiteral("s1");
  Item.Heading = QStringLiteral("Problem Statement");
  Plan.Items.push_back(Item);
  return Plan;
}

bool stored_item_checked(const ProposalRepository& Store, std::int64_t Id) {
  const std::optional<ImportPlan> Plan = load_plan(Store.get_by_id(Id)->ImportPlanJson);
  return Plan && !Plan->Items.empty() && Plan->Items.front().IsChecked;
}

// A save the interface thread makes while a background save still waits for a database another
// program holds takes that save's place: the window waits its own moment, not the worker's whole
// wait, and the version the background save carried is kept by the next save that succeeds.
TEST_F(OpenProposalTest, ASaveOnTheInterfaceThreadTakesThePlaceOfABackgroundSaveStillWaiting) {
  OpenProposal Open(stores());
  QTextDocument Document;
  const std::int64_t Id = open_stored(Open, Document, QStringLiteral("<p>First</p>"));
  QStringList Failed;
  qz::connect(&Open, &OpenProposal::SaveFailed, &Open, [&](const QString& Message) { Failed << Message; });
  {
    HeldDatabase Other(Store.DbPath);
    const test::StatementLog Begun(QStringLiteral("BEGIN IMMEDIATE"));
    type(Open, Document, QStringLiteral(" two"));
    Open.cancel_pending_save();
    Open.create_version_in_background(QStringLiteral("Before the batch"), QStringLiteral("auto-before-batch-generation"));
    // The worker is waiting for the held file before the interface thread saves.
    ASSERT_TRUE(test::poll_until([&] { return !Begun.entries().empty(); }));
    bool IsSaved = true;
    EXPECT_LT(time_of([&] { IsSaved = Open.save(); }), A_MOMENT_AND_SOME);
    EXPECT_FALSE(IsSaved);
    ASSERT_FALSE(Failed.isEmpty());
    Failed.removeDuplicates();
    EXPECT_EQ(Failed.size(), 1) << "one failure said, the interface thread's own: " << Failed.join('|').toStdString();
    EXPECT_TRUE(Failed.last().contains(QStringLiteral("another program is using the database"))) << Failed.last().toStdString();
    EXPECT_TRUE(Open.has_unsaved_changes());
    // Opening another proposal waits the same moment, and keeps this one open with its text.
    Proposal Other2;
    Other2.Title = QStringLiteral("Other");
    Other2.Id = 999999;
    std::optional<Proposal> Next;
    EXPECT_LT(time_of([&] { Next = Open.prepare_to_replace(Other2, false); }), A_MOMENT_AND_SOME);
    EXPECT_FALSE(Next.has_value());
    EXPECT_TRUE(Failed.last().contains(QStringLiteral("\u201cOther\u201d was not opened")))
        << "the refusal says why: " << Failed.last().toStdString();
    EXPECT_EQ(Open.id(), Id);
  }
  ASSERT_TRUE(Open.save());
  EXPECT_FALSE(Open.has_unsaved_changes());
  EXPECT_EQ(stored_text(Id), QStringLiteral("First two"));
  EXPECT_EQ(version_texts(Id), QStringList{QStringLiteral("First two")}) << "the version waited, it was not lost";
}

// Every write the open proposal makes on the interface thread waits only a moment for a database
// another program holds and says its failure as a failing save; the change stays with the record.
// The forced save's retries of such a change wait for the held file on their worker only: the
// interface thread writes nothing at a retry, and the change is stored once the hold ends, with
// the record's row or after it. So do its end and the quit's join of every worker while a pause
// save waits for the held file: that save gives up, and nothing of it is stored or said as saved.
TEST_F(OpenProposalTest, EveryInterfaceThreadWriteWaitsOnlyAMomentForAHeldDatabase) {
  const BudgetRepository Budgets;
  struct Case {
    const char* Name;
    std::function<void(std::unique_ptr<OpenProposal>&)> Write;
    // A pause save is first left waiting for the held file (untimed).
    bool IsSaveWaiting = false;
    // Given for a change the forced save retries: whether it is stored for the record, and
    // whether a statement is the one that stores it.
    std::function<bool(std::int64_t)> IsStored = {};
    std::function<bool(const QString&)> IsItsWrite = {};
  };
  const auto On = [](std::function<void(OpenProposal&)> Write) {
    return [Write](std::unique_ptr<OpenProposal>& Open) { Write(*Open); };
  };
  const std::vector<Case> Cases = {
      {"a budget change",
       On([](OpenProposal& Open) {
         ProposalBudget Budget = *Open.budget();
         Budget.CurrencyCode = QStringLiteral("EUR");
         Open.replace_budget(Budget);
       }),
       false,
       [&](std::int64_t Id) {
         const std::optional<ProposalBudget> Stored = Budgets.get_budget_for_proposal(Id);
         return Stored && Stored->CurrencyCode == QStringLiteral("EUR");
       },
       [](const QString& Sql) {
         return Sql.startsWith(QStringLiteral("INSERT INTO proposal_budgets")) ||
                Sql.startsWith(QStringLiteral("UPDATE proposal_budgets"));
       }},
      {"a budget rescaled", On([](OpenProposal& Open) { Open.rescale_budget_to_total(5000, 2); })},
      {"a plan tick", On([](OpenProposal& Open) { Open.set_plan_item_checked(QStringLiteral("s1"), true); }), false,
       [this](std::int64_t Id) { return stored_item_checked(Store, Id); },
       [](const QString& Sql) {
         static const QRegularExpression Ticked(QStringLiteral("\"is_checked\"\\s*:\\s*true"));
         return Sql.startsWith(QStringLiteral("UPDATE proposals")) && Ticked.match(Sql).hasMatch();
       }},
      {"a plan note", On([](OpenProposal& Open) { Open.add_plan_note(QStringLiteral("Checked by hand.")); })},
      // Nothing else waits: only the caller is told (the History dialog's box).
      {"a version restored", On([this](OpenProposal& Open) {
         const auto [Restored, Failure] = restore(Open, *Store.list_versions(*Open.id()).front().Id);
         EXPECT_FALSE(Restored.has_value());
         EXPECT_TRUE(Failure.contains(QStringLiteral("another program is using the database"))) << Failure.toStdString();
         EXPECT_FALSE(Open.is_save_failing());
       })},
      {"a version kept", On([](OpenProposal& Open) {
         EXPECT_THROW(Open.create_version(QStringLiteral("Mine"), QStringLiteral("manual"), true), db::DbError);
       })},
      {"the proposal going", [](std::unique_ptr<OpenProposal>& Open) { Open.reset(); }, true},
      // The quit's join of every worker may come before the screen's own end of its workers.
      {"the quit",
       [](std::unique_ptr<OpenProposal>& Open) {
         background::cancel_and_join_all();
         Open->end();
         Open->stop_workers();
       },
       true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Open = std::make_unique<OpenProposal>(stores());
    QTextDocument Document;
    const std::int64_t Id = open_stored(*Open, Document, QStringLiteral("<p>First</p>"));
    Open->set_import_plan(plan_of_one_section());
    Open->load_budget(ProposalBudget());
    Open->create_version(QStringLiteral("Earlier"), QStringLiteral("manual"), true);
    QStringList Failed;
    int Saved = 0;
    // The writes from the first retry on, where the forced save retries the change.
    std::optional<test::StatementLog> Writes;
    qz::connect(Open.get(), &OpenProposal::SaveFailed, Open.get(), [&](const QString& Message) { Failed << Message; });
    {
      HeldDatabase Other(Store.DbPath);
      if (C.IsSaveWaiting) {
        const test::StatementLog Begun(QStringLiteral("BEGIN IMMEDIATE"));
        type(*Open, Document, QStringLiteral(" two"));
        Open->cancel_pending_save();
        Open->save_in_background();
        ASSERT_TRUE(test::poll_until([&] { return !Begun.entries().empty(); })) << "the save waits for the file";
        qz::connect(Open.get(), &OpenProposal::Saved, Open.get(), [&] { ++Saved; });
      }
      EXPECT_LT(time_of([&] { C.Write(Open); }), A_MOMENT_AND_SOME);
      if (C.IsStored) {
        // The forced save retries at once, and fails on its worker as long as the hold lasts.
        Writes.emplace(QStringList{QStringLiteral("BEGIN"), QStringLiteral("UPDATE"), QStringLiteral("INSERT"),
                                   QStringLiteral("DELETE")});
        const qsizetype Said = Failed.size();
        QTimer* Forced = test::forced_save_timer(*Open);
        ASSERT_NE(Forced, nullptr);
        Forced->setInterval(20);
        ASSERT_TRUE(test::poll_until([&] { return Failed.size() > Said; })) << "a retry failed on the held file";
        EXPECT_TRUE(Open->has_unsaved_changes());
      }
    }
    if (C.IsStored) {
      ASSERT_TRUE(test::poll_until([&] { return !Open->has_unsaved_changes() && !Open->is_save_failing(); }))
          << "a retry stores the change once the hold ends";
      const std::vector<test::StatementLog::Entry> Written = Writes->entries();
      Writes.reset();
      EXPECT_TRUE(C.IsStored(Id));
      for (const test::StatementLog::Entry& E : Written)
        EXPECT_NE(E.Thread, QThread::currentThread()) << "the interface thread wrote: " << E.Sql.left(60).toStdString();
      const auto Row = std::find_if(Written.begin(), Written.end(), [](const test::StatementLog::Entry& E) {
        return E.Sql.startsWith(QStringLiteral("UPDATE proposals"));
      });
      ASSERT_NE(Row, Written.end()) << "the record's row is stored";
      EXPECT_TRUE(std::any_of(Row, Written.end(), [&](const test::StatementLog::Entry& E) { return C.IsItsWrite(E.Sql); }))
          << "the change is stored with the record's row or after it";
    }
    if (C.IsSaveWaiting) {
      EXPECT_EQ(stored_text(Id), QStringLiteral("First")) << "the save that gave up stored nothing";
      EXPECT_EQ(Saved, 0) << "nor was it said as saved";
    }
    if (!Open) continue;
    if (QString::fromLatin1(C.Name) != QLatin1String("a version kept") &&
        QString::fromLatin1(C.Name) != QLatin1String("a version restored")) {
      ASSERT_FALSE(Failed.isEmpty());
      EXPECT_TRUE(Failed.last().contains(QStringLiteral("another program is using the database"))) << Failed.last().toStdString();
    }
    EXPECT_EQ(Open->id(), Id);
    if (C.IsSaveWaiting) {
      EXPECT_TRUE(Open->has_unsaved_changes());
    }
  }
}

// A save that writes slowly (here, on a database another program holds for a moment) is followed
// by at most one more save from the timers, and by none when nothing changed since it began: the
// forced save's ticks and the pause save of the text it writes add no write of the same row.
// A change made while it writes is stored by the one save that follows.
TEST_F(OpenProposalTest, ATimersSaveWhileASaveWritesFollowsItOnlyWithAChangeMadeSince) {
  struct Case {
    const char* Name;
    // The pause save of the text the save writes falls due while it writes.
    bool IsPauseDue;
    // Typed while the save writes.
    QString Typed;
    int Saves;
  };
  const std::vector<Case> Cases = {
      {"the forced save's ticks", false, QString(), 1},
      {"the pause save of the text it writes", true, QString(), 1},
      {"a change typed meanwhile", false, QStringLiteral(" three"), 2},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    OpenProposal Open(stores());
    QTextDocument Document;
    const std::int64_t Id = open_stored(Open, Document, QStringLiteral("<p>First</p>"));
    QTimer* Forced = test::forced_save_timer(Open);
    ASSERT_NE(Forced, nullptr);
    int Ticks = 0;
    qz::connect(Forced, &QTimer::timeout, &Open, [&] { ++Ticks; });
    type(Open, Document, QStringLiteral(" two"));
    if (!C.IsPauseDue) Open.cancel_pending_save();
    // Each save writes the record's row in a transaction of its own.
    const test::StatementLog Writes(QStringList{QStringLiteral("BEGIN IMMEDIATE"), QStringLiteral("UPDATE proposals")});
    const auto Count = [&Writes](const QString& Prefix) {
      const std::vector<test::StatementLog::Entry> Written = Writes.entries();
      return std::count_if(Written.begin(), Written.end(),
                           [&Prefix](const test::StatementLog::Entry& E) { return E.Sql.startsWith(Prefix); });
    };
    {
      HeldDatabase Other(Store.DbPath);
      Open.queue_background_save();
      ASSERT_TRUE(test::poll_until([&] { return !Writes.entries().empty(); })) << "the save waits for the file";
      if (!C.Typed.isEmpty()) {
        type(Open, Document, C.Typed);
        Open.cancel_pending_save();
      }
      if (C.IsPauseDue) {
        QTimer* Pause = test::pause_save_timer(Open);
        ASSERT_TRUE(Pause->isActive());
        Pause->start(20);
        ASSERT_TRUE(test::poll_until([&] { return !Pause->isActive(); })) << "the pause save falls due";
      }
      Forced->setInterval(20);
      ASSERT_TRUE(test::poll_until([&] { return Ticks >= 3; })) << "the forced save ticks while the save writes";
      Forced->setInterval(proposal_maker_screen::FORCED_AUTOSAVE_INTERVAL_MS);
      EXPECT_EQ(Count(QStringLiteral("UPDATE proposals")), 0) << "the save still waits for the file";
    }
    ASSERT_TRUE(test::saves_settle(Open));
    EXPECT_FALSE(Open.is_save_failing());
    EXPECT_FALSE(Open.has_unsaved_changes());
    EXPECT_EQ(Count(QStringLiteral("BEGIN IMMEDIATE")), C.Saves);
    EXPECT_EQ(stored_text(Id), QStringLiteral("First two") + C.Typed);
  }
}

// While a read text goes into the held editor, the timers' saves wait: neither the pause's nor the
// forced one writes. Once the last hold ends, one that came due follows the pause, unless a save
// made meanwhile left nothing unsaved.
TEST_F(OpenProposalTest, TheTimersSavesWaitWhileHeldAndOneThatCameDueFollowsTheLastHoldsEnd) {
  OpenProposal Open(stores());
  QTextDocument Document;
  const std::int64_t Id = open_stored(Open, Document, QStringLiteral("<p>First</p>"));
  QTimer* const Pause = test::pause_save_timer(Open);
  QTimer* const Forced = test::forced_save_timer(Open);
  ASSERT_TRUE(Pause != nullptr && Forced != nullptr);
  int Ticks = 0;
  qz::connect(Forced, &QTimer::timeout, &Open, [&] { ++Ticks; });
  // Each save writes the record's row in a transaction of its own.
  const test::StatementLog Writes(QStringLiteral("BEGIN IMMEDIATE"));
  const auto both_timers_come_due = [&] {
    Pause->start(0);
    Forced->setInterval(20);
    const int Before = Ticks;
    EXPECT_TRUE(test::poll_until([&] { return !Pause->isActive() && Ticks >= Before + 2; })) << "the timers tick";
    Forced->setInterval(proposal_maker_screen::FORCED_AUTOSAVE_INTERVAL_MS);
  };
  {
    OpenProposal::TimedSaveHold First = Open.hold_timed_saves();
    OpenProposal::TimedSaveHold Second = Open.hold_timed_saves();
    type(Open, Document, QStringLiteral(" two"));
    both_timers_come_due();
    EXPECT_EQ(background::running_count(&Open), 0) << "a timer's save started while held";
    First.end();
    EXPECT_FALSE(Pause->isActive()) << "a save came due while the other hold holds";
  }
  EXPECT_TRUE(Pause->isActive()) << "the save that came due does not follow the hold's end";
  EXPECT_TRUE(Writes.entries().empty());
  ASSERT_TRUE(test::saves_settle(Open));
  EXPECT_EQ(Writes.entries().size(), 1u);
  EXPECT_EQ(stored_text(Id), QStringLiteral("First two"));

  // A save made at once while held (an import's own at its hand-over's end) stores it all.
  {
    OpenProposal::TimedSaveHold Hold = Open.hold_timed_saves();
    type(Open, Document, QStringLiteral(" three"));
    both_timers_come_due();
    ASSERT_TRUE(Open.save());
  }
  EXPECT_FALSE(Pause->isActive()) << "a save is asked for with nothing left unsaved";
  ASSERT_TRUE(test::saves_settle(Open));
  EXPECT_EQ(Writes.entries().size(), 2u);
  EXPECT_EQ(stored_text(Id), QStringLiteral("First two three"));
}

// A restore that a held database refuses fails as a restore: with nothing else waiting no save
// is said as failing, so no banner stays once the hold ends; with text waiting, that text is
// said as failing and the retries store it once the hold ends.
TEST_F(OpenProposalTest, ARestoreRefusedByAHeldDatabaseLeavesAFailureOnlyWhereSomethingWaits) {
  OpenProposal Open(stores());
  QTextDocument Document;
  const std::int64_t Id = open_stored(Open, Document, QStringLiteral("<p>First</p>"));
  Open.create_version(QStringLiteral("Earlier"), QStringLiteral("manual"), true);
  const std::int64_t VersionId = *Store.list_versions(Id).front().Id;
  QStringList Failed;
  qz::connect(&Open, &OpenProposal::SaveFailed, &Open, [&](const QString& Message) { Failed << Message; });
  {
    HeldDatabase Other(Store.DbPath);
    {
      const auto [Restored, Failure] = restore(Open, VersionId);
      EXPECT_FALSE(Restored.has_value());
      EXPECT_TRUE(Failure.startsWith(QStringLiteral("Quillora cannot restore the version in"))) << Failure.toStdString();
    }
    EXPECT_FALSE(Open.is_save_failing());
    EXPECT_TRUE(Failed.isEmpty()) << Failed.join('|').toStdString();
    EXPECT_FALSE(Open.has_unsaved_changes());

    type(Open, Document, QStringLiteral(" two"));
    Open.cancel_pending_save();
    const auto [Restored, Failure] = restore(Open, VersionId);
    EXPECT_FALSE(Restored.has_value());
    EXPECT_TRUE(Open.is_save_failing());
    EXPECT_TRUE(Failure.endsWith(QStringLiteral("Your text is still in the editor, and Quillora keeps trying to save it.")))
        << Failure.toStdString();
  }
  QTimer* Forced = test::forced_save_timer(Open);
  ASSERT_NE(Forced, nullptr);
  Forced->setInterval(20);
  ASSERT_TRUE(test::wait_until([&] { return !Open.is_save_failing(); }, test::GENEROUS_WAIT_MS))
      << "the retry stores what waited";
  EXPECT_EQ(stored_text(Id), QStringLiteral("First two"));
}

// A restore writes on a worker: the text not stored yet first, kept as the "Before restore"
// version, then the version made the text; a snapshot the store cannot read is refused in the
// store's own words and changes nothing.
TEST_F(OpenProposalTest, ARestoreStoresTheWaitingTextAndMakesTheVersionTheTextOnAWorker) {
  for (const bool IsDamaged : {false, true}) {
    SCOPED_TRACE(IsDamaged ? "a damaged snapshot" : "a readable one");
    OpenProposal Open(stores());
    QTextDocument Document;
    const std::int64_t Id = open_stored(Open, Document, QStringLiteral("<p>First</p>"));
    Open.create_version(QStringLiteral("Earlier"), QStringLiteral("manual"), true);
    const std::int64_t VersionId = *Store.list_versions(Id).front().Id;
    if (IsDamaged) {
      db::Connection Conn(Store.DbPath);
      Conn.run(QStringLiteral("UPDATE proposal_versions SET ContentCompressed=? WHERE Id=?"),
               {QByteArray("not zlib"), qlonglong(VersionId)});
    }
    type(Open, Document, QStringLiteral(" two"));
    Open.cancel_pending_save();
    const test::StatementLog Writes(
        QStringList{QStringLiteral("INSERT INTO proposal_versions"), QStringLiteral("UPDATE proposals")});
    const auto [Restored, Failure] = restore(Open, VersionId);
    for (const test::StatementLog::Entry& E : Writes.entries())
      EXPECT_NE(E.Thread, QThread::currentThread()) << "the interface thread wrote: " << E.Sql.left(60).toStdString();
    EXPECT_FALSE(Open.is_restoring());
    EXPECT_FALSE(Open.is_save_failing());
    EXPECT_EQ(stored_text(Id), IsDamaged ? QStringLiteral("First two") : QStringLiteral("First"));
    if (IsDamaged) {
      EXPECT_FALSE(Restored.has_value());
      EXPECT_TRUE(Failure.startsWith(QStringLiteral("Version 1 of this proposal cannot be restored"))) << Failure.toStdString();
      EXPECT_EQ(version_texts(Id).size(), 1);
      continue;
    }
    ASSERT_TRUE(Restored.has_value());
    EXPECT_EQ(plain(Restored->ContentHtml), QStringLiteral("First"));
    EXPECT_EQ(version_texts(Id), (QStringList{QStringLiteral("First"), QStringLiteral("First two"), QStringLiteral("First")}));
  }
}

// A budget change whose write fails is kept as changed, shown, counted as unsaved and stored by
// the next save that succeeds; reading the budget again does not put the stored one back.
TEST_F(OpenProposalTest, ABudgetChangeThatCouldNotBeStoredIsKeptAndStoredByTheNextSave) {
  OpenProposal Open(stores());
  QTextDocument Document;
  const std::int64_t Id = open_stored(Open, Document, QStringLiteral("<p>First</p>"));
  ProposalBudget Before;
  Before.CurrencyCode = QStringLiteral("USD");
  Open.load_budget(Before);
  Open.replace_budget(*Open.budget());
  ASSERT_FALSE(Open.has_unsaved_changes());
  int Changed = 0;
  qz::connect(&Open, &OpenProposal::BudgetChanged, &Open, [&] { ++Changed; });
  QStringList Failed;
  qz::connect(&Open, &OpenProposal::SaveFailed, &Open, [&](const QString& Message) { Failed << Message; });
  BudgetRepository Budgets;
  {
    test::StoreFault Fault(test::StoreFault::Kind::ReadOnly);
    ProposalBudget Euros = *Open.budget();
    Euros.CurrencyCode = QStringLiteral("EUR");
    EXPECT_NO_THROW(Open.replace_budget(Euros));
    EXPECT_EQ(Changed, 1);
    EXPECT_TRUE(Open.is_save_failing());
    // What was not stored is named: the budget change, not a text that is stored.
    ASSERT_FALSE(Failed.isEmpty());
    EXPECT_TRUE(Failed.last().endsWith(QStringLiteral("Your budget change is kept here, and Quillora keeps "
                                                      "trying to save it.")))
        << Failed.last().toStdString();
    EXPECT_TRUE(Open.has_unsaved_changes()) << "Close? lists it";
    EXPECT_FALSE(Open.save()) << "the save does not count as made while the budget is not stored";
  }
  EXPECT_EQ(Budgets.get_budget_for_proposal(Id)->CurrencyCode, QStringLiteral("USD"));
  Open.load_budget(Before);
  ASSERT_TRUE(Open.budget().has_value());
  EXPECT_EQ(Open.budget()->CurrencyCode, QStringLiteral("EUR")) << "the change is newer than what is stored";
  ASSERT_TRUE(Open.save());
  EXPECT_EQ(Budgets.get_budget_for_proposal(Id)->CurrencyCode, QStringLiteral("EUR"));
  EXPECT_FALSE(Open.has_unsaved_changes());
}

// A section marked as checked on an imported proposal whose write fails is named on the banner as
// what waits, with whatever else waits beside it: never the text alone when the text is stored.
TEST_F(OpenProposalTest, AnImportReviewMarkThatCouldNotBeStoredIsNamedAsWhatWaits) {
  struct Case {
    const char* Name;
    bool IsTyped;
    bool IsBudgetChanged;
    QString Said;
  };
  const std::vector<Case> Cases = {
      {"the mark alone", false, false,
       QStringLiteral("Your review marks on the imported sections are kept here, and Quillora keeps trying to save "
                      "them.")},
      {"the mark after typing", true, false,
       QStringLiteral("Your text is still in the editor and your review marks on the imported sections are kept "
                      "here; Quillora keeps trying to save them.")},
      {"the mark after a budget change", false, true,
       QStringLiteral("Your budget change and your review marks on the imported sections are kept here, and "
                      "Quillora keeps trying to save them.")},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    OpenProposal Open(stores());
    QTextDocument Document;
    const std::int64_t Id = open_stored(Open, Document, QStringLiteral("<p>First</p>"));
    Open.set_import_plan(plan_of_one_section());
    Open.load_budget(ProposalBudget());
    ASSERT_TRUE(Open.save());
    QStringList Failed;
    qz::connect(&Open, &OpenProposal::SaveFailed, &Open, [&](const QString& Message) { Failed << Message; });
    {
      test::StoreFault Fault(test::StoreFault::Kind::ReadOnly);
      if (C.IsTyped) type(Open, Document, QStringLiteral(" two"));
      if (C.IsBudgetChanged) {
        ProposalBudget Euros = *Open.budget();
        Euros.CurrencyCode = QStringLiteral("EUR");
        Open.replace_budget(Euros);
      }
      Open.set_plan_item_checked(QStringLiteral("s1"), true);
      ASSERT_TRUE(Open.is_save_failing());
      ASSERT_FALSE(Failed.isEmpty());
      EXPECT_TRUE(Failed.last().endsWith(C.Said)) << Failed.last().toStdString();
    }
    ASSERT_TRUE(Open.save());
    EXPECT_TRUE(stored_item_checked(Store, Id));
  }
}

// A save's worker that makes the row's HTML waits there, once IsGated is set, until GoOn: the
// test changes the proposal while that save writes an older copy.
struct GatedHtml {
  std::promise<void> Entered;
  std::promise<void> GoOn;
  std::shared_future<void> Gone = GoOn.get_future().share();
  std::atomic<bool> IsGated{false};

  void attach(OpenProposal& Open, QTextDocument& Document) {
    Open.attach_document(Document, [this, &Document] {
      return std::function<QString()>([this, Html = Document.toHtml()] {
        if (IsGated.exchange(false)) {
          Entered.set_value();
          Gone.wait();
        }
        return Html;
      });
    });
  }
};

// A plan change made while a background save writes the row is written after that save, so the
// save's older copy of the plan never ends up over it.
TEST_F(OpenProposalTest, APlanChangeMadeWhileABackgroundSaveWritesIsNeverUndoneByIt) {
  OpenProposal Open(stores());
  QTextDocument Document;
  const std::int64_t Id = open_stored(Open, Document, QStringLiteral("<p>First</p>"));
  // The save's worker makes the row's HTML first; here it waits there until told to go on.
  GatedHtml Gate;
  Gate.attach(Open, Document);
  Open.set_import_plan(plan_of_one_section());
  const test::StatementLog Writes(QStringLiteral("UPDATE proposals"));
  type(Open, Document, QStringLiteral(" two"));
  Gate.IsGated = true;
  Open.save_in_background();
  Gate.Entered.get_future().wait();
  Open.set_plan_item_checked(QStringLiteral("s1"), true);
  EXPECT_TRUE(Open.import_plan()->Items.front().IsChecked);
  Gate.GoOn.set_value();
  ASSERT_TRUE(test::saves_settle(Open));
  EXPECT_EQ(stored_text(Id), QStringLiteral("First two"));
  EXPECT_TRUE(stored_item_checked(Store, Id)) << "the row holds the newer plan";
  EXPECT_FALSE(Open.has_unsaved_changes());
  // Once the tick is written, no write of the row carries the plan without it.
  const std::vector<test::StatementLog::Entry> Written = Writes.entries();
  const auto Ticked = std::find_if(Written.begin(), Written.end(), [](const test::StatementLog::Entry& E) {
    return E.Sql.contains(QStringLiteral("\"is_checked\": true")) || E.Sql.contains(QStringLiteral("\"is_checked\":true"));
  });
  ASSERT_NE(Ticked, Written.end());
  EXPECT_TRUE(std::none_of(Ticked, Written.end(), [](const test::StatementLog::Entry& E) {
    return E.Sql.contains(QStringLiteral("is_checked\": false")) || E.Sql.contains(QStringLiteral("is_checked\":false"));
  }));
}

// A plan changed in a batch goes to the row with the background save asked for in it, the plan's
// JSON made on that save's worker, never on the interface thread, even where the batch ends while
// the save writes: the record holds the JSON once the save's result is in, stored or not, and a
// store that refuses the save has the change said, kept and stored by the next save.
TEST_F(OpenProposalTest, APlansJsonIsMadeOnTheSavesWorkerAndReachesTheRecordStoredOrNot) {
  for (const bool IsRefused : {false, true}) {
    SCOPED_TRACE(IsRefused ? "the store refuses the save" : "the store takes it");
    OpenProposal Open(stores());
    QTextDocument Document;
    const std::int64_t Id = open_stored(Open, Document, QStringLiteral("<p>First</p>"));
    Open.set_import_plan(plan_of_one_section());
    GatedHtml Gate;
    Gate.attach(Open, Document);
    QStringList Failed;
    qz::connect(&Open, &OpenProposal::SaveFailed, &Open, [&](const QString& Message) { Failed << Message; });
    const QString Before = Open.record()->ImportPlanJson;
    {
      std::optional<test::StoreFault> Fault;
      if (IsRefused) Fault.emplace(test::StoreFault::Kind::ReadOnly);
      {
        OpenProposal::PlanBatch Batch(Open);
        Open.set_plan_item_checked(QStringLiteral("s1"), true);
        type(Open, Document, QStringLiteral(" two"));
        Gate.IsGated = true;
        Open.save_in_background();
        // The worker has made the JSON and waits, making the HTML, while the batch ends.
        Gate.Entered.get_future().wait();
      }
      EXPECT_EQ(Open.record()->ImportPlanJson, Before) << "the interface thread made no JSON of the plan";
      EXPECT_TRUE(Open.import_plan()->Items.front().IsChecked) << "the change shows at once";
      Gate.GoOn.set_value();
      ASSERT_TRUE(test::saves_settle(Open));
      EXPECT_EQ(Open.record()->ImportPlanJson, Open.import_plan()->to_json()) << "the record holds the worker's JSON";
      EXPECT_EQ(Open.is_save_failing(), IsRefused);
      EXPECT_EQ(Open.has_unsaved_changes(), IsRefused);
      EXPECT_EQ(stored_item_checked(Store, Id), !IsRefused);
      if (IsRefused) {
        ASSERT_FALSE(Failed.isEmpty());
        EXPECT_TRUE(Failed.last().contains(QFileInfo(Store.DbPath).fileName())) << Failed.last().toStdString();
      } else {
        EXPECT_TRUE(Failed.isEmpty());
      }
    }
    ASSERT_TRUE(Open.save());
    EXPECT_TRUE(stored_item_checked(Store, Id));
    EXPECT_EQ(stored_text(Id), QStringLiteral("First two"));
    EXPECT_FALSE(Open.has_unsaved_changes());
  }
}

// A budget change made while a background save writes an older copy of the budget (one whose own
// write had failed) is written after that save, so the save's copy never ends up over it.
TEST_F(OpenProposalTest, ABudgetChangeMadeWhileABackgroundSaveWritesAnOlderOneIsNeverUndoneByIt) {
  OpenProposal Open(stores());
  QTextDocument Document;
  const std::int64_t Id = open_stored(Open, Document, QStringLiteral("<p>First</p>"));
  // The save's worker makes the row's HTML first, before the budget; here it waits there until
  // told to go on.
  GatedHtml Gate;
  Gate.attach(Open, Document);
  const auto In = [&Open](const char* Currency) {
    ProposalBudget Budget = *Open.budget();
    Budget.CurrencyCode = QString::fromLatin1(Currency);
    return Budget;
  };
  ProposalBudget Before;
  Before.CurrencyCode = QStringLiteral("USD");
  Open.load_budget(Before);
  Open.replace_budget(*Open.budget());
  {
    test::StoreFault Fault(test::StoreFault::Kind::ReadOnly);
    Open.replace_budget(In("EUR"));
    ASSERT_TRUE(Open.is_save_failing());
  }
  const test::StatementLog Writes(QStringLiteral("UPDATE proposal_budgets"));
  Gate.IsGated = true;
  Open.save_in_background();
  Gate.Entered.get_future().wait();
  Open.replace_budget(In("GBP"));
  EXPECT_EQ(Open.budget()->CurrencyCode, QStringLiteral("GBP"));
  Gate.GoOn.set_value();
  ASSERT_TRUE(test::saves_settle(Open));
  EXPECT_EQ(BudgetRepository().get_budget_for_proposal(Id)->CurrencyCode, QStringLiteral("GBP"))
      << "the newer budget is stored";
  EXPECT_FALSE(Open.has_unsaved_changes());
  EXPECT_FALSE(Open.is_save_failing());
  // The save's copy is written first, the newer change after it.
  QStringList Currencies;
  for (const test::StatementLog::Entry& E : Writes.entries())
    for (const char* Currency : {"EUR", "GBP"})
      if (E.Sql.contains(QStringLiteral("'%1'").arg(QString::fromLatin1(Currency)))) Currencies << QString::fromLatin1(Currency);
  EXPECT_EQ(Currencies, (QStringList{QStringLiteral("EUR"), QStringLiteral("GBP")}));
}

}  // namespace
}  // namespace qz
