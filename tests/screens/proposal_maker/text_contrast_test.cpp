/*
 * Measures whether text stays readable on the fill behind it, using real widgets put into the
 * state in question. Each helper builds one widget, marks or selects a part of it and returns the
 * text colour with the colour underneath; the test then compares the two by contrast ratio. The
 * table header's colours are worked out from text formats and extra selections, while the list
 * rows take the fill from a grabbed picture. Helpers return a value, so they cannot use ASSERT
 * macros: on a failed lookup they return an empty Pair, whose invalid colours stop the test.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>

#include <functional>
#include <memory>

#include "core/theme.h"
#include "screens/proposal_maker/budget/panel.h"
#include "screens/proposal_maker/import/markers.h"
#include "screens/proposal_maker/panels/sections_checklist.h"
#include "models/ngo_profile.h"
#include "models/proposal.h"
#include "services/templates/section_visuals.h"
#include "support/budget_rows.h"
#include "widgets/event_wait.h"

namespace qz {
namespace {

// A text colour and the colour it is actually drawn on.
struct Pair {
  QColor Text;
  QColor Background;
};

// The header of an "At a glance" table in a section the import marked for a cross-check: the
// tint of the mark is laid under the section's text, the header keeps its own fill.
Pair glance_header_under_review_tint() {
  QTextEdit Editor;
  Editor.resize(700, 500);
  const QString Table = section_visuals::data_table_html(
      QStringLiteral("At a glance"), {QStringLiteral("Item"), QStringLiteral("Detail")},
      section_visuals::detail::at_a_glance_rows(NGOProfile{}, nullptr), ThemeDefinition{});
  // The anchor in the heading ends in o, the same id that the plan item below carries as its
  // SourceId.
  Editor.setHtml(QStringLiteral("<h1><a name=\"qz-sec-o\"></a>Organisation Overview</h1><p>Who we are.</p>") + Table);
  Editor.show();
  auto Plan = std::make_shared<ImportPlan>();
  PlanItem Item;
  Item.SourceId = QStringLiteral("o");
  Item.Marker = QString::fromLatin1(import_plan::MARKER_REVIEW);
  Plan->Items = {Item};
  // The function holds its own shared pointer to the plan, so the plan lives as long as the
  // painter can ask for it.
  auto* Painter = new ReviewMarkerPainter(&Editor, [Plan] { return Plan; });
  Painter->schedule_repaint();
  // The repaint is only scheduled above, so the marks can be read once the event loop has run it.
  EXPECT_TRUE(test::wait_until([&] { return Painter->repaint_count() >= 1; }, 10000));
  EXPECT_FALSE(Editor.extraSelections().isEmpty()) << "the section is marked";

  // The cursor comes back with the found word selected, and its start and end are what the marks
  // are compared with below.
  QTextCursor Header = Editor.document()->find(QStringLiteral("Item"));
  EXPECT_FALSE(Header.isNull());
  QTextTable* Cells = Header.currentTable();
  EXPECT_NE(Cells, nullptr);
  if (Header.isNull() || Cells == nullptr) return {};
  // As the editor paints: an extra selection's fill lies behind the text of the runs it covers
  // and its colour, when it has one, replaces theirs; elsewhere the cell's own fill shows.
  Pair Drawn{Header.charFormat().foreground().color(), Cells->cellAt(Header).format().background().color()};
  for (const QTextEdit::ExtraSelection& Mark : Editor.extraSelections()) {
    // A mark counts only if it covers the whole word. With the word at 40 to 44, a mark from 0 to
    // 200 counts and one from 42 to 200 is skipped.
    if (Mark.cursor.selectionStart() > Header.selectionStart() || Mark.cursor.selectionEnd() < Header.selectionEnd())
      continue;
    // The property is tested first because an unset brush still returns a colour, black, which
    // would replace the real one. Where several marks cover the word, the last one wins.
    if (Mark.format.hasProperty(QTextFormat::BackgroundBrush)) Drawn.Background = Mark.format.background().color();
    if (Mark.format.hasProperty(QTextFormat::ForegroundBrush)) Drawn.Text = Mark.format.foreground().color();
  }
  return Drawn;
}

// The amount of the Budget tab's selected template row over the selection's fill.
Pair budget_amount_on_selection() {
  BudgetPanel Panel;
  Panel.resize(300, 420);
  BudgetTemplate Template;
  Template.Id = 1;
  Template.Name = QStringLiteral("Standard");
  Template.Categories.push_back({std::nullopt, 1, QStringLiteral("Staff"), 60, false, 0});
  Panel.set_templates({Template}, QStringLiteral("Standard"));
  // The budget total gives the template row an amount to show, written by the formatter passed
  // here.
  Panel.set_budget(test::budget_rows::make_budget(25000, {test::budget_rows::row("Staff", 25000)}),
                   [](double Amount) -> QString { return QStringLiteral("$") + QString::number(Amount, 'f', 2); });
  Panel.show();
  QListWidget& List = *Panel.template_list;
  List.setCurrentRow(0);
  EXPECT_TRUE(List.item(0)->isSelected());
  auto* Amount = List.itemWidget(List.item(0))->findChild<QLabel*>(QStringLiteral("template_amount_label"));
  EXPECT_NE(Amount, nullptr);
  if (Amount == nullptr) return {};
  // Style sheet colours reach the label's palette when it is polished, so this must come before
  // the palette is read.
  Amount->ensurePolished();
  const QRect Row = List.visualItemRect(List.item(0));
  const QImage Shot = List.viewport()->grab().toImage();
  // A point 2 px inside the left edge at mid-height, meant to hit the row's fill and not its text.
  const QPoint Fill(Row.left() + 2, Row.center().y());
  // The picture is in device pixels while the point is in logical ones: at a ratio of 2 the point
  // (2, 20) is read at (4, 40).
  return {Amount->palette().color(QPalette::WindowText), Shot.pixelColor(Fill * Shot.devicePixelRatio())};
}

// One text of a selected Sections checklist row over the selection's fill: the row is the
// current section, as a click on it makes it, and shows Badge (none: the origin's own badge).
Pair section_row_text_on_selection(const char* Origin, const char* Badge, bool IsDuplicate, bool IsNameShown) {
  // IsNameShown picks which label is measured, the name or the badge. The text colour comes from
  // that label's palette and the fill from a grab of the list.
  SectionsPanel Panel;
  Panel.resize(320, 420);
  SectionStatus Row;
  Row.Name = QStringLiteral("Executive Summary");
  Row.IsPresent = true;
  Row.Origin = QString::fromUtf8(Origin);
  Row.HasBodyContent = true;
  // A count of 2 makes the row a duplicate, which is how the duplicate badge is reached without
  // passing a Badge.
  Row.DuplicateCount = IsDuplicate ? 2 : 1;
  // Left unset when Badge is null, which differs from an empty map: no badges are passed at all.
  std::optional<QMap<QString, QString>> Badges;
  if (Badge != nullptr) Badges = QMap<QString, QString>{{Row.Name, QString::fromUtf8(Badge)}};
  Panel.render_sections({Row}, Row.Name, Badges);
  Panel.show();
  // Rendering makes the row the current section; selecting it as well gives the list item its
  // selection fill.
  Panel.select_sections({Row.Name});
  QListWidget& List = *Panel.list_widget;
  EXPECT_TRUE(List.item(0)->isSelected());
  SectionRowWidget* Widget = Panel.row_widget(Row.Name);
  EXPECT_NE(Widget, nullptr);
  if (Widget == nullptr) return {};
  QLabel* Text = IsNameShown ? Widget->name_label : Widget->badge_label;
  // An empty label would still have a palette colour and could pass without any text being drawn.
  EXPECT_FALSE(Text->text().isEmpty());
  Text->ensurePolished();
  const QRect Rect = List.visualItemRect(List.item(0));
  const QImage Shot = List.viewport()->grab().toImage();
  const QPoint Fill(Rect.left() + 2, Rect.center().y());
  return {Text->palette().color(QPalette::WindowText), Shot.pixelColor(Fill * Shot.devicePixelRatio())};
}

// Cases hold functions and not finished pairs, so each widget is built only when its turn comes
// and is gone before the next.
TEST(TextOnFills, TextKeepsItsContrastOnTheFillItIsDrawnOn) {
  const struct {
    const char* Name;
    std::function<Pair()> Draw;
  } Cases[] = {
      {"At a glance header under the cross-check tint", glance_header_under_review_tint},
      {"Budget tab amount on the selected row", budget_amount_on_selection},
      {"Sections row: generated badge, selected",
       [] { return section_row_text_on_selection(proposal_sections::ORIGIN_GENERATED, nullptr, false, false); }},
      {"Sections row: added badge, selected", [] { return section_row_text_on_selection(proposal_sections::ORIGIN_MANUAL, nullptr, false, false); }},
      {"Sections row: done badge, selected",
       [] { return section_row_text_on_selection(proposal_sections::ORIGIN_GENERATED, side_panels::GENERATION_BADGE_DONE, false, false); }},
      {"Sections row: generating badge, selected",
       [] { return section_row_text_on_selection(proposal_sections::ORIGIN_AUTO, side_panels::GENERATION_BADGE_GENERATING, false, false); }},
      {"Sections row: retry badge, selected",
       [] { return section_row_text_on_selection(proposal_sections::ORIGIN_AUTO, side_panels::GENERATION_BADGE_RETRY, false, false); }},
      {"Sections row: duplicate badge, selected", [] { return section_row_text_on_selection(proposal_sections::ORIGIN_AUTO, nullptr, true, false); }},
      {"Sections row: name, selected", [] { return section_row_text_on_selection(proposal_sections::ORIGIN_GENERATED, nullptr, false, true); }},
  };
  for (const auto& C : Cases) {
    const Pair Drawn = C.Draw();
    // An invalid colour means the helper found no text to measure, so the run stops here instead
    // of comparing meaningless values.
    ASSERT_TRUE(Drawn.Text.isValid() && Drawn.Background.isValid()) << C.Name;
    // name() gives the colour as #rrggbb without its alpha, so both colours are compared as
    // opaque.
    EXPECT_GE(theme::contrast_ratio(Drawn.Text.name(), Drawn.Background.name()), 4.5)
        << C.Name << ": " << Drawn.Text.name().toStdString() << " on " << Drawn.Background.name().toStdString();
  }
}

}  // namespace
}  // namespace qz
