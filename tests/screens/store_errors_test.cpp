// Every screen's store actions while another program holds the database (a second connection in
// BEGIN EXCLUSIVE) and while the data folder is read-only (made so after the screen started, with
// no -wal or -shm file beside the database): no "Unexpected Error" box, one message that names
// the file that could not be written, and the window answering within a moment.
#include "core/guarded.h"
#include "errors.h"
#include "models/answer_snippet.h"
#include "models/budget.h"
#include "models/proposal.h"
#include "repositories/answer_repository.h"
#include "repositories/budget_repository.h"
#include "repositories/db_location.h"
#include "repositories/grant_call_repository.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "screens/budget_templates/budget_templates_screen.h"
#include "screens/grant_call_intake/form.h"
#include "screens/ngo_profile/ngo_profile_screen.h"
#include "screens/ngo_profile/widgets_common.h"
#include "screens/proposal_maker/answers/library_dialog.h"
#include "screens/proposal_maker/versions/dialogs.h"
#include "support/held_database.h"
#include "support/locked_folder.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"
#include "widgets/prompter.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace qz {
namespace {

// Keeps what each box said, answers Yes to every question and gives the texts asked for.
class RecordingPrompter : public Prompter {
 public:
  // Each entry is title and text joined by ": ". check splits its entry at the first ": ", so the
  // separator must stay the same in both places.
  QStringList Said;
  // Replies for get_text, taken from the front. A Make that leads to a name prompt fills this
  // before its action runs.
  std::deque<QString> Texts;

  void information(QWidget*, const QString& Title, const QString& Text) override { Said << Title + ": " + Text; }
  QMessageBox::StandardButton warning(QWidget*, const QString& Title, const QString& Text,
                                      QMessageBox::StandardButtons) override {
    Said << Title + ": " + Text;
    return QMessageBox::Ok;
  }
  void critical(QWidget*, const QString& Title, const QString& Text, const QString&) override {
    Said << Title + ": " + Text;
  }
  // Questions are answered but not added to Said, so a confirmation asked on the way does not
  // count towards the one message that check expects.
  QMessageBox::StandardButton question(QWidget*, const QString&, const QString&, QMessageBox::StandardButtons) override {
    return QMessageBox::Yes;
  }
  QMessageBox::StandardButton question_with_default(QWidget*, const QString&, const QString&,
                                                    QMessageBox::StandardButtons,
                                                    QMessageBox::StandardButton) override {
    return QMessageBox::Yes;
  }
  int choose(QWidget*, QMessageBox::Icon, const QString&, const QString&,
             const std::vector<std::pair<QString, QMessageBox::ButtonRole>>&) override {
    return 0;
  }
  // Each call uses up one queued text. With the queue empty it returns no value instead of an
  // empty string.
  std::optional<QString> get_text(QWidget*, const QString&, const QString&, const QString&) override {
    if (Texts.empty()) return std::nullopt;
    QString Next = Texts.front();
    Texts.pop_front();
    return Next;
  }
};

// Searches children at every depth and compares the whole label, emoji included, so a button
// relabelled on a screen must be relabelled in the actions too. Gives nullptr when nothing
// matches.
QPushButton* button_with_text(const QWidget& Within, const QString& Text) {
  for (QPushButton* Each : Within.findChildren<QPushButton*>())
    if (Each->text() == Text) return Each;
  return nullptr;
}

// One store action of a screen: Make builds the screen (before the folder or the database is
// held), Act is what the user does. (Settings, whose file is "config.json", has its own test.)
struct Action {
  // Also names the saved picture: check takes the part before the first colon, so "Profile: the
  // Mission saved" gives "Profile". Two actions with the same first part would share a picture
  // name.
  const char* Name;
  std::function<std::shared_ptr<QWidget>()> Make;
  // Gets the widget that Make of the same entry returned, which is what makes the static_casts in
  // the actions valid.
  std::function<void(QWidget&)> Act;
};

class StoreErrorsTest : public test::TempDirTest {
 protected:
  // The path lookup is set first because the repositories below are built without a path. The rest
  // seeds one record of each kind the actions need: a proposal with a version, an answer, a budget
  // template and a profile. Nothing holds the database yet, so these writes go through.
  void SetUp() override {
    const QString Path = path(QStringLiteral("proposals.db"));
    db_location::set_preferences_db_path_lookup([Path] { return Path; });
    Ask = std::make_shared<RecordingPrompter>();
    prompter::set_current(Ask);
    set_unexpected_error_handler([this](const QString& Context, const QString& Text) { Boxes << Context + ": " + Text; });
    Proposal Record;
    Record.Title = QStringLiteral("Clean water");
    Record.ContentHtml = QStringLiteral("<h1>Summary</h1><p>Wells.</p>");
    // The id goes back into Record before create_version, which takes the same Record and would
    // otherwise see it without the id.
    Record.Id = Proposals().save(Record);
    Proposals().create_version(Record, QStringLiteral("First"), QStringLiteral("manual"), QStringLiteral("You"), true);
    AnswerSnippet Snippet;
    Snippet.Label = QStringLiteral("Our history");
    Snippet.BodyHtml = QStringLiteral("<p>Since 2001.</p>");
    AnswerRepository().save(Snippet);
    BudgetTemplate Template;
    Template.Name = QStringLiteral("Small grant");
    BudgetRepository().save_template(Template);
    NGOProfileRepository().get_or_create();
    Answers = std::make_unique<AnswerRepository>();
    Versions = std::make_unique<ProposalRepository>();
  }
  // The handler captures this fixture, and the prompter and lookup are set outside it too. All
  // three are put back so that a later test does not call into a fixture that is gone.
  void TearDown() override {
    set_unexpected_error_handler({});
    prompter::set_current(nullptr);
    db_location::set_preferences_db_path_lookup(nullptr);
  }

  static ProposalRepository Proposals() { return ProposalRepository(); }

  // The entries capture this and use Ask, Answers and Versions, so they may run only while the
  // fixture lives. Anything that reads the database to prepare an action belongs in Make, which
  // runs before the hold; under the hold that read could itself fail and add a second message.
  std::vector<Action> actions() const {
    return {
        {"Profile: the Mission saved",
         [] {
           auto Screen = std::make_shared<NGOProfileScreen>();
           Screen->resize(1450, 900);
           Screen->show();
           return Screen;
         },
         [](QWidget& Screen) {
           // The card is built anew for each of its states.
           const auto Mission = [&Screen]() -> ProfileCard& {
             // The cast relies on every card in this grid being a ProfileCard.
             for (QWidget* Card : Screen.findChild<ResponsiveCardGrid*>()->cards())
               if (static_cast<ProfileCard*>(Card)->key() == QLatin1String("Mission")) return *static_cast<ProfileCard*>(Card);
             // The lambda returns a reference, so a missing card has to end in an exception; there
             // is no null to hand back.
             throw std::logic_error("no Mission card");
           };
           // Edit, typing and Save all run under the hold and inside the measured time. Mission()
           // is called afresh for each step, because a reference kept from before the Edit click
           // could point to a card that has been replaced.
           button_with_text(Mission(), QStringLiteral("✏️ Edit"))->click();
           Mission().findChild<QTextEdit*>()->setPlainText(QStringLiteral("Clean water for all."));
           button_with_text(Mission(), QStringLiteral("💾 Save"))->click();
         }},
        {"Call Intake: a call saved as a draft",
         [] { return std::make_shared<GrantCallForm>(std::make_shared<GrantCallRepository>(), QString()); },
         [](QWidget& Form) {
           auto& Call = static_cast<GrantCallForm&>(Form);
           Call.title_input->setText(QStringLiteral("Rural wells"));
           Call.save_draft_button->click();
         }},
        {"Budget templates: a new template",
         [this] {
           Ask->Texts = {QStringLiteral("Large grant")};
           return std::make_shared<BudgetTemplatesScreen>();
         },
         [](QWidget& Screen) { static_cast<BudgetTemplatesScreen&>(Screen).new_button->click(); }},
        {"Answers library: an answer deleted",
         [this] {
           auto Dialog = std::make_shared<AnswerLibraryDialog>(*Answers, QStringLiteral("default"));
           // front() needs a non-empty list, which the answer saved in SetUp provides. Selecting
           // it here leaves just the delete for the time under the hold.
           Dialog->select_snippet_id(*Answers->list_snippets(QStringLiteral("default")).front().Id);
           return Dialog;
         },
         [](QWidget& Dialog) { static_cast<AnswerLibraryDialog&>(Dialog).delete_button->click(); }},
        {"History: a version renamed",
         [this] {
           Ask->Texts = {QStringLiteral("Board draft")};
           const Proposal Record = Versions->list_all().front();
           return std::make_shared<VersionHistoryDialog>(ProposalVersionEdits(*Versions), Record, QStringLiteral("You"));
         },
         [](QWidget& Dialog) {
           auto& History = static_cast<VersionHistoryDialog&>(Dialog);
           // SetUp made one version, so the first checkbox is the one to tick. It is ticked before
           // Rename is clicked, so that the rename has a version to work on.
           History.checkboxes_by_version_id().front().second->setChecked(true);
           History.rename_button->click();
         }},
    };
  }

  // Runs Act on a screen Make built, under Hold, and checks what the user sees.
  void check(const Action& A, const std::function<std::shared_ptr<void>()>& Hold) {
    // One fixture serves the whole loop over the actions, so what the previous action left has to
    // go before this one is judged.
    Ask->Said.clear();
    Boxes.clear();
    const std::shared_ptr<QWidget> Screen = A.Make();
    QCoreApplication::processEvents();
    // Held lives to the end of check, so the hold ends before the next action builds its screen.
    // Being declared after Screen, it is also released before the screen is destroyed. A
    // shared_ptr<void> still runs the destructor of the type it was made from.
    const std::shared_ptr<void> Held = Hold();
    // The skip returns from check alone; the loop in the test goes on with the next action.
    if (!Held) GTEST_SKIP() << "this machine cannot make a folder refuse new files";
    EXPECT_LT(test::time_of([&] { A.Act(*Screen); }), test::A_MOMENT_AND_SOME) << "the window answers";
    QCoreApplication::processEvents();
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
    const QStringList& Messages = Ask->Said;
    // An ASSERT, because front() below needs an entry. It also leaves only this function, so the
    // caller must cope with an empty Said.
    ASSERT_EQ(Messages.size(), 1) << "one message: " << Messages.join('\n').toStdString();
    const QString File = Versions->DbPath;
    // Either the database file or its folder will do, both in the form shown_path gives.
    EXPECT_TRUE(Messages.front().contains(shown_path(File)) || Messages.front().contains(shown_path(QFileInfo(File).absolutePath())))
        << "names " << shown_path(File).toStdString() << ": " << Messages.front().toStdString();
    // The box as the user gets it, over the screen, kept for a look when asked for.
    QMessageBox Box(QMessageBox::Warning, Messages.front().section(QStringLiteral(": "), 0, 0),
                    Messages.front().section(QStringLiteral(": "), 1), QMessageBox::Ok, Screen.get());
    prompter::style_message_box(Box);
    test::grab_for_review(Box, QStringLiteral("store_error_"), QString::fromUtf8(A.Name).section(QLatin1Char(':'), 0, 0));
  }

  // Shared with the prompter that the screens ask, so the fixture can queue replies and read what
  // was said.
  std::shared_ptr<RecordingPrompter> Ask;
  // Filled by the unexpected error handler as "Context: Text"; check expects it to stay empty.
  QStringList Boxes;
  // The stores the dialogs are handed, as the screens that open them hand theirs.
  std::unique_ptr<AnswerRepository> Answers;
  // Also the source of the database path that the holds and the checks use.
  std::unique_ptr<ProposalRepository> Versions;
};

TEST_F(StoreErrorsTest, EachScreensStoreActionOnAHeldDatabaseSaysSoWithinAMoment) {
  for (const Action& A : actions()) {
    SCOPED_TRACE(A.Name);
    check(A, [this] { return std::make_shared<test::HeldDatabase>(Versions->DbPath); });
    // Said is empty when check stopped early, and that case has been reported there. Testing it
    // first keeps front() off an empty list.
    EXPECT_TRUE(Ask->Said.empty() || Ask->Said.front().contains(QStringLiteral("another program is using the database")))
        << Ask->Said.join('\n').toStdString();
  }
}

TEST_F(StoreErrorsTest, EachScreensStoreActionInAReadOnlyFolderSaysSoWithinAMoment) {
  for (const Action& A : actions()) {
    SCOPED_TRACE(A.Name);
    const QString Folder = path();
    // Checked before each hold, so it looks at what SetUp or the previous action left. With these
    // SQLite files already in place, a save might not need to create anything in the folder, and
    // the read-only folder would not be put to the test.
    for (const QString& Beside : {QStringLiteral("-wal"), QStringLiteral("-shm")})
      ASSERT_FALSE(QFileInfo::exists(Versions->DbPath + Beside)) << "each operation closed its connection";
    check(A, [&]() -> std::shared_ptr<void> {
      auto Lock = std::make_shared<test::LockedFolder>(Folder);
      // Null tells check to skip: a folder that still accepts files would let the save succeed,
      // and no message would come.
      if (!Lock->is_locked()) return nullptr;
      return Lock;
    });
  }
}

}  // namespace
}  // namespace qz
