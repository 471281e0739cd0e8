/*
 * Drives the budget template screen through its buttons, slots and table cells, then checks both
 * what it shows and what it stored. Fixture tests start from an emptied store, and templates are
 * added before the screen is built, because the helper that adds them does not tell an open
 * screen. Prompts are answered from a script that must be filled before the action that asks. The
 * central rule under test is that a table edit is saved before the screen moves on, and that a
 * refused or failed save keeps the edit.
 */
#include "screens/budget_templates/budget_templates_screen.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>

#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QCoreApplication>
#include <QImage>

#include <cstdlib>

#include <deque>
#include <functional>
#include <memory>

#include "core/db.h"
#include "core/unsaved_work.h"
#include "repositories/budget_repository.h"
#include "screens/ngo_profile/widgets_common.h"
#include "support/store_fault.h"
#include "widgets/prompter.h"

namespace qz {
namespace {

using namespace budget_templates;

// Answers name prompts and questions from queues, and keeps what was asked.
class ScriptedPrompter : public Prompter {
 public:
  // An empty queue acts like a cancelled prompt, and a queued nullopt does the same for one prompt
  // in the middle of a script. The prompt is logged as title, label and prefilled text joined by
  // bars, which lets a test check the suggested name as well.
  std::optional<QString> get_text(QWidget*, const QString& Title, const QString& Label, const QString& Text) override {
    Asked << Title + "|" + Label + "|" + Text;
    if (Names.empty()) return std::nullopt;
    const std::optional<QString> Answer = Names.front();
    Names.pop_front();
    return Answer;
  }
  QMessageBox::StandardButton question(QWidget*, const QString& Title, const QString& Text,
                                       QMessageBox::StandardButtons) override {
    Asked << Title + "|" + Text;
    return Answer;
  }
  // Unlike question(), this also keeps the default button, so Defaults has entries only for
  // prompts that named one.
  QMessageBox::StandardButton question_with_default(QWidget*, const QString& Title, const QString& Text,
                                                    QMessageBox::StandardButtons,
                                                    QMessageBox::StandardButton Default) override {
    Asked << Title + "|" + Text;
    Defaults << Default;
    return Answer;
  }
  std::deque<std::optional<QString>> Names;
  QMessageBox::StandardButton Answer = QMessageBox::Cancel;
  QList<QMessageBox::StandardButton> Defaults;
  QStringList Asked;
};

class BudgetTemplatesScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests count rows and refer to them by position, so templates already in the store would
    // upset them.
    for (const BudgetTemplate& T : Store.list_templates()) Store.delete_template(*T.Id);
    Ask = std::make_shared<ScriptedPrompter>();
    prompter::set_current(Ask);
  }
  // The current prompter is set for the whole program, so the script must not outlast its test.
  void TearDown() override { prompter::set_current(nullptr); }
  // The id stays unset, so save_template() makes a new row and returns its id, which tests use to
  // select the template and to read it back.
  std::int64_t add(const QString& Name, std::vector<BudgetTemplateCategory> Categories = {},
                   const QString& Org = "default") {
    BudgetTemplate T;
    T.OrganizationId = Org;
    T.Name = Name;
    T.Categories = std::move(Categories);
    return Store.save_template(T);
  }
  static BudgetTemplateCategory cat(const QString& Name, double Percent, bool IsLocked = false) {
    BudgetTemplateCategory C;
    C.Name = Name;
    C.DefaultPercent = Percent;
    C.IsLocked = IsLocked;
    return C;
  }
  static QStringList list(const BudgetTemplatesScreen& S) {
    QStringList Out;
    for (int I = 0; I < S.template_list->count(); ++I) Out << S.template_list->item(I)->text();
    return Out;
  }
  // Toasts are found by class name among the screen's descendants. Earlier ones may still be
  // there, so tests look for a text in the list and do not compare the whole list.
  static QStringList toasts(const QWidget& S) {
    QStringList Texts;
    for (auto* Label : S.findChildren<QLabel*>())
      if (Label->parentWidget() && Label->parentWidget()->inherits("qz::Toast")) Texts << Label->text();
    return Texts;
  }
  // A key pressed and released on the widget that has the keyboard focus, as a keyboard would.
  static void press(Qt::Key Key, const QString& Text = {}) {
    for (const QEvent::Type Type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent Event(Type, Key, Qt::NoModifier, Text);
      // The focus is looked up again for each event: when the press of Tab moves it, the release
      // goes to the newly focused widget. Some widget must have the focus, or there is nothing to
      // send to.
      QApplication::sendEvent(QApplication::focusWidget(), &Event);
    }
  }
  static void type(const QString& Text) {
    // Qt's key codes for letters and digits equal the upper-case character codes, so 'a' is sent
    // as Qt::Key_A with the text "a", and '3' as Qt::Key_3.
    for (const QChar C : Text) press(Qt::Key(C.toUpper().unicode()), QString(C));
  }
  static QDoubleSpinBox* spin(const BudgetTemplatesScreen& S, int Row) {
    return qobject_cast<QDoubleSpinBox*>(S.category_table->cellWidget(Row, COLUMN_PERCENT));
  }
  // Separate from the screen under test, so reading through it shows what really reached the
  // database.
  BudgetRepository Store;
  std::shared_ptr<ScriptedPrompter> Ask;
};

TEST(BudgetTemplatesPure, TotalStatesLabelsAndColumnWidths) {
  // A total slightly over 100 still counts as full: 100.05 does, 100.1 does not.
  const std::vector<std::pair<double, const char*>> States{
      {0, "room"}, {99.9, "room"}, {100.0, "full"}, {100.05, "full"}, {100.1, "over"}};
  for (const auto& [Total, State] : States) EXPECT_EQ(total_percent_state(Total), State) << Total;
  BudgetTemplate T;
  T.Name = "Core costs";
  T.LastUsedAt = "2026-03-14T09:05:00";
  EXPECT_EQ(BudgetTemplatesScreen::list_label(T), "Core costs\n0 categories · 2026-03-14");
  T.Categories.resize(1);
  T.LastUsedAt.clear();
  EXPECT_EQ(BudgetTemplatesScreen::list_label(T), "Core costs\n1 category · never used");
  T.Categories.resize(2);
  EXPECT_TRUE(BudgetTemplatesScreen::list_label(T).endsWith("2 categories · never used"));
  // The signature leaves out the ids and rounds the share to four decimals, 12.34567 becoming
  // 12.3457, so digits beyond that do not count as a difference.
  EXPECT_EQ(BudgetTemplatesScreen::category_signature({{std::nullopt, std::nullopt, "A", 12.34567, true}}),
            BudgetTemplatesScreen::Signature({{"A", 12.3457, true}}));
}

// The four buttons under the list are one height, that of a button of the same look whose text
// has no symbol: a symbol drawn from a fallback face with taller lines ("⧉" of Duplicate) does not
// make its button taller than its neighbours.
TEST_F(BudgetTemplatesScreenTest, TheListButtonsAreOneHeightWhateverTheirSymbols) {
  BudgetTemplatesScreen S;
  S.resize(1000, 700);
  S.show();
  QCoreApplication::processEvents();
  std::unique_ptr<QPushButton> Plain(widgets_common::make_button(QStringLiteral("Duplicate"), QStringLiteral("ghost")));
  // This button is never shown, so its style has to be applied by hand before its size hint can be
  // compared.
  Plain->ensurePolished();
  const int Height = Plain->sizeHint().height();
  for (QPushButton* Button : {S.new_button, S.duplicate_button, S.rename_button, S.delete_button}) {
    EXPECT_EQ(Button->height(), Height) << Button->text().toStdString();
    EXPECT_EQ(Button->sizeHint().height(), Height) << Button->text().toStdString();
  }
  // And the text stands in the middle, as in its neighbour of the same look: the ink of each
  // button, inside its border, is centred within two pixels of the button's middle.
  for (QPushButton* Button : {S.duplicate_button, S.rename_button}) {
    const QImage Picture = Button->grab().toImage();
    const QColor Ground = Picture.pixelColor(Picture.width() / 2, 3);
    double Sum = 0;
    int Count = 0;
    for (int Y = 3; Y < Picture.height() - 3; ++Y) {
      for (int X = 6; X < Picture.width() - 6; ++X) {
        const QColor Pixel = Picture.pixelColor(X, Y);
        // A pixel counts as ink when its three channels together differ from the background by
        // more than 120, which leaves out faint edge smoothing.
        if (std::abs(Pixel.red() - Ground.red()) + std::abs(Pixel.green() - Ground.green()) +
                std::abs(Pixel.blue() - Ground.blue()) > 120) {
          Sum += Y;
          ++Count;
        }
      }
    }
    ASSERT_GT(Count, 0) << Button->text().toStdString();
    // Sum / Count is the mean row of the ink. Rows run from 0 to height - 1, so in a picture 32
    // rows high the middle is 15.5 and a mean from 13.5 to 17.5 passes.
    EXPECT_LE(std::abs(Sum / Count - (Picture.height() - 1) / 2.0), 2.0) << Button->text().toStdString();
  }
}

TEST_F(BudgetTemplatesScreenTest, ColumnWidthsFollowTheDefaultAndTheUsersShares) {
  BudgetTemplatesScreen S;
  // Down to a width of 160 the expected pairs leave 64 pixels for the rest of the table. Of what
  // remains the share column gets a third, at most 150 and at least 48: at 300 there are 236 to
  // divide, giving 78 and 158, while at 600 a third would be 178 and is cut to 150. At 100 both
  // columns stay at 48, although the table then has too little room.
  const std::vector<std::tuple<int, int, int>> Default{
      {600, 386, 150}, {514, 300, 150}, {513, 300, 149}, {300, 158, 78}, {200, 88, 48}, {160, 48, 48}, {100, 48, 48}};
  for (const auto& [Available, Category, Percent] : Default)
    EXPECT_EQ(S.column_widths_for(Available), std::make_pair(Category, Percent)) << Available;
  S.column_fractions_ = std::make_pair(0.5, 0.25);
  // Stored fractions apply to the whole available width: half and a quarter of 800 are 400 and
  // 200. In a narrow table they give way: at 200 the category would get 100 but is held to 86, and
  // at 150 a quarter would be 37 and is raised to 48.
  const std::vector<std::tuple<int, int, int>> User{{800, 400, 200}, {400, 200, 100}, {200, 86, 50}, {150, 58, 48}};
  for (const auto& [Available, Category, Percent] : User)
    EXPECT_EQ(S.column_widths_for(Available), std::make_pair(Category, Percent)) << Available;
  S.reset_category_column_widths();
  EXPECT_FALSE(S.column_fractions_);
}

TEST_F(BudgetTemplatesScreenTest, ShowsTheDefaultOrganisationsTemplatesAndTheTotalsState) {
  {
    BudgetTemplatesScreen Empty;
    // The screen is not shown here, so isVisible() would be false for its children whatever their
    // state; isHidden() tells whether a widget itself is hidden.
    EXPECT_TRUE(Empty.category_table->isHidden());
    EXPECT_FALSE(Empty.empty_label->isHidden());
    EXPECT_FALSE(Empty.new_button->isHidden());
  }
  add("Elsewhere", {}, "other");
  add("Core", {cat("Staff", 50), cat("Rent", 30, true), cat("Travel", 20)});
  BudgetTemplatesScreen S;
  EXPECT_EQ(list(S), QStringList({"Core\n3 categories · never used"}));
  EXPECT_EQ(S.editor_title_label->text(), "Core");
  EXPECT_EQ(S.category_table->item(1, COLUMN_LOCK)->checkState(), Qt::Checked);
  EXPECT_EQ(S.total_label->text(), "Defaults total 100.0% — fully allocated.");
  EXPECT_FALSE(S.add_category_button->isEnabled());
  // 60 + 30 + 20 is 110. With 40 in the first row the total falls to 90, which opens the add
  // button again.
  spin(S, 0)->setValue(60);
  EXPECT_EQ(S.total_label->text(), "Defaults total 110.0% — over 100%. Lower a row before adding another category.");
  spin(S, 0)->setValue(40);
  EXPECT_TRUE(S.add_category_button->isEnabled());
  S.on_add_category();
  EXPECT_EQ(S.category_table->rowCount(), 4);
  EXPECT_EQ(S.collect_categories().back().Name, "New category");
  S.category_table->item(3, COLUMN_CATEGORY)->setText("   ");
  EXPECT_EQ(S.collect_categories().size(), 3u) << "a blank name is left out";
  S.category_table->setCurrentCell(-1, -1);
  S.on_remove_category();
  EXPECT_TRUE(toasts(S).contains("Select a category to remove."));
}

TEST_F(BudgetTemplatesScreenTest, NewDuplicateRenameDeleteAndSave) {
  const std::int64_t Core = add("Core", {cat("Staff", 60)});
  BudgetTemplatesScreen S;
  // The typed name is trimmed and compared without regard to case, so it clashes with "Core"; the
  // message quotes the trimmed text.
  Ask->Names = {QString("  core  ")};
  S.on_new_template();
  EXPECT_TRUE(toasts(S).contains("A template named \"core\" already exists."));
  Ask->Names = {QString("  Field  ")};
  S.on_new_template();
  EXPECT_EQ(S.open_template()->Name, "Field");
  EXPECT_EQ(S.category_table->rowCount(), 0);
  Ask->Names = {QString("   ")};
  S.on_new_template();
  EXPECT_EQ(S.template_list->count(), 2);

  S.select_template(Core);
  Ask->Names = {QString("Core (copy)")};
  S.on_duplicate_template();
  EXPECT_EQ(S.open_template()->Name, "Core (copy)");
  EXPECT_EQ(S.open_template()->Categories.size(), 1u);
  EXPECT_EQ(Ask->Asked.last(), "Duplicate template|New name:|Core (copy)");

  S.select_template(Core);
  spin(S, 0)->setValue(70);
  Ask->Names = {QString("Field")};
  S.on_rename_template();
  EXPECT_TRUE(toasts(S).contains("A template named \"Field\" already exists."));
  EXPECT_EQ(S.open_template()->Name, "Core");
  EXPECT_EQ(spin(S, 0)->value(), 70.0) << "the edit stays as unsaved work";
  // The new name differs from the old only in case, so the clash check must not count the template
  // itself.
  Ask->Names = {QString("CORE")};
  S.on_rename_template();
  EXPECT_EQ(Store.get_template(Core)->Name, "CORE");
  EXPECT_EQ(Store.get_template(Core)->Categories[0].DefaultPercent, 70.0) << "a rename saves the table too";

  spin(S, 0)->setValue(100);
  S.on_add_category();  // full: nothing added
  EXPECT_EQ(S.category_table->rowCount(), 1);
  spin(S, 0)->setValue(100);
  S.on_save_template();
  EXPECT_TRUE(toasts(S).contains("Saved \"CORE\"."));

  Ask->Answer = QMessageBox::Cancel;
  S.on_delete_template();
  EXPECT_EQ(Ask->Asked.last(),
            "Delete template?|Delete \"CORE\"?\n\nProposals already built from it keep their own copy of the numbers.");
  EXPECT_EQ(Ask->Defaults.last(), QMessageBox::Cancel);
  EXPECT_TRUE(Store.get_template(Core));
  Ask->Answer = QMessageBox::Yes;
  S.on_delete_template();
  EXPECT_FALSE(Store.get_template(Core));
  EXPECT_EQ(S.template_list->count(), 2);
}

// A new category is named, then Tab, then its share is typed: Tab leaves the name cell for the
// share of the same row, and the share typed replaces the 0 % the row started with. The table
// has had the keyboard before, as it has for a user who walked through the page or worked on
// another template, so the view's own first-focus choice of a current cell plays no part.
TEST_F(BudgetTemplatesScreenTest, TabFromANewCategorysNameMovesToTheShareOfItsRow) {
  add("Core", {cat("Staff", 40), cat("Rent", 10)});
  BudgetTemplatesScreen S;
  S.resize(1400, 900);
  S.show();
  // focusWidget() reports a widget only in the active window.
  QApplication::setActiveWindow(&S);
  S.category_table->setFocus(Qt::TabFocusReason);
  S.template_list->setFocus(Qt::TabFocusReason);
  struct Case {
    const char* Name;
    std::function<void()> Open;
    int Row;
  };
  const Case Cases[] = {
      {"a row added to a template with rows", [] {}, 2},
      {"the first row of a new template",
       [&] {
         Ask->Names = {QString("Field")};
         S.new_button->click();
       },
       0},
  };
  for (const Case& Each : Cases) {
    Each.Open();
    // click() does not move the focus, so the test puts it where a real mouse click would.
    S.add_category_button->setFocus(Qt::MouseFocusReason);
    S.add_category_button->click();
    // These keys go wherever the focus is, so adding the row must already have opened the name
    // cell for editing, with typed text replacing the name the row started with.
    type(QStringLiteral("Activities"));
    press(Qt::Key_Tab);
    type(QStringLiteral("35"));
    ASSERT_EQ(S.category_table->rowCount(), Each.Row + 1) << Each.Name;
    EXPECT_EQ(QApplication::focusWidget(), spin(S, Each.Row)) << Each.Name;
    EXPECT_EQ(S.category_table->item(Each.Row, COLUMN_CATEGORY)->text(), "Activities") << Each.Name;
    EXPECT_EQ(spin(S, Each.Row)->value(), 35.0) << Each.Name;
    for (int Row = 0; Row < Each.Row; ++Row) EXPECT_NE(spin(S, Row)->value(), 35.0) << Each.Name << " row " << Row;
  }
}

TEST_F(BudgetTemplatesScreenTest, LeavingOrQuittingSavesTheTableAndARefusalStays) {
  const std::int64_t A = add("A", {cat("Staff", 40)});
  const std::int64_t B = add("B", {cat("Rent", 10)});
  BudgetTemplatesScreen S;
  S.select_template(A);
  // The result lists the work that could not be saved; empty means nothing is left to save.
  EXPECT_TRUE(S.save_pending_changes().isEmpty()) << "untouched";
  spin(S, 0)->setValue(45);
  S.template_list->setCurrentRow(1);  // another template: the edit is stored first
  EXPECT_EQ(Store.get_template(A)->Categories[0].DefaultPercent, 45.0);
  EXPECT_EQ(S.open_template()->Id, B);

  S.category_table->item(0, COLUMN_LOCK)->setCheckState(Qt::Checked);
  EXPECT_TRUE(S.save_pending_changes().isEmpty());
  EXPECT_TRUE(Store.get_template(B)->Categories[0].IsLocked);

  // Another template with the open one's name, written behind the store's back.
  db::Connection Conn(Store.DbPath);
  // The direct insert passes by the store's own check for names, leaving 'b' beside 'B', which
  // clash when case is ignored.
  Conn.run("INSERT INTO budget_templates (OrganizationId, Name, CreatedAt, UpdatedAt) VALUES ('default', 'b', '', '')");
  spin(S, 0)->setValue(20);
  EXPECT_EQ(S.save_pending_changes(), QStringList({"budget template “B”"}));
  // Asking again gives the same answer: a refused save leaves the edit pending.
  EXPECT_EQ(S.save_pending_changes(), QStringList({"budget template “B”"}));
  S.template_list->setCurrentRow(0);
  EXPECT_EQ(S.open_template()->Id, B) << "a refused save keeps the template open";
  EXPECT_TRUE(toasts(S).contains("A template named \"B\" already exists."));
  S.on_new_template();  // cancelled prompt: nothing
  Ask->Names = {QString("C")};
  S.on_new_template();
  EXPECT_FALSE(Store.find_template_by_name("C", "default")) << "New does not leave an unsaved, refused table";
}

// The save before close or sign-out that fails lists the open template by its name, in the
// screen the navigation calls Budget: never the screen's class.
TEST_F(BudgetTemplatesScreenTest, AFailedSaveBeforeLeavingNamesTheTemplateAndTheScreen) {
  {
    BudgetTemplatesScreen Empty;
    ASSERT_FALSE(Empty.open_template());
    EXPECT_EQ(Empty.unsaved_work_name(), QStringLiteral("changes in Budget"));
  }
  struct Case {
    const char* What;
    QString Name;
    QString Listed;
  };
  for (const Case& C : {Case{"a plain name", QStringLiteral("Field costs"), QStringLiteral("budget template \u201CField costs\u201D in Budget")},
                        Case{"markup and quotes", QStringLiteral("<b>\"R&D\"</b>"),
                             QStringLiteral("budget template \u201C<b>\"R&D\"</b>\u201D in Budget")}}) {
    SCOPED_TRACE(C.What);
    const std::int64_t Id = add(C.Name, {cat("Staff", 40)});
    BudgetTemplatesScreen S;
    S.select_template(Id);
    spin(S, 0)->setValue(45);
    QStringList Lost;
    {
      // The store refuses writes only while Fault lives; the closing brace lifts that before the
      // second attempt.
      test::StoreFault Fault(test::StoreFault::Kind::ReadOnly);
      Lost = unsaved_work::save_all_pending_work({&S});
    }
    EXPECT_EQ(Lost, QStringList{C.Listed});
    EXPECT_EQ(Store.get_template(Id)->Categories[0].DefaultPercent, 40.0);
    EXPECT_TRUE(unsaved_work::save_all_pending_work({&S}).isEmpty()) << "saved once the store takes it";
    EXPECT_EQ(Store.get_template(Id)->Categories[0].DefaultPercent, 45.0);
    Store.delete_template(Id);
  }
}

}  // namespace
}  // namespace qz
