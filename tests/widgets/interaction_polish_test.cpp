/*
 * Pins how hovered and selected labels turn bold without pushing their surroundings about, and
 * which widgets get a hand cursor. The first tests call the measuring functions, the row delegate
 * and the menu helper directly. Most later ones install the event filter on the application:
 * showing a widget makes the filter pick a policy for it, and the test reads the outcome from
 * cursor, width, style sheet, delegate and marker properties. A widget must therefore be fully
 * prepared before its first show. The markers record what has been done to a widget, so that
 * showing it again does not do it twice.
 */
#include "widgets/interaction_polish.h"

#include "core/qt_connect.h"
#include "core/font_manager.h"
#include "core/stylesheet.h"
#include "support/fonts.h"
#include "screens/proposal_maker/panels/sections_checklist.h"
#include "widgets/hover_bold_tab_widget.h"
#include "widgets/searchable_combo_box.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemDelegate>
#include <QFontMetrics>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStringListModel>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

#include <optional>
#include <vector>

namespace qz {
namespace {

using namespace interaction_polish;

// False both for a property that was never set and for one that holds false. Checks that must tell
// these apart ask isValid() instead.
bool marked(const QObject& O, const char* Property) { return O.property(Property).toBool(); }
// The attribute shows that the cursor was set on this very widget; cursor() alone would also
// report one inherited from a parent.
bool has_hand(const QWidget& W) { return W.testAttribute(Qt::WA_SetCursor) && W.cursor().shape() == Qt::PointingHandCursor; }

// A text whose bold form is exactly Delta pixels wider in Font, when this font has one.
std::optional<QString> text_with_delta(const QFont& Font, int Delta) {
  // Tries the repeats of one letter before the next letter. If an "a" gains one pixel in bold, for
  // example, a gain of 6 is found near six of them. Letters that gain nothing are passed over
  // after 40 tries.
  for (char16_t Letter = u'a'; Letter <= u'z'; ++Letter) {
    for (int Count = 1; Count <= 40; ++Count) {
      const QString Text(Count, QChar(Letter));
      if (bold_width_delta(Text, Font) == Delta) return Text;
    }
  }
  // Means that the font offers no such text, not that something failed: one caller skips its test
  // and the other goes on to its next case.
  return std::nullopt;
}

TEST(BoldMeasure, DeltaAndVisibleText) {
  QFont Regular = QApplication::font();
  Regular.setBold(false);
  QFont Bold = Regular;
  Bold.setBold(true);
  EXPECT_EQ(bold_width_delta(QString(), Regular), 0);
  // A font that is already bold has nothing to gain, so no room is reserved twice.
  EXPECT_EQ(bold_width_delta(QStringLiteral("Budget summary"), Bold), 0);
  EXPECT_EQ(bold_width_delta(QStringLiteral("Budget summary"), Regular),
            QFontMetrics(Bold).horizontalAdvance(QStringLiteral("Budget summary")) -
                QFontMetrics(Regular).horizontalAdvance(QStringLiteral("Budget summary")));
  // Without this, a font lacking a wider bold form would satisfy the equality above with 0 on both
  // sides.
  EXPECT_GT(bold_width_delta(QStringLiteral("Budget summary"), Regular), 0);

  // A doubled ampersand stands for one visible sign and a single one is a mnemonic mark that
  // vanishes. In "&&& Go" the first two give "&" and the third is dropped, which leaves "& Go". A
  // mark at the very end is dropped too.
  const std::vector<std::pair<QString, QString>> Cases{
      {"&Export", "Export"}, {"Save && Close", "Save & Close"}, {"&&& Go", "& Go"}, {"&& &File", "& File"},
      {"Trailing&", "Trailing"}, {"", ""}};
  for (const auto& [Text, Expected] : Cases) EXPECT_EQ(visible_action_text(Text), Expected) << Text.toStdString();
  // The tab padding starts from the application style sheet's own.
  EXPECT_TRUE(QString::fromLatin1(stylesheet::TAB_PADDING).endsWith(QString::number(TAB_SIDE_PADDING_PX) + "px"));
}

// initStyleOption is protected in Qt's delegate. Making it public lets the test read the prepared
// option without painting a row.
struct OpenDelegate : HoverBoldItemDelegate {
  using HoverBoldItemDelegate::initStyleOption;
};

TEST(HoverBoldRows, BoldOnlyWhenHoveredOrSelectedAndEnabled) {
  // The second row is empty on purpose: it has no label to widen and is used for the size check at
  // the end.
  QStringListModel Model({QStringLiteral("Ministry of Water"), QString()});
  QListView View;
  View.setModel(&Model);
  OpenDelegate Delegate;
  // Bold needs the enabled bit together with hover or selection, so each of the two is tried with
  // and without it.
  const struct {
    QStyle::State State;
    bool IsBold;
  } Cases[] = {{QStyle::State_Enabled | QStyle::State_MouseOver, true},
               {QStyle::State_Enabled | QStyle::State_Selected, true},
               {QStyle::State_MouseOver, false},
               {QStyle::State_Selected, false},
               {QStyle::State_Enabled, false}};
  for (const auto& Case : Cases) {
    QStyleOptionViewItem Option;
    Option.initFrom(&View);
    // Only the Active text colour is set, and the highlighted text starts out white. All three
    // colour groups must end with #222222 as highlighted text, so the delegate has to write to
    // each group and not just to the current one.
    Option.palette.setColor(QPalette::Active, QPalette::Text, QColor("#222222"));
    Option.palette.setColor(QPalette::HighlightedText, Qt::white);
    Option.state = Case.State;
    Delegate.initStyleOption(&Option, Model.index(0));
    EXPECT_EQ(Option.font.bold(), Case.IsBold) << int(Case.State);
    // An option carries its font metrics apart from its font, so changing the font alone would
    // leave the old metrics behind.
    EXPECT_EQ(Option.fontMetrics.height(), QFontMetrics(Option.font).height());
    for (const auto Group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      EXPECT_EQ(Option.palette.color(Group, QPalette::HighlightedText), QColor("#222222"));
  }

  QStyleOptionViewItem Option;
  Option.initFrom(&View);
  const QStyledItemDelegate Plain;
  const QSize Base = Plain.sizeHint(Option, Model.index(0));
  const QSize Wide = Delegate.sizeHint(Option, Model.index(0));
  // The room for bold is part of the hint of a row that is neither hovered nor selected. The row
  // thus needs no new layout when the pointer reaches it.
  EXPECT_EQ(Wide.width() - Base.width(), bold_width_delta(QStringLiteral("Ministry of Water"), Option.font));
  EXPECT_EQ(Wide.height(), Base.height());
  EXPECT_EQ(Delegate.sizeHint(Option, Model.index(1)), Plain.sizeHint(Option, Model.index(1)));
}

TEST(HoverBoldRows, ComboPopupKeepsItsBoldDelegate) {
  QComboBox Combo;
  install_bold_row_view(&Combo);
  auto* View = qobject_cast<BoldRowListView*>(Combo.view());
  ASSERT_NE(View, nullptr);
  // Installing a second time must keep the same view, since callers may hold a pointer to it and
  // replacing it would discard its state.
  install_bold_row_view(&Combo);
  EXPECT_EQ(Combo.view(), View);
  EXPECT_TRUE(View->hasMouseTracking());
  EXPECT_EQ(View->viewport()->cursor().shape(), Qt::PointingHandCursor);
  // What a style change does: the box's own delegate is set again, and is ignored.
  View->setItemDelegate(new QStyledItemDelegate(View));
  // Asks the per-index lookup, because that is where a view gets the delegate it paints a row
  // with.
  EXPECT_NE(qobject_cast<HoverBoldItemDelegate*>(View->itemDelegateForIndex(QModelIndex())), nullptr);
}

TEST(BoldMenu, HoverBoldsOneEnabledActionAndWidensTheMenu) {
  QMenu Menu;
  QAction* A = Menu.addAction(QStringLiteral("Export as &PDF"));
  QAction* B = Menu.addAction(QStringLiteral("Save && Close"));
  Menu.addSeparator();
  QAction* Off = Menu.addAction(QStringLiteral("Unavailable"));
  Off->setEnabled(false);
  auto* Bold = new BoldHoverMenu(&Menu);
  int FontChanges = 0;
  // An action emits changed() when it gets a different font, which makes the signal a counter of
  // font writes.
  for (QAction* Action : Menu.actions()) qz::connect(Action, &QAction::changed, Action, [&] { ++FontChanges; });

  // The signal is emitted by hand, so no menu has to open and no pointer has to move.
  Q_EMIT Menu.hovered(A);
  EXPECT_TRUE(A->font().bold());
  Q_EMIT Menu.hovered(B);
  EXPECT_FALSE(A->font().bold());
  EXPECT_TRUE(B->font().bold());
  // The first hover makes A bold, which is one change; the second makes A regular again and B
  // bold, which are two more.
  EXPECT_EQ(FontChanges, 3);  // only the actions whose weight changed got a new font
  // A disabled action does not turn bold itself, yet hovering it must still take the weight from
  // B.
  Q_EMIT Menu.hovered(Off);
  for (QAction* Action : Menu.actions()) EXPECT_FALSE(Action->font().bold());
  Q_EMIT Menu.hovered(A);
  QEvent Leave(QEvent::Leave);
  // The filter returns false so that the menu goes on to handle the leave event itself.
  EXPECT_FALSE(Bold->eventFilter(&Menu, &Leave));
  EXPECT_FALSE(A->font().bold());
  Q_EMIT Menu.hovered(A);
  Q_EMIT Menu.aboutToHide();
  EXPECT_FALSE(A->font().bold());

  const int Extra = std::max(bold_width_delta(QStringLiteral("Export as PDF"), Menu.font()),
                             bold_width_delta(QStringLiteral("Save & Close"), Menu.font()));
  // The menu grows by its largest single gain, not by the sum, and the disabled action counts as
  // well. Gains of 5, 7 and 4 pixels would add 7.
  const int Expected = Menu.sizeHint().width() + std::max(Extra, bold_width_delta(QStringLiteral("Unavailable"), Menu.font()));
  Bold->reserve_bold_width();
  EXPECT_EQ(Menu.minimumWidth(), Expected);

  // A separator and an action without text give nothing to measure, so a minimum width set by the
  // owner has to survive.
  QMenu Bare;
  Bare.addSeparator();
  Bare.addAction(QString());
  Bare.setMinimumWidth(42);
  BoldHoverMenu(&Bare).reserve_bold_width();
  EXPECT_EQ(Bare.minimumWidth(), 42);
}

// The policies, run by a filter of the test's own that is removed at the end, so other tests keep
// their widths and cursors.
class InteractionPolicyTest : public ::testing::Test {
 protected:
  void SetUp() override { qApp->installEventFilter(&Filter); }
  void TearDown() override { qApp->removeEventFilter(&Filter); }
  InteractionPolishFilter Filter;
};

TEST_F(InteractionPolicyTest, HandCursorFollowsTheEnabledState) {
  QWidget Parent;
  auto* Layout = new QVBoxLayout(&Parent);
  auto* Button = new QPushButton(QStringLiteral("Save"));
  auto* Late = new QPushButton(QStringLiteral("Later"));
  // Disabled before the first show, so that the policy meets the button in this state.
  Late->setEnabled(false);
  auto* Own = new QPushButton(QStringLiteral("Type"));
  Own->setCursor(Qt::IBeamCursor);
  for (QWidget* W : {Button, Late, Own}) Layout->addWidget(W);
  // Showing the parent also polishes and shows its children, and this is when the filter reaches
  // all three buttons.
  Parent.show();

  EXPECT_TRUE(has_hand(*Button));
  EXPECT_TRUE(marked(*Button, POINTER_CURSOR_MANAGED_PROPERTY));
  // setEnabled() delivers its change event before it returns, so the result can be read at once
  // without running the event loop.
  Button->setEnabled(false);
  EXPECT_FALSE(Button->testAttribute(Qt::WA_SetCursor));
  EXPECT_FALSE(marked(*Button, POINTER_CURSOR_MANAGED_PROPERTY));
  Button->setEnabled(true);
  EXPECT_TRUE(has_hand(*Button));
  // The button was not disabled by a call of its own here; it loses the hand because its parent's
  // state reaches it.
  Parent.setEnabled(false);
  EXPECT_FALSE(Button->testAttribute(Qt::WA_SetCursor));

  // Stricter than marked(): no cursor was ever managed for this button, so the property must not
  // exist at all. Its bold width is reserved all the same, as that does not depend on being
  // enabled.
  EXPECT_FALSE(Late->property(POINTER_CURSOR_MANAGED_PROPERTY).isValid());
  EXPECT_TRUE(marked(*Late, BUTTON_BOLD_WIDTH_RESERVED_PROPERTY));
  Parent.setEnabled(true);
  Late->setEnabled(true);
  EXPECT_TRUE(has_hand(*Late));

  // A cursor chosen by the owner stays through every change of state and is not taken under
  // management.
  for (bool IsEnabled : {true, false, true}) {
    Own->setEnabled(IsEnabled);
    EXPECT_EQ(Own->cursor().shape(), Qt::IBeamCursor);
    EXPECT_FALSE(Own->property(POINTER_CURSOR_MANAGED_PROPERTY).isValid());
  }
}

// A fixed hint makes the expected widths below independent of style and font.
struct EightyWide : QPushButton {
  using QPushButton::QPushButton;
  QSize sizeHint() const override { return {80, 30}; }
};

TEST_F(InteractionPolicyTest, ButtonsReserveTheirBoldLabelWidth) {
  const std::optional<QString> Six = text_with_delta(EightyWide().font(), 6);
  if (!Six) GTEST_SKIP() << "no text 6 px wider in bold in this font";
  // With a hint of 80 and a gain of 6 the minimum becomes 86, while a minimum of 100 already
  // covers that. A maximum of 120 leaves the button untouched and unmarked, although 86 would fit
  // under it. A marker set beforehand also stops the widening, but stays set. The hand cursor is
  // given in all five cases.
  const struct {
    const char* Case;
    QString Text;
    int MinimumWidth;
    int MaximumWidth;
    bool IsPremarked;
    int ExpectedMinimum;
    bool IsMarked;
  } Cases[] = {
      {"grows to hint plus reserve", *Six, 0, QWIDGETSIZE_MAX, false, 86, true},
      {"keeps a larger minimum", *Six, 100, QWIDGETSIZE_MAX, false, 100, true},
      {"capped width", *Six, 0, 120, false, 0, false},
      {"icon only", QString(), 0, QWIDGETSIZE_MAX, false, 0, false},
      {"reserved by its screen", *Six, 0, QWIDGETSIZE_MAX, true, 0, true},
  };
  for (const auto& Case : Cases) {
    EightyWide Button(Case.Text);
    Button.setMinimumWidth(Case.MinimumWidth);
    Button.setMaximumWidth(Case.MaximumWidth);
    if (Case.IsPremarked) Button.setProperty(BUTTON_BOLD_WIDTH_RESERVED_PROPERTY, true);
    Button.show();
    EXPECT_EQ(Button.minimumWidth(), Case.ExpectedMinimum) << Case.Case;
    EXPECT_EQ(marked(Button, BUTTON_BOLD_WIDTH_RESERVED_PROPERTY), Case.IsMarked) << Case.Case;
    EXPECT_TRUE(has_hand(Button)) << Case.Case;
  }

  QCheckBox Check(QStringLiteral("Include annexes"));
  // Read before the show, so the expected width rests on the box as it was before the policy
  // changed it.
  const int Hint = Check.sizeHint().width();
  Check.show();
  EXPECT_EQ(Check.minimumWidth(), Hint + bold_width_delta(Check.text(), Check.font()));
  EXPECT_TRUE(has_hand(Check));
}

TEST_F(InteractionPolicyTest, PlainTabBarsGetSidePaddingForTheirWidestBoldTab) {
  const QFont Font = QTabBar().font();
  // Half of the largest gain, rounded up, is added to the base of 14 on each side: 1 gives 14 + 1
  // = 15, 7 gives 14 + 4 = 18 and 8 gives 14 + 4 = 18. A hovered or selected tab goes back to 14,
  // since its bold text then takes up that room.
  const struct {
    int Delta;
    int Padding;
  } Cases[] = {{1, 15}, {7, 18}, {8, 18}};
  for (const auto& Case : Cases) {
    const std::optional<QString> Text = text_with_delta(Font, Case.Delta);
    if (!Text) continue;
    QTabBar Bar;
    Bar.addTab(QStringLiteral("i"));
    Bar.addTab(*Text);
    Bar.show();
    const QString Padding = QString::number(Case.Padding);
    EXPECT_EQ(Bar.styleSheet(), "QTabBar::tab{padding-left:" + Padding + "px; padding-right:" + Padding +
                                    "px;}QTabBar::tab:hover{padding-left:14px; padding-right:14px;}"
                                    "QTabBar::tab:selected{padding-left:14px; padding-right:14px;}")
        << Case.Delta;
    EXPECT_TRUE(marked(Bar, TAB_BOLD_WIDTH_RESERVED_PROPERTY));
    EXPECT_TRUE(has_hand(Bar));
    // The sheet is worked out once. A longer tab added later does not change it, because the
    // marker tells the next show that the bar is done.
    const QString Before = Bar.styleSheet();
    Bar.addTab(QStringLiteral("A much longer tab label"));
    Bar.hide();
    Bar.show();
    EXPECT_EQ(Bar.styleSheet(), Before);
  }

  // A bar without tabs gets its cursor but neither sheet nor marker, so that it can still be
  // measured later. Hiding and showing it again brings the event that does so.
  QTabBar Empty;
  Empty.show();
  EXPECT_TRUE(has_hand(Empty));
  EXPECT_TRUE(Empty.styleSheet().isEmpty());
  EXPECT_FALSE(marked(Empty, TAB_BOLD_WIDTH_RESERVED_PROPERTY));
  Empty.addTab(QStringLiteral("Budget"));
  Empty.hide();
  Empty.show();
  EXPECT_TRUE(marked(Empty, TAB_BOLD_WIDTH_RESERVED_PROPERTY));

  QTabBar Styled;
  Styled.setStyleSheet(QStringLiteral("QTabBar::tab{padding:2px;}"));
  Styled.addTab(QStringLiteral("Budget"));
  HoverBoldTabBar Bold;
  Bold.addTab(QStringLiteral("Budget"));
  // A bar with a sheet of its own and one that handles bold tabs itself keep their looks and get
  // just the cursor. The cast gives both pointers one type for the list.
  for (QTabBar* Bar : {&Styled, static_cast<QTabBar*>(&Bold)}) {
    const QString Sheet = Bar->styleSheet();
    Bar->show();
    EXPECT_TRUE(has_hand(*Bar));
    EXPECT_EQ(Bar->styleSheet(), Sheet);
    EXPECT_FALSE(marked(*Bar, TAB_BOLD_WIDTH_RESERVED_PROPERTY));
  }
}

// A bar whose tabs can be measured in a state of the test's choosing.
class ProbeTabBar : public QTabBar {
 public:
  using QTabBar::initStyleOption;
};

// The program's sheet draws the selected tab bold, as a hovered one. The room a selected tab gets
// must not depend on the pointer: a tab chosen with the pointer on it would otherwise be placed
// for the hovered padding and, once the pointer leaves, lose a letter of its bold label at each
// end. Measured as the style sizes a tab in each state, so the check does not hang on how a
// platform reports hovering.
TEST_F(InteractionPolicyTest, ASelectedTabTakesTheSameRoomWithThePointerOnItOrNot) {
  test::register_dejavu_fonts();
  // Sheet and font belong to the whole application. The destructor puts them back even when an
  // assertion leaves the test early, so later tests do not run in this look.
  struct ProgramLook {
    ProgramLook() {
      qApp->setStyleSheet(stylesheet::app_stylesheet());
      QApplication::setFont(FontManager::create_default_font());
    }
    ~ProgramLook() {
      qApp->setStyleSheet(QString());
      QApplication::setFont(QFont());
    }
  } Look;
  for (const char* Text : {"Use recovery code", "Donor Reqs (5/7)", "Budget"}) {
    ProbeTabBar Bar;
    Bar.addTab(QStringLiteral("Email a code"));
    Bar.addTab(QString::fromUtf8(Text));
    Bar.show();
    QApplication::processEvents();
    ASSERT_TRUE(marked(Bar, TAB_BOLD_WIDTH_RESERVED_PROPERTY)) << Text;
    // Takes the option of tab 1, clears its selected, hover and focus bits and sets the wanted
    // ones. The contents are measured in the bar's regular font for every state, so any difference
    // between two results comes from the style.
    const auto size_in = [&Bar](QStyle::State State) {
      QStyleOptionTab Option;
      Bar.initStyleOption(&Option, 1);
      Option.state = (Option.state & ~(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus)) | State;
      const QFontMetrics Metrics(Bar.font());
      const QSize Contents(Metrics.size(Qt::TextShowMnemonic, Option.text).width(), Metrics.height());
      return Bar.style()->sizeFromContents(QStyle::CT_TabBarTab, &Option, Contents, &Bar);
    };
    const QSize Plain = size_in({});
    const QSize Hovered = size_in(QStyle::State_MouseOver);
    const QSize Selected = size_in(QStyle::State_Selected);
    EXPECT_EQ(Selected, size_in(QStyle::State_Selected | QStyle::State_MouseOver)) << Text;
    EXPECT_EQ(Selected.width(), Hovered.width()) << Text << ": bold the same way, so as wide";
    // Choosing a tab never asks for more room than it had.
    EXPECT_LE(Selected.width(), Plain.width()) << Text;
    // Whichever tab is chosen, each tab stands where a fresh layout of the bar puts it: the one
    // left is measured again too, also when the one chosen happens to fit its place already.
    const auto places = [&Bar] {
      std::vector<QRect> Rects;
      for (int Index = 0; Index < Bar.count(); ++Index) Rects.push_back(Bar.tabRect(Index));
      return Rects;
    };
    // The bar starts on tab 0, so each of the three steps is a real change, and both tabs are
    // chosen as well as left.
    for (const int Current : {1, 0, 1}) {
      Bar.setCurrentIndex(Current);
      QApplication::processEvents();
      const std::vector<QRect> Kept = places();
      // The font stays as it is; the event merely makes the tab bar measure and place its tabs
      // afresh. If a tab moves, its earlier place was out of date.
      QEvent Remeasure(QEvent::FontChange);
      QApplication::sendEvent(&Bar, &Remeasure);
      EXPECT_EQ(Kept, places()) << Text << " with tab " << Current << " chosen";
    }
  }
}

TEST_F(InteractionPolicyTest, CombosMenusViewsAndClickables) {
  QComboBox Combo;
  Combo.show();
  EXPECT_TRUE(has_hand(Combo));
  EXPECT_NE(qobject_cast<BoldRowListView*>(Combo.view()), nullptr);
  QComboBox Custom;
  // Has to be set before the show, because that is when the policy decides whether to replace the
  // popup's view.
  Custom.setProperty(CUSTOM_DROPDOWN_POPUP_PROPERTY, true);
  QAbstractItemView* OwnPopup = Custom.view();
  Custom.show();
  EXPECT_TRUE(has_hand(Custom));
  EXPECT_EQ(Custom.view(), OwnPopup);

  QMenu Menu;
  Menu.addAction(QStringLiteral("Open"));
  // The menu policy runs at each showing, yet just one helper may be attached, or every hover
  // would be handled several times.
  for (int I = 0; I < 3; ++I) {
    Menu.show();
    Menu.hide();
  }
  EXPECT_EQ(Menu.findChildren<BoldHoverMenu*>().size(), 1);
  EXPECT_FALSE(Menu.testAttribute(Qt::WA_SetCursor));

  QListView List;
  QTableView Table;
  for (QAbstractItemView* View : {static_cast<QAbstractItemView*>(&List), static_cast<QAbstractItemView*>(&Table)}) {
    View->show();
    EXPECT_NE(qobject_cast<HoverBoldItemDelegate*>(View->itemDelegate()), nullptr);
    EXPECT_TRUE(View->hasMouseTracking());
    EXPECT_TRUE(marked(*View, ITEM_VIEW_BOLD_ROWS_PROPERTY));
  }
  // A delegate of a class of its own is the screen's, with a meta-object of its own or not.
  struct PlainSubclass : QStyledItemDelegate {};
  // PlainSubclass declares no meta-object, so its class name reads as that of Qt's own delegate; a
  // check by that name alone would replace it. The other two are a delegate from Qt's older family
  // and the program's own bold one, set by the screen itself.
  for (QAbstractItemDelegate* Own : {static_cast<QAbstractItemDelegate*>(new QItemDelegate),
                                     static_cast<QAbstractItemDelegate*>(new HoverBoldItemDelegate),
                                     static_cast<QAbstractItemDelegate*>(new PlainSubclass)}) {
    QListView Owned;
    // A view does not own its delegate, so the parent is what gets it deleted.
    Own->setParent(&Owned);
    Owned.setItemDelegate(Own);
    Owned.show();
    EXPECT_EQ(Owned.itemDelegate(), Own);
    EXPECT_FALSE(Owned.hasMouseTracking());
    EXPECT_FALSE(Owned.property(ITEM_VIEW_BOLD_ROWS_PROPERTY).isValid());
  }
  SearchableComboBox Searchable(QStringLiteral("No match for {text}"));
  Searchable.show();
  for (QAbstractItemView* View : Searchable.findChildren<QAbstractItemView*>())
    EXPECT_EQ(qobject_cast<HoverBoldItemDelegate*>(View->itemDelegate()), nullptr);

  ClickableLabel Clickable;
  Clickable.show();
  EXPECT_TRUE(has_hand(Clickable));
  QLabel Plain(QStringLiteral("Static"));
  Plain.show();
  EXPECT_FALSE(Plain.testAttribute(Qt::WA_SetCursor));
}

TEST(InteractionPolishFilterTest, WatchesThreeEventTypesOfWidgetsAndNeverConsumes) {
  // Not installed on the application: each event is handed over directly, and the return value can
  // be read.
  InteractionPolishFilter Filter;
  QObject Plain;
  for (const QEvent::Type Type : {QEvent::Polish, QEvent::Show, QEvent::EnabledChange, QEvent::Hide, QEvent::Enter}) {
    QEvent Event(Type);
    EXPECT_FALSE(Filter.eventFilter(&Plain, &Event));
    // A new button for each event type, since a hand given for one type would still be there for
    // the next.
    QPushButton Button(QStringLiteral("Go"));
    EXPECT_FALSE(Filter.eventFilter(&Button, &Event));
    const bool IsWatched = Type == QEvent::Polish || Type == QEvent::Show || Type == QEvent::EnabledChange;
    EXPECT_EQ(has_hand(Button), IsWatched) << Type;
  }
  // An empty list yields the built-in policies, as the lookups below show, whereas a list with
  // entries replaces them: with just the menu policy, a combo box finds none.
  const InteractionPolicyFactory Defaults(std::vector<std::shared_ptr<WidgetInteractionPolicy>>{});
  QComboBox Combo;
  QPushButton Button;
  QLabel Label;
  EXPECT_NE(dynamic_cast<DropdownInteractionPolicy*>(Defaults.policy_for(&Combo)), nullptr);
  EXPECT_NE(dynamic_cast<ClickableCursorPolicy*>(Defaults.policy_for(&Button)), nullptr);
  EXPECT_EQ(Defaults.policy_for(&Label), nullptr);
  BoldRowListView Popup;
  // The popup list of a combo box is set up along with its box, so no policy may treat it as a
  // view of its own.
  EXPECT_EQ(Defaults.policy_for(&Popup), nullptr);
  const InteractionPolicyFactory OnlyMenus({std::make_shared<MenuInteractionPolicy>()});
  EXPECT_EQ(OnlyMenus.policy_for(&Combo), nullptr);
}

}  // namespace
}  // namespace qz
