#include "widgets/accessibility.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>

namespace qz {
namespace {

using namespace accessibility;
using namespace accessibility::detail;

bool is_derived(const QWidget& W) { return W.property(DERIVED_NAME_PROPERTY).toBool(); }
bool has_marker(const QWidget& W) { return W.property(DERIVED_NAME_PROPERTY).isValid(); }

TEST(AccessibleTextRules, StripDecoration) {
  const std::vector<std::pair<QString, QString>> Cases{
      {"&Save", "Save"},
      {"📏 Shorten", "Shorten"},
      {"✏️ Rewrite", "Rewrite"},
      {"Grant call title *", "Grant call title"},
      {"Organization Name *", "Organization Name"},
      {"Section name:", "Section name"},
      {"⏸ Pause", "Pause"},
      {"✖ Cancel", "Cancel"},
      {"&Help", "Help"},
      {"&Export…", "Export…"},
      {"Download…", "Download…"},
      {"(default)", "(default)"},
      {"[draft]", "[draft]"},
      {"\"Quoted\"", "\"Quoted\""},
      {"'single'", "'single'"},
      {"Notes:::", "Notes"},
      {"Name *:", "Name"},
      {"Name: *", "Name:"},
      {"Name * :", "Name *"},
      // A doubled ampersand is a shown one and is read as such.
      {"6 Clean Water && Sanitation", "6 Clean Water & Sanitation"},
      {"R&&&D", "R&D"},
      {"&&", ""},
      {"✕", ""},
      {"+", ""},
      {"…", ""},
      {"----", ""},
      {"...", ""},
      {"  \u00a0 ", ""},
      {"\u00a0⚡\u00a0Polish\u00a0", "Polish"},
  };
  for (const auto& [Input, Expected] : Cases) EXPECT_EQ(strip_decoration(Input), Expected) << Input.toStdString();
}

TEST(AccessibleTextRules, MeaningfulRequiredAndPlaceholder) {
  const std::vector<std::pair<QString, bool>> Meaningful{
      {"✕", false}, {"+", false},     {"…", false},     {"---", false}, {" ", false},
      {"(", false}, {"&Save", true},  {"2024", true},   {"Ⅻ", true},    {"½", true},
      {QString::fromUcs4(U"\U00010330\U00010331"), true},  // Gothic letters, outside the BMP
  };
  for (const auto& [Text, Expected] : Meaningful) EXPECT_EQ(is_meaningful_text(Text), Expected) << Text.toStdString();

  const std::vector<std::pair<QString, bool>> Required{
      {"Grant call title *", true}, {"Grant call title * \u00a0", true}, {"Grant call title *:", false}, {"* Title", false}};
  for (const auto& [Text, Expected] : Required) EXPECT_EQ(is_required_label(Text), Expected) << Text.toStdString();

  const std::vector<std::pair<QString, QString>> Placeholders{
      {"e.g. {title} — {donor}", "e.g. {title} — {donor}"},
      {"  For example: Water  ", "For example: Water"},
      {"EXAMPLE 3", "EXAMPLE 3"},
      {"Eg. five", "Eg. five"},
      {"Type and press Enter to add", "Example: Type and press Enter to add"},
      {"", "Example: "},
  };
  for (const auto& [Text, Expected] : Placeholders) EXPECT_EQ(placeholder_description(Text), Expected) << Text.toStdString();
}

TEST(AccessibleTextRules, FormLabelIsTheOneOfTheFieldsOwnRow) {
  QWidget Form;
  auto* Layout = new QFormLayout(&Form);
  auto* Label = new QLabel(QStringLiteral("Title"));
  auto* Field = new QLineEdit;
  auto* Spanning = new QLineEdit;
  auto* Other = new QLineEdit;
  Layout->addRow(Label, Field);
  Layout->addRow(Spanning);
  Layout->addRow(new QPushButton(QStringLiteral("Not a label")), Other);
  EXPECT_EQ(form_label_for(Field), Label);
  EXPECT_EQ(form_label_for(Spanning), nullptr);
  EXPECT_EQ(form_label_for(Other), nullptr);

  // A form nested in the parent's box layout is not searched.
  QWidget Boxed;
  auto* Box = new QVBoxLayout(&Boxed);
  auto* Nested = new QFormLayout;
  Box->addLayout(Nested);
  auto* NestedField = new QLineEdit;
  Nested->addRow(QStringLiteral("Name"), NestedField);
  EXPECT_EQ(form_label_for(NestedField), nullptr);
  QLineEdit Orphan;
  EXPECT_EQ(form_label_for(&Orphan), nullptr);
}

TEST(AccessibleTextRules, NameControlAndAudit) {
  QPushButton Close(QStringLiteral("✕"));
  Close.setAccessibleDescription(QStringLiteral("kept"));
  EXPECT_EQ(name_control(&Close, QStringLiteral("Close this panel")), &Close);
  EXPECT_EQ(Close.accessibleName(), QStringLiteral("Close this panel"));
  EXPECT_EQ(Close.accessibleDescription(), QStringLiteral("kept"));
  EXPECT_TRUE(has_marker(Close));
  EXPECT_FALSE(is_derived(Close));

  QWidget Root;
  auto* Layout = new QVBoxLayout(&Root);
  auto* Glyph = new QPushButton(QStringLiteral("✕"));
  auto* Named = new QLineEdit;
  Named->setAccessibleName(QStringLiteral("Title"));
  auto* Bare = new QLineEdit;
  auto* Hinted = new QLineEdit;
  Hinted->setPlaceholderText(QStringLiteral("Search"));
  auto* Rich = new QTextEdit;
  Rich->setPlaceholderText(QStringLiteral("Notes"));
  auto* ByName = new QComboBox;
  ByName->setObjectName(QStringLiteral("regionCombo"));
  auto* Hidden = new QPushButton(QStringLiteral("&Later"));
  Hidden->hide();
  for (QWidget* W : std::initializer_list<QWidget*>{Glyph, Named, Bare, Hinted, Rich, ByName, Hidden, new QLabel("Plain")})
    Layout->addWidget(W);
  const std::vector<UnnamedControl> Expected{{"QPushButton", "✕"},       {"QLineEdit", "<no text>"},
                                             {"QLineEdit", "Search"},    {"QTextEdit", "<no text>"},
                                             {"QComboBox", "regionCombo"}, {"QPushButton", "&Later"}};
  EXPECT_EQ(audit_unnamed_controls(&Root), Expected);
}

// The policies, run by a filter of the test's own that is removed at the end.
class AccessibilityPolicyTest : public ::testing::Test {
 protected:
  void SetUp() override { qApp->installEventFilter(&Filter); }
  void TearDown() override { qApp->removeEventFilter(&Filter); }

  AccessibilityFilter Filter;
  QWidget Window;
};

TEST_F(AccessibilityPolicyTest, ButtonsAreNamedFromTextThenTooltip) {
  auto* Layout = new QVBoxLayout(&Window);
  auto* Save = new QPushButton(QStringLiteral("&Save"));
  auto* Glyph = new QPushButton(QStringLiteral("✕"));
  auto* Tipped = new QPushButton(QStringLiteral("✕"));
  Tipped->setToolTip(QStringLiteral("⚡ Close the panel"));
  auto* ByHand = new QPushButton(QStringLiteral("+"));
  name_control(ByHand, QStringLiteral("Add a row"));
  for (QWidget* W : {Save, Glyph, Tipped, ByHand}) Layout->addWidget(W);
  Window.show();
  EXPECT_EQ(Save->accessibleName(), QStringLiteral("Save"));
  EXPECT_TRUE(is_derived(*Save));
  EXPECT_EQ(Glyph->accessibleName(), QString());
  EXPECT_FALSE(has_marker(*Glyph));
  EXPECT_EQ(Tipped->accessibleName(), QStringLiteral("Close the panel"));
  EXPECT_EQ(ByHand->accessibleName(), QStringLiteral("Add a row"));
  EXPECT_FALSE(is_derived(*ByHand));

  // The first derived name stays.
  Save->setText(QStringLiteral("Saved"));
  Window.hide();
  Window.show();
  EXPECT_EQ(Save->accessibleName(), QStringLiteral("Save"));
}

TEST_F(AccessibilityPolicyTest, FieldsAreNamedFromTheirFormRowThenPlaceholder) {
  auto* Form = new QFormLayout(&Window);
  auto* TitleLabel = new QLabel(QStringLiteral("Grant call title *"));
  auto* Title = new QLineEdit;
  Title->setPlaceholderText(QStringLiteral("e.g. Water for All"));
  auto* Kept = new QLabel(QStringLiteral("Donor *"));
  auto* Elsewhere = new QLineEdit;
  Kept->setBuddy(Elsewhere);
  auto* Donor = new QLineEdit;
  Donor->setAccessibleName(QStringLiteral("Funder"));
  auto* Described = new QLineEdit;
  Described->setAccessibleDescription(QStringLiteral("Own words"));
  auto* ComboLabel = new QLabel(QStringLiteral("Region *"));
  auto* Region = new QComboBox;
  Form->addRow(TitleLabel, Title);
  Form->addRow(Kept, Donor);
  Form->addRow(QStringLiteral("Notes *"), Described);
  Form->addRow(ComboLabel, Region);
  Form->addRow(Elsewhere);

  auto* Free = new QLineEdit;
  Free->setPlaceholderText(QStringLiteral("🔎 Search funders"));
  auto* Rich = new QTextEdit;
  Rich->setPlaceholderText(QStringLiteral("Write here"));
  auto* Plain = new QPlainTextEdit;
  auto* Current = new QComboBox;
  Current->addItems({QStringLiteral("Kenya")});
  auto* Empty = new QComboBox;
  auto* Outside = new QWidget;
  auto* Box = new QHBoxLayout(Outside);
  for (QWidget* W : std::initializer_list<QWidget*>{Free, Rich, Plain, Current, Empty}) Box->addWidget(W);
  Form->addRow(Outside);
  Window.show();

  EXPECT_EQ(Title->accessibleName(), QStringLiteral("Grant call title"));
  EXPECT_EQ(Title->accessibleDescription(), QStringLiteral("Required. e.g. Water for All"));
  EXPECT_EQ(TitleLabel->buddy(), Title);
  EXPECT_EQ(Donor->accessibleName(), QStringLiteral("Funder"));
  EXPECT_EQ(Donor->accessibleDescription(), QStringLiteral("Required"));
  EXPECT_EQ(Kept->buddy(), Elsewhere);
  EXPECT_EQ(Described->accessibleName(), QStringLiteral("Notes"));
  EXPECT_EQ(Described->accessibleDescription(), QStringLiteral("Own words"));
  EXPECT_EQ(Region->accessibleName(), QStringLiteral("Region"));
  EXPECT_EQ(Region->accessibleDescription(), QStringLiteral("Required"));
  EXPECT_EQ(ComboLabel->buddy(), nullptr);

  EXPECT_EQ(Free->accessibleName(), QStringLiteral("Search funders"));
  EXPECT_EQ(Free->accessibleDescription(), QStringLiteral("Example: 🔎 Search funders"));
  for (QWidget* W : std::initializer_list<QWidget*>{Rich, Plain, Empty}) {
    EXPECT_EQ(W->accessibleName(), QString()) << W->metaObject()->className();
    EXPECT_FALSE(has_marker(*W));
  }
  EXPECT_EQ(Current->accessibleName(), QStringLiteral("Kenya"));
  EXPECT_TRUE(is_derived(*Current));
}

TEST_F(AccessibilityPolicyTest, ItemViewsByObjectOrClassNameAndOthersUntouched) {
  auto* Layout = new QVBoxLayout(&Window);
  auto* Table = new QTableView;
  auto* List = new QListView;
  List->setObjectName(QStringLiteral("funderResults"));
  auto* Label = new QLabel(QStringLiteral("Plain text"));
  auto* Slider = new QSlider;
  auto* Spin = new QSpinBox;
  for (QWidget* W : std::initializer_list<QWidget*>{Table, List, Label, Slider, Spin}) Layout->addWidget(W);
  Window.show();
  EXPECT_EQ(Table->accessibleName(), QStringLiteral("QTableView"));
  EXPECT_EQ(List->accessibleName(), QStringLiteral("funderResults"));
  for (QWidget* W : std::initializer_list<QWidget*>{Label, Slider, Spin}) {
    EXPECT_EQ(W->accessibleName(), QString());
    EXPECT_FALSE(has_marker(*W));
  }
}

TEST(AccessibilityFilterTest, ActsOnPolishAndShowOfWidgetsOnlyAndNeverConsumes) {
  AccessibilityFilter Filter;
  QPushButton Button(QStringLiteral("Go"));
  QObject Plain;
  for (const QEvent::Type Type : {QEvent::Polish, QEvent::Show, QEvent::Hide, QEvent::EnabledChange, QEvent::Enter}) {
    QEvent Event(Type);
    EXPECT_FALSE(Filter.eventFilter(&Plain, &Event));
    QPushButton Fresh(QStringLiteral("Go"));
    EXPECT_FALSE(Filter.eventFilter(&Fresh, &Event));
    EXPECT_EQ(Fresh.accessibleName().isEmpty(), Type != QEvent::Polish && Type != QEvent::Show) << Type;
  }

  // An empty list means the default one; a given list is used alone.
  const AccessibilityPolicyFactory Defaults(std::vector<std::shared_ptr<AccessibilityPolicy>>{});
  EXPECT_NE(dynamic_cast<ButtonNamePolicy*>(Defaults.policy_for(&Button)), nullptr);
  QComboBox Combo;
  EXPECT_NE(dynamic_cast<ComboNamePolicy*>(Defaults.policy_for(&Combo)), nullptr);
  QLabel Label;
  EXPECT_EQ(Defaults.policy_for(&Label), nullptr);
  const AccessibilityPolicyFactory OnlyViews({std::make_shared<ItemViewNamePolicy>()});
  EXPECT_EQ(OnlyViews.policy_for(&Button), nullptr);
}

}  // namespace
}  // namespace qz
