/*
 * Runs the answer library dialog against a real repository in a temporary folder, covering
 * filters, create, edit, duplicate, delete and insert. The fixture's add() writes rows straight to
 * Store and open() builds a dialog on that same Store, so a test can compare the widgets with what
 * is stored. Confirmation questions go to a scripted prompter installed before each test, and
 * SnippetsChanged signals are counted in Changes. Some steps also take screenshots.
 */
#include "screens/proposal_maker/answers/library_dialog.h"

#include "screens/proposal_maker/toast_texts.h"
#include "support/screenshots.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>

#include <memory>

#include "core/qt_connect.h"
#include "repositories/answer_repository.h"
#include "support/temp_dir.h"
#include "widgets/feedback.h"
#include "widgets/prompter.h"

namespace qz {
namespace {

// Plays the user at the delete question without opening a modal box, which would block the test.
// It records title and text joined by " | " and returns Answer, which is Cancel until a test sets
// it otherwise.
class DeleteAnswer : public Prompter {
 public:
  QMessageBox::StandardButton Answer = QMessageBox::Cancel;
  QStringList Asked;
  QMessageBox::StandardButton question_with_default(QWidget*, const QString& Title, const QString& Text,
                                                    QMessageBox::StandardButtons Buttons,
                                                    QMessageBox::StandardButton Default) override {
    Asked << Title + " | " + Text;
    EXPECT_EQ(Buttons, QMessageBox::Cancel | QMessageBox::Yes);
    // Cancel has to be the default button, so that a stray Enter does not delete an answer.
    EXPECT_EQ(Default, QMessageBox::Cancel);
    return Answer;
  }
};

void shoot(QWidget& W, const char* Name) { test::grab_for_review(W, QStringLiteral("library_"), QString::fromUtf8(Name)); }

class LibraryTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    Ask = std::make_shared<DeleteAnswer>();
    // The test keeps its own pointer to the prompter, so it can change Answer between two steps
    // while a dialog is open.
    prompter::set_current(Ask);
  }
  void TearDown() override { prompter::set_current(nullptr); }
  // Bypasses the dialog, so it does not raise Changes. Call it before open() for the row to be
  // there at the first load. The returned id is the one save() fills into the snippet.
  qint64 add(const QString& Label, const QString& Key = {}, const QStringList& Tags = {}, const QString& Org = "org") {
    AnswerSnippet S;
    S.OrganizationId = Org;
    S.Label = Label;
    S.SectionKey = Key;
    S.Tags = Tags;
    S.BodyHtml = "<p>Text of " + Label + "</p>";
    Store.save(S);
    return *S.Id;
  }
  // With the defaults the dialog opens in view mode. A CreateWith text starts a new answer with
  // that body, and a Select id that exists opens that answer for editing. The organisation must
  // match the default in add(), or the rows would not be listed.
  std::unique_ptr<AnswerLibraryDialog> open(bool CanInsert = true, const QString& Section = {},
                                            const QString& CreateWith = {}, std::optional<qint64> Select = {}) {
    auto D = std::make_unique<AnswerLibraryDialog>(Store, "org", nullptr, CanInsert, Section, CreateWith, Select);
    qz::connect(D.get(), &AnswerLibraryDialog::SnippetsChanged, D.get(), [this] { ++Changes; });
    D->resize(960, 600);
    // Child widgets report isVisible() as false until their window is shown, so the button checks
    // depend on this.
    D->show();
    return D;
  }
  static QStringList items(const QComboBox* Combo) {
    QStringList Out;
    for (int I = 0; I < Combo->count(); ++I) Out << Combo->itemText(I);
    return Out;
  }
  QStringList toasts(QWidget& D) { return test::toast_texts_over(D); }
  AnswerRepository Store{path("q.db")};
  std::shared_ptr<DeleteAnswer> Ask;
  int Changes = 0;
};

TEST_F(LibraryTest, AnEmptyLibraryOffersOnlyANewAnswer) {
  auto D = open(true, "Budget");
  EXPECT_EQ(D->count_label->text(), "0 ANSWERS");
  EXPECT_EQ(D->title_label->text(), answer_library_dialog::EMPTY_DETAIL_TEXT);
  EXPECT_EQ(items(D->section_filter), QStringList({"All"}));
  EXPECT_EQ(items(D->tag_filter), QStringList({"All"}));
  // The caller's section can be picked for a new answer even though no stored answer uses it,
  // while the filter above lists just "All".
  EXPECT_EQ(items(D->section_field), QStringList({"Any section", "Budget"}));
  for (QWidget* W : {(QWidget*)D->edit_button, (QWidget*)D->duplicate_button, (QWidget*)D->delete_button,
                     (QWidget*)D->insert_button})
    EXPECT_FALSE(W->isVisible());
  EXPECT_FALSE(D->label_field->isEnabled());
  EXPECT_TRUE(D->new_button->isEnabled());
  EXPECT_GE(D->minimumWidth(), 900);
  EXPECT_GE(D->minimumHeight(), 560);
}

TEST_F(LibraryTest, CountsFiltersAndTheirChoicesAcrossReloads) {
  // Nine fillers without a section plus the three below make 12 answers; the fillers add no entry
  // to the section filter.
  for (int I = 0; I < 9; ++I) add("Filler " + QString::number(I));
  add("Costs", "budget", {"money"});
  add("Plan", "m&e", {"health"});
  add("Water", "m&e", {"health", "water"});
  auto D = open(false, "m&e");
  EXPECT_EQ(D->count_label->text(), "12 ANSWERS");
  EXPECT_EQ(items(D->section_filter), QStringList({"All", "Budget", "M&E"}));
  EXPECT_EQ(items(D->section_field), QStringList({"Any section", "Budget", "M&E", "m&e"})) << "case differs: added";
  EXPECT_EQ(D->section_filter->currentIndex(), 0) << "the caller's section never filters";
  // The search is trimmed: "wat" finds just "Water", hence 1 of 12. A search of blanks alone
  // counts as no search, so all 12 return.
  D->search_field->setText("  wat  ");
  EXPECT_EQ(D->count_label->text(), "1 OF 12 ANSWERS");
  D->search_field->setText("   ");
  EXPECT_EQ(D->count_label->text(), "12 ANSWERS");
  // Index 2 is "M&E", which holds Plan and Water. Adding the tag "water" drops Plan, so the two
  // filters narrow the list together.
  D->section_filter->setCurrentIndex(2);
  EXPECT_EQ(D->count_label->text(), "2 OF 12 ANSWERS");
  D->tag_filter->setCurrentIndex(D->tag_filter->findData("water"));
  EXPECT_EQ(D->snippets().size(), 1u);
  EXPECT_EQ(D->section_filter->currentText(), "M&E") << "a choice still offered survives the reload";
  // A row's text has several lines; the third one holds the section and the use count.
  EXPECT_EQ(D->snippet_list->item(0)->text().split('\n').value(2), QString::fromUtf8("M&E \u00B7 used 0 times"));
  EXPECT_FALSE(D->insert_button->isVisible()) << "no proposal: never shown";
}

TEST_F(LibraryTest, CreateEditCancelAndSaveMoveBetweenModes) {
  const qint64 About = add("About us", {}, {"ngo", "intro"});
  auto D = open(true, "Budget");
  EXPECT_EQ(D->current()->Id, About);
  EXPECT_EQ(D->stamp_label->text().left(8), "Created ");
  EXPECT_TRUE(D->insert_button->isVisible());
  shoot(*D, "view");

  D->new_button->click();
  EXPECT_TRUE(D->is_editing());
  EXPECT_FALSE(D->snippet_list->isEnabled());
  EXPECT_FALSE(D->insert_button->isVisible());
  EXPECT_EQ(D->section_field->currentText(), "Budget");
  // The body is filled first, so the blank label is the one reason the next save is refused.
  D->body_edit->setPlainText("Costs in brief.");
  shoot(*D, "create");
  D->label_field->setText("   ");
  D->on_save();
  EXPECT_TRUE(D->is_editing());
  EXPECT_TRUE(toasts(*D).contains("Give the answer a label so you can find it again."));
  // Saving trims the label and stores the section as a lower-case key: "Budget" becomes "budget".
  // The refused save before it must not have raised Changes, which is why the count is 1.
  D->label_field->setText("  Costs  ");
  D->on_save();
  EXPECT_FALSE(D->is_editing());
  EXPECT_EQ(D->current()->Label, "Costs");
  EXPECT_EQ(D->current()->SectionKey, "budget");
  EXPECT_EQ(Changes, 1);
  EXPECT_TRUE(toasts(*D).contains(QString::fromUtf8("Saved \u201CCosts\u201D")));

  D->begin_edit();
  D->label_field->setText("Changed");
  shoot(*D, "edit");
  D->cancel_edit();
  EXPECT_EQ(D->label_field->text(), "Costs");
  D->begin_edit();
  // The mirror case: the label is present and the body is empty. The save is refused again and the
  // edit stays open until it is cancelled.
  D->body_edit->clear();
  D->on_save();
  EXPECT_TRUE(toasts(*D).contains("An answer needs some text."));
  D->cancel_edit();

  D->new_button->click();
  D->cancel_edit();
  EXPECT_EQ(Store.count("org"), 2) << "cancel stores nothing";
  // An unsaved draft has no id, so having one shows that cancel went back to a stored answer.
  EXPECT_TRUE(D->current()->Id);
}

TEST_F(LibraryTest, ATypedSectionIsKeptEvenWhenTheIndexStaysOnAnotherItem) {
  add("Costs", "budget");
  auto D = open(true, {}, "<p>We work with partners.</p>");
  D->label_field->setText("Partners");
  D->section_field->setCurrentIndex(D->section_field->findData("budget"));
  // On an editable combo box this changes the text but not the current index, whose data is still
  // "budget". Saving therefore has to go by the text, or the answer would land in the wrong
  // section.
  D->section_field->setEditText("Our Partners");
  D->on_save();
  EXPECT_EQ(D->current()->SectionKey, "our partners");
}

TEST_F(LibraryTest, ASearchDuringAnEditKeepsTheAnswerAndItsSection) {
  add("Costs", "budget");
  add("Team", "our team");
  auto D = open(true, {}, "<p>New text.</p>");
  D->label_field->setText("Draft");
  D->section_field->setCurrentIndex(D->section_field->findData("our team"));
  // A search that matches nothing empties the list while a draft is open. The draft and its chosen
  // section must survive that reload, so that the later save stores "our team".
  D->search_field->setText("nothing matches this");
  EXPECT_TRUE(D->current());
  EXPECT_EQ(D->section_field->currentText(), "Our Team");
  D->search_field->clear();
  D->on_save();
  EXPECT_EQ(Store.count("org"), 3);
  EXPECT_EQ(Store.list_snippets("org", QString("Draft")).at(0).SectionKey, "our team");
}

TEST_F(LibraryTest, SavingAnAnswerDeletedElsewhereWarnsAndKeepsTheEdit) {
  const qint64 Id = add("Old");
  auto D = open(true, {}, {}, Id);
  ASSERT_TRUE(D->is_editing());
  // Deletes behind the dialog's back, so it still holds an id that no longer exists. The save must
  // fail with a message, keep the typed text and send no change signal.
  Store.delete_(Id);
  D->label_field->setText("Kept text");
  D->on_save();
  EXPECT_TRUE(D->is_editing());
  EXPECT_EQ(D->label_field->text(), "Kept text");
  EXPECT_TRUE(toasts(*D).contains(answer_repository::ANSWER_NOT_FOUND_MESSAGE));
  EXPECT_EQ(Changes, 0);
}

TEST_F(LibraryTest, DuplicateDeleteAndInsert) {
  const qint64 About = add("About us", "budget", {"ngo", "intro"});
  auto D = open(true, "Timeline");
  // The copy takes the label with a suffix and the tags, but its section is the caller's
  // "Timeline", not the original's "budget". It has no stamp because it is not stored yet, and
  // cancelling leaves one row.
  D->on_duplicate();
  EXPECT_EQ(D->label_field->text(), "About us (copy)");
  EXPECT_EQ(D->tags_field->text(), "ngo, intro");
  EXPECT_EQ(D->section_field->currentText(), "Timeline");
  EXPECT_TRUE(D->stamp_label->text().isEmpty());
  D->cancel_edit();

  Ask->Answer = QMessageBox::Cancel;
  D->on_delete();
  EXPECT_EQ(Store.count("org"), 1);
  ASSERT_EQ(Ask->Asked.size(), 1);
  EXPECT_TRUE(Ask->Asked[0].startsWith(QString::fromUtf8("Delete this answer? | \u201CAbout us\u201D will be removed")));
  {
    // The scripted prompter shows no window, so the question is built here from the dialog's own
    // texts for the screenshot. show() returns at once, unlike exec().
    QMessageBox Box(QMessageBox::Question, answer_library_dialog::DELETE_CONFIRM_TITLE,
                    QString::fromUtf8(answer_library_dialog::DELETE_CONFIRM_BODY).replace("{Label}", "About us"),
                    QMessageBox::Cancel | QMessageBox::Yes);
    // The label ends up in this text, so plain text keeps any markup in it from being rendered.
    Box.setTextFormat(Qt::PlainText);
    Box.show();
    shoot(Box, "delete_question");
  }
  D->on_insert();
  EXPECT_EQ(D->result(), QDialog::Accepted);
  EXPECT_EQ(D->inserted_snippet->Id, About);

  Ask->Answer = QMessageBox::Yes;
  // A second dialog on the same Store, with its signals added to the same counter. Changes ends at
  // 1 because the cancelled copy, the declined delete and the insert sent none.
  auto E = open(true);
  E->on_delete();
  EXPECT_EQ(Store.count("org"), 0);
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(E->title_label->text(), answer_library_dialog::EMPTY_DETAIL_TEXT);
  EXPECT_TRUE(toasts(*E).contains(QString::fromUtf8("Deleted \u201CAbout us\u201D")));
}

TEST_F(LibraryTest, StartModes) {
  const qint64 A = add("A");
  auto Both = open(true, {}, "<p>new</p>", A);
  EXPECT_TRUE(Both->is_editing());
  EXPECT_FALSE(Both->current()->Id) << "create wins over the id";
  // No answer has the id 999, so the dialog falls back to the stored one in view mode instead of
  // editing.
  auto Missing = open(true, {}, {}, 999);
  EXPECT_FALSE(Missing->is_editing());
  EXPECT_EQ(Missing->current()->Id, A);
  EXPECT_EQ(AnswerLibraryDialog::section_display(""), "Any section");
  // Stored keys are lower case and are shown with each word capitalised; an empty key reads "Any
  // section".
  EXPECT_EQ(AnswerLibraryDialog::section_display("theory of change"), "Theory Of Change");
}

}  // namespace
}  // namespace qz
