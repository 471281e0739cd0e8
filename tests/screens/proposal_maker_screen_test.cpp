/*
 * Tests the proposal maker screen from the outside: opening, autosave, versions, restore, the
 * failure banner and the export command, run on a database in a temporary folder. A scripted
 * prompter answers message boxes, file dialogs and menus, so its queues must be filled before the
 * click that needs them, and its log tells afterwards what was said. Saves, restores and exports
 * end through the event loop, so tests wait with helpers such as saves_settle and export_ends
 * before they read the results. The export fixture builds on the screen fixture and shares its
 * repositories, clock and prompter.
 */
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/panels/right_panel_layout.h"
#include "screens/proposal_maker/proposal_maker_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QShortcut>
#include <QKeySequence>
#include <QSettings>
#include <QTabWidget>
#include <QImage>

#include <deque>
#include <memory>
#include <optional>

#include "core/background_task.h"
#include "core/db.h"
#include "errors.h"
#include "core/font_manager.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "core/registries.h"
#include "core/stylesheet.h"
#include "core/unsaved_work.h"
#include "repositories/budget_repository.h"
#include "repositories/grant_call_repository.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "services/docx/document.h"
#include "services/docx/package.h"
#include "services/visuals/document_visuals.h"
#include "services/export/exporter.h"
#include "services/import/readers/pdf_document.h"
#include "services/visuals/store.h"
#include "support/budget_rows.h"
#include "support/held_database.h"
#include "support/locked_folder.h"
#include "support/proposal_maker_probe.h"
#include "support/open_proposal_given.h"
#include "support/saves_settle.h"
#include "support/screenshots.h"
#include "support/statement_log.h"
#include "support/store_fault.h"
#include "support/temp_dir.h"
#include "utils/dates.h"
#include "widgets/event_wait.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/versions/dialogs.h"
#include "widgets/hover_bold_tab_widget.h"
#include "widgets/feedback.h"
#include "widgets/prompter.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "screens/proposal_maker/toast_texts.h"

namespace qz {
namespace {

using test::probe;

using proposal_maker_screen::autosave_label_text;

// Answers every question from a script and records what was asked.
class ScriptedPrompter : public Prompter {
 public:
  // One entry of the log, in the order things were asked. For a text prompt Text holds the field's
  // label; for a file dialog Title holds the caption and Text the path that was offered.
  struct Asked {
    QString Kind;
    QString Title;
    QString Text;
  };
  std::vector<Asked> Log;
  // Taken from the front, one for each prompt. A std::nullopt entry stands for a cancelled prompt,
  // and so does an empty queue, whereas an empty string is an answer the screen has to deal with.
  std::deque<std::optional<QString>> TextAnswers;
  // An empty string stands for a cancelled file dialog, as does an empty queue.
  std::deque<QString> FileAnswers;
  // Once the queue has run dry warning() answers Ok, which is neither Yes nor No, so a test that
  // depends on the decision must queue it.
  std::deque<QMessageBox::StandardButton> WarningAnswers;
  // The values choose() returns, with -1 once none is left. The tests queue 0 to go through with a
  // restore or to take Review in the question about an imported proposal.
  std::deque<int> ChoiceAnswers;
  QString MenuChoice;  // the text the chosen entry starts with; empty chooses nothing
  QStringList MenuEntries;
  // What the last save dialog was given as its directory. The export passes folder and file name
  // together, so one comparison checks both.
  QString OfferedFileName;
  // Kept apart from the log: the detail that came with the last critical box, where the exporter's
  // own words are found.
  QString CriticalDetail;

  void information(QWidget*, const QString& Title, const QString& Text) override { Log.push_back({"info", Title, Text}); }
  QMessageBox::StandardButton warning(QWidget*, const QString& Title, const QString& Text,
                                      QMessageBox::StandardButtons) override {
    Log.push_back({"warning", Title, Text});
    if (WarningAnswers.empty()) return QMessageBox::Ok;
    const auto Answer = WarningAnswers.front();
    WarningAnswers.pop_front();
    return Answer;
  }
  void critical(QWidget*, const QString& Title, const QString& Text, const QString& Detail) override {
    Log.push_back({"critical", Title, Text});
    CriticalDetail = Detail;
  }
  int choose(QWidget*, QMessageBox::Icon, const QString& Title, const QString& Text,
             const std::vector<std::pair<QString, QMessageBox::ButtonRole>>&) override {
    Log.push_back({"choose", Title, Text});
    if (ChoiceAnswers.empty()) return -1;
    const int Answer = ChoiceAnswers.front();
    ChoiceAnswers.pop_front();
    return Answer;
  }
  std::optional<QString> get_text(QWidget*, const QString& Title, const QString& Label, const QString&) override {
    Log.push_back({"text", Title, Label});
    if (TextAnswers.empty()) return std::nullopt;
    // Copied out first, because pop_front() destroys the element at the front.
    auto Answer = TextAnswers.front();
    TextAnswers.pop_front();
    return Answer;
  }
  QString get_save_file_name(QWidget*, const QString& Caption, const QString& Directory, const QString&) override {
    Log.push_back({"file", Caption, Directory});
    // Noted before the queue is looked at, so a cancelled dialog leaves its offer behind as well.
    OfferedFileName = Directory;
    if (FileAnswers.empty()) return {};
    const QString Answer = FileAnswers.front();
    FileAnswers.pop_front();
    return Answer;
  }
  // Stands in for the menu without showing it. The first entry that starts with MenuChoice is
  // returned, but the loop runs on after the match so that MenuEntries holds the whole menu. Null
  // means nothing was chosen. A test that wants to prove no menu opened has to clear MenuEntries
  // before its click, since the texts of the last menu stay otherwise.
  QAction* exec_menu(QMenu* Menu, const QPoint&) override {
    MenuEntries.clear();
    QAction* Chosen = nullptr;
    for (QAction* Entry : Menu->actions()) {
      MenuEntries << Entry->text();
      if (!MenuChoice.isEmpty() && Entry->text().startsWith(MenuChoice) && Chosen == nullptr) Chosen = Entry;
    }
    return Chosen;
  }
  // Searches the whole log by title, whatever the kind of the entry. A test that asks about one
  // particular click clears the log before it, or an earlier box with the same title would count.
  bool was_asked(const QString& Title) const {
    for (const Asked& A : Log)
      if (A.Title == Title) return true;
    return false;
  }
};

// Text with an exact word count, joined by single spaces: words(3) gives "word word word" and
// words(0) an empty string. Its length in characters is 5 × Count − 1 for a Count above zero,
// which the tests on a full disk rely on to make a text that is large.
QString words(int Count) {
  QStringList Parts;
  for (int I = 0; I < Count; ++I) Parts << QStringLiteral("word");
  return Parts.join(QLatin1Char(' '));
}

// Gives each test an empty store, a named organisation and a scripted prompter. The repositories
// are the test's own way into the database, used to prepare rows before a screen opens and to
// check what the screen really stored, apart from what it shows.
class ProposalMakerScreenTest : public test::TempDirTest {
 protected:
  // Proposals and grant calls are cleared because the screen reacts to what is stored: its first
  // show opens the newest proposal, and a blank proposal takes the newest call. The organisation
  // gets a name because an export refuses to start without one. The prompter goes in here, before
  // a test makes its screen or clicks anything.
  void SetUp() override {
    proposal_maker_screen::register_screen();
    Proposals.delete_for_organization();
    std::vector<std::int64_t> Ids;
    for (const GrantCall& Call : Calls.list_all()) Ids.push_back(*Call.Id);
    if (!Ids.empty()) Calls.delete_many(Ids);
    NGOProfile Profile = Profiles.get_or_create();
    Profile.NGOName = QStringLiteral("Riverbank Trust");
    Profiles.save(Profile);
    Ask = std::make_shared<ScriptedPrompter>();
    prompter::set_current(Ask);
  }
  // Takes the script out of the process-wide slot, so that no later test is answered from this
  // one's queues.
  void TearDown() override { prompter::set_current(nullptr); }

  // Ties the screen's open proposal to the test's clock, so that a test can move the time the
  // saved label is reckoned from. The screen is not shown, which is why visibility is checked with
  // isVisibleTo(): it tells whether a widget would be seen if the screen were.
  std::unique_ptr<ZozozuviVazazScreen> make_screen() {
    auto Screen = std::make_unique<ZozozuviVazazScreen>(test::open_proposal_with(std::nullopt, Clock.reading()));
    Screen->resize(1280, 800);
    return Screen;
  }

  // A blank proposal with "Version one" kept as version "one", then " then two" typed after it;
  // the History's choice answered with the first version. Gives the proposal's id and that
  // version's.
  std::pair<std::int64_t, std::int64_t> typed_past_a_kept_version(ZozozuviVazazScreen& Screen) {
    EXPECT_TRUE(Screen.open_blank_proposal());
    type(Screen, QStringLiteral("Version one"));
    // Must be queued before the click, because the button asks for the label at once and would
    // find an empty queue, which counts as a cancelled prompt.
    Ask->TextAnswers = {QStringLiteral("one")};
    probe(Screen).save_version_button()->click();
    type(Screen, QStringLiteral(" then two"));
    const auto Id = *Screen.open_proposal().record()->Id;
    // Versions are listed newest first, so the last entry is the oldest, here the one just kept as
    // "one".
    const std::int64_t First = *Proposals.list_versions(Id).back().Id;
    Ask->ChoiceAnswers = {0};
    return {Id, First};
  }

  // The clock of the screens' saved times: the system's until a test sets it.
  test::TestClock Clock;

  // Writes straight to the store, past any screen, and gives the new row's id. Tests use it for
  // proposals that exist before the screen is made, or that turn up behind its back.
  std::int64_t store(const QString& Title, const QString& Html = {}) {
    Proposal P;
    P.Title = Title;
    P.ContentHtml = Html;
    return Proposals.save(P);
  }

  // Edits through a separate cursor on the editor's document instead of key events, so neither the
  // focus nor the editor's own cursor matters. The document still reports an ordinary edit, which
  // marks the proposal as unsaved and starts the pause timer.
  static void type(ZozozuviVazazScreen& Screen, const QString& Text) {
    QTextCursor Cursor(probe(Screen).editor()->document());
    Cursor.movePosition(QTextCursor::End);
    Cursor.insertText(Text);
  }

  ProposalRepository Proposals;
  GrantCallRepository Calls;
  NGOProfileRepository Profiles;
  std::shared_ptr<ScriptedPrompter> Ask;
};

// A unit changes exactly at its bound, and what is left over is cut off, not rounded: 59.9 s reads
// 59 s, 60 s reads 1 min, and 86399 s, one second short of a day, reads 23 h. Below 5 s the label
// says just now, and so it does for an age below zero, which arises when the clock has been set
// back.
TEST(AutosaveLabelText, AgesReadInTheirLargestWholeUnit) {
  const std::vector<std::pair<double, QString>> Cases{
      {0, "Saved · just now · offline"},        {4.9, "Saved · just now · offline"},
      {-30, "Saved · just now · offline"},      {5, "Saved · 5 s ago · offline"},
      {59.9, "Saved · 59 s ago · offline"},     {60, "Saved · 1 min ago · offline"},
      {3599, "Saved · 59 min ago · offline"},   {3600, "Saved · 1 h ago · offline"},
      {86399, "Saved · 23 h ago · offline"},    {86400, "Saved · over a day ago · offline"},
      {864000, "Saved · over a day ago · offline"},
  };
  for (const auto& [Age, Expected] : Cases) EXPECT_EQ(autosave_label_text(Age), Expected) << Age;
  EXPECT_EQ(proposal_maker_screen::AUTOSAVE_LABEL_SAMPLES(),
            QStringList({"Not saved yet", "Saved · 59 s ago · offline", "Saved · 59 min ago · offline",
                         "Saved · 23 h ago · offline", "Saved · over a day ago · offline"}));
  // The longest sample, "Saved · over a day ago · offline", is exactly 32 characters, so any
  // longer wording fails here.
  for (const QString& Sample : proposal_maker_screen::AUTOSAVE_LABEL_SAMPLES()) EXPECT_LE(Sample.size(), 32);
}

// The tuple holds the tab's name, whether it needs attention, and its state in words. A count
// warns while its two numbers differ, as 5 of 7 does, and not when they match. A percentage is
// passed on without a warning, and so is a count whose first part is no number, as "a/7" shows. A
// label without a bracket or sign has an empty state.
TEST(SplitTabStateLabel, ReadsCountsAndWarnings) {
  using proposal_maker_screen::split_tab_state_label;
  EXPECT_EQ(split_tab_state_label("Donor Reqs (5/7)"), std::make_tuple(QString("Donor Reqs"), true, QString("5 of 7 met")));
  EXPECT_EQ(split_tab_state_label("Donor Reqs (7/7)"), std::make_tuple(QString("Donor Reqs"), false, QString("7 of 7 met")));
  EXPECT_EQ(split_tab_state_label(" Budget ⚠ "), std::make_tuple(QString("Budget"), true, QString("does not add up")));
  EXPECT_EQ(split_tab_state_label("Budget (100%)"), std::make_tuple(QString("Budget"), false, QString("100%")));
  EXPECT_EQ(split_tab_state_label("Budget (a/7)"), std::make_tuple(QString("Budget"), false, QString("a of 7 met")));
  EXPECT_EQ(split_tab_state_label("Sections"), std::make_tuple(QString("Sections"), false, QString()));
}

// A title such as "Plan 2025/26" must not propose a folder that does not exist.
TEST(ExportFileName, ReplacesPathSeparatorsAndControlCharactersOnly) {
  using proposal_maker_screen::export_file_name;
  EXPECT_EQ(export_file_name("Plan 2025/26", ".txt"), "Plan 2025-26.txt");
  // The backslash and the tab each become one hyphen, so the letters they parted do not run
  // together.
  EXPECT_EQ(export_file_name("A\\B\tC", ".pdf"), "A-B-C.pdf");
  // An empty title would leave a bare extension, so a fixed word stands in for it.
  EXPECT_EQ(export_file_name("", ".docx"), "Proposal.docx");
  // A colon, brackets and spaces are neither separators nor control characters here and stay as
  // typed.
  EXPECT_EQ(export_file_name("Water: phase 2 (draft)", ".md"), "Water: phase 2 (draft).md");
}

// A title keeps what the writer typed, direction overrides included, but the name offered for its
// file leaves out every character that only steers how text shows: kept, a right-to-left override
// shows "gnp.exe" as "exe.png".
TEST(ExportFileName, LeavesOutFormatAndControlCharacters) {
  using proposal_maker_screen::export_file_name;
  // A string of one null character, set in the middle of a title below, so that a conversion that
  // stopped at the null would lose the letters after it.
  const QString Nul(QChar(0));
  const std::vector<std::pair<QString, QString>> Cases = {
      {QStringLiteral("Report \u202Egnp.exe"), QStringLiteral("Report gnp.exe.pdf")},
      {QStringLiteral("\u202AWater\u202C \u202Dplan\u202C \u202Bphase\u202C"), QStringLiteral("Water plan phase.pdf")},
      {QStringLiteral("Plan \u2066one\u2069 \u2067two\u2069 \u2068three\u2069"), QStringLiteral("Plan one two three.pdf")},
      {QStringLiteral("\u200FWater\u200E \u061Cplan"), QStringLiteral("Water plan.pdf")},
      {QStringLiteral("\uFEFFClean\u200Bwater\u00AD\u2060"), QStringLiteral("Cleanwater.pdf")},
      // A bell, a null, a delete and a C1 control go; the next line code parts words as a tab does.
      {QStringLiteral("Bell") + QChar(0x07) + Nul + QChar(0x7F) + QChar(0x9B) + QChar(0x85) + QStringLiteral("ring"),
       QStringLiteral("Bell-ring.pdf")},
      {QStringLiteral("Tagged") + QString::fromUcs4(U"\U000E0041\U000E007F"), QStringLiteral("Tagged.pdf")},
      {QStringLiteral("\u202E"), QStringLiteral("Proposal.pdf")},
      // Words spelled with joiners, and right-to-left script without overrides, stay as written.
      {QStringLiteral("\u0915\u094D\u200D\u0937 \u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"),
       QStringLiteral("\u0915\u094D\u200D\u0937 \u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645.pdf")},
      {QStringLiteral("\u0645\u064A\u0627\u0647 \u0646\u0638\u064A\u0641\u0629"),
       QStringLiteral("\u0645\u064A\u0627\u0647 \u0646\u0638\u064A\u0641\u0629.pdf")},
  };
  for (const auto& [Title, Name] : Cases) EXPECT_EQ(export_file_name(Title, QStringLiteral(".pdf")), Name) << Title.toStdString();
}

TEST_F(ProposalMakerScreenTest, StartsEmptyAndTheFirstShowOpensTheNewestProposal) {
  {
    auto Screen = make_screen();
    // The constructor opens nothing by itself; that is left to the first show.
    EXPECT_FALSE(Screen->open_proposal().record());
    EXPECT_FALSE(probe(*Screen).editor_splitter()->isVisibleTo(Screen.get()));
    EXPECT_TRUE(probe(*Screen).empty_state_widget()->isVisibleTo(Screen.get()));
    EXPECT_EQ(probe(*Screen).open_proposal_combo()->count(), 1) << "only the placeholder with an empty store";
    Screen->show();
    EXPECT_TRUE(probe(*Screen).empty_state_widget()->isVisibleTo(Screen.get())) << "the first show found none";
    EXPECT_FALSE(Screen->open_proposal().record());
    store(QStringLiteral("Made later"));
    // Hidden and shown again, now with a proposal in the store, to prove that the second show does
    // not try again.
    Screen->hide();
    Screen->show();
    EXPECT_FALSE(Screen->open_proposal().record()) << "the first-show opening is tried once per run";
  }
  // Removes the proposal stored above, so that the second half knows which rows there are and
  // which is the newest.
  Proposals.delete_for_organization();
  const std::int64_t Older = store(QStringLiteral("Older"));
  // Update times are kept to the second: the newer one is stored once the second has turned.
  const QString OlderAt = Proposals.get_by_id(Older)->UpdatedAt;
  ASSERT_TRUE(test::wait_until([&] { return dates::iso_seconds(QDateTime::currentDateTime()) != OlderAt; }));
  const std::int64_t Newer = store(QString());
  auto Screen = make_screen();
  // An empty title is listed with its id, so that untitled proposals can be told apart. The list
  // already points at the newest row before the screen is shown, while the proposal itself is
  // opened by show().
  EXPECT_EQ(probe(*Screen).open_proposal_combo()->currentText(),
            QStringLiteral("Untitled (#") + QString::number(Newer) + ")");
  Screen->show();
  ASSERT_TRUE(Screen->open_proposal().record());
  EXPECT_EQ(Screen->open_proposal().record()->Id, Newer);
  EXPECT_TRUE(probe(*Screen).editor_splitter()->isVisibleTo(Screen.get()));
  EXPECT_FALSE(probe(*Screen).empty_state_widget()->isVisibleTo(Screen.get()));
}

TEST_F(ProposalMakerScreenTest, OpeningLoadsWithoutScheduledSaveOrUndo) {
  const std::int64_t Id = store(QStringLiteral("Water"), QStringLiteral("<p>Clean water for all</p>"));
  auto Screen = make_screen();
  // The stored row's last save, three minutes before the screen's clock.
  const std::optional<QDateTime> StoredAt = dates::parse_iso_datetime(Proposals.get_by_id(Id)->UpdatedAt);
  ASSERT_TRUE(StoredAt);
  // 190 s is three minutes and ten seconds, so the label reads 3 min with room on both sides of
  // the minute's bound.
  Clock.set(StoredAt->addSecs(190));
  // An id that is not in the store gives false instead of opening something else.
  EXPECT_FALSE(Screen->open_saved_proposal(int(Id + 1000)));
  ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
  EXPECT_EQ(probe(*Screen).editor()->toPlainText(), QStringLiteral("Clean water for all"));
  EXPECT_FALSE(Screen->open_proposal().has_unsaved_changes()) << "loading is no edit";
  EXPECT_FALSE(test::pause_save_timer(Screen->open_proposal())->isActive()) << "nor schedules a save";
  EXPECT_FALSE(Screen->open_proposal().is_loading());
  // If loading could be undone, one undo right after opening would take the stored text off the
  // page.
  EXPECT_FALSE(probe(*Screen).editor()->document()->isUndoAvailable());
  EXPECT_EQ(probe(*Screen).title_input()->text(), QStringLiteral("Water"));
  EXPECT_EQ(probe(*Screen).open_proposal_combo()->currentData().toLongLong(), Id);
  EXPECT_EQ(probe(*Screen).autosave_label()->text(), QStringLiteral("Saved · 3 min ago · offline"));
  // A proposal started now has no save of its own yet, whatever was open before.
  ASSERT_TRUE(Screen->open_blank_proposal());
  EXPECT_EQ(probe(*Screen).autosave_label()->text(), QStringLiteral("Not saved yet"));
}

TEST_F(ProposalMakerScreenTest, BlankProposalIsStoredAtOnceAndSavesUpdateThatRow) {
  auto Screen = make_screen();
  Screen->show();
  ASSERT_TRUE(Screen->open_blank_proposal());
  EXPECT_EQ(Screen->focusWidget(), probe(*Screen).editor()) << "typing goes to the page, not to a button";
  ASSERT_TRUE(Screen->open_proposal().record()->Id);
  EXPECT_EQ(Screen->open_proposal().record()->Title, QStringLiteral("Untitled Proposal"));
  EXPECT_FALSE(Screen->open_proposal().record()->GrantCallId);
  EXPECT_EQ(probe(*Screen).open_proposal_combo()->currentText(), QStringLiteral("Untitled Proposal"));
  type(*Screen, QStringLiteral("First words"));
  EXPECT_TRUE(Screen->open_proposal().has_unsaved_changes());
  EXPECT_TRUE(test::pause_save_timer(Screen->open_proposal())->isActive());
  ASSERT_TRUE(test::saves_settle(Screen->open_proposal()));
  EXPECT_EQ(probe(*Screen).autosave_label()->text(), QStringLiteral("Saved · just now · offline"));
  type(*Screen, QStringLiteral(" and more"));
  // The flush gives back what it could not store, so an empty result means that nothing was left
  // unsaved.
  EXPECT_TRUE(Screen->save_pending_changes().isEmpty());
  EXPECT_FALSE(Screen->open_proposal().has_unsaved_changes());
  EXPECT_FALSE(test::pause_save_timer(Screen->open_proposal())->isActive()) << "the flush stops the pending save";
  // Three rounds of saving, the one at creation included, still leave one row, so later saves
  // update the record by its id and insert nothing.
  ASSERT_EQ(Proposals.list_all().size(), 1u);
  // The store holds the editor's HTML. Parsing it back and comparing plain text keeps the test
  // free of how Qt words its markup; the other checks on stored text do the same.
  QTextDocument Stored;
  Stored.setHtml(Proposals.list_all().front().ContentHtml);
  EXPECT_EQ(Stored.toPlainText(), QStringLiteral("First words and more"));
  // The label follows the clock.
  const QDateTime Later = Screen->open_proposal().last_saved_at()->addSecs(125);
  Clock.set(Later);
  // No call on the screen follows the change of the clock, so the label has to refresh by itself,
  // and six seconds are allowed for it. An age of 125 s reads 2 min.
  ASSERT_TRUE(test::wait_until([&] { return probe(*Screen).autosave_label()->text().contains("2 min"); }, 6000));
}

TEST_F(ProposalMakerScreenTest, OpeningWhileASaveIsPendingStoresTheEditFirst) {
  const std::int64_t A = store(QStringLiteral("A"), QStringLiteral("<p>Alpha</p>"));
  const std::int64_t B = store(QStringLiteral("B"), QStringLiteral("<p>Beta</p>"));
  auto Screen = make_screen();
  ASSERT_TRUE(Screen->open_saved_proposal(int(A)));
  type(*Screen, QStringLiteral(" edited"));
  ASSERT_TRUE(Screen->open_proposal().has_unsaved_changes());
  ASSERT_TRUE(test::pause_save_timer(Screen->open_proposal())->isActive());
  // Reopening the same proposal reads the row before the flush: the newest text must still show.
  ASSERT_TRUE(Screen->open_saved_proposal(int(A)));
  EXPECT_EQ(probe(*Screen).editor()->toPlainText(), QStringLiteral("Alpha edited"));
  type(*Screen, QStringLiteral(" twice"));
  // The words " twice" still wait for the pause timer here. Opening B has to store them while A is
  // the open proposal, since the editor holds B's text afterwards.
  ASSERT_TRUE(Screen->open_saved_proposal(int(B)));
  QTextDocument Stored;
  Stored.setHtml(Proposals.get_by_id(A)->ContentHtml);
  EXPECT_EQ(Stored.toPlainText(), QStringLiteral("Alpha edited twice"));
  EXPECT_EQ(probe(*Screen).editor()->toPlainText(), QStringLiteral("Beta"));
}

TEST_F(ProposalMakerScreenTest, GrantCallProposalsAreMadeOnceAndNamedAfterTheCall) {
  GrantCall Call;
  Call.Title = QStringLiteral(" Rural clinics ");
  Call.DonorName = QStringLiteral("Health Fund");
  const std::int64_t CallId = Calls.save(Call);
  GrantCall Untitled;
  const std::int64_t UntitledId = Calls.save(Untitled);
  auto Screen = make_screen();
  EXPECT_EQ(probe(*Screen).grant_call_combo()->itemText(0), QStringLiteral("No grant call linked"));
  EXPECT_TRUE(probe(*Screen).grant_call_combo()->findText(QStringLiteral("🔗 Untitled (#") +
                                                          QString::number(UntitledId) + ")") > 0);
  ASSERT_TRUE(Screen->open_new_from_grant_call(int(CallId)));
  // The call's title goes in as it is stored, its spaces included, which gives two spaces after
  // the dash and one at the end.
  EXPECT_EQ(Screen->open_proposal().record()->Title, QStringLiteral("Proposal —  Rural clinics "));
  EXPECT_EQ(Screen->open_proposal().record()->DonorName, QStringLiteral("Health Fund"));
  const auto FirstId = Screen->open_proposal().record()->Id;
  // Asked a second time for the same call, the screen opens the proposal it made before, found by
  // its link to the call, and the count below stays at one.
  ASSERT_TRUE(Screen->open_new_from_grant_call(int(CallId)));
  EXPECT_EQ(Screen->open_proposal().record()->Id, FirstId);
  EXPECT_EQ(Proposals.list_all().size(), 1u);
  ASSERT_TRUE(Screen->open_new_from_grant_call(int(UntitledId)));
  EXPECT_EQ(Screen->open_proposal().record()->Title, QStringLiteral("Untitled Proposal"));
  // An id without a call opens nothing and says so in a box, unlike an unknown proposal id, for
  // which the test asks about no box.
  EXPECT_FALSE(Screen->open_new_from_grant_call(int(CallId + 999)));
  EXPECT_TRUE(Ask->was_asked(QStringLiteral("Grant Call Not Found")));
}

TEST_F(ProposalMakerScreenTest, ChoosingACallLinksAndSavesAndUnlinkingKeepsTheDonor) {
  GrantCall Call;
  Call.Title = QStringLiteral("Schools");
  Call.DonorName = QStringLiteral("Edu Fund");
  const std::int64_t CallId = Calls.save(Call);
  auto Screen = make_screen();
  // The newest call is current when the screen loads, and a blank proposal takes the current call.
  // Without this step the proposal would start out linked, and choosing the call below would prove
  // nothing.
  probe(*Screen).grant_call_combo()->setCurrentIndex(0);
  ASSERT_TRUE(Screen->open_blank_proposal());
  const int Row = probe(*Screen).grant_call_combo()->findData(qlonglong(CallId));
  // Qt emits activated for a choice made by the user and not when the index is set from code, so
  // the test emits it itself.
  Q_EMIT probe(*Screen).grant_call_combo()->activated(Row);
  // Read from the store right after the signal, without waiting for a timer: linking a call saves
  // at once.
  EXPECT_EQ(Proposals.get_by_id(*Screen->open_proposal().record()->Id)->GrantCallId, CallId);
  EXPECT_EQ(Proposals.get_by_id(*Screen->open_proposal().record()->Id)->DonorName, QStringLiteral("Edu Fund"));
  // Row 0 is the entry for no call. It clears the link, but the donor's name stays, as it may be
  // what the writer still wants on the page.
  Q_EMIT probe(*Screen).grant_call_combo()->activated(0);
  EXPECT_FALSE(Proposals.get_by_id(*Screen->open_proposal().record()->Id)->GrantCallId);
  EXPECT_EQ(Proposals.get_by_id(*Screen->open_proposal().record()->Id)->DonorName, QStringLiteral("Edu Fund"));
}

TEST_F(ProposalMakerScreenTest, TitleIsStrippedSavedAndCarriedOntoATemplateCover) {
  auto Screen = make_screen();
  ASSERT_TRUE(Screen->open_blank_proposal());
  probe(*Screen).title_input()->setText(QStringLiteral("  Clean water  "));
  // setText() does not emit editingFinished, which is the signal that stores the title, so it is
  // sent by hand.
  Q_EMIT probe(*Screen).title_input()->editingFinished();
  EXPECT_EQ(Proposals.get_by_id(*Screen->open_proposal().record()->Id)->Title, QStringLiteral("Clean water"));
  // The field keeps what was typed; the stripped form goes to the store, so the text does not
  // change under the writer.
  EXPECT_EQ(probe(*Screen).title_input()->text(), QStringLiteral("  Clean water  "));
  probe(*Screen).title_input()->clear();
  Q_EMIT probe(*Screen).title_input()->editingFinished();
  // An emptied title is stored as the default name and not as an empty string.
  EXPECT_EQ(Proposals.get_by_id(*Screen->open_proposal().record()->Id)->Title, QStringLiteral("Untitled Proposal"));

  // A template proposal whose cover still shows the placeholder title.
  Proposal Templated;
  Templated.Title = QStringLiteral("Untitled Proposal");
  Templated.TemplateId = QStringLiteral("general");
  // One placeholder stands before the page break and one after it, so the rename has to tell the
  // cover from the body and may not simply replace the words wherever they occur.
  Templated.ContentHtml = QStringLiteral(
      "<p>[Project title]</p><p>Submitted by us</p><p style=\"page-break-after:always\">2025</p>"
      "<h1>Summary</h1><p>[Project title] again</p>");
  const std::int64_t Id = Proposals.save(Templated);
  ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
  probe(*Screen).title_input()->setText(QStringLiteral("Solar schools"));
  Q_EMIT probe(*Screen).title_input()->editingFinished();
  const QString Plain = probe(*Screen).editor()->toPlainText();
  // The line break after the title shows that it replaced the placeholder inside its own
  // paragraph.
  EXPECT_TRUE(Plain.startsWith(QStringLiteral("Solar schools\n"))) << Plain.toStdString();
  EXPECT_TRUE(Plain.contains(QStringLiteral("[Project title] again"))) << "only the cover changes";
}

// The list of saved proposals follows a rename of the open one: its entry, still the one
// selected, reads the new title (the untitled form for an empty one); other entries stay.
TEST_F(ProposalMakerScreenTest, ARenamedProposalReadsItsNewTitleInTheOpenList) {
  const std::int64_t Other = store(QStringLiteral("Other proposal"));
  const std::int64_t Id = store(QStringLiteral("Old title"));
  auto Screen = make_screen();
  ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
  QComboBox* List = probe(*Screen).open_proposal_combo();
  const int Row = List->findData(QVariant(qlonglong(Id)));
  // Row 0 is the placeholder entry, so a real proposal has to be found further down.
  ASSERT_GT(Row, 0);
  const int Rows = List->count();
  // The titles are typed one after another into the same screen, so each rename starts from the
  // one before. The last pair shows that markup and an ampersand come out as typed and are not
  // read as formatting.
  for (const auto& [Typed, Shown] : std::vector<std::pair<QString, QString>>{
           {QStringLiteral(" Clean water "), QStringLiteral("Clean water")},
           {QString(), QStringLiteral("Untitled Proposal")},
           {QStringLiteral("<b>Water</b> & sanitation"), QStringLiteral("<b>Water</b> & sanitation")}}) {
    probe(*Screen).title_input()->setText(Typed);
    Q_EMIT probe(*Screen).title_input()->editingFinished();
    EXPECT_EQ(List->itemText(Row), Shown);
    EXPECT_EQ(List->currentIndex(), Row);
    EXPECT_EQ(List->count(), Rows);
    EXPECT_EQ(List->itemText(List->findData(QVariant(qlonglong(Other)))), QStringLiteral("Other proposal"));
  }
}

TEST_F(ProposalMakerScreenTest, ResetDropsThePendingSaveAndShowsTheEmptyState) {
  auto Screen = make_screen();
  ASSERT_TRUE(Screen->open_blank_proposal());
  // Read now, because the reset leaves no open record to take the id from.
  const auto Id = *Screen->open_proposal().record()->Id;
  type(*Screen, QStringLiteral("never stored"));
  // Opening another proposal stores a waiting edit first; a reset drops it. Stopping the timer
  // belongs to that, or the save would fire later for a proposal that is no longer open.
  Screen->close_after_reset();
  EXPECT_FALSE(Screen->open_proposal().record());
  EXPECT_FALSE(Screen->open_proposal().has_unsaved_changes());
  EXPECT_FALSE(test::pause_save_timer(Screen->open_proposal())->isActive());
  EXPECT_TRUE(probe(*Screen).empty_state_widget()->isVisibleTo(Screen.get()));
  EXPECT_EQ(probe(*Screen).open_proposal_combo()->currentIndex(), 0);
  // Nothing is reported as unsaved, so the dropped edit cannot hold up a later close.
  EXPECT_TRUE(Screen->save_pending_changes().isEmpty());
  EXPECT_FALSE(Proposals.get_by_id(Id)->ContentHtml.contains(QStringLiteral("never stored")));
  // With no proposal open the button says so in a box and asks for no label.
  probe(*Screen).save_version_button()->click();
  EXPECT_TRUE(Ask->was_asked(QStringLiteral("No Proposal Open")));
}

TEST_F(ProposalMakerScreenTest, SaveVersionStoresAPinnedManualSnapshot) {
  auto Screen = make_screen();
  ASSERT_TRUE(Screen->open_blank_proposal());
  type(*Screen, QStringLiteral("Draft one"));
  const auto Id = *Screen->open_proposal().record()->Id;
  // One answer for each of the three clicks: a padded label, which is stripped; a blank one, which
  // becomes "Manual save"; and a cancelled prompt, which leaves no version behind.
  Ask->TextAnswers = {QStringLiteral("  Board draft "), QStringLiteral("   "), std::nullopt};
  probe(*Screen).save_version_button()->click();
  probe(*Screen).save_version_button()->click();
  probe(*Screen).save_version_button()->click();
  const std::vector<ProposalVersion> Versions = Proposals.list_versions(Id);
  ASSERT_EQ(Versions.size(), 2u) << "a cancelled label takes no version";
  // Newest first, so the first click's version is at index 1 and the second click's at index 0.
  EXPECT_EQ(Versions[1].Label, QStringLiteral("Board draft"));
  EXPECT_EQ(Versions[0].Label, QStringLiteral("Manual save"));
  EXPECT_EQ(Versions[0].VersionNumber, Versions[1].VersionNumber + 1);
  for (const ProposalVersion& V : Versions) {
    EXPECT_EQ(V.Trigger, QStringLiteral("manual"));
    EXPECT_EQ(V.CreatedBy, QStringLiteral("You"));
    EXPECT_TRUE(V.IsManual);
    EXPECT_TRUE(V.IsPinned);
  }
  QTextDocument Snapshot;
  Snapshot.setHtml(Versions[1].ContentHtml);
  EXPECT_EQ(Snapshot.toPlainText(), QStringLiteral("Draft one")) << "the snapshot holds the text on screen";
}

TEST_F(ProposalMakerScreenTest, HistoryRestoreLoadsTheVersionWithoutAnUndoStep) {
  auto Screen = make_screen();
  const auto [Id, First] = typed_past_a_kept_version(*Screen);
  bool IsDriven = false;
  // The click on the history button stays inside the dialog's own event loop until the dialog
  // closes, so the steps have to be queued beforehand. The zero timer fires once that loop runs,
  // when the dialog is the active modal widget.
  QTimer::singleShot(0, Screen.get(), [&] {
    auto* Dialog = qobject_cast<VersionHistoryDialog*>(QApplication::activeModalWidget());
    // If no history is open the steps are left out, and the check on IsDriven after the click
    // makes the test fail there instead of on a null pointer.
    if (Dialog == nullptr) return;
    // Sets the boxes to exactly one version, because a restore needs to know which one is meant.
    for (const auto& [VersionId, Box] : Dialog->checkboxes_by_version_id()) Box->setChecked(VersionId == First);
    Dialog->restore_button->click();
    IsDriven = true;
    // Closes the history, which would otherwise keep the click below from returning. While the
    // restore is still being written the dialog holds the request back and goes once it has ended.
    Dialog->reject();
  });
  probe(*Screen).history_button()->click();
  ASSERT_TRUE(IsDriven);
  EXPECT_EQ(probe(*Screen).editor()->toPlainText(), QStringLiteral("Version one"));
  // Undo cannot bring back the text that was replaced; that text is kept as a version of its own
  // instead, as checked at the end.
  EXPECT_FALSE(probe(*Screen).editor()->document()->isUndoAvailable());
  EXPECT_FALSE(Screen->open_proposal().is_loading());
  QTextDocument Stored;
  Stored.setHtml(Proposals.get_by_id(Id)->ContentHtml);
  EXPECT_EQ(Stored.toPlainText(), QStringLiteral("Version one"));
  // The history opened on the text on screen: the safety snapshot holds "then two".
  bool HasSafety = false;
  for (const ProposalVersion& V : Proposals.list_versions(Id)) {
    QTextDocument Snapshot;
    Snapshot.setHtml(V.ContentHtml);
    if (V.Trigger == QStringLiteral("auto-before-restore"))
      HasSafety = Snapshot.toPlainText() == QStringLiteral("Version one then two");
  }
  EXPECT_TRUE(HasSafety);
}

// Yes to a restore leaves its writes to a worker: the history waits for them with its buttons idle
// and closes only once the restore has ended and said so, and meanwhile the editor takes no change,
// which would be lost under the restored text. Then the editor holds the restored text and takes
// typing again.
TEST_F(ProposalMakerScreenTest, YesToARestoreWritesOnAWorkerWhileTheHistoryWaitsAndTheEditorTakesNoChange) {
  auto Screen = make_screen();
  const auto [Id, First] = typed_past_a_kept_version(*Screen);
  // Held in an optional so that the log starts once the history is open. The writes that prepared
  // the test and those made on opening the history, which happen on this thread, would spoil the
  // check on threads below.
  std::optional<test::StatementLog> Writes;
  bool IsWaiting = false, AreButtonsIdle = false, IsEditorLocked = false, IsOpenAfterClose = false;
  QTimer::singleShot(0, Screen.get(), [&] {
    auto* Dialog = qobject_cast<VersionHistoryDialog*>(QApplication::activeModalWidget());
    if (Dialog == nullptr) return;
    Writes.emplace(QStringList{QStringLiteral("INSERT INTO proposal_versions"), QStringLiteral("UPDATE proposals")});
    for (const auto& [VersionId, Box] : Dialog->checkboxes_by_version_id()) Box->setChecked(VersionId == First);
    Dialog->restore_button->click();
    // Its end comes through the event loop, which has not run since the Yes.
    IsWaiting = Dialog->is_restoring();
    AreButtonsIdle = !Dialog->restore_button->isEnabled() && !Dialog->delete_button->isEnabled();
    IsEditorLocked = probe(*Screen).editor()->is_write_locked();
    // Asks the history to close in the middle of the restore; it must still be visible on the next
    // line.
    Dialog->reject();
    IsOpenAfterClose = Dialog->isVisible();
  });
  probe(*Screen).history_button()->click();
  EXPECT_TRUE(IsWaiting);
  EXPECT_TRUE(AreButtonsIdle);
  EXPECT_TRUE(IsEditorLocked);
  EXPECT_TRUE(IsOpenAfterClose) << "the history stays until the restore has ended";
  ASSERT_TRUE(Writes.has_value());
  const std::vector<test::StatementLog::Entry> Written = Writes->entries();
  Writes.reset();
  // An empty log would let the loop over the threads pass without having checked anything.
  ASSERT_FALSE(Written.empty());
  for (const test::StatementLog::Entry& E : Written)
    EXPECT_NE(E.Thread, QThread::currentThread()) << "the interface thread wrote: " << E.Sql.left(60).toStdString();
  // The safety version of the replaced text is among the worker's writes, so it is not stored
  // beforehand by the interface thread.
  EXPECT_TRUE(std::any_of(Written.begin(), Written.end(), [](const test::StatementLog::Entry& E) {
    return E.Sql.contains(QStringLiteral("auto-before-restore"));
  }));
  ASSERT_FALSE(Ask->Log.empty());
  // The box comes last in the log because it is shown after the worker has ended.
  EXPECT_EQ(Ask->Log.back().Title, QStringLiteral("Restored"));
  EXPECT_EQ(probe(*Screen).editor()->toPlainText(), QStringLiteral("Version one"));
  EXPECT_FALSE(probe(*Screen).editor()->is_write_locked());
  EXPECT_FALSE(Screen->open_proposal().has_unsaved_changes());
}

// After a restore the band's saved time is the restore's own save, not the one before it.
TEST_F(ProposalMakerScreenTest, AfterARestoreTheSavedTimeIsTheRestoresOwnSave) {
  const std::int64_t Id = store(QStringLiteral("Water"), QStringLiteral("<p>Clean water for all</p>"));
  // Made straight through the repository from the row as it is now; the row is then given a longer
  // text, so that the restore has something to change.
  const ProposalVersion Kept = Proposals.create_version(*Proposals.get_by_id(Id), QStringLiteral("kept"),
                                                        QStringLiteral("manual"), QStringLiteral("You"), true, true);
  {
    Proposal Later = *Proposals.get_by_id(Id);
    Later.ContentHtml = QStringLiteral("<p>Clean water for all, and more</p>");
    Proposals.save(Later);
  }
  auto Screen = make_screen();
  const std::optional<QDateTime> StoredAt = dates::parse_iso_datetime(Proposals.get_by_id(Id)->UpdatedAt);
  ASSERT_TRUE(StoredAt);
  // 1205 s, which is twenty minutes and five seconds. The gap makes the two outcomes easy to tell
  // apart: the old save would read 20 min, while the restore's own save is timed by the same clock
  // and reads just now.
  Clock.set(StoredAt->addSecs(20 * 60 + 5));
  ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
  ASSERT_EQ(probe(*Screen).autosave_label()->text(), QStringLiteral("Saved · 20 min ago · offline"));
  // Answers the question that comes before the restore.
  Ask->ChoiceAnswers = {0};
  bool IsDriven = false;
  QString SavedAtRestore;
  QTimer::singleShot(0, Screen.get(), [&] {
    auto* Dialog = qobject_cast<VersionHistoryDialog*>(QApplication::activeModalWidget());
    if (Dialog == nullptr) return;
    for (const auto& [VersionId, Box] : Dialog->checkboxes_by_version_id()) Box->setChecked(VersionId == Kept.Id);
    // Read as the restored text goes in, after the screen took it.
    qz::connect(Dialog, &VersionHistoryDialog::ProposalRestored, Dialog,
                [&] { SavedAtRestore = probe(*Screen).autosave_label()->text(); });
    Dialog->restore_button->click();
    IsDriven = true;
    Dialog->reject();
  });
  probe(*Screen).history_button()->click();
  ASSERT_TRUE(IsDriven);
  EXPECT_EQ(probe(*Screen).editor()->toPlainText(), QStringLiteral("Clean water for all"));
  // Checked at both points, when the history announces the restore and after it has closed, so
  // that neither a late refresh nor a passing state can hide an old time.
  EXPECT_EQ(SavedAtRestore, QStringLiteral("Saved · just now · offline"));
  EXPECT_EQ(probe(*Screen).autosave_label()->text(), QStringLiteral("Saved · just now · offline"));
}

// The words the save banner shows; empty while it is hidden.
QString banner_text(const ZozozuviVazazScreen& Screen) {
  if (probe(Screen).save_failure_banner() == nullptr || !probe(Screen).save_failure_banner()->isVisibleTo(&Screen))
    return {};
  for (const QLabel* Label : probe(Screen).save_failure_banner()->findChildren<QLabel*>())
    if (Label->text().size() > 2) return Label->text();
  return {};
}

// History while another program holds the database: it opens within a moment and lists the
// versions (the held file is still read); what waits to be saved is said on the banner, a
// restore the hold refuses says so in its box, and no "Unexpected Error" box shows. Once the
// hold ends, no failure stays where nothing waits.
TEST_F(ProposalMakerScreenTest, HistoryOnAHeldDatabaseOpensWithinAMomentAndListsTheVersions) {
  QStringList Boxes;
  // Collects the unexpected error boxes instead of showing them, so the end of the test can prove
  // that there were none and name those there were.
  set_unexpected_error_handler([&](const QString& Context, const QString& Text) { Boxes << Context + ": " + Text; });
  auto Screen = make_screen();
  ASSERT_TRUE(Screen->open_blank_proposal());
  type(*Screen, QStringLiteral("Version one"));
  Ask->TextAnswers = {QStringLiteral("one")};
  probe(*Screen).save_version_button()->click();
  const std::int64_t Id = *Screen->open_proposal().id();
  // Both rounds use the same screen and the same single version. The first has nothing to save,
  // the second has typed text waiting when the history is opened.
  for (const bool IsTextWaiting : {false, true}) {
    SCOPED_TRACE(IsTextWaiting ? "with text waiting" : "with everything saved");
    // Holds the database for one round and lets go at the end of the loop's body.
    test::HeldDatabase Other(Proposals.DbPath);
    if (IsTextWaiting) type(*Screen, QStringLiteral(" and more"));
    // Drops the timed save, so that the save made on opening the history is the one that meets the
    // held database, and not one that happens to fire in between.
    Screen->open_proposal().cancel_pending_save();
    std::vector<std::int64_t> Listed;
    QString ReadFailure;
    Ask->ChoiceAnswers = {0};
    // The log is compared by growth, since it still holds the entries of the round before.
    const std::size_t Asked = Ask->Log.size();
    QTimer::singleShot(0, Screen.get(), [&] {
      auto* Dialog = qobject_cast<VersionHistoryDialog*>(QApplication::activeModalWidget());
      if (Dialog == nullptr) return;
      for (const ProposalVersion& V : Dialog->versions()) Listed.push_back(V.VersionNumber);
      ReadFailure = Dialog->read_failure();
      Dialog->checkboxes_by_version_id().front().second->setChecked(true);
      Dialog->restore_button->click();
      Dialog->reject();
    });
    // The measured time covers the whole stay in the history, the refused restore included, so
    // none of its steps may sit out a long wait for the lock.
    EXPECT_LT(test::time_of([&] { probe(*Screen).history_button()->click(); }), test::A_MOMENT_AND_SOME);
    EXPECT_EQ(Listed, std::vector<std::int64_t>{1}) << ReadFailure.toStdString();
    ASSERT_EQ(Ask->Log.size(), Asked + 2) << "the restore's question, then its answer";
    EXPECT_EQ(Ask->Log.back().Title, QStringLiteral("Cannot Restore"));
    EXPECT_TRUE(Ask->Log.back().Text.contains(shown_path(Proposals.DbPath))) << Ask->Log.back().Text.toStdString();
    EXPECT_TRUE(Ask->Log.back().Text.contains(QStringLiteral("another program is using the database")))
        << Ask->Log.back().Text.toStdString();
    // A refused restore is not a failed save. With nothing waiting the proposal stays free of
    // failure; with text waiting, the attempt to store it first is what failed.
    EXPECT_EQ(Screen->open_proposal().is_save_failing(), IsTextWaiting) << banner_text(*Screen).toStdString();
    EXPECT_EQ(Screen->open_proposal().id(), Id);
  }
  test::grab_for_review(*Screen, QStringLiteral("history_held_"), QStringLiteral("text_waiting"));
  // The hold has ended by now, so a plain save stores the waiting text and the banner goes.
  ASSERT_TRUE(Screen->open_proposal().save());
  EXPECT_EQ(banner_text(*Screen), QString());
  test::grab_for_review(*Screen, QStringLiteral("history_held_"), QStringLiteral("saved"));
  // The handler refers to a local of this test, so it has to be taken out before that local is
  // gone.
  set_unexpected_error_handler({});
  EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
}

TEST_F(ProposalMakerScreenTest, ARepeatedSaveFailureIsShownOnTheBannerNotInABox) {
  int Shown = 0;
  set_unexpected_error_handler([&Shown](const QString&, const QString&) { ++Shown; });
  auto Screen = make_screen();
  ASSERT_TRUE(Screen->open_blank_proposal());
  Proposals.delete_for_organization();  // every later save of this row fails
  // Two failures one after the other, to show that the second is no louder than the first.
  for (int Round = 0; Round < 2; ++Round) {
    type(*Screen, QStringLiteral("lost?"));
    // This comes back true although the save failed, so it tells that saving has come to rest and
    // not that it worked.
    ASSERT_TRUE(test::saves_settle(Screen->open_proposal(), 10000));
  }
  set_unexpected_error_handler({});
  EXPECT_EQ(Shown, 0) << "a failing autosave pops no box";
  EXPECT_TRUE(banner_text(*Screen).startsWith(QStringLiteral("The proposal could not be saved because it no longer "
                                                             "exists")))
      << banner_text(*Screen).toStdString();
  EXPECT_EQ(probe(*Screen).autosave_label()->text(), QStringLiteral("Not saved"))
      << "the label says the text is not stored";
  // The text of both rounds stays on the page, since the store no longer has a row to keep it in.
  EXPECT_EQ(probe(*Screen).editor()->toPlainText(), QStringLiteral("lost?lost?"));
  test::grab_at_window_sizes(*Screen, QStringLiteral("proposal_maker_save_failure_"));
}

// The test store without free pages, so that a write that grows the text needs new ones.
void compact_store(const ProposalRepository& Store) { db::Connection(Store.DbPath).exec(QStringLiteral("VACUUM")); }

TEST_F(ProposalMakerScreenTest, ASaveTheStoreRefusesSaysWhatFailedAndWhatToDoAndSavesOnceItCan) {
  // Pairs each kind of refusal with the words the writer should read and with the raw database
  // message, which must not show up in the banner.
  struct Case {
    test::StoreFault::Kind Kind;
    QString Reason;
    QString Raw;
  };
  const std::vector<Case> Cases{
      {test::StoreFault::Kind::Full, QStringLiteral(": the disk is full. Free some space on that disk. "),
       QStringLiteral("database or disk is full")},
      {test::StoreFault::Kind::ReadOnly,
       QStringLiteral("/proposals.db: the database file can only be read, not written. Give your account "
                      "permission to write to the file and its folder. "),
       QStringLiteral("readonly database")},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Raw.toStdString());
    int Boxes = 0;
    set_unexpected_error_handler([&Boxes](const QString&, const QString&) { ++Boxes; });
    auto Screen = make_screen();
    ASSERT_TRUE(Screen->open_blank_proposal());
    const std::int64_t Id = *Screen->open_proposal().record()->Id;
    // Done after the proposal is stored and before the fault begins, so the file has no spare room
    // from earlier deletions when the long text comes.
    compact_store(Proposals);
    // 8000 words make 39,999 characters, so storing them makes the compacted file grow. A few
    // words might fit into room the row already has, and the save would then succeed on a full
    // disk.
    const QString Long = words(8000);
    {
      test::StoreFault Fault(C.Kind);
      type(*Screen, Long);
      // No save is asked for here: the autosave itself has to run, fail and bring up the banner.
      ASSERT_TRUE(test::wait_until([&] { return !banner_text(*Screen).isEmpty(); }, 10000));
      const QString Text = banner_text(*Screen);
      EXPECT_TRUE(Text.startsWith(QStringLiteral("Quillora cannot save to ~/"))) << Text.toStdString();
      EXPECT_TRUE(Text.contains(C.Reason)) << Text.toStdString();
      EXPECT_TRUE(Text.endsWith(QStringLiteral("Your text is still in the editor, and Quillora keeps trying to save it.")));
      EXPECT_FALSE(Text.contains(C.Raw));
      // The Save shortcut and the forced save keep trying, quietly.
      probe(*Screen).save_failure_banner()->findChild<QPushButton*>()->click();
      // The retry fails for the same reason, and the banner keeps its wording without flicker to
      // another text or a box on top.
      EXPECT_EQ(banner_text(*Screen), Text);
      EXPECT_EQ(Boxes, 0);
      EXPECT_EQ(probe(*Screen).editor()->toPlainText(), Long);
    }
    // The fault ended with the block above, so the same button now stores the text that was
    // refused before.
    probe(*Screen).save_failure_banner()->findChild<QPushButton*>()->click();
    EXPECT_TRUE(banner_text(*Screen).isEmpty()) << "a save that works hides the banner";
    QTextDocument Stored;
    Stored.setHtml(Proposals.get_by_id(Id)->ContentHtml);
    EXPECT_EQ(Stored.toPlainText(), Long);
    set_unexpected_error_handler({});
  }
}

// The data folder made read-only while the program runs, with no -wal or -shm file beside the
// database: a saved proposal still opens with its text and budget and, while nothing is changed,
// no save fails; an edit says on the banner that nothing can be saved there and what to do,
// never in a box, keeps its proposal open, and once the folder can be written again the retries
// store what was written meanwhile.
TEST_F(ProposalMakerScreenTest, AReadOnlyDataFolderOpensAProposalAndSavesItsEditsOnceWritable) {
  const std::int64_t Id = store(QStringLiteral("Wells"), QStringLiteral("<p>Village wells.</p>"));
  ProposalBudget Budget = test::budget_rows::make_budget(1000, {test::budget_rows::row(QStringLiteral("Staff"), 1000)});
  // The budget is tied to its proposal by id, so the proposal has to be stored first.
  Budget.ProposalId = Id;
  BudgetRepository().save_budget(Budget);
  QStringList Boxes;
  set_unexpected_error_handler([&Boxes](const QString& Context, const QString& Text) { Boxes << Context + ": " + Text; });
  auto Screen = make_screen();
  const QString Folder = QFileInfo(Proposals.DbPath).absolutePath();
  for (const QString& Beside : {QStringLiteral("-wal"), QStringLiteral("-shm")})
    ASSERT_FALSE(QFileInfo::exists(Proposals.DbPath + Beside));
  test::LockedFolder Lock(Folder);
  // An administrator's account may pass over folder permissions, and then there is no refusal to
  // test.
  if (!Lock.is_locked()) GTEST_SKIP() << "this machine cannot make a folder refuse new files";

  ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
  EXPECT_EQ(probe(*Screen).editor()->toPlainText(), QStringLiteral("Village wells."));
  ASSERT_TRUE(Screen->open_proposal().budget());
  EXPECT_EQ(Screen->open_proposal().budget()->Lines.size(), 1u);
  EXPECT_TRUE(banner_text(*Screen).isEmpty()) << "opening writes nothing, so nothing failed";
  // The forced save's ticks, made short: with nothing changed they store nothing, so none fails.
  QTimer* Forced = test::forced_save_timer(Screen->open_proposal());
  ASSERT_NE(Forced, nullptr);
  int Ticks = 0;
  qz::connect(Forced, &QTimer::timeout, Forced, [&Ticks] { ++Ticks; });
  // Only the interval changes, not the timer's handler, so the ticks do what they do in use, just
  // sooner.
  Forced->setInterval(20);
  // Three ticks prove that the forced save really came round; without them a quiet banner would
  // say nothing.
  ASSERT_TRUE(test::wait_until([&] { return Ticks >= 3; }, 10000));
  ASSERT_TRUE(test::saves_settle(Screen->open_proposal(), 10000));
  EXPECT_TRUE(banner_text(*Screen).isEmpty()) << "a proposal only read fails no save: " << banner_text(*Screen).toStdString();
  // Back to the usual pace, so that the failure below comes from the edit's own autosave and not
  // from a burst of ticks.
  Forced->setInterval(proposal_maker_screen::FORCED_AUTOSAVE_INTERVAL_MS);
  type(*Screen, QStringLiteral(" Typed meanwhile."));
  ASSERT_TRUE(test::wait_until([&] { return !banner_text(*Screen).isEmpty(); }, 10000));
  const QString Said = QStringLiteral("Quillora cannot save to ") + shown_path(Folder) +
                       QStringLiteral(": the folder is read-only. Make the folder writable again: give your account "
                                      "permission to write to it. Your text is still in the editor, and Quillora "
                                      "keeps trying to save it.");
  EXPECT_EQ(banner_text(*Screen), Said);
  test::grab_at_window_sizes(*Screen, QStringLiteral("proposal_maker_read_only_folder_"));
  // Tries again while the folder is still locked; the wording has to stay the same.
  probe(*Screen).save_failure_banner()->findChild<QPushButton*>()->click();
  EXPECT_EQ(banner_text(*Screen), Said);
  // A new proposal would take the editor, so the waiting text has to be stored first, and as that
  // fails nothing is opened.
  ASSERT_FALSE(Screen->open_blank_proposal()) << "the unsaved edit keeps its proposal open";

  // From here on nothing is typed or clicked: the forced save alone has to notice that the folder
  // takes files again.
  Lock.unlock();
  // The forced save's retry, made soon instead of after its interval.
  Forced->setInterval(20);
  ASSERT_TRUE(test::wait_until([&] { return banner_text(*Screen).isEmpty(); }, test::GENEROUS_WAIT_MS))
      << "the retries store it";
  // A tick while the save that worked still wrote queued one more, which may write yet: the
  // -wal and -shm files stay while any connection is open, and go with the last one.
  Forced->setInterval(proposal_maker_screen::FORCED_AUTOSAVE_INTERVAL_MS);
  // A save still running would keep a connection open and with it the files looked for at the end.
  ASSERT_TRUE(test::saves_settle(Screen->open_proposal()));
  QTextDocument Stored;
  Stored.setHtml(Proposals.get_by_id(Id)->ContentHtml);
  EXPECT_EQ(Stored.toPlainText(), QStringLiteral("Village wells. Typed meanwhile."));
  set_unexpected_error_handler({});
  EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
  for (const QString& Beside : {QStringLiteral("-wal"), QStringLiteral("-shm")})
    EXPECT_FALSE(QFileInfo::exists(Proposals.DbPath + Beside)) << Beside.toStdString() << " left once the saves ended";
}

// When the open proposal cannot be saved before close or sign-out, the question names it as the
// writer knows it: by its title and the screen it is on, never by the screen's class.
TEST_F(ProposalMakerScreenTest, AProposalThatCannotBeSavedBeforeLeavingIsNamedByItsTitle) {
  const std::int64_t Id = store(QStringLiteral("Water for all"), QStringLiteral("<p>First</p>"));
  auto Screen = make_screen();
  ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
  compact_store(Proposals);
  // A space and 4000 words, 20,000 characters in all, so that the compacted file has to grow for
  // them.
  type(*Screen, QStringLiteral(" ") + words(4000));
  QStringList Lost;
  {
    test::StoreFault Fault(test::StoreFault::Kind::ReadOnly);
    // Gives the names of what could not be stored, in the words the question before leaving uses.
    // The edit itself stays in the editor.
    Lost = unsaved_work::save_all_pending_work({Screen.get()});
  }
  EXPECT_EQ(Lost, QStringList{QStringLiteral("proposal \u201CWater for all\u201D in the Proposal Maker")});
  // The second call runs after the fault has ended and stores the same edit, so the first failure
  // has not dropped it.
  EXPECT_TRUE(unsaved_work::save_all_pending_work({Screen.get()}).isEmpty()) << "saved once the store takes it";
}

// Under the banner that says saves fail, the status line never tells the age of the last save
// that worked: the text on screen is not the stored one.
TEST_F(ProposalMakerScreenTest, WhileSavesFailTheStatusLineSaysTheTextIsNotSaved) {
  auto Screen = make_screen();
  ASSERT_TRUE(Screen->open_blank_proposal());
  type(*Screen, QStringLiteral("Saved words."));
  // A first save that works, so that there is an age the label could go on showing once the next
  // one fails.
  ASSERT_TRUE(test::saves_settle(Screen->open_proposal(), 10000));
  ASSERT_EQ(probe(*Screen).autosave_label()->text(), QStringLiteral("Saved · just now · offline"));
  compact_store(Proposals);
  {
    test::StoreFault Fault(test::StoreFault::Kind::ReadOnly);
    type(*Screen, QStringLiteral(" Words the store refuses."));
    ASSERT_TRUE(test::wait_until([&] { return !banner_text(*Screen).isEmpty(); }, 10000));
    EXPECT_EQ(probe(*Screen).autosave_label()->text(), QStringLiteral("Not saved"));
    test::grab_at_window_sizes(*Screen, QStringLiteral("proposal_maker_not_saved_"));
    // Each retry that fails again keeps saying so.
    probe(*Screen).save_failure_banner()->findChild<QPushButton*>()->click();
    EXPECT_EQ(probe(*Screen).autosave_label()->text(), QStringLiteral("Not saved"));
  }
  // The first retry after the fault has ended stores the text, and with the banner gone the label
  // goes back to telling the age.
  probe(*Screen).save_failure_banner()->findChild<QPushButton*>()->click();
  EXPECT_TRUE(banner_text(*Screen).isEmpty());
  EXPECT_EQ(probe(*Screen).autosave_label()->text(), QStringLiteral("Saved · just now · offline"));
}

// Another program changes the open proposal's text and leaves its time as it was (or another
// writer saves it within the same second): the next autosave keeps that text as a version before
// it replaces it, while the screen's own saves one after another keep none.
TEST_F(ProposalMakerScreenTest, TextChangedElsewhereWhileOpenIsKeptAsAVersionBeforeTheNextAutosave) {
  const std::int64_t Id = store(QStringLiteral("Open"), QStringLiteral("<p>First</p>"));
  auto Screen = make_screen();
  ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
  // Two saves in a row, because the second meets a row that the first has changed: the screen must
  // know its own text again and not take it for someone else's.
  for (const QString& More : {QStringLiteral(" one"), QStringLiteral(" two")}) {
    type(*Screen, More);
    ASSERT_TRUE(test::saves_settle(Screen->open_proposal(), 10000));
  }
  ASSERT_TRUE(Proposals.list_versions(Id).empty()) << "the screen's own saves replace nothing it has not seen";
  const QString StoredAt = Proposals.get_by_id(Id)->UpdatedAt;
  // Goes round the repository with a connection of its own, which changes the text and leaves
  // UpdatedAt alone. A comparison of times would notice nothing, as the next line makes sure.
  db::Connection(Proposals.DbPath)
      .run(QStringLiteral("UPDATE proposals SET ContentHtml='<p>X</p>' WHERE Id=?"), {qlonglong(Id)});
  ASSERT_EQ(Proposals.get_by_id(Id)->UpdatedAt, StoredAt);
  type(*Screen, QStringLiteral(" three"));
  ASSERT_TRUE(test::saves_settle(Screen->open_proposal(), 10000));
  const std::vector<ProposalVersion> Kept = Proposals.list_versions(Id);
  ASSERT_EQ(Kept.size(), 1u);
  // The version holds the foreign text exactly as it was written, not a form that has passed
  // through the editor.
  EXPECT_EQ(Kept[0].ContentHtml, QStringLiteral("<p>X</p>"));
  EXPECT_EQ(Kept[0].Trigger, QString::fromLatin1(proposal::VERSION_TRIGGER_AUTO_BEFORE_OVERWRITE));
  QTextDocument Stored;
  Stored.setHtml(Proposals.get_by_id(Id)->ContentHtml);
  // The screen's text wins the row; the other program's text lives on in the version.
  EXPECT_EQ(Stored.toPlainText(), QStringLiteral("First one two three"));
}

TEST_F(ProposalMakerScreenTest, AnUnsavedProposalIsNotReplacedWhenItsSaveFails) {
  const std::int64_t Other = store(QStringLiteral("Other"), QStringLiteral("<p>other text</p>"));
  auto Screen = make_screen();
  ASSERT_TRUE(Screen->open_blank_proposal());
  const std::int64_t Id = *Screen->open_proposal().record()->Id;
  compact_store(Proposals);
  // Stays in force to the end of the test, so there is no moment at which the save could still
  // succeed.
  test::StoreFault Fault(test::StoreFault::Kind::ReadOnly);
  type(*Screen, QStringLiteral("unsaved words"));
  // Opening first stores what is waiting. As that fails, it gives false and leaves both the record
  // and the editor as they were.
  EXPECT_FALSE(Screen->open_saved_proposal(int(Other)));
  EXPECT_EQ(Screen->open_proposal().record()->Id, Id);
  EXPECT_EQ(probe(*Screen).editor()->toPlainText(), QStringLiteral("unsaved words"));
  // The banner says why the other proposal did not open.
  EXPECT_TRUE(banner_text(*Screen).endsWith(QStringLiteral("\u201cOther\u201d was not opened, so that nothing of this "
                                                           "one is lost: open it again once this one is saved.")))
      << banner_text(*Screen).toStdString();
}

// Adds proposals with an exact word count to the screen fixture, since an export is refused below
// 1000 words, and helpers for an export long enough to be watched while it runs.
class ProposalMakerExportTest : public ProposalMakerScreenTest {
 protected:
  // Opens a blank proposal that holds exactly Count words and gives it a title. The default title
  // has a slash in it, so the file name offered by the export shows how it is replaced.
  std::unique_ptr<ZozozuviVazazScreen> open_with_words(int Count, const QString& Title = QStringLiteral("Plan 2025/26")) {
    auto Screen = make_screen();
    EXPECT_TRUE(Screen->open_blank_proposal());
    probe(*Screen).editor()->setPlainText(words(Count));
    probe(*Screen).title_input()->setText(Title);
    Q_EMIT probe(*Screen).title_input()->editingFinished();
    return Screen;
  }
  // Asks the store and not the screen, so it also counts versions written on a worker, and needs
  // an open proposal to take the id from.
  std::size_t versions_of(const ZozozuviVazazScreen& Screen) {
    return Proposals.list_versions(*Screen.open_proposal().record()->Id).size();
  }
  // A proposal whose PDF takes a good part of a second to typeset (some hundred and thirty printed pages of
  // paragraphs), its last paragraph marked; the PDF export is chosen, into Target.
  std::unique_ptr<ZozozuviVazazScreen> open_long_proposal(const QString& Target) {
    // 800 paragraphs of 60 words are 48,000 words, far above the minimum for an export. The marked
    // paragraph goes in last, so a file that breaks off early lacks it.
    QStringList Paragraphs;
    for (int P = 0; P < 800; ++P) Paragraphs << words(60);
    Paragraphs << QString::fromLatin1(LAST_PARAGRAPH);
    // Started with no words, as the whole text is set on the next line.
    auto Screen = open_with_words(0, QStringLiteral("Long plan"));
    probe(*Screen).editor()->setPlainText(Paragraphs.join(QLatin1Char('\n')));
    Ask->MenuChoice = QStringLiteral("PDF");
    // Queues one target, so a second file dialog in the same test would count as cancelled.
    Ask->FileAnswers = {Target};
    return Screen;
  }
  // Whether the PDF at Path is whole: it opens, holds as many pages as the long proposal prints
  // and ends with its last paragraph.
  static bool is_whole_long_pdf(const QString& Path) {
    // Pages are counted from zero, hence the last one at page_count() − 1. The bound of 100 lies
    // well below the number of pages expected, so small differences in fonts do not matter, while
    // a file cut short still fails.
    const std::unique_ptr<PdfDocument> Pdf = PdfDocument::open(Path);
    return Pdf && Pdf->page_count() > 100 && Pdf->page_text(Pdf->page_count() - 1).contains(QString::fromLatin1(LAST_PARAGRAPH));
  }
  static constexpr const char* LAST_PARAGRAPH = "The last paragraph of the long plan.";
};

TEST_F(ProposalMakerExportTest, MenuOffersTheSevenFormatsInRegistrationOrder) {
  auto Screen = open_with_words(10);
  // Ten words are too few to export and yet the menu opens, because the length is checked once a
  // format has been chosen. With MenuChoice empty nothing is chosen, so it ends there.
  probe(*Screen).export_button()->click();
  EXPECT_EQ(Ask->MenuEntries, QStringList({"DOCX — Client editing", "DOC — Legacy compatibility", "HTML — Website proposal",
                                           "JSON — API integration", "Markdown — GitHub/Documentation",
                                           "PDF — Final signed copy", "TXT — Email"}));
}

TEST_F(ProposalMakerExportTest, ShortDocumentsStopBeforeAnythingIsAsked) {
  // One word below the minimum; the TXT export below runs with exactly 1000 and goes through.
  auto Screen = open_with_words(999);
  Ask->MenuChoice = QStringLiteral("TXT");
  probe(*Screen).export_button()->click();
  ASSERT_FALSE(Ask->Log.empty());
  EXPECT_EQ(Ask->Log.back().Title, QStringLiteral("Proposal Too Short"));
  EXPECT_EQ(Ask->Log.back().Text, QStringLiteral("Proposal too short: 999/1000 words"));
  EXPECT_EQ(versions_of(*Screen), 0u);
}

TEST_F(ProposalMakerExportTest, TxtExportWritesTheTextAfterAnAutomaticVersion) {
  auto Screen = open_with_words(1000);
  const QString Target = path(QStringLiteral("out.txt"));
  Ask->MenuChoice = QStringLiteral("TXT");
  // The first round cancels the file dialog, which still records the name it was offered.
  Ask->FileAnswers = {QString()};
  probe(*Screen).export_button()->click();
  // The dialog starts in the home folder, not in the folder the program was started from.
  EXPECT_EQ(Ask->OfferedFileName, QDir(QDir::homePath()).filePath(QStringLiteral("Plan 2025-26.txt")));
  EXPECT_EQ(versions_of(*Screen), 0u) << "a cancelled file dialog takes no version";

  Ask->FileAnswers = {Target};
  probe(*Screen).export_button()->click();
  // The click returns before the file is written, so the test has to wait before it opens it.
  ASSERT_TRUE(test::export_ends(*Screen));
  QFile File(Target);
  ASSERT_TRUE(File.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(File.readAll()), words(1000));
  // The next export starts where the last one went.
  Ask->FileAnswers = {QString()};
  probe(*Screen).export_button()->click();
  // The folder comes from the last export, but the name is made from the title again and is not
  // "out.txt".
  EXPECT_EQ(Ask->OfferedFileName, path(QStringLiteral("Plan 2025-26.txt")));
  const auto Versions = Proposals.list_versions(*Screen->open_proposal().record()->Id);
  // Three clicks and one version: the two cancelled dialogs have added none.
  ASSERT_EQ(Versions.size(), 1u);
  EXPECT_EQ(Versions[0].Label, QStringLiteral("As exported to TXT"));
  EXPECT_EQ(Versions[0].Trigger, QStringLiteral("auto-export"));
  EXPECT_FALSE(Versions[0].IsManual);
  EXPECT_FALSE(Versions[0].IsPinned);
}

// The failure is said once the worker has given up on the file, with the exporter's own words
// beside the box's: a folder that is gone, and one the user may not write to.
TEST_F(ProposalMakerExportTest, AFailingExporterKeepsTheVersionAndSaysWhatToDo) {
  struct Case {
    const char* Format;
    const char* Target;
    bool IsLocked;
  };
  // The DOCX goes to a folder that does not exist, the PDF to one that exists and refuses new
  // files.
  const std::vector<Case> Cases{{"DOCX", "gone/out.docx", false}, {"PDF", "locked/out.pdf", true}};
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Target);
    auto Screen = open_with_words(1200);
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("locked"))));
    std::optional<test::LockedFolder> Locked;
    if (Each.IsLocked) {
      // Locked after the folder has been made and just for the case that needs it; the optional
      // lets go at the end of the round.
      Locked.emplace(path(QStringLiteral("locked")));
      if (!Locked->is_locked()) continue;  // this machine cannot refuse a writer here
    }
    // The check that nothing has been said yet looks through the whole log, so it has to start
    // empty.
    Ask->Log.clear();
    Ask->MenuChoice = QString::fromLatin1(Each.Format);
    Ask->FileAnswers = {path(QString::fromLatin1(Each.Target))};
    probe(*Screen).export_button()->click();
    EXPECT_FALSE(Ask->was_asked(QStringLiteral("Export"))) << "nothing is said before the worker ends";
    EXPECT_EQ(probe(*Screen).ai_action_label()->text(),
              QStringLiteral("Writing ") + QFileInfo(QString::fromLatin1(Each.Target)).fileName() + QStringLiteral("…"));
    ASSERT_TRUE(test::export_ends(*Screen));
    EXPECT_TRUE(probe(*Screen).ai_action_label()->text().isEmpty()) << "the band no longer says it is writing";
    ASSERT_FALSE(Ask->Log.empty());
    EXPECT_EQ(Ask->Log.back().Kind, QStringLiteral("critical"));
    EXPECT_EQ(Ask->Log.back().Title, QStringLiteral("Export"));
    const QFileInfo Target(path(QString::fromLatin1(Each.Target)));
    EXPECT_EQ(Ask->Log.back().Text, QStringLiteral("Couldn't export this proposal as ") + QString::fromLatin1(Each.Format) +
                                        QStringLiteral(".\n\n\u201C") + Target.fileName() +
                                        QStringLiteral("\u201D could not be written in ") + shown_path(Target.absolutePath()) +
                                        QStringLiteral(".\n\nCheck that the folder still exists and you can write to "
                                                       "it, then try again."));
    EXPECT_TRUE(Ask->CriticalDetail.contains(QFileInfo(QString::fromLatin1(Each.Target)).fileName()))
        << Ask->CriticalDetail.toStdString();
    // The version is stored before the file is tried, so it remains when the file fails.
    EXPECT_EQ(versions_of(*Screen), 1u);
    if (Locked) Locked->unlock();
    EXPECT_FALSE(QFile::exists(path(QString::fromLatin1(Each.Target))));
    // Hidden files are listed too, because a half-written file may carry a temporary name that
    // starts with a dot.
    EXPECT_TRUE(QDir(path(QStringLiteral("locked"))).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << "no part of the file is left";
  }
}

// The box a failed export shows names, in its own text, the file that could not be written and
// the folder it was to go in, and says what to do next: a folder that takes no file, and a folder
// standing where the file would go, which no permission lets a file replace.
TEST_F(ProposalMakerExportTest, AFailedExportsBoxNamesTheFileAndWhatToDoNext) {
  struct Case {
    const char* Format;
    const char* Folder;
    bool IsLocked;
  };
  for (const Case& Each : {Case{"TXT", "read-only", true}, Case{"PDF", "taken", false}}) {
    SCOPED_TRACE(Each.Folder);
    auto Screen = open_with_words(1200);
    const QString Folder = path(QString::fromLatin1(Each.Folder));
    // The name tells which case a message belongs to: "Plan for taken.pdf" in the folder "taken",
    // for example.
    const QString FileName = QStringLiteral("Plan for %1.").arg(QString::fromLatin1(Each.Folder)) +
                             QString::fromLatin1(Each.Format).toLower();
    const QString Target = QDir(Folder).filePath(FileName);
    // For the second case the path made is the target itself, so a folder called "Plan for
    // taken.pdf" stands where the file should go.
    ASSERT_TRUE(QDir().mkpath(Each.IsLocked ? Folder : Target));
    std::optional<test::LockedFolder> Locked;
    if (Each.IsLocked) {
      Locked.emplace(Folder);
      if (!Locked->is_locked()) continue;  // this machine cannot refuse a writer here
    }
    Ask->Log.clear();
    Ask->MenuChoice = QString::fromLatin1(Each.Format);
    Ask->FileAnswers = {Target};
    probe(*Screen).export_button()->click();
    ASSERT_TRUE(test::export_ends(*Screen));
    // Straight after: the box, and the command there again to try once more.
    ASSERT_FALSE(Ask->Log.empty());
    EXPECT_EQ(Ask->Log.back().Kind, QStringLiteral("critical"));
    EXPECT_EQ(Ask->Log.back().Title, QStringLiteral("Export"));
    const QString Said = Ask->Log.back().Text;
    EXPECT_TRUE(Said.contains(FileName)) << Said.toStdString();
    EXPECT_TRUE(Said.contains(shown_path(Folder))) << Said.toStdString();
    EXPECT_TRUE(Said.endsWith(QStringLiteral("Check that the folder still exists and you can write to it, then try again.")))
        << Said.toStdString();
    // A failed export has to hand the command back, or the writer could not follow the advice to
    // try again.
    EXPECT_TRUE(probe(*Screen).export_button()->isEnabled());
    if (Locked) Locked->unlock();
  }
}

// The file is written on a worker: the command returns straight after the version is taken, the
// window answers while a long proposal is typeset, a second export of the screen waits (by its
// button and by its shortcut), and the toast names the file once it is written whole.
TEST_F(ProposalMakerExportTest, TheWindowAnswersWhileALongProposalIsWrittenAndTheToastThenNamesTheFile) {
  const QString Target = path(QStringLiteral("long.pdf"));
  auto Screen = open_long_proposal(Target);
  probe(*Screen).export_button()->click();
  // Read right after the click, before the event loop has run, so the export cannot have been
  // reported as finished yet.
  EXPECT_TRUE(probe(*Screen).is_exporting());
  EXPECT_EQ(Screen->cursor().shape(), Qt::BusyCursor);
  // The band says what is being written, until it is.
  EXPECT_EQ(probe(*Screen).ai_action_label()->text(), QStringLiteral("Writing long.pdf…"));
  EXPECT_TRUE(test::toast_texts_over(*Screen).isEmpty());
  // Emptied so that an entry found after the shortcut could come from a second menu and from
  // nowhere else.
  Ask->MenuEntries.clear();
  int Shortcuts = 0;
  for (QShortcut* Shortcut : Screen->findChildren<QShortcut*>()) {
    // The export sits on the platform's Print key. The shortcut is set off by its signal, since a
    // screen that is not shown receives no keys.
    if (Shortcut->key() != QKeySequence(QKeySequence::Print)) continue;
    ++Shortcuts;
    Q_EMIT Shortcut->activated();
  }
  EXPECT_EQ(Shortcuts, 1);
  EXPECT_TRUE(Ask->MenuEntries.isEmpty()) << "no second export starts while the file is written";
  // Counts the turns of the event loop during the export. A timer with interval zero fires
  // whenever the loop has nothing else to do, so a blocked interface thread would leave the count
  // at zero.
  int TurnsWhileWriting = 0;
  QTimer Turn;
  Turn.setInterval(0);
  qz::connect(&Turn, &QTimer::timeout, Screen.get(), [&] {
    if (probe(*Screen).is_exporting()) ++TurnsWhileWriting;
  });
  Turn.start();
  ASSERT_TRUE(test::export_ends(*Screen));
  Turn.stop();
  EXPECT_GT(TurnsWhileWriting, 0) << "the window answers while the file is written";
  EXPECT_EQ(versions_of(*Screen), 1u);
  EXPECT_EQ(Screen->cursor().shape(), Qt::ArrowCursor);
  EXPECT_TRUE(probe(*Screen).ai_action_label()->text().isEmpty()) << probe(*Screen).ai_action_label()->text().toStdString();
  EXPECT_EQ(test::toast_texts_over(*Screen, 10), QStringList{QStringLiteral("Exported \"long.pdf\"")});
  EXPECT_TRUE(is_whole_long_pdf(Target));
  EXPECT_FALSE(Ask->was_asked(QStringLiteral("Export")));
  // The command is there again.
  Ask->FileAnswers.clear();
  probe(*Screen).export_button()->click();
  EXPECT_FALSE(Ask->MenuEntries.isEmpty());
}

// The file an export writes is finished whatever follows the command: the screen closed
// meanwhile joins the worker before it is gone and nothing is said over a screen that is no more;
// the proposal closed (another one opened) leaves the screen to say the file was written.
TEST_F(ProposalMakerExportTest, AFileBeingWrittenIsFinishedWhenItsScreenOrItsProposalCloses) {
  // The two rounds differ in what goes away: the whole screen, which must wait for its worker, or
  // just the open proposal, which leaves a screen behind to report the outcome.
  for (const bool IsScreenClosed : {true, false}) {
    SCOPED_TRACE(IsScreenClosed ? "screen closed" : "proposal closed");
    const QString Folder = path(IsScreenClosed ? QStringLiteral("screen") : QStringLiteral("proposal"));
    ASSERT_TRUE(QDir().mkpath(Folder));
    const QString Target = QDir(Folder).filePath(QStringLiteral("long.pdf"));
    auto Screen = open_long_proposal(Target);
    probe(*Screen).export_button()->click();
    ASSERT_TRUE(probe(*Screen).is_exporting());
    // Taken while the file is being written, so that a box shown later for either reason is
    // noticed.
    const std::size_t Said = Ask->Log.size();
    if (IsScreenClosed) {
      Screen.reset();
      EXPECT_EQ(background::running_count(), 0) << "the worker is joined with its screen";
      // Delivers whatever the worker may have posted before it ended. A message meant for the
      // closed screen has to come to nothing here.
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    } else {
      // Opening another proposal is allowed during an export, since the export works on the text
      // of its own click.
      ASSERT_TRUE(Screen->open_blank_proposal());
      ASSERT_TRUE(test::export_ends(*Screen));
      EXPECT_EQ(test::toast_texts_over(*Screen, 10), QStringList{QStringLiteral("Exported \"long.pdf\"")});
    }
    EXPECT_EQ(Ask->Log.size(), Said) << "no box";
    // Whole, or nothing at all: no part of a file is left beside it.
    const QStringList Left = QDir(Folder).entryList(QDir::Files | QDir::Hidden);
    // After the screen has closed, a complete file and no file are both accepted, but a part or a
    // stray temporary file is not. With the proposal closed the stricter check below applies.
    EXPECT_TRUE(Left.isEmpty() || (Left == QStringList{QStringLiteral("long.pdf")} && is_whole_long_pdf(Target)))
        << Left.join(QStringLiteral(", ")).toStdString();
    if (!IsScreenClosed) {
      EXPECT_TRUE(is_whole_long_pdf(Target));
    }
  }
}

// The record and its version are stored on the export's worker, the version before the file is
// written, and both hold the text that was on screen at the click, whatever is typed while the
// file is written.
TEST_F(ProposalMakerExportTest, TheVersionIsStoredOnTheExportsWorkerBeforeTheFileWithTheTextOfTheClick) {
  auto Screen = open_with_words(1000);
  // Lets the saves of the preparation finish, so that they do not turn up in the log of
  // statements.
  ASSERT_TRUE(test::saves_settle(Screen->open_proposal(), 10000));
  const QString Text = words(1000) + QStringLiteral(" and the last words");
  // Changed and exported without a pause, so the last words are not in the store yet and the
  // export itself has to bring them there.
  probe(*Screen).editor()->setPlainText(Text);
  const QString Target = path(QStringLiteral("out.txt"));
  Ask->MenuChoice = QStringLiteral("TXT");
  Ask->FileAnswers = {Target};
  // Atomic, because the statements run on the worker's thread and may be counted there while this
  // thread goes on.
  std::atomic<int> VersionsBeforeTheFile{0};
  std::atomic<int> VersionsAfterTheFile{0};
  // Looks at the disk at the moment each version is inserted: a file already there would mean that
  // the order of version and file had been turned round.
  const test::StatementLog Writes(
      QStringList{QStringLiteral("INSERT INTO proposal_versions"), QStringLiteral("UPDATE proposals")},
      [&](const QString& Sql) {
        if (Sql.startsWith(QStringLiteral("INSERT INTO proposal_versions")))
          ++(QFileInfo::exists(Target) ? VersionsAfterTheFile : VersionsBeforeTheFile);
      });
  probe(*Screen).export_button()->click();
  // Typed after the click, while the export is under way. It must show up neither in the file nor
  // in the version.
  type(*Screen, QStringLiteral(" typed while it is written"));
  ASSERT_TRUE(test::export_ends(*Screen));
  EXPECT_EQ(VersionsBeforeTheFile.load(), 1);
  EXPECT_EQ(VersionsAfterTheFile.load(), 0);
  const std::vector<test::StatementLog::Entry> Written = Writes.entries();
  ASSERT_FALSE(Written.empty());
  for (const test::StatementLog::Entry& E : Written)
    EXPECT_NE(E.Thread, QThread::currentThread()) << "the interface thread wrote: " << E.Sql.left(60).toStdString();
  QFile File(Target);
  ASSERT_TRUE(File.open(QIODevice::ReadOnly));
  // The file ends with the words set before the click and lacks those typed after it, so the
  // worker was given a copy of the text and does not read the editor.
  EXPECT_EQ(QString::fromUtf8(File.readAll()), Text);
  const std::vector<ProposalVersion> Versions = Proposals.list_versions(*Screen->open_proposal().id());
  ASSERT_EQ(Versions.size(), 1u);
  EXPECT_EQ(Versions[0].Label, QStringLiteral("As exported to TXT"));
  QTextDocument Kept;
  Kept.setHtml(Versions[0].ContentHtml);
  EXPECT_EQ(Kept.toPlainText(), Text);
  EXPECT_EQ(test::toast_texts_over(*Screen, 10), QStringList{QStringLiteral("Exported \"out.txt\"")});
  // What was typed meanwhile is stored by the saves that follow the export's.
  ASSERT_TRUE(test::saves_settle(Screen->open_proposal(), 10000));
  QTextDocument Stored;
  Stored.setHtml(Proposals.get_by_id(*Screen->open_proposal().id())->ContentHtml);
  // The export's own save covers the text of the click, so the later words still count as unsaved
  // and go in with the next autosave.
  EXPECT_EQ(Stored.toPlainText(), Text + QStringLiteral(" typed while it is written"));
}

// Another program holding the database does not hold the export up: the window answers, the file
// is written from the text on screen, the box after the toast names the database and says the
// version was not recorded, the banner says the text waits, and it is stored once the hold ends.
TEST_F(ProposalMakerExportTest, AHeldDatabaseLeavesTheFileWrittenAndSaysTheVersionWasNotRecorded) {
  auto Screen = open_with_words(1000);
  // Everything is stored before the hold begins, so the word " held" is the one thing that waits.
  ASSERT_TRUE(test::saves_settle(Screen->open_proposal(), 10000));
  const QString Text = words(1000) + QStringLiteral(" held");
  const QString Target = path(QStringLiteral("held.txt"));
  Ask->MenuChoice = QStringLiteral("TXT");
  Ask->FileAnswers = {Target};
  {
    test::HeldDatabase Other(Proposals.DbPath);
    // Records the attempts to start a write, which is where a held database makes a caller wait.
    // They show which thread did the waiting even though no write came through.
    const test::StatementLog Tries(QStringLiteral("BEGIN IMMEDIATE"));
    probe(*Screen).editor()->setPlainText(Text);
    EXPECT_LT(test::time_of([&] { probe(*Screen).export_button()->click(); }), test::A_MOMENT_AND_SOME);
    ASSERT_TRUE(test::export_ends(*Screen));
    const std::vector<test::StatementLog::Entry> Tried = Tries.entries();
    ASSERT_FALSE(Tried.empty());
    for (const test::StatementLog::Entry& E : Tried)
      EXPECT_NE(E.Thread, QThread::currentThread()) << "the interface thread waited for the held file";
    ASSERT_FALSE(Ask->Log.empty());
    EXPECT_EQ(Ask->Log.back().Title, QStringLiteral("Version Not Recorded"));
    const QString Said = Ask->Log.back().Text;
    EXPECT_TRUE(Said.startsWith(QStringLiteral("The proposal was exported, but its version \"As exported to TXT\" could "
                                               "not be recorded in ")))
        << Said.toStdString();
    EXPECT_TRUE(Said.contains(shown_path(Proposals.DbPath))) << Said.toStdString();
    EXPECT_TRUE(Said.contains(QStringLiteral("another program is using the database"))) << Said.toStdString();
    // The text is still unsaved at this point, although it is already in the exported file.
    EXPECT_TRUE(Screen->open_proposal().is_save_failing());
  }
  QFile File(Target);
  ASSERT_TRUE(File.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(File.readAll()), Text);
  // The hold has ended by now, and no version has been recorded for the export.
  EXPECT_EQ(versions_of(*Screen), 0u);
  QTimer* Forced = test::forced_save_timer(Screen->open_proposal());
  ASSERT_NE(Forced, nullptr);
  // Shortens the wait for the forced save, which stores the text without another edit or click.
  Forced->setInterval(20);
  ASSERT_TRUE(test::wait_until([&] { return !Screen->open_proposal().is_save_failing(); }, test::GENEROUS_WAIT_MS));
  QTextDocument Stored;
  Stored.setHtml(Proposals.get_by_id(*Screen->open_proposal().id())->ContentHtml);
  EXPECT_EQ(Stored.toPlainText(), Text) << "nothing is lost";
}

TEST_F(ProposalMakerExportTest, AStoreThatCannotTakeTheVersionStillGetsTheFileWrittenAndSaysSo) {
  auto Screen = open_with_words(1000);
  ASSERT_TRUE(test::saves_settle(Screen->open_proposal(), 10000));
  compact_store(Proposals);
  const QString Target = path(QStringLiteral("out.txt"));
  Ask->MenuChoice = QStringLiteral("TXT");
  Ask->FileAnswers = {Target};
  // 9000 words, 44,999 characters: the first thousand are already stored, and the other eight
  // thousand make the compacted file grow.
  const QString Text = words(1000) + QLatin1Char(' ') + words(8000);
  {
    test::StoreFault Fault(test::StoreFault::Kind::Full);
    probe(*Screen).editor()->setPlainText(Text);
    probe(*Screen).export_button()->click();
    ASSERT_TRUE(test::export_ends(*Screen));
  }
  QFile File(Target);
  ASSERT_TRUE(File.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(File.readAll()), Text) << "the file holds the text on screen";
  // The file and the version stand apart here: the full disk concerns the store, while the
  // export's file is written all the same.
  EXPECT_EQ(versions_of(*Screen), 0u);
  ASSERT_FALSE(Ask->Log.empty());
  EXPECT_EQ(Ask->Log.back().Kind, QStringLiteral("warning"));
  EXPECT_EQ(Ask->Log.back().Title, QStringLiteral("Version Not Recorded"));
  const QString Said = Ask->Log.back().Text;
  EXPECT_TRUE(Said.startsWith(QStringLiteral("The proposal was exported, but its version \"As exported to TXT\" could "
                                             "not be recorded in ~/")))
      << Said.toStdString();
  EXPECT_TRUE(Said.contains(QStringLiteral(": the disk is full. Free some space on that disk.")));
  // The database's own wording is kept out of the box; the writer reads what to do instead.
  EXPECT_FALSE(Said.contains(QStringLiteral("database or disk is full")));
}

TEST_F(ProposalMakerExportTest, WarningsStopOnNoAndCountWhatIsMissing) {
  auto Screen = open_with_words(1000);
  // A cursor made on a document starts at its beginning, so the two placeholders go in front of
  // the first word and the word count stays above the minimum.
  QTextCursor(probe(*Screen).editor()->document()).insertText(QStringLiteral("[Your Name] [Date] "));
  GrantCall Call;
  Call.Title = QStringLiteral("Call");
  // The text is made of "word" and the two placeholders, so the second requirement counts as met
  // and the first does not, which gives the one unmet requirement in the question.
  Call.Checklist = {json_text::Json{{"Text", "Irrigation pumps maintenance schedule"}},
                    json_text::Json{{"Text", "word"}}};
  const std::int64_t CallId = Calls.save(Call);
  // The call was saved after the screen had filled its list, so the list is rebuilt by hand. Row 0
  // is then the call and not the entry for none, and choosing it links the call because the row's
  // data decides and not its number.
  probe(*Screen).grant_call_combo()->clear();
  probe(*Screen).grant_call_combo()->addItem(QStringLiteral("call"), qlonglong(CallId));
  Q_EMIT probe(*Screen).grant_call_combo()->activated(0);
  Ask->MenuChoice = QStringLiteral("TXT");
  Ask->FileAnswers = {path(QStringLiteral("a.txt")), path(QStringLiteral("b.txt"))};
  Ask->WarningAnswers = {QMessageBox::No};
  probe(*Screen).export_button()->click();
  EXPECT_EQ(Ask->Log.back().Title, QStringLiteral("Pending Donor Requirements"));
  EXPECT_EQ(Ask->Log.back().Text, QStringLiteral("1 donor requirement(s) are not yet met. Export anyway?"));
  // Yes passes the question on requirements and No stops at the next one, which shows their order:
  // requirements first, placeholders after.
  Ask->WarningAnswers = {QMessageBox::Yes, QMessageBox::No};
  probe(*Screen).export_button()->click();
  EXPECT_EQ(Ask->Log.back().Title, QStringLiteral("Unfilled Placeholders"));
  EXPECT_TRUE(Ask->Log.back().Text.startsWith(QStringLiteral("2 placeholder(s) like [Your Name]")));
  // Neither of the two stopped exports has taken a version, so the questions come before anything
  // is stored.
  EXPECT_EQ(versions_of(*Screen), 0u);
  EXPECT_FALSE(QFile::exists(path(QStringLiteral("b.txt"))));
}

TEST_F(ProposalMakerExportTest, SampleChartsAreCountedAndTheExportsCarryEveryPicture) {
  auto Screen = open_with_words(1000);
  const VisualStore Store;  // the data folder's store, as the screen's own
  const ThemeDefinition& Theme = proposal::THEMES().front().second;
  QTextCursor End(probe(*Screen).editor()->document());
  End.movePosition(QTextCursor::End);
  // Two charts marked as samples and one that is not, so the question has to count the mark and
  // not the charts: it says 2, not 3.
  for (const bool IsSample : {true, true, false}) {
    VisualSpec Spec;
    Spec.Kind = QStringLiteral("kpi");
    Spec.Rows = {{QStringLiteral("1,200"), QStringLiteral("families reached")}};
    Spec.IsSample = IsSample;
    const auto [Id, Picture] = Store.render(Spec, Theme);
    // The same cursor is used again and moves on behind what it inserts, so the pictures follow
    // one another at the end.
    End.insertHtml(document_visuals::visual_image_html(Picture, Spec));
  }
  Ask->MenuChoice = QStringLiteral("DOCX");
  Ask->FileAnswers = {path(QStringLiteral("v.docx"))};
  Ask->WarningAnswers = {QMessageBox::No};
  probe(*Screen).export_button()->click();
  ASSERT_FALSE(Ask->Log.empty());
  EXPECT_EQ(Ask->Log.back().Title, QStringLiteral("Sample Figures in Charts"));
  EXPECT_TRUE(Ask->Log.back().Text.startsWith(QStringLiteral("2 chart(s) still show the template's SAMPLE figures")))
      << Ask->Log.back().Text.toStdString();
  EXPECT_FALSE(QFile::exists(path(QStringLiteral("v.docx"))));

  // Exported anyway, the DOCX holds the three pictures and the PDF prints them.
  Ask->FileAnswers = {path(QStringLiteral("v.docx"))};
  // One Yes for each question that may come; assigning the queue anew for the next export clears
  // what was left over.
  Ask->WarningAnswers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes};
  probe(*Screen).export_button()->click();
  ASSERT_TRUE(test::export_ends(*Screen));
  ASSERT_TRUE(QFile::exists(path(QStringLiteral("v.docx"))));
  const docx::Document Written = docx::Document::open(path(QStringLiteral("v.docx")));
  int Media = 0;
  // A DOCX is a package of parts, and its pictures lie under /word/media/.
  for (const QString& Part : Written.package().part_names()) Media += Part.startsWith(QStringLiteral("/word/media/")) ? 1 : 0;
  // The three charts have the same kind and the same figures, yet three picture parts are
  // expected, so the count follows the places in the text and not the distinct pictures.
  EXPECT_EQ(Media, 3);
  Ask->MenuChoice = QStringLiteral("PDF");
  Ask->FileAnswers = {path(QStringLiteral("v.pdf"))};
  Ask->WarningAnswers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes};
  probe(*Screen).export_button()->click();
  ASSERT_TRUE(test::export_ends(*Screen));
  const std::unique_ptr<PdfDocument> Pdf = PdfDocument::open(path(QStringLiteral("v.pdf")));
  ASSERT_TRUE(Pdf);
  EXPECT_GE(Pdf->page_count(), 2);
}

TEST_F(ProposalMakerExportTest, ImportedProposalsListWhatIsUnchecked) {
  // A section counts as empty by its marker and as open for cross-checking while its REVIEW marker
  // is not checked; FILLED counts as neither. So the first case has 0 to cross-check and 2 empty,
  // the second 1 to cross-check. Empty frames are counted from the images whose source starts with
  // "qz-frame:". In the last case everything is zero and no question is asked.
  const std::vector<std::tuple<QString, QString, QString>> Cases{
      // plan items, extra HTML, expected text (empty: no question)
      {R"([{"source_id":"s1","marker":"EMPTY"},{"source_id":"s2","marker":"EMPTY"},{"source_id":"s3","marker":"REVIEW","is_checked":true}])", "",
       "0 section(s) to cross-check · 2 empty section(s). Export anyway? Markers and frames never print."},
      {R"([{"source_id":"s4","marker":"REVIEW"},{"source_id":"s5","marker":"FILLED"}])", R"(<img src="qz-frame:1"><img src="qz-frame:2">)",
       "1 section(s) to cross-check · 2 empty image frame(s). Export anyway? Markers and frames never print."},
      {R"([{"source_id":"s6","marker":"FILLED"}])", R"(<img src="qz-frame:1">)",
       "1 empty image frame(s). Export anyway? Markers and frames never print."},
      {R"([{"source_id":"s7","marker":"REVIEW","is_checked":true}])", "", ""},
  };
  for (const auto& [Items, Extra, Expected] : Cases) {
    Proposal Imported;
    Imported.Title = QStringLiteral("Imported");
    Imported.ImportPlanJson = QStringLiteral(R"({"items":)") + Items + QStringLiteral("}");
    Imported.ContentHtml = QStringLiteral("<p>") + words(1000) + QStringLiteral("</p>") + Extra;
    auto Screen = make_screen();
    ASSERT_TRUE(Screen->open_saved_proposal(int(Proposals.save(Imported))));
    // Cleared in each round, since the question of the round before would be found by was_asked().
    Ask->Log.clear();
    Ask->MenuChoice = QStringLiteral("TXT");
    Ask->FileAnswers = {path(QStringLiteral("i.txt"))};
    // The last case asks nothing and leaves this answer unused.
    Ask->ChoiceAnswers = {0};  // Review
    probe(*Screen).export_button()->click();
    // Comes back true in the rounds that Review has stopped as well, where no file is being
    // written.
    ASSERT_TRUE(test::export_ends(*Screen));
    const bool IsAsked = Ask->was_asked(QStringLiteral("Imported proposal not fully checked"));
    EXPECT_EQ(IsAsked, !Expected.isEmpty()) << Items.toStdString();
    if (IsAsked) {
      EXPECT_EQ(Ask->Log.back().Text, Expected);
      EXPECT_EQ(versions_of(*Screen), 0u) << "Review writes nothing";
    } else {
      EXPECT_EQ(versions_of(*Screen), 1u);
    }
    // Removed between rounds, so that each one starts without a file at the target.
    QFile::remove(path(QStringLiteral("i.txt")));
  }
}

TEST_F(ProposalMakerExportTest, AnUnnamedOrganisationCannotExport) {
  // A name of spaces alone is refused just like an empty one, so the check strips the name first.
  for (const QString& Name : {QString(), QStringLiteral("   ")}) {
    NGOProfile Profile = Profiles.get_or_create();
    Profile.NGOName = Name;
    Profiles.save(Profile);
    auto Screen = open_with_words(1000);
    if (Name.isEmpty()) {
      EXPECT_EQ(probe(*Screen).ngo_profile_combo()->itemText(0), QStringLiteral("⚠ Profile incomplete"));
    }
    Ask->Log.clear();
    Ask->MenuEntries.clear();
    Ask->MenuChoice = QStringLiteral("TXT");
    probe(*Screen).export_button()->click();
    EXPECT_TRUE(Ask->was_asked(QStringLiteral("Profile Required"))) << Name.toStdString();
    // The name is checked before the menu opens, in contrast to the length of the text, which is
    // checked once a format is chosen.
    EXPECT_TRUE(Ask->MenuEntries.isEmpty()) << "no menu opens";
  }
}

TEST_F(ProposalMakerExportTest, ANameSavedOnTheProfilePageSinceOpeningLetsTheExportGoOn) {
  NGOProfile Profile = Profiles.get_or_create();
  Profile.NGOName.clear();
  Profiles.save(Profile);
  auto Screen = open_with_words(1000);
  ASSERT_EQ(probe(*Screen).ngo_profile_combo()->itemText(0), QStringLiteral("⚠ Profile incomplete"));
  // Saved through the repository as the profile page would leave it, with no word to the screen.
  // The export has to read the profile again and may not go by what the header shows.
  Profile.NGOName = QStringLiteral("Clean Water Trust");
  Profiles.save(Profile);
  Ask->Log.clear();
  Ask->MenuEntries.clear();
  Ask->MenuChoice = QStringLiteral("TXT");
  Ask->FileAnswers = {path(QStringLiteral("named.txt"))};
  probe(*Screen).export_button()->click();
  ASSERT_TRUE(test::export_ends(*Screen));
  EXPECT_FALSE(Ask->was_asked(QStringLiteral("Profile Required")));
  EXPECT_FALSE(Ask->MenuEntries.isEmpty()) << "the export menu opens";
  // The fresh reading also reaches the header, so the warning there goes without the screen being
  // opened anew.
  EXPECT_EQ(probe(*Screen).ngo_profile_combo()->itemText(0), QStringLiteral("Clean Water Trust"));
  QFile::remove(path(QStringLiteral("named.txt")));
}

TEST_F(ProposalMakerScreenTest, TheOpenListAndTheHeaderLinksFollowTheUsersChoice) {
  GrantCall Call;
  Call.Title = QStringLiteral("Wells");
  Call.DonorName = QStringLiteral("Water Aid Fund");
  const std::int64_t CallId = Calls.save(Call);
  Proposal Other;
  Other.Title = QStringLiteral("Other organisation's");
  // Belongs to another organisation than the rest, to show that the list does not filter by it.
  Other.OrganizationId = QStringLiteral("org-2");
  const std::int64_t OtherId = Proposals.save(Other);
  auto Screen = make_screen();
  // The key is asked for in the platform's own notation, so the same check holds where the
  // shortcut is written differently.
  EXPECT_EQ(probe(*Screen).export_button()->toolTip(), QStringLiteral("Export (") +
                                                  QKeySequence(QKeySequence::Print).toString(QKeySequence::NativeText) +
                                                  QStringLiteral(")"));
  EXPECT_TRUE(probe(*Screen).new_blank_button()->toolTip().startsWith(QStringLiteral("New proposal")));
  // Opened before the first show: the show opens nothing over it.
  ASSERT_EQ(probe(*Screen).grant_call_combo()->currentData().toLongLong(), CallId)
      << "the newest call is current on load";
  ASSERT_TRUE(Screen->open_blank_proposal());
  // The blank proposal takes the call that is current in the header, and the donor's name with it,
  // though nobody has chosen either.
  EXPECT_EQ(Screen->open_proposal().record()->GrantCallId, CallId);
  EXPECT_EQ(Screen->open_proposal().record()->DonorName, QStringLiteral("Water Aid Fund"));
  const auto BlankId = Screen->open_proposal().record()->Id;
  Screen->show();
  EXPECT_EQ(probe(*Screen).open_proposal_combo()->currentData().toLongLong(), *BlankId);
  EXPECT_EQ(Screen->open_proposal().record()->Id, BlankId);
  // Every organisation's proposals are listed; choosing a row opens it, the placeholder nothing.
  const int Row = probe(*Screen).open_proposal_combo()->findData(qlonglong(OtherId));
  ASSERT_GT(Row, 0);
  // The placeholder carries no proposal, so choosing it must leave the open one in place and not
  // close it.
  Q_EMIT probe(*Screen).open_proposal_combo()->activated(0);
  EXPECT_EQ(Screen->open_proposal().record()->Id, BlankId);
  Q_EMIT probe(*Screen).open_proposal_combo()->activated(Row);
  EXPECT_EQ(Screen->open_proposal().record()->Id, OtherId);
  EXPECT_EQ(probe(*Screen).grant_call_combo()->currentIndex(), 0) << "an unlinked proposal shows no call";
}

TEST_F(ProposalMakerScreenTest, ARememberedCollapsedPanelShowsOnlyTheRailOnceAProposalOpens) {
  // Stored as text in capitals, which has to be read as true. Both settings are written before the
  // screen is made, because that is when it picks them up.
  QSettings().setValue(QStringLiteral("ZozozuviVazaz/RightPanelCollapsed"), QStringLiteral("TRUE"));
  QSettings().setValue(QStringLiteral("ZozozuviVazaz/RightPanelActiveTab"), 2);
  auto Screen = make_screen();
  // With no proposal open neither the rail nor the panel shows, whatever the settings say.
  EXPECT_FALSE(probe(*Screen).right_rail_column()->isVisibleTo(Screen.get()));
  EXPECT_FALSE(probe(*Screen).right_panel_frame()->isVisibleTo(Screen.get()));
  ASSERT_TRUE(Screen->open_blank_proposal());
  // Of the two forms the panel can take, one shows at a time: the narrow rail now, the full frame
  // after the click below.
  EXPECT_TRUE(probe(*Screen).right_panel_rail()->isVisibleTo(Screen.get()));
  EXPECT_TRUE(probe(*Screen).right_rail_column()->isVisibleTo(Screen.get()));
  EXPECT_FALSE(probe(*Screen).right_panel_frame()->isVisibleTo(Screen.get()));
  EXPECT_EQ(probe(*Screen).expand_panel_button()->width(), 28);
  probe(*Screen).expand_panel_button()->click();
  EXPECT_FALSE(probe(*Screen).right_panel_rail()->isVisibleTo(Screen.get()));
  EXPECT_TRUE(probe(*Screen).right_panel_frame()->isVisibleTo(Screen.get()));
  EXPECT_FALSE(probe(*Screen).right_rail_column()->isVisibleTo(Screen.get()));
  EXPECT_EQ(probe(*Screen).right_tabs()->currentIndex(), 2) << "reopens on the remembered tab";
  // Closing the proposal hides the panel again, although it was expanded.
  Screen->close_after_reset();
  EXPECT_FALSE(probe(*Screen).right_panel_frame()->isVisibleTo(Screen.get()));
  // Removing a group takes the keys below it along, so later tests find no remembered panel.
  QSettings().remove(QStringLiteral("ZozozuviVazaz"));
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

// Shows the export menu for a moment and keeps a picture of it instead of choosing.
class MenuPicturePrompter : public ScriptedPrompter {
 public:
  QImage Picture;
  // Uses popup(), which returns at once, where exec() would wait for a choice nobody makes. The
  // short spin gives the menu time to be drawn before it is grabbed. Null counts as no choice, so
  // no export follows.
  QAction* exec_menu(QMenu* Menu, const QPoint& At) override {
    Menu->popup(At);
    test::spin(60);
    Picture = Menu->grab().toImage();
    Menu->hide();
    return nullptr;
  }
};

// The DISABLED_ prefix keeps GoogleTest from running this unless disabled tests are asked for. It
// makes pictures of the screen to be looked at and compares nothing; the folder comes from the
// environment, with the temporary folder as a fallback.
TEST_F(ProposalMakerScreenTest, DISABLED_Screenshots) {
  const QDir Folder(qEnvironmentVariable("QZ_SCREENSHOT_DIR", QDir::tempPath()));
  // As the application looks: its font and style sheet.
  const QFont OldFont = QApplication::font();
  QApplication::setFont(FontManager::create_default_font());
  qApp->setStyleSheet(stylesheet::app_stylesheet());
  auto Screen = make_screen();
  Screen->show();
  test::spin(80);
  ASSERT_TRUE(Screen->grab().save(Folder.filePath(QStringLiteral("proposal_maker_empty.png"))));
  ASSERT_TRUE(Screen->open_blank_proposal());
  probe(*Screen).editor()->setHtml(QStringLiteral("<h1>Executive Summary</h1><p>") + words(120) +
                          QStringLiteral("</p><h1>Problem Statement</h1><p>") + words(80) + QStringLiteral("</p>"));
  Screen->save_pending_changes();
  test::spin(200);
  ASSERT_TRUE(Screen->grab().save(Folder.filePath(QStringLiteral("proposal_maker_editor.png"))));
  auto Menu = std::make_shared<MenuPicturePrompter>();
  // Takes the place of the fixture's prompter for the rest of the test, label answers included;
  // TearDown clears the slot either way.
  prompter::set_current(Menu);
  probe(*Screen).export_button()->click();
  ASSERT_TRUE(Menu->Picture.save(Folder.filePath(QStringLiteral("proposal_maker_export_menu.png"))));
  Menu->TextAnswers = {QStringLiteral("Board draft")};
  probe(*Screen).save_version_button()->click();
  // Queued before the click, which stays inside the history until it closes. The 100 ms leave time
  // for the dialog to be drawn, and closing it lets the click return.
  QTimer::singleShot(100, Screen.get(), [&] {
    if (QWidget* Dialog = QApplication::activeModalWidget()) {
      Dialog->grab().save(Folder.filePath(QStringLiteral("proposal_maker_history.png")));
      Dialog->close();
    }
  });
  probe(*Screen).history_button()->click();
  // The screen goes before the style sheet is taken off, so it is not styled once more on its way
  // out.
  Screen.reset();
  qApp->setStyleSheet(QString());
  QApplication::setFont(OldFont);
  std::printf("screenshots: %s\n", Folder.absolutePath().toLocal8Bit().constData());
}

}  // namespace
}  // namespace qz
