/*
 * Drives a shown AnswerPanel through render_snippets() and checks what a writer would see and what
 * the panel signals back. The fixture gives each test its own panel; content() flattens the list's
 * layout into strings, so a whole render can be compared in one step. Other tests click the real
 * buttons and collect the ids or texts the signals carry. A render rebuilds the list, so rows and
 * the toggle are looked up again after it and not held across it.
 */
#include "screens/proposal_maker/answers/panel.h"

#include "support/screenshots.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/qt_connect.h"

namespace qz {
namespace {

// The body is derived from the label, so a snippet is told apart by its label alone. An Id of
// nullopt stands for an answer with no id yet.
AnswerSnippet answer(std::optional<qint64> Id, const QString& Label, int Used = 0) {
  AnswerSnippet S;
  S.Id = Id;
  S.Label = Label;
  S.BodyHtml = "<p>Body of " + Label + "</p>";
  S.UsedCount = Used;
  return S;
}

// The list's content as text, top to bottom: label texts, toggle texts, and "row:<label>".
QStringList content(const AnswerPanel& Panel) {
  QStringList Out;
  for (int I = 0; I < Panel.list_layout->count(); ++I) {
    QLayoutItem* Item = Panel.list_layout->itemAt(I);
    // The "row:" prefix keeps a row distinct from a plain label with the same text. A spacer item
    // has no widget, and qobject_cast of null gives null, so it falls through to the last branch.
    if (auto* Row = qobject_cast<answer_panel::SnippetRow*>(Item->widget()))
      Out << "row:" + Row->label_label->text();
    else if (auto* Button = qobject_cast<QPushButton*>(Item->widget()))
      Out << Button->text();
    else if (auto* Label = qobject_cast<QLabel*>(Item->widget()))
      Out << Label->text();
    else if (Item->spacerItem())
      Out << "<stretch>";
  }
  return Out;
}

void shoot(QWidget& W, const char* Name) { test::grab_for_review(W, QStringLiteral("answers_"), QString::fromUtf8(Name)); }

class AnswerPanelTest : public ::testing::Test {
 protected:
  void SetUp() override { Panel.resize(320, 520); Panel.show(); }
  AnswerPanel Panel;
};

TEST_F(AnswerPanelTest, RendersEachCombinationOfLists) {
  const QString Heading = QString::fromUtf8("Matching this section \u2014 Budget");
  const QString Folded2 = QString::fromUtf8("\u25B8 Other answers (2)");
  const std::vector<AnswerSnippet> Two{answer(1, "A"), answer(2, "B")};
  // The two lists and the section decide the content: with both lists empty the empty-state texts
  // replace the heading; others alone bring the no-match line only when a section is named;
  // matches without others show no toggle.
  const struct {
    std::vector<AnswerSnippet> Matching, Others;
    QString Section;
    QStringList Expected;
  } Cases[] = {
      {{}, {}, "Budget", {"No saved answers yet", answer_panel::EMPTY_BODY, "<stretch>"}},
      {{}, Two, "Budget", {Heading, answer_panel::NO_MATCH_BODY, Folded2, "<stretch>"}},
      {{}, Two, "", {"All answers", Folded2, "<stretch>"}},
      {Two, {}, "Budget", {Heading, "row:A", "row:B", "<stretch>"}},
  };
  // One panel renders the cases in turn, so a widget left over from the case before would appear
  // as an extra entry.
  for (const auto& C : Cases) {
    Panel.render_snippets(C.Matching, C.Others, C.Section);
    EXPECT_EQ(content(Panel), C.Expected);
  }
  Panel.render_snippets({}, {}, "");
  shoot(Panel, "empty");
}

TEST_F(AnswerPanelTest, TheOtherAnswersOpenAndStayOpenAcrossRenders) {
  Panel.render_snippets({answer(1, "Fits")}, {answer(2, "X"), answer(3, "Y")}, "Budget");
  shoot(Panel, "matching");
  Panel.other_toggle_->click();
  // mid(2) skips the heading and "row:Fits", leaving the opened toggle and what follows it.
  EXPECT_EQ(content(Panel).mid(2), QStringList({QString::fromUtf8("\u25BE Other answers (2)"), "row:X", "row:Y", "<stretch>"}));
  shoot(Panel, "others_open");
  Panel.render_snippets({}, {}, "");  // no toggle shown: the open state stays
  Panel.render_snippets({}, {answer(4, "Z")}, "Timeline");
  EXPECT_EQ(content(Panel).mid(1), QStringList({answer_panel::NO_MATCH_BODY, QString::fromUtf8("\u25BE Other answers (1)"),
                                                "row:Z", "<stretch>"}));
  Panel.other_toggle_->click();
  EXPECT_FALSE(Panel.is_other_expanded());
  // An empty label set here reads "Any section" once the click rebuilds the list, while an empty
  // section passed to render_snippets() reads "All answers".
  Panel.set_section_label("");
  Panel.other_toggle_->click();
  EXPECT_EQ(content(Panel).mid(0, 2), QStringList({QString::fromUtf8("Matching this section \u2014 Any section"),
                                                   answer_panel::NO_MATCH_BODY}));
}

TEST_F(AnswerPanelTest, RowsShowTheirUseAndSignalTheirId) {
  // The label holds "&" and tags on purpose: it must appear letter for letter. The draft has no
  // id, and its signals carry 0.
  Panel.render_snippets({answer(7, "M&E <b>plan</b>", 3), answer(std::nullopt, "Draft")}, {}, "M&E");
  const auto Rows = Panel.list_container->findChildren<answer_panel::SnippetRow*>();
  ASSERT_EQ(Rows.size(), 2);
  EXPECT_EQ(Rows[0]->count_label->text(), QString::fromUtf8("used 3\u00D7"));
  EXPECT_EQ(Rows[0]->label_label->textFormat(), Qt::PlainText);
  EXPECT_EQ(Rows[0]->insert_button->accessibleName(), "Insert answer M&E <b>plan</b>");
  EXPECT_EQ(Rows[1]->count_label->text(), QString::fromUtf8("used 0\u00D7"));
  std::vector<int> Insert, Edit;
  qz::connect(&Panel, &AnswerPanel::InsertRequested, &Panel, [&](int Id) { Insert.push_back(Id); });
  qz::connect(&Panel, &AnswerPanel::EditRequested, &Panel, [&](int Id) { Edit.push_back(Id); });
  Rows[0]->insert_button->click();
  Rows[1]->insert_button->click();
  Rows[1]->edit_button->click();
  EXPECT_EQ(Insert, std::vector<int>({7, 0}));
  EXPECT_EQ(Edit, std::vector<int>({0}));
}

TEST_F(AnswerPanelTest, AnInsertThatRebuildsThePanelAtOnceIsSafe) {
  const std::vector<AnswerSnippet> One{answer(1, "A")};
  Panel.render_snippets(One, {}, "S");
  int Calls = 0;
  // The slot renders again while the button's click is still being delivered, so the row that sent
  // the signal has to outlive the handler.
  qz::connect(&Panel, &AnswerPanel::InsertRequested, &Panel, [&](int) {
    ++Calls;
    Panel.render_snippets(One, {}, "S");
  });
  Panel.list_container->findChild<answer_panel::SnippetRow*>()->insert_button->click();
  // Runs the deletions put off by the rebuild now, so that trouble from the old row shows up
  // inside this test.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(content(Panel), QStringList({QString::fromUtf8("Matching this section \u2014 S"), "row:A", "<stretch>"}));
}

TEST_F(AnswerPanelTest, SearchAndManageSignals) {
  QStringList Search;
  int Manage = 0;
  qz::connect(&Panel, &AnswerPanel::SearchChanged, &Panel, [&](const QString& T) { Search << T; });
  qz::connect(&Panel, &AnswerPanel::ManageRequested, &Panel, [&] { ++Manage; });
  // The signal carries the text as typed, blanks included; search_text() returns it trimmed.
  Panel.search_field->setText("  budget  ");
  EXPECT_EQ(Search.last(), "  budget  ");
  EXPECT_EQ(Panel.search_text(), "budget");
  Panel.search_field->setText("   ");
  EXPECT_EQ(Panel.search_text(), "");
  Panel.search_field->clear();
  EXPECT_EQ(Search.last(), "");
  Panel.manage_button->click();
  EXPECT_EQ(Manage, 1);
  EXPECT_EQ(Panel.manage_button->text(), QString::fromUtf8("📚 Manage Library…"));
}

TEST_F(AnswerPanelTest, ARenderAfterTheListIsGoneChangesNothing) {
  Panel.render_snippets({answer(1, "A")}, {}, "S");
  // Deleting the container takes its child widgets along, and the guarded pointer becomes null.
  // The next render must then stop before it makes a toggle, although it is given another answer.
  delete Panel.list_container.data();
  Panel.render_snippets({}, {answer(2, "B")}, "T");
  EXPECT_TRUE(Panel.other_toggle_.isNull());
  EXPECT_FALSE(Panel.is_other_expanded());
}

}  // namespace
}  // namespace qz
