/*
 * Checks a choice field that shows its entries either as a capsule of radio buttons or as a combo
 * box, behind one interface for values, labels and selection. The tests build fields from value
 * lists, optional labels, an optional inherit entry and a flag that forces the dropdown. Several
 * run the same steps on both shapes, since callers should see the same values, indexes and signals
 * from either. Selection is by value or index, while labels affect the display and, at
 * construction, the capsule's orientation.
 */
#include "widgets/choice_field.h"
#include "core/qt_connect.h"

#include "core/theme.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QObject>
#include <QRadioButton>

#include <functional>
#include <memory>
#include <stdexcept>

namespace qz {
namespace {

using choice_field::make_choice_field;

QString u8(const char* Text) { return QString::fromUtf8(Text); }

// Makes N distinct values, so options(3) gives v0, v1, v2 and options(0) an empty list.
QStringList options(int N) {
  QStringList Out;
  for (int I = 0; I < N; ++I) Out << QStringLiteral("v%1").arg(I);
  return Out;
}

// Reads the segment property that the style sheet's selectors match on, in button order.
QStringList positions(const ChoiceField& Field) {
  QStringList Out;
  for (QRadioButton* B : Field.buttons()) Out << B->property("segment").toString();
  return Out;
}

TEST(ChoiceField, ShapeFollowsTheEntryCount) {
  struct Case {
    int Options;
    bool HasInherit;
    bool ForceDropdown;
    bool IsCapsule;
  };
  // The limit is five entries, and the inherit entry counts: 4 options plus inherit make 5 and
  // stay a capsule, 5 plus inherit make 6 and become a dropdown. Forcing gives a dropdown even for
  // two.
  const Case Cases[] = {
      {4, true, false, true},   // 5 entries
      {5, true, false, false},  // 6 entries
      {5, false, false, true},  {6, false, false, false}, {1, false, false, true},
      {2, false, true, false},  {0, true, false, true},  // the inherit entry alone
      {0, false, false, false},                          // nothing at all: an empty dropdown
  };
  for (const Case& C : Cases) {
    // The field is made without a parent, so no widget deletes it and the unique_ptr must.
    std::unique_ptr<ChoiceField> Field(make_choice_field(options(C.Options), {}, {},
                                                         C.HasInherit ? QStringLiteral("(default)") : QString(),
                                                         C.ForceDropdown));
    const int Entries = C.Options + (C.HasInherit ? 1 : 0);
    // Adds the row's inputs to each failure message below, as all rows share the same
    // expectations.
    SCOPED_TRACE(testing::Message() << C.Options << " inherit " << C.HasInherit << " force " << C.ForceDropdown);
    EXPECT_EQ(Field->parentWidget(), nullptr);
    EXPECT_EQ(Field->is_capsule(), C.IsCapsule);
    EXPECT_EQ(Field->count(), Entries);
    EXPECT_EQ(Field->combo_box() == nullptr, C.IsCapsule);
    // A dropdown has no radio buttons and a capsule has no combo box, so exactly one of the two
    // accessors has something to give.
    EXPECT_EQ(Field->buttons().size(), C.IsCapsule ? Entries : 0);
    if (!C.IsCapsule) {
      EXPECT_EQ(Field->combo_box()->count(), Entries);
    }
    if (Entries == 0) {
      EXPECT_EQ(Field->currentText(), QString());
      // With no entries there is nothing to select: the index is -1 and the text a null string.
      EXPECT_EQ(Field->currentIndex(), -1);
    } else {
      // The first entry, the inherit entry when there is one, is selected.
      EXPECT_EQ(Field->currentIndex(), 0);
      // The inherit entry's value is a null string, so currentText() gives that and not the
      // "(default)" label.
      EXPECT_EQ(Field->currentText(), C.HasInherit ? QString() : QStringLiteral("v0"));
    }
  }
}

TEST(ChoiceField, OrientationAndSegmentPositionsCountCodePoints) {
  // "\U0001D11E" is one code point but two UTF-16 units.
  const QString Clef = u8("\U0001D11E");
  struct Case {
    QStringList Labels;
    bool IsVertical;
    QStringList Positions;
  };
  // The total label length decides: 52 stays horizontal, 53 turns vertical. The first row has 20 +
  // 20 + 11 + 1 = 52 code points but 53 UTF-16 units, so counting with QString::size() would turn
  // it vertical. A single entry is "only" in both orientations.
  const Case Cases[] = {
      {{QString(20, u'a'), QString(20, u'b'), QString(11, u'c') + Clef}, false, {"first", "middle", "last"}},
      {{QString(20, u'a'), QString(20, u'b'), QString(13, u'c')}, true, {"top", "middle", "bottom"}},
      {{QString(52, u'x')}, false, {"only"}},
      {{QString(53, u'x')}, true, {"only"}},
  };
  for (const Case& C : Cases) {
    QHash<QString, QString> Labels;
    QStringList Values;
    for (int I = 0; I < C.Labels.size(); ++I) {
      Values << QStringLiteral("k%1").arg(I);
      // The last value goes without a label and counts with its own text.
      if (I + 1 < C.Labels.size()) Labels.insert(Values.last(), C.Labels[I]);
      else Values.last() = C.Labels[I];
    }
    ChoiceField Field(Values, {}, nullptr, Labels);
    EXPECT_EQ(Field.is_vertical(), C.IsVertical) << C.Labels.join(u'|').size();
    EXPECT_EQ(positions(Field), C.Positions);
    EXPECT_EQ(Field.buttons().first()->cursor().shape(), Qt::PointingHandCursor);
  }
}

TEST(ChoiceField, CapsuleStyleSheetIsTheTracksOwn) {
  // Colours are looked up in the theme, so the expected text follows the palette and pins only the
  // rules around it.
  const auto T = [](const char* Name) { return theme::COLORS().at(QLatin1String(Name)); };
  const QString Expected =
      u8("QWidget#choiceTrack{background-color:") + T("surface_sunken") +
      u8("; border-radius:10px;}QRadioButton{background-color:transparent; color:") + T("text") +
      u8("; border:1px solid transparent; border-radius:7px; padding:5px 12px; margin:0px 1px; font-size:12px; "
         "spacing:0px;}QRadioButton::indicator{width:0px; height:0px; margin:0px; border:none; image:none; "
         "background:transparent;}QRadioButton:hover:!checked{background-color:") +
      T("surface") + u8("; font-weight:600;}QRadioButton:checked{background-color:") + T("accent") +
      u8("; color:") + T("on_accent") + u8("; border-color:") + T("accent_pressed") +
      u8("; font-weight:600;}QRadioButton:disabled{color:") + T("text_disabled") +
      u8("; background-color:transparent;}QRadioButton:checked:disabled{background-color:") + T("surface_sunken") +
      u8("; color:") + T("text_disabled") + u8("; border-color:") + T("border") +
      u8(";}QRadioButton:focus{border-color:") + T("focus_ring") +
      u8(";}QRadioButton[segment=\"only\"]{border-radius:7px;}"
         "QRadioButton[segment=\"first\"]{border-top-left-radius:7px; border-bottom-left-radius:7px;}"
         "QRadioButton[segment=\"last\"]{border-top-right-radius:7px; border-bottom-right-radius:7px;}"
         "QRadioButton[segment=\"top\"]{border-top-left-radius:7px; border-top-right-radius:7px;}"
         "QRadioButton[segment=\"bottom\"]{border-bottom-left-radius:7px; border-bottom-right-radius:7px;}");
  // The comparison is on the whole string, so a change in rule order or spacing fails as well.
  // Order matters in a style sheet, where a later rule of equal specificity wins.
  EXPECT_EQ(choice_field::capsule_stylesheet(), Expected);

  ChoiceField Field({QStringLiteral("a"), QStringLiteral("b")});
  auto* Track = Field.findChild<QWidget*>(QStringLiteral("choiceTrack"));
  ASSERT_NE(Track, nullptr);
  EXPECT_EQ(Track->styleSheet(), Expected);
  // The sheet sits on the inner track and the field's own stays empty, so a sheet set on the field
  // does not overwrite it.
  EXPECT_TRUE(Field.styleSheet().isEmpty());
}

TEST(ChoiceField, LabelsInheritEntryAndRelabelling) {
  // The null key matches the inherit entry's value, yet its label must come from the inherit
  // argument, so "ignored" may not appear.
  const QHash<QString, QString> Labels{{QString(), u8("ignored")}, {u8("before"), u8("Before amount")}};
  for (bool Force : {false, true}) {
    ChoiceField Field({u8("before"), u8("after")}, {}, nullptr, Labels, u8("(default)"), Force);
    SCOPED_TRACE(Force);
    EXPECT_EQ(Field.itemText(0), u8("(default)"));
    EXPECT_EQ(Field.itemText(1), u8("Before amount"));
    // A value without an entry in the label table shows its own text.
    EXPECT_EQ(Field.itemText(2), u8("after"));
    EXPECT_EQ(Field.itemData(0), QString());
    EXPECT_EQ(Field.currentIndex(), 0);
    EXPECT_EQ(Field.currentData(), QString());
    // Reading outside 0 to 2 throws, in contrast to setItemText(7, ...) below, which does nothing.
    EXPECT_THROW(Field.itemText(3), std::out_of_range);
    EXPECT_THROW(Field.itemData(-1), std::out_of_range);

    int Changes = 0;
    qz::connect(&Field, &ChoiceField::Changed, &Field, [&] { ++Changes; }, Qt::DirectConnection);
    // The labels now add up to 60 + 13 + 5 = 78, well past 52, yet the capsule stays horizontal:
    // relabelling does not work out the orientation again.
    Field.setItemText(0, QString(60, u'L'));
    Field.setItemText(7, u8("nowhere"));
    EXPECT_EQ(Field.itemText(0), QString(60, u'L'));
    EXPECT_EQ(Field.itemData(0), QString());
    EXPECT_FALSE(Field.is_vertical());
    // Looks at the inner widget too, so a label stored in the field but not shown would be caught.
    const QString Shown = Force ? Field.combo_box()->itemText(0) : Field.buttons()[0]->text();
    EXPECT_EQ(Shown, QString(60, u'L'));
    // A label is only what the user reads; selection goes by value.
    Field.setCurrentText(u8("Before amount"));
    EXPECT_EQ(Field.currentIndex(), 0);
    EXPECT_EQ(Changes, 0);
  }
}

TEST(ChoiceField, EmptyValueOptionWithoutInheritEntry) {
  const QStringList Options{u8("a"), QString(), u8("b")};
  // No selection is passed, so the wanted value is empty. The capsule finds the option with the
  // empty value at index 1, while the forced dropdown below starts at index 0.
  ChoiceField Capsule(Options);
  EXPECT_EQ(Capsule.currentIndex(), 1);
  ChoiceField Dropdown(Options, {}, nullptr, {}, {}, true);
  EXPECT_EQ(Dropdown.currentIndex(), 0);
  ChoiceField Chosen(Options, u8("b"));
  EXPECT_EQ(Chosen.currentText(), u8("b"));
  // A value that is not among the options falls back to the first entry.
  ChoiceField Unknown(Options, u8("zzz"), nullptr, {}, {}, true);
  EXPECT_EQ(Unknown.currentText(), u8("a"));
}

// Every way of changing the selection emits exactly once; every no-op emits nothing; the
// handler already sees the new entry.
TEST(ChoiceField, ChangedOncePerChangeInBothShapes) {
  struct Step {
    const char* Name;
    std::function<void(ChoiceField&)> Act;
    int Emits;
    const char* After;
  };
  // The steps run in order on one field and build on each other: After is the selection once the
  // step is done, so a no-op repeats the value of the row before. Reordering rows means working
  // out Emits and After again.
  const std::vector<Step> Steps = {
      {"select another by value", [](ChoiceField& F) { F.setCurrentText(u8("b")); }, 1, "b"},
      {"select the same by value", [](ChoiceField& F) { F.setCurrentData(u8("b")); }, 0, "b"},
      {"select by unknown value", [](ChoiceField& F) { F.setCurrentText(u8("zzz")); }, 0, "b"},
      {"index -1", [](ChoiceField& F) { F.setCurrentIndex(-1); }, 0, "b"},
      {"index count", [](ChoiceField& F) { F.setCurrentIndex(F.count()); }, 0, "b"},
      {"same index", [](ChoiceField& F) { F.setCurrentIndex(1); }, 0, "b"},
      {"another index", [](ChoiceField& F) { F.setCurrentIndex(2); }, 1, "c"},
      {"relabel", [](ChoiceField& F) { F.setItemText(2, u8("C!")); }, 0, "c"},
      {"disable", [](ChoiceField& F) { F.setEnabled(false); }, 0, "c"},
      {"enable", [](ChoiceField& F) { F.setEnabled(true); }, 0, "c"},
      {"user picks a",
       [](ChoiceField& F) {
         // Acts on the inner widget, as a user would, so the change has to travel from the child
         // up to the field's signal.
         if (F.is_capsule()) F.buttons()[0]->click();
         else F.combo_box()->setCurrentIndex(0);
       },
       1, "a"},
  };
  for (bool Force : {false, true}) {
    ChoiceField Field({u8("a"), u8("b"), u8("c")}, u8("a"), nullptr, {}, {}, Force);
    ASSERT_EQ(Field.is_capsule(), !Force);
    int Emits = 0;
    QString SeenInHandler;
    // Records value and index while the signal is being delivered, for example "b@1". A signal
    // sent before the selection was updated would record the old entry.
    qz::connect(&Field, &ChoiceField::Changed, &Field, [&] {
      ++Emits;
      SeenInHandler = Field.currentText() + u'@' + QString::number(Field.currentIndex());
    }, Qt::DirectConnection);
    for (const Step& S : Steps) {
      Emits = 0;
      S.Act(Field);
      EXPECT_EQ(Emits, S.Emits) << S.Name << " force " << Force;
      EXPECT_EQ(Field.currentData(), u8(S.After)) << S.Name;
      if (S.Emits > 0) {
        EXPECT_EQ(SeenInHandler, u8(S.After) + u'@' + QString::number(Field.currentIndex()));
      }
    }
  }
}

// Radio buttons with the same parent exclude one another by default, so two fields in one
// container could uncheck each other's choice. A click in each must leave both choices standing.
TEST(ChoiceField, TwoCapsulesInOneContainerStayIndependent) {
  QWidget Container;
  auto* Layout = new QHBoxLayout(&Container);
  auto* First = new ChoiceField({u8("a"), u8("b")}, u8("a"));
  auto* Second = new ChoiceField({u8("x"), u8("y")}, u8("x"));
  Layout->addWidget(First);
  Layout->addWidget(Second);
  Second->buttons()[1]->click();
  First->buttons()[1]->click();
  EXPECT_EQ(First->currentText(), u8("b"));
  EXPECT_EQ(Second->currentText(), u8("y"));
  int Checked = 0;
  for (auto* B : Container.findChildren<QRadioButton*>()) Checked += B->isChecked() ? 1 : 0;
  // One checked button per field makes two. A total of one would mean that the groups had merged.
  EXPECT_EQ(Checked, 2);

  // Disabling the field reaches its buttons but leaves the selection readable.
  First->setEnabled(false);
  EXPECT_FALSE(First->buttons()[1]->isEnabled());
  EXPECT_EQ(First->currentText(), u8("b"));
}

}  // namespace
}  // namespace qz
