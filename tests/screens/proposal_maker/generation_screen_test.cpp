/*
 * Drives a whole proposal screen through its real widgets and the event loop, with a fake text
 * provider in place of the AI model and a scripted prompter in place of dialogs. A test opens a
 * stored proposal, starts work with a button click or an editor signal, turns the event loop until
 * the work has ended, then compares the editor, the panel and the stored rows. Holding the
 * provider freezes a draft or rewrite halfway, which is how the tests reach states that last only
 * a moment. Saves run on workers, so they must settle before the store is read.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QThread>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <atomic>
#include <deque>
#include <memory>
#include <optional>

#include "core/config.h"
#include "core/guarded.h"
#include "core/ai_model_manager.h"
#include "core/theme.h"
#include "core/qt_connect.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/fake_provider.h"
#include "screens/proposal_maker/generation/ai_writing.h"
#include "screens/proposal_maker/generation/queue.h"
#include "screens/proposal_maker/maker_fixtures.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/panels/side_panel_actions.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/section_rows.h"
#include "screens/proposal_maker/panels/side_panels.h"
#include "services/document/section_page_break.h"
#include "services/visuals/document_visuals.h"
#include "services/ai/ngo_profile_ai.h"
#include "services/document/proposal_text_format.h"
#include "support/proposal_maker_probe.h"
#include "support/proposal_shapes.h"
#include "support/saves_settle.h"
#include "support/screenshots.h"
#include "support/statement_log.h"
#include "support/store_fault.h"
#include "support/temp_dir.h"
#include "widgets/event_wait.h"
#include "widgets/feedback.h"
#include "widgets/prompter.h"
#include "screens/proposal_maker/proposal_maker_texts.h"

namespace qz {
namespace {

using test::probe;

namespace pms = proposal_maker_screen;

// Stands in for the message boxes: it notes down what would have been shown and answers at once,
// so no test blocks on a modal dialog. Tests check both that a question came and that none did.
class ScriptedPrompter : public Prompter {
 public:
  // Grows over the whole test, also when a second screen is opened, so expected sizes are totals.
  // An entry is the title and text joined by " | ", followed by the check box label for a question
  // that has one.
  QStringList Asked;
  // Taken from the front, one for each question: the button pressed and whether the box was
  // ticked. A test that expects a further question must put in a further answer.
  std::deque<std::pair<QMessageBox::StandardButton, bool>> CheckAnswers;
  // Called with the question's title and text instead of answering from the script.
  std::function<std::pair<QMessageBox::StandardButton, bool>(const QString&, const QString&)> OnCheckQuestion;

  void information(QWidget*, const QString& Title, const QString& Text) override { Asked << Title + " | " + Text; }
  QMessageBox::StandardButton warning(QWidget*, const QString& Title, const QString& Text,
                                      QMessageBox::StandardButtons) override {
    Asked << Title + " | " + Text;
    return QMessageBox::Ok;
  }
  std::pair<QMessageBox::StandardButton, bool> ask_with_check_box(QWidget*, QMessageBox::Icon Icon, const QString& Title,
                                                                  const QString& Text,
                                                                  QMessageBox::StandardButtons Buttons,
                                                                  const QString& CheckLabel) override {
    Asked << Title + " | " + Text + " | " + CheckLabel;
    // These two checks hold for each question with a check box, so a change of icon or buttons on
    // the screen's side fails whichever test happens to ask.
    EXPECT_EQ(Icon, QMessageBox::Warning);
    EXPECT_EQ(Buttons, QMessageBox::Ok | QMessageBox::Cancel);
    // The callback goes before the script and leaves CheckAnswers untouched.
    if (OnCheckQuestion) return OnCheckQuestion(Title, Text);
    // With no answer left, the question is cancelled without a tick. A test that expects no
    // question therefore also fails on its outcome: the section keeps its old text instead of
    // receiving a draft.
    if (CheckAnswers.empty()) return {QMessageBox::Cancel, false};
    auto Answer = CheckAnswers.front();
    CheckAnswers.pop_front();
    return Answer;
  }
};

class GenerationScreenTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    pms::register_screen();
    // Settings, proposals and the organisation's name are reset before each test, because counts
    // of versions and stored text are compared exactly.
    QSettings().clear();
    Proposals.delete_for_organization();
    test::save_organisation_name(QStringLiteral("Riverbank Trust"));
    Ask = std::make_shared<ScriptedPrompter>();
    prompter::set_current(Ask);
    Provider = std::make_shared<test::FakeProvider>();
    set_dismissed(false);
  }
  void TearDown() override {
    // Some tests end while a draft is still held, for example the one where clearing labels waits
    // for a batch. The provider is released first, so that the held worker can finish while the
    // screen is taken down, and the prompter goes last because the screen may still use it until
    // then.
    Provider->release();
    Screen.reset();
    prompter::set_current(nullptr);
    set_dismissed(false);
  }
  // Loads the stored configuration, changes the one field and saves it back, so the other settings
  // keep their values.
  static void set_dismissed(bool IsDismissed) {
    AppConfig Config = AppConfig::load();
    Config.proposal_regenerate_warning_dismissed = IsDismissed;
    Config.save();
  }

  // Stores a proposal, builds a new screen and opens the record by its id, as a saved proposal is
  // opened. The new screen replaces the one in Screen, which is destroyed, so a reference returned
  // by an earlier call must not be used after this one.
  ZozozuviVazazScreen& open(const QString& Html = {}) {
    Screen = std::make_unique<ZozozuviVazazScreen>();
    Screen->resize(1400, 900);
    // The screen gets a weak reference, so the fixture alone decides how long the provider lives.
    // Once the provider is gone the source returns null instead of keeping it alive.
    std::weak_ptr<test::FakeProvider> Weak = Provider;
    Screen->ai_writing().set_provider_source([Weak]() -> std::shared_ptr<AiTextProvider> { return Weak.lock(); });
    Proposal Record;
    Record.Title = QStringLiteral("Clean water for Kheri");
    Record.ContentHtml = Html;
    const std::int64_t Id = Proposals.save(Record);
    // EXPECT instead of ASSERT, because gtest's ASSERT macros return without a value and this
    // method returns a reference.
    EXPECT_TRUE(Screen->open_saved_proposal(int(Id)));
    return *Screen;
  }
  // Needs an open record that has been stored: both the record and its id are dereferenced without
  // a check.
  std::int64_t proposal_id() const { return *Screen->open_proposal().record()->Id; }
  // The versions stored once the saves that run or wait on a worker have ended.
  std::vector<std::pair<QString, QString>> versions() const {
    // Reading the rows at once could miss a version whose insert still waits on a worker. Because
    // of this wait, tests also call versions() as a point of synchronisation, after which the
    // store can be read directly.
    EXPECT_TRUE(test::saves_settle(Screen->open_proposal(), 20000));
    std::vector<std::pair<QString, QString>> Rows;
    for (const ProposalVersion& V : Proposals.list_versions(proposal_id())) Rows.emplace_back(V.Label, V.Trigger);
    return Rows;
  }
  // Selects the rows by name and clicks the button, so the click handler decides whether to ask,
  // to refuse or to start. The queue exists when this returns, but its first step needs the event
  // loop; a test can therefore still connect to its signals or replace its callbacks without
  // missing anything.
  void generate(const QStringList& Names) {
    probe(*Screen).sections_panel()->select_sections(Names);
    probe(*Screen).sections_panel()->generate_button->click();
  }
  // The panel counts as generating from the click on, so calling this directly after generate()
  // cannot return before the batch has begun. It gives false on a timeout, which callers must
  // check.
  bool wait_idle(int TimeoutMs = 6000) {
    return test::wait_until([this] { return !probe(*Screen).sections_panel()->is_generating(); }, TimeoutMs);
  }
  // Selects the first occurrence of Text in the editor.
  void select(const QString& Text) {
    // QTextDocument::find ignores letter case by default and does not match across paragraphs, so
    // Text has to lie within one paragraph. The ASSERT leaves this helper only; the calling test
    // goes on with the old selection.
    QTextCursor Found = probe(*Screen).editor()->document()->find(Text);
    ASSERT_FALSE(Found.isNull()) << Text.toStdString();
    probe(*Screen).editor()->setTextCursor(Found);
  }
  QString message() const { return probe(*Screen).ai_action_label()->text(); }
  // Emits the editor's own signal, so no toolbar has to be shown or clicked. Work that needs no
  // worker, such as shorten, is finished when this returns; the other actions have then only
  // begun.
  void act(const QString& Key) { Q_EMIT probe(*Screen).editor()->SelectionActionRequested(Key); }

  ProposalRepository Proposals;
  NGOProfileRepository Profiles;
  std::shared_ptr<ScriptedPrompter> Ask;
  std::shared_ptr<test::FakeProvider> Provider;
  // Declared last, so it is the first of these members to be destroyed, ahead of the provider and
  // prompter it works with.
  std::unique_ptr<ZozozuviVazazScreen> Screen;
};

const QString QUEUED = QString::fromUtf8(side_panels::GENERATION_BADGE_QUEUED);
const QString GENERATING = QString::fromUtf8(side_panels::GENERATION_BADGE_GENERATING);
const QString DONE = QString::fromUtf8(side_panels::GENERATION_BADGE_DONE);
const QString REGENERATED = QString::fromUtf8(side_panels::GENERATION_BADGE_REGENERATED);
const QString RETRY = QString::fromUtf8(side_panels::GENERATION_BADGE_RETRY);

// The version taken first, each section's save and the autosave after the pause all write on a
// worker: a disk that other programs keep busy never holds the window while a batch writes.
TEST_F(GenerationScreenTest, GenerateTakesOneVersionShowsEveryBadgeAndSavesEachSection) {
  auto& S = open("<p>Our opening words.</p>");
  // Created after open(), so that storing the test's own record is not among the logged
  // statements.
  const test::StatementLog Saves(QStringList{QStringLiteral("UPDATE proposals"), QStringLiteral("INSERT INTO proposal_versions")});
  QStringList Seen;
  generate({"Budget", "Cover Letter", "Objectives"});
  EXPECT_TRUE(Ask->Asked.isEmpty()) << "no question before empty sections";
  ASSERT_NE(S.ai_writing().generation_queue(), nullptr);
  EXPECT_TRUE(probe(S).sections_panel()->is_generating());
  for (const char* Name : {"Budget", "Cover Letter", "Objectives"})
    EXPECT_EQ(probe(S).sections_panel()->badge_of(Name), QUEUED);
  GenerationQueueController* Queue = S.ai_writing().generation_queue();
  // The queue exists only after generate(), and no signal is lost because the event loop has not
  // turned yet. The expected lines further down rely on the panel's badge already being changed
  // when these slots read it.
  qz::connect(Queue, &GenerationQueueController::ProgressChanged, &S, [&](int, int, const QString& Name) {
    Seen << Name + " " + probe(S).sections_panel()->badge_of(Name) + " " +
                probe(S).sections_panel()->generation_status_label->text();
  });
  qz::connect(Queue, &GenerationQueueController::SectionCompleted, &S, [&](const QString& Name) {
    Seen << Name + " " + probe(S).sections_panel()->badge_of(Name);
  });
  ASSERT_TRUE(wait_idle());
  ASSERT_TRUE(test::saves_settle(S.open_proposal(), 20000));
  EXPECT_EQ(versions(), (std::vector<std::pair<QString, QString>>{
                            {"Before batch section generation", "auto-before-batch-generation"}}));
  const std::vector<test::StatementLog::Entry> Written = Saves.entries();
  // The version holds the text from before the batch and is written before any section's save.
  ASSERT_FALSE(Written.empty());
  // Finds the first insert of a version. Everything logged before it must be free of drafted text,
  // which shows that the version was written ahead of the sections and not merely holds older
  // text.
  const auto Version = std::find_if(Written.begin(), Written.end(), [](const test::StatementLog::Entry& E) {
    return E.Sql.startsWith("INSERT INTO proposal_versions");
  });
  ASSERT_NE(Version, Written.end());
  const QString Kept = Proposals.list_versions(proposal_id()).at(0).ContentHtml;
  EXPECT_TRUE(Kept.contains("Our opening words.") && !Kept.contains("Draft of")) << Kept.toStdString();
  EXPECT_TRUE(std::none_of(Written.begin(), Version, [](const test::StatementLog::Entry& E) {
    return E.Sql.contains("Draft of");
  }));
  EXPECT_TRUE(Written.back().Sql.contains("Draft of Budget")) << "the last write holds the whole batch";
  for (const test::StatementLog::Entry& E : Written) EXPECT_NE(E.Thread, S.thread()) << E.Sql.left(60).toStdString();
  // Each section is saved as soon as it is written, before the next one is, on a worker thread.
  const QStringList Order{"Cover Letter", "Objectives", "Budget"};
  for (int I = 0; I < Order.size(); ++I) {
    // Looks for the first write that holds a section's draft. The first one with "Draft of Cover
    // Letter" must not yet hold "Draft of Objectives"; had the sections been saved together, the
    // first match would contain both. The last section has no follower to compare with.
    const auto Saved = std::find_if(Written.begin(), Written.end(), [&](const test::StatementLog::Entry& E) {
      return E.Sql.contains("Draft of " + Order[I]);
    });
    ASSERT_NE(Saved, Written.end()) << Order[I].toStdString();
    if (I + 1 < Order.size()) {
      EXPECT_FALSE(Saved->Sql.contains("Draft of " + Order[I + 1])) << Order[I].toStdString();
    }
    EXPECT_NE(Saved->Thread, S.thread()) << Order[I].toStdString();
  }
  EXPECT_EQ(Seen, (QStringList{"Cover Letter " + GENERATING + " Generating 1 of 3 · \"Cover Letter\" · streaming into editor",
                               "Cover Letter " + DONE,
                               "Objectives " + GENERATING + " Generating 2 of 3 · \"Objectives\" · streaming into editor",
                               "Objectives " + DONE,
                               "Budget " + GENERATING + " Generating 3 of 3 · \"Budget\" · streaming into editor",
                               "Budget " + DONE}));
  EXPECT_TRUE(probe(S).shown_generation_badges().isEmpty());
  EXPECT_EQ(probe(S).sections_panel()->badge_of("Budget"), "");
  // The finished batch must also show in the sections read from the document, where the drafted
  // Budget row now gives "generated" as its origin.
  const std::vector<SectionStatus> Read = proposal_sections::flatten_sections(S.open_proposal().sections());
  const auto Budget = std::find_if(Read.begin(), Read.end(), [](const SectionStatus& Row) { return Row.Name == "Budget"; });
  ASSERT_NE(Budget, Read.end());
  EXPECT_EQ(Budget->Origin, "generated");
  EXPECT_EQ(versions().size(), 1u);
}

// A save asked while a section's save is still being written waits for it: it then replaces the
// row that save stored, and keeps no copy of it as work another window saved meanwhile.
TEST_F(GenerationScreenTest, ASaveAskedRightAfterASectionsSaveFollowsIt) {
  auto& S = open();
  generate({"Cover Letter", "Objectives"});
  GenerationQueueController* Queue = S.ai_writing().generation_queue();
  ASSERT_NE(Queue, nullptr);
  // Runs inside the signal, when the section's own save has been asked for but may still be under
  // way on its worker. Typing and saving here brings the two saves as close together as possible;
  // an empty result means the save reported no error.
  qz::connect(Queue, &GenerationQueueController::SectionCompleted, &S, [&](const QString&) {
    QTextCursor End(probe(S).editor()->document());
    End.movePosition(QTextCursor::End);
    End.insertText(QStringLiteral(" Typed at once."));
    EXPECT_TRUE(S.save_pending_changes().isEmpty());
  });
  ASSERT_TRUE(wait_idle());
  ASSERT_TRUE(test::saves_settle(S.open_proposal(), 20000));
  // Had the later save taken the section's stored row for another window's work, it would have
  // kept a copy of it as a second version.
  EXPECT_EQ(versions().size(), 1u) << "only the version before the batch";
  // Two sections complete and each completion types the words once. A count below 2 would mean
  // that one save overwrote the other's text.
  EXPECT_EQ(Proposals.get_by_id(proposal_id())->ContentHtml.count(QStringLiteral("Typed at once.")), 2);
}

// A section's save that the store refuses shows on the save banner, as any failed save does, while
// the batch goes on; the next save that works stores the text and takes the banner away.
TEST_F(GenerationScreenTest, ASectionsSaveThatFailsShowsOnTheBannerAndTheNextSaveMakesIt) {
  auto& S = open();
  // Gives an empty text while the banner is hidden, so one value answers both whether it shows and
  // what it says. isVisibleTo() is needed because the screen itself is never shown in this test,
  // which would make isVisible() false in any case.
  const auto banner_text = [&] {
    QString Text;
    if (probe(S).save_failure_banner()->isVisibleTo(&S))
      for (const QLabel* Label : probe(S).save_failure_banner()->findChildren<QLabel*>()) Text += Label->text();
    return Text;
  };
  // The store refuses writes from the moment the first section is drafted; the second section's
  // draft waits until the failure has been seen.
  // The version before the batch is stored first.
  std::optional<test::StoreFault> Fault;
  // Held before the batch starts, so that the first section cannot be drafted and saved before the
  // fault is in place.
  Provider->hold();
  generate({"Cover Letter", "Objectives"});
  GenerationQueueController* Queue = S.ai_writing().generation_queue();
  ASSERT_NE(Queue, nullptr);
  // Also waits until the version from before the batch is stored. Setting the fault earlier would
  // make that insert fail instead of the section's save.
  ASSERT_EQ(versions().size(), 1u);
  Fault.emplace(test::StoreFault::Kind::ReadOnly);
  // Closes the provider again as soon as a section is complete, so the second draft cannot finish
  // and replace the failure by a good save before the banner has been seen.
  qz::connect(Queue, &GenerationQueueController::SectionCompleted, &S, [&](const QString&) { Provider->hold(); });
  Provider->release();
  ASSERT_TRUE(test::wait_until([&] { return !banner_text().isEmpty(); }, 20000));
  EXPECT_TRUE(probe(S).sections_panel()->is_generating());
  EXPECT_TRUE(banner_text().contains(QStringLiteral("can only be read, not written"))) << banner_text().toStdString();
  // The store must accept writes again before the second draft is let go, otherwise its save would
  // be refused too.
  Fault.reset();
  Provider->release();
  ASSERT_TRUE(wait_idle(20000));
  ASSERT_TRUE(test::saves_settle(S.open_proposal(), 20000));
  EXPECT_TRUE(banner_text().isEmpty());
  // The save of the first section was refused, yet its draft is stored: a later save writes the
  // whole document, not just the section it follows.
  const QString Stored = Proposals.get_by_id(proposal_id())->ContentHtml;
  EXPECT_TRUE(Stored.contains(QStringLiteral("Draft of Cover Letter")) && Stored.contains(QStringLiteral("Draft of Objectives")));
}

// A batch restates the rows it changes and keeps every row widget, and draws each section's
// visuals off the interface: the document it writes is the one drawing them at placement writes,
// to the pictures' bytes.
TEST_F(GenerationScreenTest, ABatchKeepsTheRowsAndPlacesTheSameDocumentAsDrawingAtPlacement) {
  // Budget has a heading but no text. A section with text would bring up the regenerate question,
  // which the prompter cancels when no answer is scripted.
  const QString Start = "<h1>Problem Statement</h1><p>Our own words.</p><h1>Budget</h1>";
  // Runs the same batch on a fresh screen and describes the result as one string: the HTML with
  // picture paths neutralised, the pictures' bytes and the page count. Two equal strings therefore
  // mean equal documents. BuiltHere counts how often a section's visuals were built through the
  // queue's build callback.
  const auto run = [&](bool IsDrawnAhead, int& BuiltHere) -> QString {
    auto& S = open(Start);
    // A QPointer becomes null when its widget is destroyed, so a row that was rebuilt is noticed
    // even if a new row with the same name has taken its place.
    std::map<QString, QPointer<SectionRowWidget>> Rows;
    for (int I = 0; I < probe(S).sections_panel()->list_widget->count(); ++I) {
      auto* Row = qobject_cast<SectionRowWidget*>(
          probe(S).sections_panel()->list_widget->itemWidget(probe(S).sections_panel()->list_widget->item(I)));
      Rows[Row->Name] = Row;
    }
    generate({"Budget", "Objectives"});
    GenerationQueueController* Queue = S.ai_writing().generation_queue();
    EXPECT_NE(Queue, nullptr);
    if (Queue == nullptr) return QString();
    // Set before the queue's first step, which the event loop runs.
    if (!IsDrawnAhead) Queue->prepare_section_extras_ = {};
    // Build takes a copy of the present callback before the assignment replaces it; the wrapper
    // counts and then calls that copy, so the section still gets its visuals.
    Queue->build_section_extras = [&BuiltHere, Build = Queue->build_section_extras](const QString& Name) {
      ++BuiltHere;
      return Build(Name);
    };
    EXPECT_TRUE(wait_idle(20000));
    for (const auto& [Name, Row] : Rows) {
      EXPECT_FALSE(Row.isNull()) << Name.toStdString() << " was built again";
      EXPECT_EQ(probe(S).sections_panel()->row_widget(Name), Row.data()) << Name.toStdString();
    }
    EXPECT_EQ(probe(S).sections_panel()->row_widget("Budget")->badge_label->text(), "⚡ generated");
    // Rows built afresh are unselected: the kept ones are compared unselected too.
    probe(S).sections_panel()->list_widget->clearSelection();
    const std::string Kept = test::describe_rows(*probe(S).sections_panel());
    // Emptying the list forces the refresh to create all rows anew, which gives the look that the
    // kept rows are measured against.
    probe(S).sections_panel()->list_widget->clear();
    S.side_panels().refresh_sections_panel();
    EXPECT_EQ(Kept, test::describe_rows(*probe(S).sections_panel())) << "rows kept look as if built afresh";

    // The document and its sheets as the editor's page pass leaves them, which runs a moment after
    // the last change and may not have run yet when the queue ends.
    probe(S).editor()->recompute_page_breaks();
    // File paths may differ between the two runs although the pictures are the same. Each path is
    // replaced by a fixed word, and the bytes of the files are compared in its stead.
    static const QRegularExpression Picture("file://[^\"]*/qzv-[0-9a-f]{12}-\\d+\\.png");
    QString Html = probe(S).editor()->document()->toHtml();
    QStringList Pictures;
    for (auto It = Picture.globalMatch(Html); It.hasNext();) {
      QFile File(QUrl(It.next().captured(0)).toLocalFile());
      EXPECT_TRUE(File.open(QIODevice::ReadOnly));
      Pictures << QString::fromLatin1(File.readAll().toBase64());
    }
    // Without pictures in the document the comparison of the two runs would pass and show nothing
    // about drawing.
    EXPECT_GE(Pictures.size(), 2);
    if (IsDrawnAhead) {
      for (const QSize Size : {QSize(1400, 900), QSize(1920, 1080)}) {
        S.resize(Size);
        test::grab_for_review(S, "generated_batch_", QString("%1x%2").arg(Size.width()).arg(Size.height()));
      }
    }
    return Html.replace(Picture, "picture") + Pictures.join("\n") +
           QString("\n%1 pages").arg(probe(S).editor()->page_count());
  };
  int BuiltAhead = 0;
  int BuiltAtPlacement = 0;
  const QString Ahead = run(true, BuiltAhead);
  const QString AtPlacement = run(false, BuiltAtPlacement);
  EXPECT_EQ(BuiltAhead, 0) << "no visuals drawn on the interface thread";
  // One call each for Budget and Objectives. In the other run the count stays 0 because the
  // prepared drawing is used and the build callback is never reached.
  EXPECT_EQ(BuiltAtPlacement, 2);
  EXPECT_EQ(Ahead.toStdString(), AtPlacement.toStdString());
}

// While the queue pauses before a draft, the print clone is brought up to the document on its own
// thread: the page-break question of every section after the first reads its finished layout and
// lays nothing out itself.
TEST_F(GenerationScreenTest, ThePageBreakQuestionOfTheNextSectionReadsACloneLaidOutDuringThePause) {
  open();
  std::vector<bool> LaidOutAhead;
  // The hook is set for the whole program, not for this screen, and holds a reference to the local
  // vector.
  section_page_break::set_measurement_hook(
      [&LaidOutAhead](QTextDocument&, bool IsLaidOutAhead) { LaidOutAhead.push_back(IsLaidOutAhead); });
  generate({"Cover Letter", "Objectives", "Budget", "Timeline"});
  const bool IsIdle = wait_idle(20000);
  // Taken out before the first ASSERT: a failing ASSERT leaves the test at once, and the hook
  // would then refer to a vector that no longer exists.
  section_page_break::set_measurement_hook({});
  ASSERT_TRUE(IsIdle);
  ASSERT_GE(LaidOutAhead.size(), 3u);
  // Four sections give three that follow another one, so the last three entries are checked. With
  // 4 entries these are indexes 1 to 3; an earlier entry belongs to the first section, which has
  // had no pause to prepare the clone.
  for (std::size_t I = LaidOutAhead.size() - 3; I < LaidOutAhead.size(); ++I)
    EXPECT_TRUE(LaidOutAhead[I]) << "question " << I << " laid the clone out";
}

// The pictures drawn ahead are handed to the document with their block: placing and laying them
// out reads none of them back from disk, so they show even when their files are gone by then.
TEST_F(GenerationScreenTest, PicturesDrawnAheadAreNotReadBackFromDisk) {
  auto& S = open();
  generate({"Budget"});
  GenerationQueueController* Queue = S.ai_writing().generation_queue();
  ASSERT_NE(Queue, nullptr);
  // Counted on the worker that draws and read here, hence atomic. It is shared because the wrapped
  // callbacks stay with the queue and may be called as long as that lives.
  auto Drawn = std::make_shared<std::atomic<int>>(0);
  // Wraps two levels: preparing a job still happens as before, and only the job's Draw is
  // replaced. Both originals are copied into the lambdas before the assignments overwrite them.
  Queue->prepare_section_extras_ = [Drawn, Prepare = Queue->prepare_section_extras_](const QString& Name) {
    std::optional<SectionExtrasJob> Job = Prepare(Name);
    if (Job)
      Job->Draw = [Drawn, Draw = Job->Draw] {
        SectionVisualsResult Result = Draw();
        for (const auto& [Source, Picture] : Result.Pictures) {
          // The files are deleted when drawing ends and before the section is placed, so any later
          // attempt to load a picture from its path must fail.
          EXPECT_TRUE(QFile::remove(QUrl(Source).toLocalFile())) << Source.toStdString();
          ++*Drawn;
        }
        return Result;
      };
    return Job;
  };
  ASSERT_TRUE(wait_idle(20000));
  ASSERT_GT(Drawn->load(), 0);
  const std::vector<std::pair<int, QString>> Images = document_visuals::image_positions(*probe(S).editor()->document());
  EXPECT_EQ(int(Images.size()), Drawn->load());
  for (const auto& [Position, Name] : Images) {
    // QTextDocument::resource() tries to load a resource that it does not hold. With the files
    // gone that yields nothing, so a pixmap that is not null must have been given to the document
    // directly.
    const QVariant Shown =
        probe(S).editor()->document()->resource(QTextDocument::ImageResource, QUrl::fromEncoded(Name.toUtf8()));
    EXPECT_FALSE(Shown.value<QPixmap>().isNull()) << Name.toStdString();
  }
}

TEST_F(GenerationScreenTest, AnOfflineDraftStandingInForTheModelIsSaidInTheStatusBand) {
  auto& S = open();
  generate({"Timeline"});
  ASSERT_TRUE(wait_idle());
  EXPECT_FALSE(message().contains("Offline draft")) << message().toStdString();

  // Only the named sections are answered by an offline draft; "M&E" belongs to the same batch and
  // must stay out of the message. The message names the sections in the order they were written,
  // not in the order given here.
  Provider->OfflineSections = {"Budget", "Cover Letter"};
  generate({"Budget", "Cover Letter", "M&E"});
  ASSERT_TRUE(wait_idle());
  EXPECT_EQ(message(), QString::fromUtf8("Offline draft used for \u201CCover Letter\u201D, \u201CBudget\u201D: the AI "
                                         "model's replies could not be used."));
  EXPECT_TRUE(Ask->Asked.filter("Offline").isEmpty()) << "no dialog";
  // The offline draft is put into the document like any other; the message is the only difference
  // for the writer.
  EXPECT_TRUE(probe(S).editor()->toPlainText().contains("Draft of Budget."));
  test::grab_at_window_sizes(S, QStringLiteral("proposal_maker_offline_draft_"));
}

TEST_F(GenerationScreenTest, TheRegenerateQuestionIsAskedOncePerProposalAndDontAskAgainIsKept) {
  auto& S = open("<h1>Budget</h1><p>Our own budget text.</p>");
  // Cancel without a tick: nothing may be written, neither a version nor a queue nor the setting
  // that stops the question.
  Ask->CheckAnswers = {{QMessageBox::Cancel, false}};
  generate({"Budget"});
  ASSERT_EQ(Ask->Asked.size(), 1);
  EXPECT_EQ(Ask->Asked[0], "Regenerate Section | Regenerate replaces the current text of this section. (Ctrl+Z undoes "
                           "it.) | Don't ask again");
  EXPECT_TRUE(versions().empty());
  EXPECT_EQ(S.ai_writing().generation_queue(), nullptr);
  EXPECT_TRUE(probe(S).editor()->toPlainText().contains("Our own budget text."));
  // Asked once for this proposal while the screen lives, also after a Cancel.
  probe(S).sections_panel()->generate_button->click();
  // The size is still 1, so the second click went ahead without asking, and the version in the
  // next check shows that this time the batch did start.
  EXPECT_EQ(Ask->Asked.size(), 1);
  EXPECT_EQ(versions(), (std::vector<std::pair<QString, QString>>{
                            {"Before regenerating section text", "auto-before-regenerate"}}));
  ASSERT_TRUE(wait_idle());
  EXPECT_FALSE(probe(S).editor()->toPlainText().contains("Our own budget text."));
  EXPECT_FALSE(AppConfig::load().proposal_regenerate_warning_dismissed);

  // A new screen asks again; a tick with Cancel is stored for good.
  auto& T = open("<h1>Budget</h1><p>Other text.</p>");
  // The tick counts even though the answer is Cancel. From here S refers to a destroyed screen, so
  // the rest of the test uses T and then U.
  Ask->CheckAnswers = {{QMessageBox::Cancel, true}};
  generate({"Budget"});
  // The total over both screens: one question from the first and one from this one.
  EXPECT_EQ(Ask->Asked.size(), 2);
  EXPECT_TRUE(versions().empty());
  EXPECT_TRUE(AppConfig::load().proposal_regenerate_warning_dismissed);
  // The running screen keeps the tick too: the next proposal it opens is not asked about.
  Proposal Next;
  Next.Title = QStringLiteral("Next proposal");
  Next.ContentHtml = QStringLiteral("<h1>Budget</h1><p>Next text.</p>");
  ASSERT_TRUE(T.open_saved_proposal(int(Proposals.save(Next))));
  // No answer is left in the script, so a question here would raise the count and be cancelled.
  generate({"Budget"});
  EXPECT_EQ(Ask->Asked.size(), 2);
  ASSERT_TRUE(wait_idle());
  // A third screen starts with nothing remembered from the others and must find the choice in the
  // stored configuration.
  auto& U = open("<h1>Budget</h1><p>Third text.</p>");
  generate({"Budget"});
  EXPECT_EQ(Ask->Asked.size(), 2);
  ASSERT_TRUE(wait_idle());
  EXPECT_TRUE(probe(U).editor()->toPlainText().contains("Draft of Budget."));
}

// The badges belong to the record they were shown for: opening another one, or closing it, takes
// them out of the Sections list even when no batch ended to clear them.
TEST_F(GenerationScreenTest, TheBadgesGoWithTheRecordTheyWereShownFor) {
  auto& S = open("<h1>Budget</h1><p>Text.</p>");
  Proposal Other;
  Other.Title = QStringLiteral("Boreholes for Tanda");
  Other.ContentHtml = QStringLiteral("<h1>Budget</h1><p>Other text.</p>");
  const std::int64_t OtherId = Proposals.save(Other);
  // The cases build on each other: the first leaves the other record open, and the second closes
  // that one. Both run on the same screen, so a badge left over from the first would show in the
  // second.
  const std::vector<std::pair<const char*, std::function<void()>>> Cases{
      {"another record opened", [&] { ASSERT_TRUE(S.open_saved_proposal(int(OtherId))); }},
      {"the record closed", [&] { S.close_after_reset(); }},
  };
  for (const auto& [What, Replace] : Cases) {
    // Raises the failure signal without any batch running, so nothing but the change of record can
    // clear the badge that it leaves.
    Q_EMIT S.ai_writing().QueueSectionFailed("Budget");
    ASSERT_EQ(probe(S).shown_generation_badges().value("Budget"), RETRY) << What;
    Replace();
    S.side_panels().refresh_sections_panel();
    EXPECT_TRUE(probe(S).shown_generation_badges().isEmpty()) << What;
    EXPECT_EQ(probe(S).sections_panel()->badge_of("Budget"), "") << What;
  }
}

TEST_F(GenerationScreenTest, ARequestWhileABatchRunsIsIgnoredAndCancelReturnsToIdle) {
  auto& S = open();
  Provider->hold();
  generate({"Budget", "Annexures"});
  GenerationQueueController* First = S.ai_writing().generation_queue();
  // Waits until a draft is really inside the provider; before that the batch would only be queued,
  // and the checks below would not cover a running one.
  ASSERT_TRUE(test::wait_until([&] { return Provider->running() == 1; }));
  probe(S).sections_panel()->generate_button->click();
  // Sends the request straight from the panel as well, so that the refusal does not depend on the
  // state of the button.
  Q_EMIT probe(S).sections_panel()->GenerateRequested({"Timeline"});
  EXPECT_EQ(S.ai_writing().generation_queue(), First);
  // While the batch writes, the section order is locked: a drop changes nothing and says why.
  EXPECT_FALSE(probe(S).is_section_drag_enabled());
  EXPECT_EQ(probe(S).sections_panel()->list_widget->dragDropMode(), QAbstractItemView::NoDragDrop);
  const QString Locked = probe(S).editor()->toHtml();
  Q_EMIT probe(S).sections_panel()->SectionMoveRequested("Annexures", "Budget");
  EXPECT_EQ(probe(S).editor()->toHtml(), Locked);
  bool IsToastShown = false;
  for (QLabel* Label : S.findChildren<QLabel*>())
    IsToastShown |= Label->text() == "Sections can be moved once the writing has finished.";
  EXPECT_TRUE(IsToastShown);
  // Neither of the two ignored requests may have taken a version of its own.
  EXPECT_EQ(versions().size(), 1u);
  probe(S).sections_panel()->pause_button->click();
  EXPECT_TRUE(First->is_paused());
  EXPECT_EQ(probe(S).sections_panel()->pause_button->text(), "▶ Resume");
  probe(S).sections_panel()->cancel_button->click();
  // Cancelling takes effect at once, although the provider still holds the draft and its worker
  // has not ended.
  EXPECT_FALSE(probe(S).sections_panel()->is_generating());
  EXPECT_TRUE(probe(S).shown_generation_badges().isEmpty());
  Provider->release();
  // Gives the released draft time to come back to this thread. Checking without turning the event
  // loop would pass even if a late result were still to be written.
  test::spin(200);
  EXPECT_FALSE(probe(S).editor()->toPlainText().contains("Draft of Budget."))
      << "a cancelled batch wrote into the document";
  // The next request starts a new batch.
  generate({"Timeline"});
  EXPECT_NE(S.ai_writing().generation_queue(), First);
  ASSERT_TRUE(wait_idle());
  EXPECT_TRUE(probe(S).editor()->toPlainText().contains("Draft of Timeline."));
}

// Shorten trims the selection at once by its own rule: at least twelve words stay whole; otherwise
// 70 % of the words, cut after the last sentence end among them or closed with "…".
TEST_F(GenerationScreenTest, ShortenKeepsSeventyPercentOfTheWordsCutAtTheLastSentenceEnd) {
  auto Words = [](int N) {
    QStringList W;
    for (int I = 1; I <= N; ++I) W << "w" + QString::number(I);
    return W;
  };
  const QString Twelve = Words(12).join(' ');
  QStringList Seventeen = Words(17);
  Seventeen[2] += ".";
  // Twelve words stay as they are. Of 20 words 70 % is 14, and of 13 it is 9.1, cut to 9; both end
  // with "…" for want of a full stop. Of 17 it is 11.9, and within that the last sentence ends at
  // "w3.", so the text stops there and needs no "…". In the last case a line break separates words
  // 7 and 8: it counts as a space, and the result is one line.
  const std::pair<QString, QString> Cases[] = {
      {Twelve, Twelve},
      {Words(20).join(' '), Words(14).join(' ') + "…"},
      {Words(13).join(' '), Words(9).join(' ') + "…"},
      {Seventeen.join(' '), "w1 w2 w3."},
      {Words(7).join(' ') + "\n" + Words(13).mid(7).join(' '), Words(9).join(' ') + "…"},
  };
  auto& S = open();
  for (const auto& [Text, Shortened] : Cases) {
    SCOPED_TRACE(Text.toStdString());
    probe(S).editor()->setPlainText(Text);
    probe(S).editor()->selectAll();
    act("shorten");
    EXPECT_EQ(probe(S).editor()->toPlainText(), Shortened);
  }
}

TEST(ActionLabel, NamesEachActionForTheWriter) {
  // Besides the plain names this covers the edges: an empty tone falls back to Formal, blanks
  // around a tone are trimmed, and a key without a label of its own is shown with a capital first
  // letter.
  const std::pair<QString, QString> Cases[] = {{"rewrite", "Rewrite"},       {"paraphrase", "Paraphrase"},
                                               {"shorten", "Shorten"},       {"expand", "Expand"},
                                               {"tone:Formal", "Tone → Formal"}, {"tone:", "Tone → Formal"},
                                               {"tone: warm ", "Tone → warm"}, {"summarise", "Summarise"}};
  for (const auto& [Key, Label] : Cases) EXPECT_EQ(AiWriting::action_label(Key), Label) << Key.toStdString();
}

TEST_F(GenerationScreenTest, ShortenReplacesTheSelectionAsOneUndoStepOrSaysItIsShortEnough) {
  const QString Long = "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen "
                       "sixteen seventeen eighteen nineteen twenty";
  auto& S = open("<p>" + Long + "</p><p>Short and sweet.</p>");
  // Opening the text may itself have left something to undo. With the stacks empty, one undo
  // followed by "no undo available" proves that the action was a single step.
  probe(S).editor()->document()->clearUndoRedoStacks();
  // Twenty words, of which 70 % is 14, so the result ends after "fourteen". The text has no full
  // stop in that part, hence the "…".
  select(Long);
  act("shorten");
  EXPECT_TRUE(probe(S).editor()->toPlainText().startsWith(
      "one two three four five six seven eight nine ten eleven twelve thirteen fourteen…"));
  probe(S).editor()->undo();
  EXPECT_TRUE(probe(S).editor()->toPlainText().startsWith(Long));
  EXPECT_FALSE(probe(S).editor()->document()->isUndoAvailable());
  select("Short and sweet.");
  act("shorten");
  EXPECT_EQ(message(), "Already short enough — nothing to trim.");
  select(" ");  // a selection of white space only: nothing at all happens
  act("rewrite");
  // The message of the earlier action is still there, which shows that the blank selection was
  // dropped before any status was set.
  EXPECT_EQ(message(), "Already short enough — nothing to trim.");
  // Shortening goes by its own rule and never asks the provider.
  EXPECT_TRUE(Provider->Modes.isEmpty());
}

TEST_F(GenerationScreenTest, RewriteRunsOffTheInterfaceThreadAndReplacesTheRangeAsOneUndoStep) {
  auto& S = open("<p>Intro line.</p><p>We help kids get water.</p>");
  probe(S).editor()->document()->clearUndoRedoStacks();
  const QString Before = probe(S).editor()->toPlainText();
  Provider->RewriteResult = "We help children reach safe water.";
  // Keeps the rewrite under way while the locked editor, the refused second action and the edit
  // ahead of the range are checked.
  Provider->hold();
  select("We help kids get water.");
  act("rewrite");
  EXPECT_EQ(message(), "Rewrite (offline rules — AI model not in use)…");
  EXPECT_TRUE(probe(S).editor()->isReadOnly());
  act("paraphrase");
  EXPECT_EQ(message(), "Still working on the last one…");
  // An edit made by the program meanwhile ahead of the range moves it, and it is still replaced.
  QTextCursor Ahead(probe(S).editor()->document());
  // A cursor on the document can edit although the editor is read-only. The five characters go in
  // at position 0 and push the range back by five; replacing at the old positions would cut into
  // the wrong words.
  Ahead.insertText("New: ");
  Provider->release();
  ASSERT_TRUE(test::wait_until([&] { return !probe(S).editor()->isReadOnly(); }));
  EXPECT_EQ(message(), "Rewrite applied — Cmd+Z to undo.");
  EXPECT_EQ(probe(S).editor()->toPlainText(), "New: Intro line.\nWe help children reach safe water.");
  EXPECT_EQ(probe(S).editor()->textCursor().selectedText(), "We help children reach safe water.");
  probe(S).editor()->undo();
  // The undo takes back the rewrite alone. "New: " was typed into the document before the
  // replacement and must remain.
  EXPECT_EQ(probe(S).editor()->toPlainText(), "New: " + Before);
  // The refused paraphrase never reached the provider.
  EXPECT_EQ(Provider->Modes, QStringList{"rewrite"});
}

TEST_F(GenerationScreenTest, EveryRewriteKindReplacesInPlaceAndOneUndoTakesItBack) {
  const struct {
    QString Key;
    QString Done;
  } Cases[] = {{"paraphrase", "Paraphrase applied — Cmd+Z to undo."},
               {"tone:Formal", "Tone → Formal applied — Cmd+Z to undo."},
               {"expand", "Expand added "}};
  // Each kind gets a freshly opened proposal, so neither text nor undo steps carry over. The
  // paragraphs before and after the selection show whether a replacement reached beyond its range.
  for (const auto& Case : Cases) {
    auto& S = open("<p>Opening words.</p><p>Our team digs wells.</p><p>Closing words.</p>");
    probe(S).editor()->document()->clearUndoRedoStacks();
    const QString Before = probe(S).editor()->toPlainText();
    select("Our team digs wells.");
    act(Case.Key);
    // Compared by its beginning, because the message for expand goes on with the number of words
    // added.
    ASSERT_TRUE(test::wait_until([&] { return message().startsWith(Case.Done); }, 5000)) << message().toStdString();
    const QString After = probe(S).editor()->toPlainText();
    EXPECT_NE(After, Before);
    EXPECT_TRUE(After.startsWith("Opening words.\n")) << Case.Key.toStdString();
    EXPECT_TRUE(After.endsWith("\nClosing words.")) << Case.Key.toStdString();
    probe(S).editor()->undo();
    EXPECT_EQ(probe(S).editor()->toPlainText(), Before) << Case.Key.toStdString();
    EXPECT_FALSE(probe(S).editor()->document()->isUndoAvailable()) << Case.Key.toStdString();
  }
  // Expand leaves no entry here, so its text does not come from the provider's rewrite call.
  EXPECT_EQ(Provider->Modes, (QStringList{"paraphrase", "tone:Formal"}));
}

TEST_F(GenerationScreenTest, ARangeThatChangedMeanwhileIsLeftAloneEvenAtTheDocumentEnd) {
  auto& S = open("<p>First paragraph.</p><p>Last words here</p>");
  Provider->RewriteResult = "Final words here.";
  Provider->hold();
  // Selects up to the very end of the document, here positions 17 to 32: 16 characters of the
  // first paragraph, its break, and 15 of the second.
  QTextCursor ToEnd(probe(S).editor()->document());
  ToEnd.setPosition(probe(S).editor()->document()->find("Last words here").selectionStart());
  ToEnd.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  probe(S).editor()->setTextCursor(ToEnd);
  act("tone:Formal");
  EXPECT_EQ(message(), "Tone → Formal (offline rules — AI model not in use)…");
  // The program shortens the text under the range while the rewrite runs.
  QTextCursor Cut(probe(S).editor()->document());
  // Removes "here", so the document now ends at position 28 and the old end of the range, 32, lies
  // beyond it. The result must be dropped without using such a position.
  Cut.movePosition(QTextCursor::End);
  Cut.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
  Cut.removeSelectedText();
  const QString Edited = probe(S).editor()->toPlainText();
  Provider->release();
  ASSERT_TRUE(test::wait_until([&] { return !probe(S).editor()->isReadOnly(); }));
  EXPECT_EQ(message(), "The text moved while that was running — nothing replaced.");
  EXPECT_EQ(probe(S).editor()->toPlainText(), Edited);
}

// A selection rewrite that ends while another proposal's stored text is being read on a worker:
// ended before that proposal opened (its result still queued) or still running then. Its text
// goes nowhere, and the editor takes no typing until the other text is in, then takes it.
TEST_F(GenerationScreenTest, ARewriteEndingWhileAnotherProposalIsReadNeitherUnlocksTheEditorNorWritesIntoIt) {
  Proposal Other;
  Other.Title = QStringLiteral("A long proposal");
  Other.ContentHtml = shapes::closing_lists_html(60, false);
  // A shorter text would be put in at once, and there would be no reading phase for the rewrite to
  // end in.
  ASSERT_GE(Other.ContentHtml.size(), 100000) << "short enough to be read at once";
  const QString Key = QStringLiteral("\u00a4");
  // Sends the key straight to the editor, which handles it before the call returns. It does not
  // depend on keyboard focus, and the event carries just the text, without a key code.
  const auto Type = [](ProposalEditor& Editor, const QString& Text) {
    QKeyEvent Event(QEvent::KeyPress, 0, Qt::NoModifier, Text);
    QApplication::sendEvent(&Editor, &Event);
  };
  for (const bool IsRunningAtOpen : {false, true}) {
    SCOPED_TRACE(IsRunningAtOpen ? "still running when the other proposal opened" : "ended before it opened");
    auto& S = open("<p>Intro line.</p><p>We help kids get water.</p>");
    S.show();
    const std::int64_t OtherId = Proposals.save(Other);
    ProposalEditor& Editor = *probe(S).editor();
    Provider->RewriteResult = "We help children reach safe water.";
    if (IsRunningAtOpen) Provider->hold();
    select("We help kids get water.");
    act("rewrite");
    ASSERT_TRUE(Editor.is_write_locked());
    // Waits until the rewrite has started and gives its thread, so that the test can wait for
    // exactly this worker to end.
    QThread* const Rewriting = Provider->take_rewrite_thread(test::GENEROUS_WAIT_MS);
    ASSERT_NE(Rewriting, nullptr) << "the rewrite did not start";
    // Waited for without the event loop: the rewrite's result stays queued to this thread.
    if (!IsRunningAtOpen) {
      ASSERT_TRUE(Rewriting->wait(test::GENEROUS_WAIT_MS)) << "the rewrite did not end";
    }
    ASSERT_TRUE(S.open_saved_proposal(int(OtherId)));
    ASSERT_TRUE(S.is_reading_text());
    if (IsRunningAtOpen) {
      // Let go only after the other proposal was opened, so that the rewrite's result arrives
      // while that text is still being read.
      Provider->release();
      ASSERT_TRUE(Rewriting->wait(test::GENEROUS_WAIT_MS)) << "the rewrite did not end";
    }
    // Queued behind the rewrite's result, and ahead of the other reading's unless its worker
    // was through already: either way that text is still being put in then.
    std::optional<bool> IsLocked;
    bool IsReadingOther = false;
    QString Shown;
    QString Line;
    QMetaObject::invokeMethod(
        &S,
        [&] {
          guarded(QStringLiteral("type while the other text is read"), [&] {
            IsReadingOther = S.is_reading_text();
            IsLocked = Editor.is_write_locked();
            // Typed before the text is copied, so a key that got through the lock would be seen in
            // Shown.
            Type(Editor, Key);
            Shown = Editor.toPlainText();
            Line = message();
          });
        },
        Qt::QueuedConnection);
    ASSERT_TRUE(test::wait_until([&] { return IsLocked.has_value(); })) << "the turn after the rewrite ended never came";
    ASSERT_TRUE(IsReadingOther) << "the other proposal's text was in before the rewrite's result came";
    EXPECT_TRUE(*IsLocked);
    EXPECT_FALSE(Shown.contains(Key)) << "the key went into the editor while the other text was read";
    // Nor does the status line speak of the rewrite any more: neither its working line nor an
    // outcome of it.
    EXPECT_FALSE(Line.contains("Rewrite") || Line.contains("nothing replaced")) << Line.toStdString();
    ASSERT_TRUE(test::wait_until([&] { return !S.is_reading_text(); }))
        << "the other proposal's text was not in within the deadline";
    EXPECT_EQ(S.open_proposal().id(), OtherId);
    EXPECT_FALSE(Editor.toPlainText().contains("children reach safe water"));
    EXPECT_FALSE(Editor.is_write_locked());
    Type(Editor, Key);
    // Exactly one: the key typed after the reading went in, and the one refused earlier was not
    // kept and added later.
    EXPECT_EQ(Editor.toPlainText().count(Key), 1);
    // The typed key leads to a save of its own. It has to be through before the stored text is
    // compared.
    ASSERT_TRUE(test::saves_settle(S.open_proposal(), 20000));
    EXPECT_FALSE(Proposals.get_by_id(OtherId)->ContentHtml.contains("children reach safe water"));
  }
}

TEST_F(GenerationScreenTest, EmptySameAndFailedResultsReplaceNothingAndSaySo) {
  auto& S = open("<p>Plain words stay.</p>");
  const struct {
    std::optional<QString> Result;
    bool IsFailing;
    QString Expected;
  } Cases[] = {{QString(""), false, "Paraphrase didn't return anything."},
               {QString("  Plain words stay.  "), false, "Paraphrase came back with the same wording."},
               {std::nullopt, true, "Paraphrase didn't return anything."}};
  for (const auto& Case : Cases) {
    // The three cases are an empty answer, the same words with blanks around them, which count as
    // unchanged once trimmed, and a failure, which is told to the writer in the same words as the
    // empty answer.
    Provider->RewriteResult = Case.Result;
    Provider->IsRewriteFailing = Case.IsFailing;
    // Selected anew for each case, so that no case depends on what the one before left selected.
    select("Plain words stay.");
    act("paraphrase");
    ASSERT_TRUE(test::wait_until([&] { return !probe(S).editor()->isReadOnly() && message() == Case.Expected; }))
        << message().toStdString();
    EXPECT_EQ(probe(S).editor()->toPlainText(), "Plain words stay.");
  }
}

TEST_F(GenerationScreenTest, ExpandAddsAtLeastAHundredWordsAndCountsThem) {
  auto& S = open("<p>Riverbank Trust brings clean water to villages.</p>");
  select("Riverbank Trust brings clean water to villages.");
  act("expand");
  EXPECT_EQ(message(), "Expand (offline rules — AI model not in use)…");
  ASSERT_TRUE(test::wait_until([&] { return message().startsWith("Expand added "); }, 5000)) << message().toStdString();
  // The third word of the message is the number: "Expand added 120 words" would give 120. A word
  // that is no number would give 0 and fail the next check.
  const int Added = message().section(' ', 2, 2).toInt();
  EXPECT_GE(Added, 100);
  EXPECT_TRUE(message().endsWith(" words — click Expand again for more, Cmd+Z to undo."));
  EXPECT_TRUE(probe(S).editor()->toPlainText().startsWith("Riverbank Trust brings clean water to villages."));
  // The selection covers the original sentence and all that was added, here the whole document, so
  // a second Expand works on the full text. The sizes can be compared because a paragraph break
  // counts as one character in both strings.
  EXPECT_EQ(probe(S).editor()->textCursor().selectedText().size(), probe(S).editor()->toPlainText().size());
}

TEST_F(GenerationScreenTest, PolishAllTakesAVersionLeavesHeadingsAndLinkedParagraphsAndUndoesInOneStep) {
  const QString Plain = "our work helps families";
  // The expected wording comes from the same function and the same preferences as the screen
  // should use, so the test does not fix the polishing rules themselves.
  const QString Polished = ngo_profile_ai::polish_wording(Plain, Profiles.get_or_create().AIPreferences);
  // If polishing left this sentence as it is, the checks below would pass without the button doing
  // anything.
  ASSERT_NE(Polished, Plain);
  // One paragraph of each kind: a heading, plain words, one with a link, one with a picture and an
  // empty one. Replacing the words of a linked paragraph as plain text would lose its link, which
  // is why the address is checked as well as the wording.
  auto& S = open("<h1>budget notes</h1><p>" + Plain + "</p><p>see <a href=\"https://example.org\">our report</a> "
                 "here</p><p>the well <img src=\"data:image/png;base64,\"/> works</p><p></p>");
  probe(S).editor()->document()->clearUndoRedoStacks();
  const QString Before = probe(S).editor()->toPlainText();
  probe(S).ai_polish_all_button()->click();
  EXPECT_EQ(versions(), (std::vector<std::pair<QString, QString>>{{"Before AI Polish All", "auto-before-polish"}}));
  const QString After = probe(S).editor()->toPlainText();
  EXPECT_TRUE(After.contains(Polished)) << After.toStdString();
  EXPECT_TRUE(After.contains("budget notes"));
  EXPECT_TRUE(After.contains("see our report here"));
  EXPECT_TRUE(After.contains("the well "));
  EXPECT_FALSE(probe(S).editor()->document()->find("our report").charFormat().anchorHref().isEmpty());
  // The call of versions() above has already waited for the saves, so the stored text can be read
  // directly.
  EXPECT_TRUE(Proposals.get_by_id(proposal_id())->ContentHtml.contains(Polished));
  probe(S).editor()->undo();
  EXPECT_EQ(probe(S).editor()->toPlainText(), Before);
  EXPECT_FALSE(probe(S).editor()->document()->isUndoAvailable());
  // Already polished: no change, still a version.
  probe(S).ai_polish_all_button()->click();
  probe(S).ai_polish_all_button()->click();
  // One version for each click: the first, the one after the undo, which polishes the restored
  // text again, and the last, which finds nothing to change.
  EXPECT_EQ(versions().size(), 3u);
}

// The Undo button of the newest toast: one that is not among Known.
QPushButton* toast_action(QWidget& Screen, const QList<QPushButton*>& Known = {}) {
  // The class is matched by name up the inheritance chain. An earlier toast may still exist as a
  // child of the screen, so a test that needs the newer button passes those it has seen; with no
  // match the result is null.
  for (auto* Button : Screen.findChildren<QPushButton*>())
    if (Button->text() == "Undo" && Button->parentWidget() && Button->parentWidget()->inherits("qz::Toast") &&
        !Known.contains(Button))
      return Button;
  return nullptr;
}

// Collects the labels of toasts still present as children of the screen, older ones included.
// Tests therefore ask whether a text is contained, not whether it is the only one.
QStringList toast_texts(QWidget& Screen) {
  QStringList Texts;
  for (auto* Label : Screen.findChildren<QLabel*>())
    if (Label->parentWidget() && Label->parentWidget()->inherits("qz::Toast")) Texts << Label->text();
  return Texts;
}

TEST_F(GenerationScreenTest, ClearAiLabelsRemovesEveryBannerInOneStepAndItsUndoOnlyTakesThatBack) {
  const QString Banner = proposal_text_format::AI_BANNER_PREFIX() + " — edit freely, it's normal text now";
  // Three banners with text between and after them, and a guide line that begins with a sign of
  // its own. The guide is not an AI label and has to survive.
  auto& S = open("<h1>Budget</h1><p>" + Banner + "</p><p>Body one.</p><p>📋 Guide: say what it costs</p><p>" + Banner +
                 "</p><p>Body two.</p><p>" + Banner + "</p>");
  const QString Before = probe(S).editor()->toPlainText();
  probe(S).clear_ai_labels_button()->click();
  EXPECT_TRUE(toast_texts(S).contains("Removed 3 AI labels")) << toast_texts(S).join("|").toStdString();
  EXPECT_FALSE(probe(S).editor()->toPlainText().contains(proposal_text_format::AI_BANNER_PREFIX()));
  EXPECT_TRUE(probe(S).editor()->toPlainText().contains("📋 Guide: say what it costs"));
  // Pressed straight after the removal, when nothing else has changed, so the text must come back
  // exactly as it was.
  QPushButton* Undo = toast_action(S);
  ASSERT_NE(Undo, nullptr);
  Undo->click();
  EXPECT_EQ(probe(S).editor()->toPlainText(), Before);

  // After another edit the toast's Undo leaves that edit alone.
  const QList<QPushButton*> Known{Undo};
  probe(S).clear_ai_labels_button()->click();
  QPushButton* Second = toast_action(S, Known);
  ASSERT_NE(Second, nullptr);
  QTextCursor Typing(probe(S).editor()->document());
  Typing.movePosition(QTextCursor::End);
  // The newest change in the document is now this typing. A plain undo from the toast would take
  // that back instead of the removed labels, so the toast has to refuse and say so.
  Typing.insertText(" More.");
  const QString Typed = probe(S).editor()->toPlainText();
  Second->click();
  EXPECT_EQ(probe(S).editor()->toPlainText(), Typed);
  EXPECT_TRUE(message().startsWith("The AI labels were not brought back"));

  auto& T = open("<p>Nothing generated.</p>");
  probe(T).clear_ai_labels_button()->click();
  EXPECT_TRUE(toast_texts(T).contains("No AI labels in this proposal"));
}

TEST_F(GenerationScreenTest, ClearAiLabelsWaitsForARunningBatch) {
  auto& S = open();
  Provider->hold();
  generate({"Budget"});
  // The batch is still held here and no draft has come in; the request is answered by a toast and
  // is not queued for later. The test ends in this state and leaves the release to TearDown.
  probe(S).clear_ai_labels_button()->click();
  EXPECT_TRUE(toast_texts(S).contains("Wait for ⚡ Generate to finish, then clear the AI labels."));
}

TEST_F(GenerationScreenTest, TheChipShowsTheCheckedStateInGreyUnlessTheModelIsReady) {
  // Built without open(), so no proposal is open and no provider source is set; the chip shows the
  // state of the program's shared model manager.
  Screen = std::make_unique<ZozozuviVazazScreen>();
  EXPECT_TRUE(probe(*Screen).ai_status_chip()->text().endsWith("Checking AI…"));
  ASSERT_TRUE(
      test::wait_until([&] { return !probe(*Screen).ai_status_chip()->text().endsWith("Checking AI…"); }, 15000));
  AiModelManager* Manager = AiModelManager::instance();
  const QString State = ai_model_manager::state_value(Manager->state());
  // The expected text is worked out from the state the manager really reports, because that
  // depends on the machine running the test. A state without a text of its own shows just the
  // model's name.
  QString Expected = "{model}";
  for (const auto& [Value, Text] : pms::AI_STATUS_TEXT())
    if (Value == State) Expected = Text;
  Expected.replace("{model}", ai_model_manager::public_model_name(Manager->model_tag()));
  const bool IsReady = Manager->state() == AiModelState::READY;
  // Green for a ready model and the grey of disabled text for any other state; the dot alone
  // carries the colour.
  EXPECT_EQ(probe(*Screen).ai_status_chip()->text(), "<span style=\"color:" +
                                                theme::COLORS().at(IsReady ? "success" : "text_disabled") +
                                                "\">●</span> " + Expected);
  EXPECT_TRUE(probe(*Screen).ai_status_chip()->toolTip().isEmpty());
  EXPECT_EQ(pms::AI_STATUS_TEXT().size(), 9u);
}

// Run with --gtest_also_run_disabled_tests; writes gen_*.png into QZ_SCREENSHOT_DIR.
TEST_F(GenerationScreenTest, DISABLED_Screenshot) {
  const QDir Folder(qEnvironmentVariable("QZ_SCREENSHOT_DIR", QDir::tempPath()));
  // Turns the event loop first, so that pending layout and painting are in the picture. A failed
  // save ends this lambda only, and the remaining pictures are still taken.
  auto Shot = [&](const QString& Name) {
    test::spin(120);
    ASSERT_TRUE(Screen->grab().save(Folder.filePath("gen_" + Name + ".png")));
  };
  auto& S = open("<h1>Executive Summary</h1><p>Riverbank Trust has brought safe drinking water to 40 villages of "
                 "Kheri district since 2012, working with village water committees and local schools.</p>"
                 "<p>this proposal asks for support to reach 25 more villages</p>");
  S.show();
  test::spin(200);
  Shot("chip");
  // The batch's provider is held back for a moment so that the queued look can be seen.
  auto IsOpen = std::make_shared<std::atomic<bool>>(false);
  std::weak_ptr<test::FakeProvider> Weak = Provider;
  // Sleeps in whichever thread asks for the provider. Called on the interface thread it would stop
  // the event loop for good, as IsOpen is set further down on that same thread.
  S.ai_writing().set_provider_source([IsOpen, Weak]() -> std::shared_ptr<AiTextProvider> {
    while (!IsOpen->load()) QThread::msleep(5);
    return Weak.lock();
  });
  Provider->hold();
  generate({"Cover Letter", "Problem Statement", "Budget"});
  Shot("queued");
  IsOpen->store(true);
  ASSERT_TRUE(test::wait_until([&] { return Provider->running() == 1; }));
  Shot("generating");
  Provider->release();
  ASSERT_TRUE(test::wait_until([&] { return probe(S).sections_panel()->badge_of("Cover Letter") == DONE; }));
  // Held again as soon as the first section is done, so that the second draft stands still while
  // the pictures of the done and paused states are taken.
  Provider->hold();
  ASSERT_TRUE(test::wait_until([&] { return Provider->running() == 1; }));
  Shot("done");
  probe(S).sections_panel()->pause_button->click();
  Shot("paused");
  probe(S).sections_panel()->cancel_button->click();
  Provider->release();
  test::spin(200);
  Shot("cancelled");

  // Shows a real message box without running its own event loop, takes its picture and answers
  // Cancel. The section's text therefore stays for the selections made after it.
  Ask->OnCheckQuestion = [&](const QString& Title, const QString& Text) {
    QMessageBox Box(QMessageBox::Warning, Title, Text, QMessageBox::Ok | QMessageBox::Cancel, Screen.get());
    Box.setCheckBox(new QCheckBox("Don't ask again"));
    Box.show();
    test::spin(150);
    Box.grab().save(Folder.filePath("gen_regenerate_question.png"));
    return std::make_pair(QMessageBox::Cancel, false);
  };
  generate({"Executive Summary"});

  select("this proposal asks for support to reach 25 more villages");
  Provider->RewriteResult = "This proposal asks for support to bring safe water to 25 more villages.";
  act("rewrite");
  ASSERT_TRUE(test::wait_until([&] { return message().endsWith("applied — Cmd+Z to undo."); }));
  Shot("rewrite");
  select("Riverbank Trust has brought safe drinking water to 40 villages of Kheri district since 2012, working with "
         "village water committees and local schools.");
  act("shorten");
  Shot("shorten");
  probe(S).ai_polish_all_button()->click();
  Shot("polish");
  probe(S).clear_ai_labels_button()->click();
  Shot("clear_labels");
  std::printf("screenshots: %s\n", Folder.absolutePath().toLocal8Bit().constData());
}

// The batch writes while its last section is drafted too (the queue holds no more names then):
// the order stays locked until the batch has ended.
TEST_F(GenerationScreenTest, TheOrderStaysLockedWhileTheLastSectionIsDrafted) {
  auto& S = open("<h1>Budget</h1><p>Our own words.</p><h1>Annexures</h1><p>More words.</p>");
  Provider->hold();
  generate({"Objectives"});
  ASSERT_TRUE(test::wait_until([&] { return Provider->running() == 1; }));
  // The name leaves the queue when its draft begins, so an empty queue does not mean that the
  // batch is over. Deciding the lock by the queue's length would free the order too early.
  ASSERT_TRUE(S.ai_writing().generation_queue()->queue().isEmpty());
  EXPECT_FALSE(probe(S).is_section_drag_enabled());
  const QString Locked = probe(S).editor()->toHtml();
  Q_EMIT probe(S).sections_panel()->SectionMoveRequested("Annexures", "Budget");
  EXPECT_EQ(probe(S).editor()->toHtml(), Locked);
  EXPECT_TRUE(toast_texts(S).contains("Sections can be moved once the writing has finished."));
  Provider->release();
  ASSERT_TRUE(wait_idle());
  // Both the screen's own flag and the list's drag mode must return to normal, or rows would stay
  // fixed after the batch.
  EXPECT_TRUE(probe(S).is_section_drag_enabled());
  EXPECT_EQ(probe(S).sections_panel()->list_widget->dragDropMode(), QAbstractItemView::InternalMove);
}

}  // namespace
}  // namespace qz
