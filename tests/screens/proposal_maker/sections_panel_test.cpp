#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLayout>
#include <QVBoxLayout>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QImage>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "core/qt_connect.h"
#include "screens/ngo_profile/widgets_common.h"
#include "screens/proposal_maker/section_rows.h"
#include "screens/proposal_maker/panels/sections_checklist.h"
#include "support/temp_dir.h"
#include "widgets/hover_bold_tab_widget.h"
#include "widgets/interaction_polish.h"
#include "support/wait.h"
#include "widgets/event_wait.h"
#include "widgets/prompter.h"

namespace qz {
namespace {

namespace sp = side_panels;

SectionStatus row(const QString& Name, bool IsPresent, const QString& Origin = {}, bool HasBody = true,
                  std::vector<SectionStatus> Subs = {}, bool IsCustom = false) {
  SectionStatus S;
  S.Name = Name;
  S.IsPresent = IsPresent;
  S.Origin = IsPresent && Origin.isEmpty() ? QStringLiteral("auto") : Origin;
  S.HasBodyContent = HasBody;
  S.SubSections = std::move(Subs);
  S.IsCustom = IsCustom;
  S.DuplicateCount = IsPresent ? 1 : 0;
  return S;
}

std::vector<SectionStatus> sample_rows() {
  return {row("Problem Statement", true), row("Objectives", true, {}, true, {row("General Objective", false),
                                                                             row("Specific Objectives", true)}),
          row("Budget", false), row("Our Partners", false, {}, false, {}, true)};
}

// Count rows named "Part <First>", "Part <First + 1>", ..., every third one missing.
std::vector<SectionStatus> numbered_rows(int Count, int First) {
  std::vector<SectionStatus> Rows;
  for (int I = 0; I < Count; ++I) Rows.push_back(row(QStringLiteral("Part %1").arg(First + I), I % 3 != 0));
  return Rows;
}

// A panel shown alone in Window, as tall as a laptop's side panel.
QPointer<SectionsPanel> shown_panel(QWidget& Window) {
  QPointer<SectionsPanel> Panel = new SectionsPanel();
  (new QVBoxLayout(&Window))->addWidget(Panel);
  Window.resize(420, 600);
  Window.show();
  return Panel;
}

// The arguments of every emission of one signal.
template <class... A>
struct Spy {
  std::vector<std::tuple<std::decay_t<A>...>> Calls;
  template <class Sender>
  Spy(Sender* From, void (Sender::*Signal)(A...)) {
    qz::connect(From, Signal, From, [this](A... Values) { Calls.emplace_back(Values...); });
  }
  qsizetype size() const { return qsizetype(Calls.size()); }
};

void click(QWidget* Target, QPoint At, bool IsDouble = false, Qt::KeyboardModifiers Keys = {}) {
  QMouseEvent Press(QEvent::MouseButtonPress, At, Target->mapToGlobal(At), Qt::LeftButton, Qt::LeftButton, Keys);
  QMouseEvent Release(QEvent::MouseButtonRelease, At, Target->mapToGlobal(At), Qt::LeftButton, Qt::NoButton, Keys);
  QApplication::sendEvent(Target, &Press);
  QApplication::sendEvent(Target, &Release);
  if (IsDouble) {
    QMouseEvent Double(QEvent::MouseButtonDblClick, At, Target->mapToGlobal(At), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(Target, &Double);
    QApplication::sendEvent(Target, &Release);
  }
}

class MenuPrompter : public Prompter {
 public:
  QStringList Menus;
  std::optional<QString> Typed;
  QString Choose;
  QAction* exec_menu(QMenu* Menu, const QPoint&) override {
    QAction* Picked = nullptr;
    for (QAction* A : Menu->actions()) {
      Menus << A->text();
      if (A->text() == Choose) Picked = A;
    }
    if (Picked) Picked->trigger();
    return Picked;
  }
  std::optional<QString> get_text(QWidget*, const QString& Title, const QString& Label, const QString&) override {
    Menus << Title + " | " + Label;
    return Typed;
  }
};

class SectionsPanelTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    Ask = std::make_shared<MenuPrompter>();
    prompter::set_current(Ask);
    Panel = std::make_unique<SectionsPanel>();
    Panel->resize(400, 600);
  }
  void TearDown() override { prompter::set_current(nullptr); }
  QPoint centre_of(const QString& Name) {
    return Panel->list_widget->visualItemRect(Panel->item_of(Name)).center();
  }
  std::shared_ptr<MenuPrompter> Ask;
  std::unique_ptr<SectionsPanel> Panel;
};

TEST_F(SectionsPanelTest, BeforeTheFirstRenderingNothingCanBeGenerated) {
  EXPECT_EQ(Panel->count_label->text(), "0 of 0 sections present");
  EXPECT_EQ(Panel->list_widget->count(), 0);
  EXPECT_FALSE(Panel->generate_button->isEnabled());
  EXPECT_EQ(Panel->generate_button->text(), "⚡ Generate section");
  EXPECT_EQ(Panel->generate_button->toolTip(), "Select a section to generate");
  EXPECT_TRUE(Panel->generate_button->property(interaction_polish::BUTTON_BOLD_WIDTH_RESERVED_PROPERTY).toBool());
  EXPECT_FALSE(Panel->pause_button->isVisibleTo(Panel.get()));
  Panel->render_sections({row("Our Partners", true, {}, true, {}, true)});
  EXPECT_EQ(Panel->count_label->text(), "0 of 0 sections present");
  EXPECT_EQ(Panel->progress_bar->maximum(), 1);
}

TEST_F(SectionsPanelTest, AnAmpersandInASectionNameIsShownAndMakesNoShortcut) {
  Panel->render_sections({row("M&E", false)});
  Panel->select_sections({"M&E"});
  ASSERT_TRUE(Panel->generate_button->isEnabled());
  EXPECT_TRUE(QKeySequence::mnemonic(Panel->generate_button->text()).isEmpty()) << Panel->generate_button->text().toStdString();
  EXPECT_TRUE(Panel->generate_button->text().contains("M&&E"));
}

TEST_F(SectionsPanelTest, RenderCountsStandardRowsKeepsTheSelectionAndMarksDraggableRows) {
  Panel->render_sections(sample_rows(), "Specific Objectives");
  EXPECT_EQ(Panel->list_widget->count(), 6);
  EXPECT_EQ(Panel->count_label->text(), "2 of 3 sections present");
  EXPECT_EQ(Panel->progress_bar->value(), 2);
  const auto draggable = [&] {
    QStringList Names;
    for (int I = 0; I < Panel->list_widget->count(); ++I) {
      QListWidgetItem* Item = Panel->list_widget->item(I);
      const bool Role = Item->data(sp::SECTION_DRAGGABLE_ROLE).toBool();
      EXPECT_EQ(Role, bool(Item->flags() & Qt::ItemIsDragEnabled));
      EXPECT_FALSE(Item->flags() & Qt::ItemIsDropEnabled);
      if (Role) Names << Item->data(sp::SECTION_NAME_ROLE).toString();
    }
    return Names;
  };
  EXPECT_EQ(draggable(), QStringList({"Problem Statement", "Objectives"}));
  Panel->render_sections(sample_rows(), {}, std::nullopt, QSet<QString>{"Objectives"});
  EXPECT_EQ(draggable(), QStringList({"Objectives"}));
  Panel->render_sections(sample_rows(), {}, std::nullopt, QSet<QString>{});
  EXPECT_EQ(draggable(), QStringList());

  Panel->select_sections({"Budget", "Problem Statement"});
  EXPECT_EQ(Panel->selected_generatable_names(), QStringList({"Problem Statement", "Budget"}));
  EXPECT_TRUE(Panel->generate_button->isEnabled());
  EXPECT_EQ(Panel->generate_button->accessibleName(), "⚡ Generate Problem Statement, Budget");
  std::vector<SectionStatus> Fewer = sample_rows();
  Fewer.erase(Fewer.begin());
  Panel->render_sections(Fewer);
  EXPECT_EQ(Panel->selected_generatable_names(), QStringList({"Budget"}));
  EXPECT_EQ(Panel->generate_button->toolTip(), "Writes the Budget section from your profile and grant call");

  Spy<const QStringList&> Generate(Panel.get(), &SectionsPanel::GenerateRequested);
  Panel->generate_button->click();
  ASSERT_EQ(Generate.size(), 1);
  EXPECT_EQ(std::get<0>(Generate.Calls[0]), QStringList({"Budget"}));
}

// A batch's renders, then changes of level, listing and duplicates: after each, the panel shows
// what a panel drawn afresh from the same rows shows, and a row whose section stays listed at
// its level keeps its widget (unless a name is listed twice, which rebuilds the list).
TEST_F(SectionsPanelTest, ARowKeepsItsWidgetAndLooksAsIfBuiltAfresh) {
  const QString Queued = sp::GENERATION_BADGE_QUEUED, Generating = sp::GENERATION_BADGE_GENERATING;
  const QString Done = sp::GENERATION_BADGE_DONE, Retry = sp::GENERATION_BADGE_RETRY;
  const auto objectives = [](bool IsPresent) {
    return row("Objectives", IsPresent, {}, true, {row("General Objective", false), row("Specific Objectives", false)});
  };
  const auto twice = [](SectionStatus S) {
    S.DuplicateCount = 2;
    return S;
  };
  const SectionStatus Partners = row("Our Partners", false, {}, false, {}, true);
  const SectionStatus Problem = row("Problem Statement", true, "generated");
  const SectionStatus Budget = row("Budget", true, "generated");
  struct Step {
    const char* What;
    std::vector<SectionStatus> Rows;
    QString Current;
    std::optional<QMap<QString, QString>> Badges;
    std::optional<QSet<QString>> Draggable;
  };
  const std::vector<Step> Steps{
      {"queued",
       {row("Problem Statement", false), objectives(false), row("Budget", false), Partners},
       {},
       QMap<QString, QString>{{"Problem Statement", Queued}, {"Budget", Queued}},
       {}},
      {"generating",
       {row("Problem Statement", false), objectives(false), row("Budget", false), Partners},
       {},
       QMap<QString, QString>{{"Problem Statement", Generating}, {"Budget", Queued}},
       {}},
      {"placed: to the top",
       {Problem, objectives(false), row("Budget", false), Partners},
       "Problem Statement",
       QMap<QString, QString>{{"Problem Statement", Done}, {"Budget", Generating}},
       QSet<QString>{"Problem Statement"}},
      {"second placed, one retry",
       {Problem, Budget, objectives(false), Partners},
       "Budget",
       QMap<QString, QString>{{"Problem Statement", Done}, {"Budget", Done}, {"Objectives", Retry}},
       std::nullopt},
      {"batch over: no badges", {Problem, Budget, objectives(false), Partners}, {}, std::nullopt, std::nullopt},
      {"a sub-section made top level, one row gone, an empty body",
       {Problem, row("Specific Objectives", true, "manual", false, {}, true), row("Budget", true, "manual", false),
        row("Objectives", false, {}, true, {row("General Objective", false)})},
       {},
       std::nullopt,
       QSet<QString>{"Budget"}},
      {"written again, one heading twice",
       {twice(Problem), row("Specific Objectives", true, "manual", true, {}, true), Budget, objectives(true)},
       {},
       std::nullopt,
       std::nullopt},
      {"a name listed twice", {Problem, Budget, objectives(true), row("Budget", false, {}, true, {}, true)}, {}, {}, {}},
      {"listed once again", {Problem, Budget, objectives(true), Partners}, {}, {}, {}},
  };
  const auto names_are_unique = [](const SectionsPanel& P) {
    QSet<QString> Seen;
    for (int I = 0; I < P.list_widget->count(); ++I) Seen.insert(P.list_widget->item(I)->data(sp::SECTION_NAME_ROLE).toString());
    return Seen.size() == P.list_widget->count();
  };
  std::map<std::pair<QString, bool>, QPointer<SectionRowWidget>> Before;
  bool WasUnique = true;
  for (const Step& S : Steps) {
    Panel->render_sections(S.Rows, S.Current, S.Badges, S.Draggable);
    SectionsPanel Fresh;
    Fresh.resize(400, 600);
    Fresh.render_sections(S.Rows, S.Current, S.Badges, S.Draggable);
    EXPECT_EQ(test::describe_rows(*Panel), test::describe_rows(Fresh)) << S.What;
    const bool IsUnique = names_are_unique(*Panel);
    std::map<std::pair<QString, bool>, QPointer<SectionRowWidget>> Now;
    for (int I = 0; I < Panel->list_widget->count(); ++I) {
      auto* Row = qobject_cast<SectionRowWidget*>(Panel->list_widget->itemWidget(Panel->list_widget->item(I)));
      const std::pair<QString, bool> Key{Row->Name, Row->is_sub_section()};
      Now[Key] = Row;
      const auto Kept = Before.find(Key);
      if (IsUnique && WasUnique && Kept != Before.end()) {
        EXPECT_EQ(Kept->second.data(), Row) << S.What << ": " << Row->Name.toStdString() << " was built again";
      }
    }
    test::spin(0);
    for (const auto& [Key, Row] : Before) {
      if (IsUnique && WasUnique && Now.count(Key) != 0) {
        EXPECT_FALSE(Row.isNull()) << S.What;
      }
    }
    Before = std::move(Now);
    WasUnique = IsUnique;
  }
}

// Each row reads aloud as its section's name and state: in the document or not, and the badge it
// shows in words. A screen reader asks the list for its rows, which carry no text of their own.
TEST_F(SectionsPanelTest, EachRowIsNamedBySectionAndState) {
  SectionStatus Twice = row("Methodology", true);
  Twice.DuplicateCount = 2;
  Panel->render_sections({row("Problem Statement", true), row("Budget", false), row("Risks & Mitigation", true, "manual", false),
                          row("Timeline", true, "generated"), Twice,
                          row("Objectives", true, {}, true, {row("General Objective", false)})},
                         {}, QMap<QString, QString>{{"Budget", sp::GENERATION_BADGE_QUEUED}});
  const QStringList Expected{
      "Problem Statement, in the document",
      "Budget, not in the document, queued",
      "Risks & Mitigation, in the document, empty",
      "Timeline, in the document, generated",
      "Methodology, in the document, duplicate heading in document",
      "Objectives, in the document",
      "General Objective, not in the document",
  };
  Panel->show();
  QAccessibleInterface* List = QAccessible::queryAccessibleInterface(Panel->list_widget);
  ASSERT_NE(List, nullptr);
  ASSERT_EQ(List->childCount(), Expected.size());
  for (int I = 0; I < Expected.size(); ++I) {
    EXPECT_EQ(List->child(I)->text(QAccessible::Name), Expected[I]);
    EXPECT_EQ(Panel->list_widget->itemWidget(Panel->list_widget->item(I))->accessibleName(), Expected[I]);
  }
  // A state that changes is read anew.
  Panel->render_sections({row("Problem Statement", true), row("Budget", true, "generated")}, {},
                         QMap<QString, QString>{{"Budget", sp::GENERATION_BADGE_DONE}});
  ASSERT_EQ(List->childCount(), 2);
  EXPECT_EQ(List->child(1)->text(QAccessible::Name), "Budget, in the document, done");
}

TEST_F(SectionsPanelTest, GestureRoutingWaitsOneTurnAndFollowsTheRowState) {
  Panel->show();
  Panel->render_sections(sample_rows());
  Spy<const QString&> Insert(Panel.get(), &SectionsPanel::SectionCheckboxClicked);
  Spy<const QString&> Jump(Panel.get(), &SectionsPanel::SectionJumpRequested);
  // A shortcut with Ctrl sent to another widget before leaves the next plain click plain.
  QWidget Elsewhere;
  QKeyEvent Shortcut(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
  QApplication::sendEvent(&Elsewhere, &Shortcut);
  // Each gesture's signal comes a turn later; a busy machine may take long to give that turn.
  click(Panel->list_widget->viewport(), centre_of("Budget"));
  EXPECT_EQ(Insert.size(), 0) << "emitted during the click";
  ASSERT_TRUE(test::poll_until([&] { return Insert.size() == 1; }));
  EXPECT_EQ(std::get<0>(Insert.Calls[0]), "Budget");
  // The checkbox of a ticked section always jumps, never inserts.
  click(Panel->row_widget("Problem Statement")->checkbox_label, QPoint(3, 3));
  ASSERT_TRUE(test::poll_until([&] { return Jump.size() >= 1; }));
  test::spin(20);
  EXPECT_EQ(Insert.size(), 1);
  EXPECT_EQ(std::get<0>(Jump.Calls.back()), "Problem Statement");
  const qsizetype Jumps = Jump.size();
  click(Panel->list_widget->viewport(), centre_of("Objectives"), true);
  ASSERT_TRUE(test::poll_until([&] { return Jump.size() > Jumps; }));
  EXPECT_EQ(std::get<0>(Jump.Calls.back()), "Objectives");

  Panel->list_widget->setCurrentItem(Panel->item_of("Budget"));
  QKeyEvent Enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  EXPECT_TRUE(Panel->eventFilter(Panel->list_widget, &Enter));
  EXPECT_TRUE(test::poll_until([&] { return Insert.size() == 2; }));
  Panel->list_widget->setCurrentItem(nullptr);
  EXPECT_FALSE(Panel->eventFilter(Panel->list_widget, &Enter));

  // A click made with Ctrl or Shift held only selects: the plain click after it is the one routed.
  for (const Qt::KeyboardModifiers Keys : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
    const qsizetype Before = Insert.size();
    click(Panel->list_widget->viewport(), centre_of("Budget"), false, Keys);
    click(Panel->list_widget->viewport(), centre_of("Our Partners"));
    ASSERT_TRUE(test::poll_until([&] { return Insert.size() > Before && std::get<0>(Insert.Calls.back()) == "Our Partners"; }));
    EXPECT_EQ(Insert.size(), Before + 1) << "a click with keys held was routed";
  }

  // A panel destroyed before the next turn emits nothing.
  bool IsEmitted = false;
  auto* Doomed = new SectionsPanel();
  Doomed->render_sections(sample_rows());
  qz::connect(Doomed, &SectionsPanel::SectionCheckboxClicked, Panel.get(), [&] { IsEmitted = true; });
  Doomed->activate("Budget");
  delete Doomed;
  test::spin(20);
  EXPECT_FALSE(IsEmitted);
}

TEST_F(SectionsPanelTest, TheContextMenuAndTheCustomSectionDialog) {
  Panel->show();
  Panel->render_sections(sample_rows());
  Spy<const QString&> Remove(Panel.get(), &SectionsPanel::SectionRemoveRequested);
  Ask->Choose = "✕ Remove Section";
  Panel->on_context_menu_requested(centre_of("Budget"));
  Panel->on_context_menu_requested(QPoint(5, 5000));
  EXPECT_TRUE(Ask->Menus.isEmpty());
  Panel->on_context_menu_requested(centre_of("Problem Statement"));
  EXPECT_EQ(Ask->Menus, QStringList({"✕ Remove Section"}));
  ASSERT_EQ(Remove.size(), 1);
  EXPECT_EQ(std::get<0>(Remove.Calls[0]), "Problem Statement");

  Spy<const QString&> Custom(Panel.get(), &SectionsPanel::CustomSectionAddRequested);
  for (const std::optional<QString>& Typed : {std::optional<QString>("  Our Team \t"), std::optional<QString>("   "),
                                               std::optional<QString>()}) {
    Ask->Typed = Typed;
    Panel->add_custom_section_button->click();
  }
  ASSERT_EQ(Custom.size(), 1);
  EXPECT_EQ(std::get<0>(Custom.Calls[0]), "Our Team");
  EXPECT_EQ(Ask->Menus.last(), "Add Custom Section | Section name:");
}

TEST_F(SectionsPanelTest, ADropNamesTheNextWholeSectionOrNothing) {
  std::vector<SectionStatus> Rows = sample_rows();
  Rows.insert(Rows.begin() + 2, row("Timeline", true));
  Panel->render_sections(Rows);  // Problem Statement, Objectives, General, Specific, Timeline, Budget, Our Partners
  SectionsListWidget* List = Panel->list_widget;
  using P = SectionsListWidget;
  struct Case {
    const char* Dragged;
    const QObject* Source;
    int IndexRow;
    SectionsListWidget::DropIndicatorPosition Indicator;
    std::optional<QString> Before;
  };
  const QObject Stranger;
  const std::vector<Case> Cases{
      {"Timeline", List, -1, P::OnViewport, QString()},          // below the last row: to the end
      {"Timeline", List, 0, P::AboveItem, "Problem Statement"},  // in front of the first
      {"Timeline", List, 4, P::AboveItem, std::nullopt},         // just above itself
      {"Problem Statement", List, 2, P::BelowItem, "Timeline"},  // among Objectives' sub-sections
      {"Problem Statement", List, 5, P::OnItem, QString()},      // after Budget: nothing whole follows
      {"Timeline", &Stranger, 0, P::AboveItem, std::nullopt},    // another source
      {"", List, 0, P::AboveItem, std::nullopt},                 // no drag under way
  };
  for (const Case& C : Cases) EXPECT_EQ(List->drop_decision(C.Source, C.Dragged, C.IndexRow, C.Indicator), C.Before) << C.Dragged << " " << C.IndexRow;

  Spy<const QString&, const QString&> Move(Panel.get(), &SectionsPanel::SectionMoveRequested);
  Q_EMIT List->SectionDropped("Timeline", "");
  EXPECT_EQ(Move.size(), 0);
  test::spin(20);
  ASSERT_EQ(Move.size(), 1);
  EXPECT_EQ(std::get<1>(Move.Calls[0]), "");
  Panel->set_reorder_enabled(false);
  EXPECT_EQ(List->dragDropMode(), QAbstractItemView::NoDragDrop);
  EXPECT_FALSE(List->showDropIndicator());
}

TEST_F(SectionsPanelTest, GenerationStatesSwapTheButtonsAndShowProgress) {
  Panel->show();
  Panel->render_sections(sample_rows());
  Spy<> Pause(Panel.get(), &SectionsPanel::PauseRequested);
  Spy<> Resume(Panel.get(), &SectionsPanel::ResumeRequested);
  Spy<> Cancel(Panel.get(), &SectionsPanel::CancelRequested);
  Panel->set_generating(true);
  EXPECT_FALSE(Panel->generate_button->isVisible());
  EXPECT_TRUE(Panel->pause_button->isVisible());
  EXPECT_TRUE(Panel->generation_status_label->isVisible());
  EXPECT_EQ(Panel->list_widget->dragDropMode(), QAbstractItemView::NoDragDrop);
  Panel->set_warming_up();
  EXPECT_EQ(Panel->generation_progress_bar->maximum(), 0);
  EXPECT_EQ(Panel->generation_status_label->text(), "Loading AI model…");
  Panel->set_generation_progress(2, 0, "Budget");
  EXPECT_EQ(Panel->generation_progress_bar->maximum(), 1);
  EXPECT_EQ(Panel->generation_status_label->text(), "Generating 2 of 0 · \"Budget\" · streaming into editor");
  Panel->pause_button->click();
  EXPECT_EQ(Panel->pause_button->text(), "▶ Resume");
  EXPECT_EQ(Panel->pause_button->accessibleName(), "Resume generation");
  Panel->pause_button->click();
  EXPECT_EQ(Panel->pause_button->text(), "⏸ Pause");
  Panel->pause_button->click();
  Panel->cancel_button->click();
  EXPECT_EQ(Pause.size(), 2);
  EXPECT_EQ(Resume.size(), 1);
  EXPECT_EQ(Cancel.size(), 1);
  Panel->set_generating(false);
  EXPECT_EQ(Panel->pause_button->text(), "⏸ Pause");
  EXPECT_TRUE(Panel->generate_button->isVisible());
  EXPECT_FALSE(Panel->cancel_button->isVisible());
  EXPECT_GE(Panel->pause_button->minimumWidth(),
            QFontMetrics(SectionsPanel::bold_font(Panel->pause_button->font())).horizontalAdvance("▶ Resume"));
}

// Counts the paints every widget receives.
class PaintCounter : public QObject {
 public:
  PaintCounter() { qApp->installEventFilter(this); }
  ~PaintCounter() override { qApp->removeEventFilter(this); }
  int of(const QObject* Widget) const { return Paints.value(Widget); }
  int total() const {
    int Sum = 0;
    for (const int N : Paints) Sum += N;
    return Sum;
  }
  // Runs the loop until Widget has been painted, and then until the requests that follow its
  // change (layouts passed up the parents, the paint after them) have all been handled.
  bool settle(const QWidget* Widget) {
    const bool IsPainted = test::wait_until([&] { return of(Widget) > 0; }, 20000);
    for (int I = 0; I < 8; ++I) {
      QCoreApplication::sendPostedEvents();
      QApplication::processEvents();
    }
    return IsPainted;
  }
  QHash<const QObject*, int> Paints;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) ++Paints[Watched];
    return false;
  }
};

// Each step of one placed section (its badge turns to generating with the progress line, its
// heading lands, it is done and counted) reaches the screen in the next paint, never at once in
// the middle of the step, and repaints only what it changed: the other rows are not painted
// again and the list is not laid out anew.
TEST(SectionsPanelPaints, EachStepOfAPlacedSectionPaintsOnlyWhatItChanges) {
  const QString Generating = QString::fromUtf8(sp::GENERATION_BADGE_GENERATING);
  const QString Done = QString::fromUtf8(sp::GENERATION_BADGE_DONE);
  const QString Queued = QString::fromUtf8(sp::GENERATION_BADGE_QUEUED);
  const auto Rows = [](bool IsBudgetPresent) {
    return std::vector<SectionStatus>{row("Problem Statement", true), row("Budget", IsBudgetPresent, "generated"),
                                      row("Objectives", false)};
  };
  const auto Badges = [](const QString& Budget, const QString& Objectives) {
    return std::optional<QMap<QString, QString>>(QMap<QString, QString>{{"Budget", Budget}, {"Objectives", Objectives}});
  };
  // Laid out as on the screen: the panel is a page of tabs in a laid-out window.
  QWidget Window;
  auto* Tabs = new HoverBoldTabWidget();
  QPointer<SectionsPanel> Panel = new SectionsPanel();
  Tabs->addTab(Panel, "Sections");
  (new QVBoxLayout(&Window))->addWidget(Tabs);
  Window.resize(420, 700);
  Window.show();
  Panel->render_sections(Rows(false), {}, Badges(Queued, Queued));
  Panel->set_generating(true);
  Panel->set_warming_up();
  int SizeHintChanges = 0;
  qz::connect(Panel->list_widget->model(), &QAbstractItemModel::dataChanged, Panel.data(),
              [&](const QModelIndex&, const QModelIndex&, const QList<int>& Roles) {
                if (Roles.contains(Qt::SizeHintRole)) ++SizeHintChanges;
              });
  PaintCounter Counter;
  const auto settle = [&Counter](const QWidget* Widget) { return Counter.settle(Widget); };
  ASSERT_TRUE(settle(Panel->generation_status_label));

  struct Step {
    const char* Name;
    std::function<void()> Change;
    std::vector<QWidget*> Changed;
    // The changed row's parts that show what they showed before.
    std::vector<QWidget*> Kept;
  };
  SectionRowWidget* Budget = Panel->row_widget("Budget");
  // The row that becomes draggable takes new item flags: the list is not laid out for them.
  const std::vector<Step> Steps{
      {"generating",
       [&] {
         Panel->set_generation_progress(1, 2, "Budget");
         Panel->render_sections(Rows(false), {}, Badges(Generating, Queued));
       },
       {Budget->badge_label, Panel->generation_status_label, Panel->generation_progress_bar},
       {Budget->checkbox_label, Budget->drag_handle_label}},
      {"heading placed", [&] { Panel->render_sections(Rows(true), {}, Badges(Generating, Queued)); },
       {Budget->checkbox_label, Budget->drag_handle_label, Panel->count_label, Panel->progress_bar},
       {Budget->badge_label}},
      {"done", [&] { Panel->render_sections(Rows(true), {}, Badges(Done, Queued)); }, {Budget->badge_label},
       {Budget->checkbox_label, Budget->drag_handle_label}},
  };
  // The tallest stretch of the list painted in a step.
  struct TallestPaint : QObject {
    int Tallest = 0;
    bool eventFilter(QObject*, QEvent* Event) override {
      if (Event->type() == QEvent::Paint)
        Tallest = std::max(Tallest, static_cast<QPaintEvent*>(Event)->rect().height());
      return false;
    }
  } ListPaints;
  Panel->list_widget->viewport()->installEventFilter(&ListPaints);
  for (const Step& S : Steps) {
    SCOPED_TRACE(S.Name);
    ListPaints.Tallest = 0;
    Counter.Paints.clear();
    SizeHintChanges = 0;
    S.Change();
    EXPECT_EQ(Counter.total(), 0) << "painted in the middle of the step";
    EXPECT_TRUE(settle(S.Changed.front()));
    for (QWidget* Widget : S.Changed) EXPECT_GT(Counter.of(Widget), 0) << Widget->metaObject()->className();
    for (QWidget* Widget : S.Kept) EXPECT_EQ(Counter.of(Widget), 0) << "Budget's unchanged " << Widget->metaObject()->className();
    EXPECT_LT(ListPaints.Tallest, Panel->list_widget->viewport()->height()) << "the whole list was painted again";
    for (const char* Other : {"Problem Statement", "Objectives"}) {
      const SectionRowWidget* Row = Panel->row_widget(Other);
      for (const QWidget* Label : {static_cast<QWidget*>(Row->name_label), static_cast<QWidget*>(Row->badge_label),
                                   static_cast<QWidget*>(Row->checkbox_label)})
        EXPECT_EQ(Counter.of(Label), 0) << Other << " was painted again";
    }
    EXPECT_EQ(SizeHintChanges, 0) << "the list was laid out anew";
  }
  EXPECT_EQ(Panel->badge_of("Budget"), Done);
  EXPECT_EQ(Panel->count_label->text(), "2 of 3 sections present");
  EXPECT_EQ(Panel->progress_bar->value(), 2);
  EXPECT_EQ(Panel->generation_progress_bar->value(), 1);
}

// A row that becomes present moves up past the rows still missing: the list repaints the rows that
// changed place, not the rows above and below them, and the window then shows exactly what a
// fresh paint of it shows.
TEST(SectionsPanelPaints, ARowThatMovesRepaintsOnlyTheRowsThatChangedPlace) {
  QWidget Window;
  QPointer<SectionsPanel> Panel = new SectionsPanel();
  (new QVBoxLayout(&Window))->addWidget(Panel);
  Window.resize(420, 600);
  Window.show();
  Panel->render_sections({row("Problem Statement", true), row("Budget", false), row("Objectives", false),
                          row("Timeline", false)});
  PaintCounter Counter;
  const auto settle = [&Counter](const QWidget* Widget) { return Counter.settle(Widget); };
  ASSERT_TRUE(settle(Panel->row_widget("Timeline")->name_label));
  Counter.Paints.clear();
  Panel->render_sections({row("Problem Statement", true), row("Objectives", true, "generated"), row("Budget", false),
                          row("Timeline", false)});
  ASSERT_TRUE(settle(Panel->row_widget("Budget")->name_label));
  EXPECT_GT(Counter.of(Panel->row_widget("Objectives")->name_label), 0);
  for (const char* Still : {"Problem Statement", "Timeline"})
    EXPECT_EQ(Counter.of(Panel->row_widget(Still)->name_label), 0) << Still << " was painted again";
  ASSERT_EQ(Panel->list_widget->item(1)->data(sp::SECTION_NAME_ROLE).toString(), "Objectives");
  const QImage Shown = Window.screen()->grabWindow(Window.winId()).toImage();
  const QImage Fresh = Window.grab().toImage();
  ASSERT_EQ(Shown.size(), Fresh.size());
  EXPECT_EQ(Shown.convertToFormat(QImage::Format_RGB32), Fresh.convertToFormat(QImage::Format_RGB32))
      << "the window shows rows where they were before";
}

// A shown list lays every row out again for each row added or moved one by one: a refresh that
// adds, moves or drops many rows lays the list out once in each turn that builds rows, and ends
// with each row's widget where its item is.
TEST(SectionsPanelLayouts, ARefreshOfManyRowsLaysTheListOutOnce) {
  QWidget Window;
  const QPointer<SectionsPanel> Panel = shown_panel(Window);
  const auto rows = numbered_rows;
  std::vector<SectionStatus> Reordered = rows(300, 0);
  std::reverse(Reordered.begin(), Reordered.begin() + 100);
  Reordered.erase(Reordered.begin() + 150, Reordered.begin() + 200);
  const std::vector<SectionStatus> Extra = rows(100, 1000);
  Reordered.insert(Reordered.begin() + 20, Extra.begin(), Extra.end());
  struct Step {
    const char* What;
    std::vector<SectionStatus> Rows;
  };
  for (const Step& Each : {Step{"added to an empty list", rows(300, 0)}, Step{"added, moved and dropped", Reordered},
                           Step{"all replaced", rows(250, 5000)}}) {
    const int Before = Panel->list_widget->layouts_run();
    Panel->render_sections(Each.Rows);
    EXPECT_LE(Panel->list_widget->layouts_run() - Before, 1) << Each.What;
    ASSERT_TRUE(test::poll_until([&] { return !Panel->is_filling(); })) << Each.What;
    const int Turns = (int(Each.Rows.size()) + SectionsPanel::ROWS_PER_TURN - 1) / SectionsPanel::ROWS_PER_TURN;
    EXPECT_LE(Panel->list_widget->layouts_run() - Before, Turns) << Each.What;
    ASSERT_EQ(Panel->list_widget->count(), int(Each.Rows.size())) << Each.What;
    for (int I = 0; I < Panel->list_widget->count(); I += 37) {
      QListWidgetItem* Item = Panel->list_widget->item(I);
      ASSERT_EQ(Item->data(sp::SECTION_NAME_ROLE).toString(), Each.Rows[size_t(I)].Name) << Each.What;
      const QRect Shown = Panel->list_widget->itemWidget(Item)->geometry();
      const QRect Place = Panel->list_widget->visualItemRect(Item);
      EXPECT_EQ(Shown.top(), Place.top()) << Each.What << ", row " << I;
      EXPECT_EQ(Shown.height(), Place.height()) << Each.What << ", row " << I;
    }
  }
}

// A list of thousands of sections is built a share at a time, each in a turn of its own, so that
// the window answers while it fills; what the panel tells of the rows holds for all of them at
// once, and a render that comes while the list fills replaces the rows still to be built.
TEST(SectionsPanelLayouts, ManyNewRowsAreBuiltAShareAtATimeInLaterTurns) {
  QWidget Window;
  const QPointer<SectionsPanel> Panel = shown_panel(Window);
  const auto rows = numbered_rows;
  constexpr int Share = SectionsPanel::ROWS_PER_TURN;
  const std::vector<SectionStatus> Many = rows(Share * 3 + 7, 0);
  // A row the first turn does not build yet.
  const QString Late = QStringLiteral("Part %1").arg(Share * 2 + 3);
  Panel->render_sections(Many, {}, QMap<QString, QString>{{Late, sp::GENERATION_BADGE_QUEUED}});
  EXPECT_TRUE(Panel->is_filling());
  EXPECT_EQ(Panel->list_widget->count(), Share);
  EXPECT_EQ(Panel->badge_of(Late), sp::GENERATION_BADGE_QUEUED);
  EXPECT_NE(Panel->count_label->text().indexOf(QStringLiteral(" of %1 sections").arg(Many.size())), -1)
      << Panel->count_label->text().toStdString();
  // One turn builds one more share.
  QCoreApplication::processEvents();
  EXPECT_EQ(Panel->list_widget->count(), 2 * Share);
  // A new render while the list fills: its rows, none of the earlier ones left over.
  const std::vector<SectionStatus> Other = rows(Share + 40, 0);
  std::vector<SectionStatus> Next(Other.begin(), Other.begin() + 10);
  Next.insert(Next.end(), Many.end() - 30, Many.end());
  const std::vector<SectionStatus> Fresh = rows(Share + 20, 9000);
  Next.insert(Next.end(), Fresh.begin(), Fresh.end());
  Panel->render_sections(Next);
  ASSERT_TRUE(test::poll_until([&] { return !Panel->is_filling(); }));
  ASSERT_EQ(Panel->list_widget->count(), int(Next.size()));
  for (int I = 0; I < Panel->list_widget->count(); ++I) {
    QListWidgetItem* Item = Panel->list_widget->item(I);
    ASSERT_EQ(Item->data(sp::SECTION_NAME_ROLE).toString(), Next[size_t(I)].Name) << I;
    ASSERT_NE(Panel->row_widget(Next[size_t(I)].Name), nullptr) << I;
  }
  // A list of a share or fewer rows is whole at once.
  Panel->render_sections(rows(Share, 20000));
  EXPECT_FALSE(Panel->is_filling());
  EXPECT_EQ(Panel->list_widget->count(), Share);
  // A panel closed while it fills ends its turns with it.
  Panel->render_sections(Many);
  ASSERT_TRUE(Panel->is_filling());
  delete Panel.data();
  QCoreApplication::processEvents();
  EXPECT_TRUE(Panel.isNull());
}

// A list whose sub-headings repeat a name ("Activities" under every section) cannot be kept row by
// row and is built afresh, a share per turn as any other long list, and a render that comes
// while it fills replaces the rows still to be built.
TEST(SectionsPanelLayouts, AListThatNamesARowTwiceIsBuiltAShareAtATime) {
  QWidget Window;
  const QPointer<SectionsPanel> Panel = shown_panel(Window);
  constexpr int Share = SectionsPanel::ROWS_PER_TURN;
  const auto repeated = [](int Sections, const QString& Sub) {
    std::vector<SectionStatus> Rows = numbered_rows(Sections, 0);
    for (SectionStatus& Section : Rows) Section.SubSections.push_back(row(Sub, true));
    return Rows;
  };
  const std::vector<SectionStatus> Many = repeated(Share * 2, QStringLiteral("Activities"));
  Panel->render_sections(numbered_rows(5, 500));
  Panel->list_widget->item(2)->setSelected(true);
  const QString Chosen = Panel->list_widget->item(2)->data(sp::SECTION_NAME_ROLE).toString();
  Panel->render_sections(Many);
  EXPECT_TRUE(Panel->is_filling());
  EXPECT_EQ(Panel->list_widget->count(), Share);
  QCoreApplication::processEvents();
  EXPECT_EQ(Panel->list_widget->count(), 2 * Share);
  ASSERT_TRUE(test::poll_until([&] { return !Panel->is_filling(); }));
  ASSERT_EQ(Panel->list_widget->count(), Share * 4);
  for (int I = 0; I < Panel->list_widget->count(); ++I) {
    const QString Name = Panel->list_widget->item(I)->data(sp::SECTION_NAME_ROLE).toString();
    EXPECT_EQ(Name, I % 2 == 0 ? QStringLiteral("Part %1").arg(I / 2) : QStringLiteral("Activities")) << I;
    EXPECT_NE(Panel->list_widget->itemWidget(Panel->list_widget->item(I)), nullptr) << I;
  }
  EXPECT_TRUE(Panel->list_widget->selectedItems().isEmpty()) << Chosen.toStdString() << " is not listed";
  // A new render while it fills: its rows only, the repeated name under each section.
  Panel->render_sections(Many);
  ASSERT_TRUE(Panel->is_filling());
  const std::vector<SectionStatus> Other = repeated(Share + 3, QStringLiteral("Budget lines"));
  Panel->render_sections(Other);
  ASSERT_TRUE(test::poll_until([&] { return !Panel->is_filling(); }));
  ASSERT_EQ(Panel->list_widget->count(), (Share + 3) * 2);
  for (int I = 0; I < Panel->list_widget->count(); ++I)
    EXPECT_EQ(Panel->list_widget->item(I)->data(sp::SECTION_NAME_ROLE).toString(),
              I % 2 == 0 ? QStringLiteral("Part %1").arg(I / 2) : QStringLiteral("Budget lines"))
        << I;
}

// The names the list shows, top to bottom.
QStringList shown_names(const SectionsPanel& Panel) {
  QStringList Names;
  for (int I = 0; I < Panel.list_widget->count(); ++I)
    Names << Panel.list_widget->item(I)->data(sp::SECTION_NAME_ROLE).toString();
  return Names;
}

QStringList names_of(const std::vector<SectionStatus>& Rows) {
  QStringList Names;
  for (const SectionStatus& Row : Rows) Names << Row.Name;
  return Names;
}

// Every row's widget lies where the list draws its row.
void expect_rows_in_place(const SectionsPanel& Panel, const char* What) {
  for (int I = 0; I < Panel.list_widget->count(); ++I) {
    QListWidgetItem* Item = Panel.list_widget->item(I);
    const QWidget* Row = Panel.list_widget->itemWidget(Item);
    ASSERT_NE(Row, nullptr) << What << ", row " << I;
    const QRect Place = Panel.list_widget->visualItemRect(Item);
    ASSERT_EQ(Row->geometry().top(), Place.top()) << What << ", row " << I;
    ASSERT_EQ(Row->geometry().height(), Place.height()) << What << ", row " << I;
    ASSERT_TRUE(Row->isVisibleTo(Panel.list_widget->viewport())) << What << ", row " << I;
  }
}

// The rows a user sees: those the list draws in its viewport.
std::vector<int> rows_in_view(const SectionsPanel& Panel) {
  std::vector<int> Rows;
  const QRect View = Panel.list_widget->viewport()->rect();
  for (int I = 0; I < Panel.list_widget->count(); ++I)
    if (Panel.list_widget->visualItemRect(Panel.list_widget->item(I)).intersects(View)) Rows.push_back(I);
  return Rows;
}

void expect_rows_in_view_in_place(const SectionsPanel& Panel, const std::string& What) {
  const std::vector<int> InView = rows_in_view(Panel);
  ASSERT_FALSE(InView.empty()) << What;
  for (const int I : InView) {
    QListWidgetItem* Item = Panel.list_widget->item(I);
    const QWidget* Row = Panel.list_widget->itemWidget(Item);
    ASSERT_NE(Row, nullptr) << What << ", row " << I;
    const QRect Place = Panel.list_widget->visualItemRect(Item);
    EXPECT_EQ(Row->geometry().top(), Place.top()) << What << ", row " << I;
    EXPECT_EQ(Row->geometry().height(), Place.height()) << What << ", row " << I;
    EXPECT_EQ(Row->geometry().width(), Panel.list_widget->viewport()->width()) << What << ", row " << I;
    EXPECT_TRUE(Row->isVisibleTo(Panel.list_widget->viewport())) << What << ", row " << I;
  }
}

// Count sections whose names are short, long on one line or long enough to wrap over two to four
// lines in the panel, in an order drawn from Seed; every ninth has a sub-section.
std::vector<SectionStatus> mixed_length_rows(int Count, std::uint32_t Seed) {
  static const QStringList Words{QStringLiteral("water"),     QStringLiteral("points"),  QStringLiteral("committees"),
                                 QStringLiteral("villages"),  QStringLiteral("keep"),    QStringLiteral("running"),
                                 QStringLiteral("monitoring"), QStringLiteral("and"),    QStringLiteral("evaluation")};
  std::vector<SectionStatus> Rows;
  for (int I = 0; I < Count; ++I) {
    Seed = Seed * 1103515245u + 12345u;
    const int Shape = int((Seed >> 16) % 3);
    const int WordCount = Shape == 0 ? 1 : Shape == 1 ? 4 : 10 + int((Seed >> 8) % 20);
    QStringList Name{QStringLiteral("%1.").arg(I + 1)};
    for (int W = 0; W < WordCount; ++W) Name << Words[(I + W * 5) % Words.size()];
    std::vector<SectionStatus> Subs;
    if (I % 9 == 4) Subs.push_back(row(QStringLiteral("%1.1 ").arg(I + 1) + Name.mid(1).join(u' '), false));
    Rows.push_back(row(Name.join(u' '), I % 4 != 0, {}, true, std::move(Subs)));
  }
  return Rows;
}

// A resize fits the rows a user sees to the new width in its own turn, and the others a share
// per later turn: measuring every wrapped name at once held the window for a tenth of a second
// and more at a few thousand rows, on each step of a drag of the panel's edge. The rows in view
// keep their place in the list and are drawn where the list puts them, at the heights a whole
// refit gives; once the turns are done, so is every row.
TEST(SectionsPanelLayouts, AResizeFitsTheRowsInViewAtOnceAndTheOthersAShareATurn) {
  QWidget Window;
  const QPointer<SectionsPanel> Panel = shown_panel(Window);
  constexpr int Share = SectionsPanel::ROWS_FITTED_PER_TURN;
  const std::vector<SectionStatus> Rows = mixed_length_rows(3 * Share, 7);
  Panel->render_sections(Rows);
  const auto IsSettled = [&] {
    return !Panel->is_filling() && !Panel->is_fitting() && !Panel->list_widget->has_rows_to_place();
  };
  ASSERT_TRUE(test::poll_until(IsSettled));
  Panel->list_widget->verticalScrollBar()->setValue(Panel->list_widget->verticalScrollBar()->maximum() / 2);
  QCoreApplication::processEvents();
  const int Count = Panel->list_widget->count();
  ASSERT_GT(Count, 3 * Share);
  for (const int Width : {360, 470, 300, 520}) {
    const std::string What = "at " + std::to_string(Width) + " px";
    const QString TopRow = Panel->list_widget->item(rows_in_view(*Panel).front())->data(sp::SECTION_NAME_ROLE).toString();
    const int Was = Panel->list_widget->viewport()->width();
    const int Measured = Panel->rows_measured();
    Window.resize(Width, 600);
    // The turns until the list has its new width, if it does not have it yet, one at a time.
    for (int Turn = 0; Turn < 1000 && Panel->list_widget->viewport()->width() == Was; ++Turn)
      QCoreApplication::processEvents();
    ASSERT_NE(Panel->list_widget->viewport()->width(), Was) << What;
    // Straight after: the rows in view are fitted and in place, the same row on top; no other
    // row was measured.
    const std::vector<int> InView = rows_in_view(*Panel);
    EXPECT_EQ(Panel->list_widget->item(InView.front())->data(sp::SECTION_NAME_ROLE).toString(), TopRow) << What;
    EXPECT_LE(Panel->rows_measured() - Measured, int(InView.size()) + 1) << What;
    expect_rows_in_view_in_place(*Panel, What);
    std::vector<QSize> Hints;
    for (const int I : InView) Hints.push_back(Panel->list_widget->item(I)->sizeHint());
    // Later turns: a share each, every row once.
    std::vector<int> PerTurn;
    while (!IsSettled() && PerTurn.size() < 200) {
      const int Before = Panel->rows_measured();
      QCoreApplication::processEvents();
      PerTurn.push_back(Panel->rows_measured() - Before);
    }
    ASSERT_TRUE(test::poll_until(IsSettled)) << What;
    for (std::size_t Turn = 0; Turn < PerTurn.size(); ++Turn)
      EXPECT_LE(PerTurn[Turn], Share) << What << ", turn " << Turn;
    EXPECT_LE(Panel->rows_measured() - Measured, Count) << What;
    expect_rows_in_place(*Panel, What.c_str());
    // A whole refit changes nothing: neither the rows that were in view nor any other.
    const std::string Fitted = test::describe_rows(*Panel);
    Panel->fit_rows_to_width();
    for (std::size_t K = 0; K < InView.size(); ++K)
      EXPECT_EQ(Panel->list_widget->item(InView[K])->sizeHint(), Hints[K]) << What << ", row " << InView[K];
    EXPECT_EQ(test::describe_rows(*Panel), Fitted) << What;
  }
}

// Each later turn of a long fill does the work of the rows it builds, not of every row shown so
// far: the list lays its rows out top to bottom, and the rows above the first one built keep their
// places. The rows still end where the list draws them, also after a scroll, a narrower panel and
// a list emptied while it fills.
TEST(SectionsPanelLayouts, EachLaterTurnOfALongFillLooksAtItsOwnRowsOnly) {
  QWidget Window;
  const QPointer<SectionsPanel> Panel = shown_panel(Window);
  constexpr int Share = SectionsPanel::ROWS_PER_TURN;
  std::vector<SectionStatus> Many = numbered_rows(Share * 10, 0);
  // Some names wrap to two lines, so that rows differ in height.
  for (std::size_t I = 5; I < Many.size(); I += 7)
    Many[I].Name += QStringLiteral(" and the village committees that keep the water points running");
  Panel->render_sections(Many);
  ASSERT_TRUE(Panel->is_filling());
  std::vector<int> LookedAt;
  while (Panel->is_filling() && LookedAt.size() < 100) {
    const int Before = Panel->list_widget->rows_looked_at();
    QCoreApplication::processEvents();
    LookedAt.push_back(Panel->list_widget->rows_looked_at() - Before);
  }
  ASSERT_FALSE(Panel->is_filling());
  ASSERT_GE(LookedAt.size(), 8u);
  // The first later turns may place every row once more: the list grows a scroll bar and
  // narrows, and the rows wrap again.
  for (std::size_t Turn = 2; Turn < LookedAt.size(); ++Turn)
    EXPECT_LE(LookedAt[Turn], 2 * Share) << "turn " << Turn << " of " << LookedAt.size();
  EXPECT_EQ(shown_names(*Panel), names_of(Many));
  expect_rows_in_place(*Panel, "filled");

  Panel->list_widget->verticalScrollBar()->setValue(Panel->list_widget->verticalScrollBar()->maximum() / 2);
  std::vector<SectionStatus> Edited = Many;
  Edited.insert(Edited.begin() + 300, row("Written in between", true));
  Edited.erase(Edited.begin() + 10);
  Panel->render_sections(Edited);
  ASSERT_TRUE(test::poll_until([&] { return !Panel->is_filling(); }));
  EXPECT_EQ(shown_names(*Panel), names_of(Edited));
  expect_rows_in_place(*Panel, "scrolled and edited");

  const int Wide = Panel->list_widget->viewport()->width();
  Window.resize(Window.width() - 40, 600);
  ASSERT_TRUE(test::poll_until([&] { return Panel->list_widget->viewport()->width() < Wide; }));
  QCoreApplication::processEvents();
  expect_rows_in_view_in_place(*Panel, "narrower");
  // The rows out of view take their new sizes in later turns.
  ASSERT_TRUE(test::poll_until([&] { return !Panel->is_fitting() && !Panel->list_widget->has_rows_to_place(); }));
  expect_rows_in_place(*Panel, "narrower");

  Panel->render_sections(numbered_rows(Share * 4, 7000));
  ASSERT_TRUE(Panel->is_filling());
  QCoreApplication::processEvents();
  Panel->list_widget->clear();
  ASSERT_TRUE(test::poll_until([&] { return !Panel->is_filling(); }));
  EXPECT_EQ(shown_names(*Panel), names_of(numbered_rows(Share * 4, 7000))) << "the list emptied while it filled";
  expect_rows_in_place(*Panel, "emptied while it filled");
}

// A render drops the rows no longer listed a run of neighbours at a time, and moves the fewest
// rows: the list and its model look over every row for each row taken or moved, so that one at a
// time made dropping or dragging in a long list cost as many passes as rows. The rows kept keep
// their widgets, and the widgets of the rows dropped are let go a share per turn.
TEST(SectionsPanelLayouts, ARenderDropsEachRunOfRowsAtOnceAndMovesTheFewestRows) {
  QWidget Window;
  const QPointer<SectionsPanel> Panel = shown_panel(Window);
  const std::vector<SectionStatus> All = numbered_rows(300, 0);
  const auto every = [&All](int Step) {
    std::vector<SectionStatus> Rows;
    for (std::size_t I = 0; I < All.size(); I += std::size_t(Step)) Rows.push_back(All[I]);
    return Rows;
  };
  const auto dragged = [&All](int From, int To) {
    std::vector<SectionStatus> Rows = All;
    const SectionStatus Row = Rows[std::size_t(From)];
    Rows.erase(Rows.begin() + From);
    Rows.insert(Rows.begin() + To, Row);
    return Rows;
  };
  struct Case {
    const char* What;
    std::vector<SectionStatus> Rows;
    int MostRemovals;
    int MostMoves;
  };
  const std::vector<Case> Cases{
      {"every 50th kept", every(50), 6, 0},
      {"the last 200 dropped", std::vector<SectionStatus>(All.begin(), All.begin() + 100), 1, 0},
      {"dragged from the top to the end", dragged(2, 297), 0, 2},
      {"dragged from the end to the top", dragged(296, 1), 0, 2},
      {"dragged from the middle up", dragged(150, 10), 0, 2},
  };
  int Removals = 0;
  int Moves = 0;
  qz::connect(Panel->list_widget->model(), &QAbstractItemModel::rowsAboutToBeRemoved, Panel.data(),
              [&Removals] { ++Removals; });
  qz::connect(Panel->list_widget->model(), &QAbstractItemModel::rowsAboutToBeMoved, Panel.data(), [&Moves] { ++Moves; });
  const SectionRowPlacing& Placing = Panel->list_widget->placing();
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.What);
    Panel->render_sections(All);
    ASSERT_TRUE(test::poll_until([&] { return !Panel->is_filling() && Placing.rows_to_let_go() == 0; }));
    std::map<QString, QPointer<SectionRowWidget>> Widgets;
    for (const SectionStatus& Row : All) Widgets[Row.Name] = Panel->row_widget(Row.Name);
    Removals = Moves = 0;
    Panel->render_sections(Each.Rows);
    EXPECT_FALSE(Panel->is_filling());
    EXPECT_LE(Removals, Each.MostRemovals);
    EXPECT_LE(Moves, Each.MostMoves);
    EXPECT_EQ(shown_names(*Panel), names_of(Each.Rows));
    for (const SectionStatus& Row : Each.Rows)
      ASSERT_EQ(Panel->row_widget(Row.Name), Widgets[Row.Name].data()) << Row.Name.toStdString() << " was built again";
    expect_rows_in_place(*Panel, Each.What);
    const int Dropped = int(All.size() - Each.Rows.size());
    EXPECT_EQ(Placing.rows_to_let_go(), Dropped);
    while (Placing.rows_to_let_go() > 0) {
      const int Left = Placing.rows_to_let_go();
      QCoreApplication::processEvents();
      ASSERT_GE(Placing.rows_to_let_go(), Left - SectionRowPlacing::ROWS_LET_GO_PER_TURN);
      ASSERT_TRUE(test::poll_until([&] { return Placing.rows_to_let_go() < Left; }));
    }
  }
}

// The row widgets a user would see in the list's view that no row of the list holds.
int stale_rows_in_view(const SectionsPanel& Panel) {
  QSet<const QWidget*> Held;
  for (int I = 0; I < Panel.list_widget->count(); ++I) Held.insert(Panel.list_widget->itemWidget(Panel.list_widget->item(I)));
  const QWidget* View = Panel.list_widget->viewport();
  int Stale = 0;
  for (const QObject* Child : View->children())
    if (const auto* Row = qobject_cast<const SectionRowWidget*>(Child))
      if (!Held.contains(Row) && Row->isVisibleTo(View) && Row->geometry().intersects(View->rect())) ++Stale;
  return Stale;
}

// The row widgets in the list's viewport, held by a row or not.
int row_widgets_in(const SectionsPanel& Panel) {
  int Rows = 0;
  for (const QObject* Child : Panel.list_widget->viewport()->children())
    if (qobject_cast<const SectionRowWidget*>(Child) != nullptr) ++Rows;
  return Rows;
}

// The row widgets hidden while it is installed.
struct RowHides : QObject {
  int Hidden = 0;
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Hide && qobject_cast<SectionRowWidget*>(Watched) != nullptr) ++Hidden;
    return false;
  }
};

// A long plan that gives way to a few rows does, in the render itself, the work of the rows a
// user sees: the list hid and handed over every row's widget as it took the row, and took the
// rows out one by one from the front, which held the window for a tenth of a second at a few
// thousand rows. Straight after the render the list shows the new rows in order, in their
// states, from the top, and no widget of a row taken shows in it, also while the list scrolls
// before the last of them are let go a share per turn; at the end none is left.
TEST(SectionsPanelLayouts, ALongPlanGivesWayToAFewRowsInARenderOfTheRowsInView) {
  QWidget Window;
  const QPointer<SectionsPanel> Panel = shown_panel(Window);
  const std::vector<SectionStatus> All = numbered_rows(8 * SectionsPanel::ROWS_PER_TURN, 0);
  const auto every = [&All](std::size_t Step, std::size_t From = 0) {
    std::vector<SectionStatus> Rows;
    for (std::size_t I = From; I < All.size(); I += Step) Rows.push_back(All[I]);
    return Rows;
  };
  std::vector<SectionStatus> Twice = every(100);
  for (SectionStatus& Section : Twice) Section.SubSections.push_back(row("Activities", true));
  struct Case {
    const char* What;
    std::vector<SectionStatus> Rows;
    bool IsScrolledBefore = false;
    bool IsScrolledAfter = false;
  };
  const std::vector<Case> Cases{
      {"the first few kept", std::vector<SectionStatus>(All.begin(), All.begin() + 8)},
      {"the first few kept, the list scrolled half way", std::vector<SectionStatus>(All.begin(), All.begin() + 8), true},
      {"a few at the end kept, the list scrolled half way", std::vector<SectionStatus>(All.end() - 6, All.end()), true},
      {"every 10th kept, then scrolled to the end", every(10, 3), false, true},
      {"every 10th kept from half way down, scrolled before and after", every(10, All.size() / 2), true, true},
      {"a few new rows", numbered_rows(5, 9000)},
      {"a few rows that name a sub-section twice", Twice},
  };
  QScrollBar& Scroll = *Panel->list_widget->verticalScrollBar();
  const SectionRowPlacing& Placing = Panel->list_widget->placing();
  const auto ExpectNoStaleRowInView = [&](const std::string& When) {
    EXPECT_EQ(stale_rows_in_view(*Panel), 0) << When;
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.What);
    Panel->render_sections(All);
    ASSERT_TRUE(test::poll_until([&] { return !Panel->is_filling() && Placing.rows_to_let_go() == 0; }));
    if (Each.IsScrolledBefore) Scroll.setValue(Scroll.maximum() / 2);
    QCoreApplication::processEvents();
    const int InView = int(rows_in_view(*Panel).size());
    std::vector<QPointer<QWidget>> Before;
    for (int I = 0; I < Panel->list_widget->count(); ++I) Before.emplace_back(Panel->list_widget->itemWidget(Panel->list_widget->item(I)));
    RowHides Hides;
    qApp->installEventFilter(&Hides);
    Panel->render_sections(Each.Rows);
    qApp->removeEventFilter(&Hides);
    // The rows a user saw go, and those a scroll back to the top brings into view; no others.
    EXPECT_LE(Hides.Hidden, 2 * InView);
    EXPECT_TRUE(std::all_of(Before.begin(), Before.end(), [](const QPointer<QWidget>& Row) { return !Row.isNull(); }))
        << "row widgets deleted in the render";
    // What the user sees straight after the render.
    QStringList Names;
    for (const SectionStatus& Section : Each.Rows) {
      Names << Section.Name;
      for (const SectionStatus& Sub : Section.SubSections) Names << Sub.Name;
    }
    ASSERT_EQ(shown_names(*Panel), Names);
    for (const SectionStatus& Section : Each.Rows) {
      const SectionRowWidget* Row = Panel->row_widget(Section.Name);
      ASSERT_NE(Row, nullptr) << Section.Name.toStdString();
      EXPECT_EQ(Row->checkbox_label->text(), Section.IsPresent ? QStringLiteral("✓") : QString()) << Section.Name.toStdString();
    }
    // From the top, or from the last row when the list was scrolled further down than the new
    // rows reach.
    EXPECT_EQ(Scroll.value(), Each.IsScrolledBefore ? Scroll.maximum() : 0);
    expect_rows_in_place(*Panel, Each.What);
    ExpectNoStaleRowInView("after the render");
    if (Each.IsScrolledAfter) {
      ASSERT_GT(Scroll.maximum(), 0);
      ASSERT_GT(Placing.rows_to_let_go(), 0);
      Scroll.setValue(Scroll.maximum());
      ExpectNoStaleRowInView("scrolled to the end");
    }
    for (int Turn = 0; Turn < 1000 && (Panel->is_filling() || Placing.rows_to_let_go() > 0); ++Turn) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      ExpectNoStaleRowInView("turn " + std::to_string(Turn));
      if (Each.IsScrolledAfter) Scroll.setValue(Turn % 2 == 0 ? 0 : Scroll.maximum());
    }
    ASSERT_TRUE(test::poll_until([&] { return !Panel->is_filling() && Placing.rows_to_let_go() == 0; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shown_names(*Panel), Names);
    EXPECT_EQ(row_widgets_in(*Panel), Panel->list_widget->count()) << "widgets of rows taken are left behind";
    Scroll.setValue(0);
  }
}

// Rows taken whose widgets are still to be let go stay out of the way of what comes next: a new
// long render, a render of other rows, and the panel closing.
TEST(SectionsPanelLayouts, RowsStillToBeLetGoLeaveNothingBehind) {
  auto Window = std::make_unique<QWidget>();
  const QPointer<SectionsPanel> Panel = shown_panel(*Window);
  const std::vector<SectionStatus> All = numbered_rows(6 * SectionsPanel::ROWS_PER_TURN, 0);
  const SectionRowPlacing& Placing = Panel->list_widget->placing();
  std::vector<QPointer<QWidget>> Made;
  const auto Keep = [&] {
    for (int I = 0; I < Panel->list_widget->count(); ++I) Made.emplace_back(Panel->list_widget->itemWidget(Panel->list_widget->item(I)));
  };
  Panel->render_sections(All);
  ASSERT_TRUE(test::poll_until([&] { return !Panel->is_filling(); }));
  Keep();
  Panel->render_sections(numbered_rows(3, 0));
  ASSERT_GT(Placing.rows_to_let_go(), SectionRowPlacing::ROWS_LET_GO_PER_TURN);
  // The long plan again while the rows it dropped are still to be let go: its rows are built anew.
  Panel->render_sections(All);
  EXPECT_EQ(stale_rows_in_view(*Panel), 0);
  ASSERT_TRUE(test::poll_until([&] { return !Panel->is_filling() && Placing.rows_to_let_go() == 0; }));
  EXPECT_EQ(shown_names(*Panel), names_of(All));
  expect_rows_in_place(*Panel, "built again");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(row_widgets_in(*Panel), int(All.size()));
  Keep();
  // Other rows, then the window closes while the rows taken are still to be let go.
  Panel->render_sections(numbered_rows(4, 500));
  ASSERT_GT(Placing.rows_to_let_go(), 0);
  EXPECT_EQ(shown_names(*Panel), names_of(numbered_rows(4, 500)));
  Window.reset();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Panel.isNull());
  EXPECT_TRUE(std::all_of(Made.begin(), Made.end(), [](const QPointer<QWidget>& Row) { return Row.isNull(); }));
}

TEST(GenerateButtonText, NamesEverySectionAndElidesOnlyTheLabel) {
  QFont Font;
  const auto [Narrow, NarrowTip] = sp::generate_button_text({"Problem Statement", "Budget"}, 1, Font);
  EXPECT_EQ(Narrow, "…");
  EXPECT_EQ(NarrowTip, "Writes 2 sections in document order: Problem Statement · Budget");
  EXPECT_EQ(sp::generate_button_text({"Budget"}, 0, Font).first, "⚡ Generate Budget");
  EXPECT_EQ(sp::generate_button_text({"Budget", "Timeline"}, 40).first, "⚡ Generate Budget, Timeline");
  const QString Cut = sp::generate_button_text({"Problem Statement", "Budget", "Timeline"}, 90, Font).first;
  EXPECT_TRUE(Cut.endsWith("…"));
  EXPECT_LE(QFontMetrics(Font).horizontalAdvance(Cut), 90 + QFontMetrics(Font).horizontalAdvance("…"));
  EXPECT_EQ(sp::generate_button_text({}), std::make_pair(QString("⚡ Generate section"),
                                                         QString("Select a section to generate")));
}

// A badge's kept size is the size a label measuring afresh gives, for every text and look it
// shows, also when it shows one again.
TEST(SectionRowWidget, ABadgeShownAgainKeepsTheSizeAFreshLabelMeasures) {
  QWidget Window;
  auto* Badge = new BadgeLabel(&Window);
  auto* Fresh = new QLabel(&Window);
  for (QLabel* Label : {static_cast<QLabel*>(Badge), Fresh}) Label->setTextFormat(Qt::PlainText);
  const std::pair<QString, QString> Shown[] = {
      {QString::fromUtf8(sp::GENERATION_BADGE_GENERATING), QStringLiteral("font-size:11px; color:#336699;")},
      {QString::fromUtf8(sp::GENERATION_BADGE_DONE), QStringLiteral("font-size:11px; color:#2e7d32;")},
      {QString::fromUtf8(sp::GENERATION_BADGE_GENERATING), QStringLiteral("font-size:16px; color:#336699;")},
      {QString(), QStringLiteral("font-size:11px;")},
      {QString::fromUtf8(sp::GENERATION_BADGE_DONE), QStringLiteral("font-size:11px; color:#2e7d32; padding:0 6px;")},
  };
  for (int Round = 0; Round < 2; ++Round) {
    for (const auto& [Text, Sheet] : Shown) {
      for (QLabel* Label : {static_cast<QLabel*>(Badge), Fresh}) {
        Label->setText(Text);
        Label->setStyleSheet(Sheet);
        Label->ensurePolished();
      }
      EXPECT_EQ(Badge->sizeHint(), Fresh->sizeHint()) << Text.toStdString() << " " << Sheet.toStdString();
      EXPECT_EQ(Badge->minimumSizeHint(), Fresh->minimumSizeHint()) << Text.toStdString() << " " << Sheet.toStdString();
    }
  }
}

TEST(SectionRowWidget, TheBadgeCheckboxAndBackgroundFollowTheState) {
  const auto& P = widgets_common::PALETTE();
  struct Case {
    const char* Name;
    bool IsPresent;
    QString Origin;
    std::optional<QString> Badge;
    bool IsDuplicate;
    bool HasBody;
    QString Text;
    QString Color;
    QString Check;
  };
  const std::vector<Case> Cases{
      {"absent", false, "", std::nullopt, false, true, "", P.at("muted"), ""},
      {"found", true, "auto", std::nullopt, false, true, "auto", P.at("muted"), P.at("ok")},
      {"ticked, empty", true, "manual", std::nullopt, false, false, "▫ empty", P.at("muted"), P.at("accent")},
      {"ticked, written", true, "manual", std::nullopt, false, true, "✎ added", P.at("muted"), P.at("accent")},
      {"generated", true, "generated", std::nullopt, false, true, "⚡ generated", P.at("muted"), P.at("accent")},
      {"duplicate beats empty", true, "auto", std::nullopt, true, false, "⚠ duplicate heading in document",
       P.at("warn"), P.at("ok")},
      {"generation badge wins", true, "auto", QString(sp::GENERATION_BADGE_DONE), true, false, "✅ done", P.at("ok"),
       P.at("ok")},
      {"retry", false, "", QString(sp::GENERATION_BADGE_RETRY), false, true, "⚠ retry", P.at("warn"), ""},
      {"unknown badge", false, "", QString("custom"), false, true, "custom", P.at("muted"), ""},
      {"empty badge is none", true, "odd", QString(""), false, true, "", P.at("muted"), P.at("ok")},
  };
  for (const Case& C : Cases) {
    SectionRowWidget Row("Budget");
    Row.set_state(C.IsPresent, C.Origin, C.Badge, false, C.IsDuplicate, C.HasBody);
    EXPECT_EQ(Row.badge_label->text(), C.Text) << C.Name;
    EXPECT_TRUE(Row.badge_label->styleSheet().startsWith("color:" + C.Color + ";")) << C.Name;
    EXPECT_EQ(Row.checkbox_label->text(), C.IsPresent ? "✓" : "") << C.Name;
    if (!C.Check.isEmpty()) {
      EXPECT_TRUE(Row.checkbox_label->styleSheet().startsWith("background:" + C.Check)) << C.Name;
    }
  }
  SectionRowWidget Sub("Specific Objectives", true, false);
  EXPECT_EQ(Sub.layout()->contentsMargins().left(), 18);
  EXPECT_EQ(Sub.drag_handle_label->text(), "");
  Sub.set_state(true, "auto", std::nullopt, true);
  EXPECT_TRUE(Sub.styleSheet().contains(P.at("accent_soft")));
  EXPECT_TRUE(Sub.name_label->styleSheet().startsWith("font-weight:600; "));
  SectionRowWidget Drag("Budget", false, true);
  EXPECT_EQ(Drag.drag_handle_label->text(), "≡");
  EXPECT_EQ(Drag.drag_handle_label->toolTip(), "Drag to reorder");
}

TEST(DonorReqsPanel, MetRowsAreStruckOutAndNotesFollowTheText) {
  DonorReqsPanel Panel;
  Panel.set_requirements({});
  ASSERT_EQ(Panel.list_widget->count(), 1);
  EXPECT_EQ(Panel.list_widget->item(0)->text(), "No Grant Call linked — link one to see donor requirements.");
  const std::vector<nlohmann::ordered_json> Rows{
      {{"Category", "Budget"}, {"Text", "Admin cap 10%"}, {"IsMet", true}, {"Note", "Admin 8.0% — met in Budget (cap 10%)"}},
      {{"Text", "Theory of change"}},
  };
  Panel.set_requirements(Rows);
  ASSERT_EQ(Panel.list_widget->count(), 2);
  EXPECT_EQ(Panel.list_widget->item(0)->text(), "✔ Budget: Admin cap 10%  — Admin 8.0% — met in Budget (cap 10%)");
  EXPECT_EQ(Panel.list_widget->item(0)->toolTip(), "Admin 8.0% — met in Budget (cap 10%)");
  EXPECT_TRUE(Panel.list_widget->item(0)->font().strikeOut());
  EXPECT_EQ(Panel.list_widget->item(1)->text(), "◻ : Theory of change");
  EXPECT_FALSE(Panel.list_widget->item(1)->font().strikeOut());
  EXPECT_EQ(DonorReqsPanel::compliance_counts(Rows), std::make_pair(1, 2));
}

// Behind another tab the list is not built at every refresh: it shows the last rows it was given
// when its tab is chosen, and rows equal to those shown build nothing.
TEST(DonorReqsPanel, TheListIsBuiltWhenItsTabIsShownAndOnlyForNewRows) {
  QWidget Window;
  auto* Tabs = new HoverBoldTabWidget();
  Tabs->addTab(new QWidget(), "Sections");
  auto* Panel = new DonorReqsPanel();
  Tabs->addTab(Panel, "Donor Reqs");
  (new QVBoxLayout(&Window))->addWidget(Tabs);
  Window.show();
  int Inserted = 0;
  qz::connect(Panel->list_widget->model(), &QAbstractItemModel::rowsInserted, Panel,
              [&Inserted](const QModelIndex&, int First, int Last) { Inserted += Last - First + 1; });
  const auto Rows = [](bool IsMet) {
    return std::vector<nlohmann::ordered_json>{{{"Category", "Narrative"}, {"Text", "Water committees"}, {"IsMet", IsMet}},
                                               {{"Category", "Budget"}, {"Text", "Admin cap 10%"}}};
  };
  Panel->set_requirements(Rows(false));
  Panel->set_requirements(Rows(true));
  EXPECT_EQ(Inserted, 0) << "built behind another tab";
  Tabs->setCurrentWidget(Panel);
  ASSERT_EQ(Panel->list_widget->count(), 2);
  EXPECT_EQ(Panel->list_widget->item(0)->text(), "✔ Narrative: Water committees");
  EXPECT_EQ(Inserted, 2) << "one build, of the last rows given";
  Panel->set_requirements(Rows(true));
  EXPECT_EQ(Inserted, 2) << "the same rows built again";
  Panel->set_requirements(Rows(false));
  EXPECT_EQ(Panel->list_widget->item(0)->text(), "◻ Narrative: Water committees");
}

}  // namespace
}  // namespace qz
