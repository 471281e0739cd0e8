/*
 * Holds the budget arithmetic and draws its result as HTML tables and a pie chart. The arithmetic
 * edits rows in place through pointers into the budget: amounts are rounded, a small leftover is
 * moved onto one row, and percentages are then derived from the settled amounts. Rescaling and
 * applying a template both go through that settling step, and rescaling ends with a roll-up of
 * parents from their sub-rows. The rendering half only reads the budget, so it shows whatever the
 * last arithmetic call left there.
 */
#include "services/budget_document.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "utils/numbers.h"

namespace qz::budget_document {

namespace {

// Compensated summation: Correction gathers the low digits that each addition drops. For 1e16, 1
// and -1e16 a plain sum gives 0, while here the lost 1 is kept in Correction and the result is 1.
double sum_amounts(const std::vector<ProposalBudgetLine*>& Lines) {
  double Sum = 0;
  double Correction = 0;
  for (const ProposalBudgetLine* Line : Lines) {
    const double Value = Line->Amount;
    const double T = Sum + Value;
    // The larger operand has to come first in the subtraction, because only then does the
    // expression recover exactly what rounding removed from the smaller one.
    Correction += std::abs(Sum) >= std::abs(Value) ? (Sum - T) + Value : (Value - T) + Sum;
    Sum = T;
  }
  return Sum + Correction;
}

QString escape(QString Text) {
  Text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
  Text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
  Text.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
  return Text;
}

QString percent_text(double Percent) { return numbers::format_fixed(numbers::round_half_even(Percent, 1), 1); }

// Only positive rows count against the total, matching the rows that get a slice in the pie.
double unallocated_remainder(const std::vector<const ProposalBudgetLine*>& Lines, double TotalAmount) {
  if (TotalAmount <= 0) return 0.0;
  double Remainder = TotalAmount;
  for (const ProposalBudgetLine* Line : Lines)
    if (Line->Amount > 0) Remainder -= Line->Amount;
  return Remainder > budget::AMOUNT_EPSILON ? Remainder : 0.0;
}

}  // namespace

double round_amount(double Amount, int Decimals) { return numbers::round_half_even(Amount, Decimals); }

double percent_of(double Amount, double Total) {
  if (Total <= 0) return 0.0;
  return numbers::round_half_even(Amount / Total * 100.0, budget::PERCENT_DECIMALS);
}

// With no usable total the old percentages stay instead of becoming 0. rescale_to_total() depends
// on this, since it rebuilds amounts from them when the old total is 0.
void recompute_percentages(const std::vector<ProposalBudgetLine*>& Lines, double Total) {
  if (Total <= 0) return;
  for (ProposalBudgetLine* Line : Lines) Line->Percent = percent_of(Line->Amount, Total);
}

void roll_up_parent_amounts(ProposalBudget& Budget) {
  for (ProposalBudgetLine& Line : Budget.Lines) {
    const std::vector<ProposalBudgetLine*> Children = Budget.children_of_mut(Line);
    // Rounding to 6 places clears binary noise from the sum without imposing the currency's
    // decimals. Rows without children keep their own amount.
    if (!Children.empty()) Line.Amount = numbers::round_half_even(sum_amounts(Children), 6);
  }
  std::vector<ProposalBudgetLine*> All;
  for (ProposalBudgetLine& Line : Budget.Lines) All.push_back(&Line);
  // Sub-rows are measured against the budget's total too, so their percentages are shares of the
  // whole grant and not of their parent.
  recompute_percentages(All, Budget.TotalAmount);
}

// Three rows of 33.333 against 100 at 2 decimals become 33.33 each and leave 0.01, which makes the
// first row 33.34. A gap wider than the tolerance is real unallocated or excess money, not
// rounding, and is left alone.
void settle_rounding(const std::vector<ProposalBudgetLine*>& Lines, double Total, int Decimals, bool IsLockIgnored) {
  for (ProposalBudgetLine* Line : Lines) Line->Amount = round_amount(Line->Amount, Decimals);
  if (Total <= 0) return;
  const double MinorUnit = std::pow(10.0, -Decimals);
  const double Remainder = round_amount(Total - sum_amounts(Lines), Decimals);
  // Rounding moves a row by at most half a minor unit, so one unit per row covers all the drift
  // rounding can cause. For three rows at 2 decimals that is 0.03.
  const double Tolerance = double(std::max<std::size_t>(Lines.size(), 1)) * MinorUnit;
  // The lower bound ignores a remainder that is zero at this precision, and 1e-9 keeps binary
  // error from rejecting one that sits exactly on the tolerance.
  if (std::abs(Remainder) >= MinorUnit / 2 && std::abs(Remainder) <= Tolerance + 1e-9) {
    std::vector<ProposalBudgetLine*> Candidates;
    for (ProposalBudgetLine* Line : Lines)
      if (!Line->IsLocked) Candidates.push_back(Line);
    // Without IsLockIgnored, a set of rows that are all locked keeps its remainder unplaced.
    if (Candidates.empty() && IsLockIgnored) Candidates = Lines;
    ProposalBudgetLine* Largest = nullptr;
    // The strict comparison keeps the first of several equally large rows.
    for (ProposalBudgetLine* Line : Candidates)
      if (Largest == nullptr || Line->Amount > Largest->Amount) Largest = Line;
    if (Largest != nullptr) Largest->Amount = round_amount(Largest->Amount + Remainder, Decimals);
  }
  // Percentages come last because the adjusted row's amount has just changed. They are relative to
  // the Total passed in, which need not be the budget's.
  recompute_percentages(Lines, Total);
}

void rescale_to_total(ProposalBudget& Budget, double NewTotal, int Decimals) {
  const double OldTotal = Budget.TotalAmount;
  Budget.TotalAmount = std::max(0.0, round_amount(NewTotal, Decimals));
  // With an old total, amounts scale by the ratio: 250 of 1000 becomes 500 of 2000. From an old
  // total of 0 there is no ratio, so the stored percentage is applied to the new total: 25% of
  // 2000 is also 500.
  if (OldTotal > 0) {
    const double Factor = Budget.TotalAmount / OldTotal;
    for (ProposalBudgetLine& Line : Budget.Lines) Line.Amount = round_amount(Line.Amount * Factor, Decimals);
  } else {
    for (ProposalBudgetLine& Line : Budget.Lines)
      Line.Amount = round_amount(Budget.TotalAmount * Line.Percent / 100.0, Decimals);
  }
  for (const QString& Tab : Budget.section_tabs()) {
    const std::vector<ProposalBudgetLine*> TopLevel = Budget.top_level_lines_mut(Tab);
    // Parents are settled before their sub-rows because the sub-rows are then fitted to the
    // parent's final amount.
    settle_rounding(TopLevel, Budget.TotalAmount, Decimals, true);
    for (ProposalBudgetLine* Parent : TopLevel) {
      const std::vector<ProposalBudgetLine*> Children = Budget.children_of_mut(*Parent);
      if (!Children.empty()) settle_rounding(Children, Parent->Amount, Decimals, true);
    }
  }
  // This must come last. Settling sub-rows left their percentages relative to the parent, and the
  // roll-up restates them against the budget's total after making each parent equal the sum of its
  // sub-rows.
  roll_up_parent_amounts(Budget);
}

void apply_template_to_budget(ProposalBudget& Budget, const std::optional<BudgetTemplate>& Template, int Decimals) {
  const QString DefaultTab = QString::fromUtf8(budget::DEFAULT_SECTION_TAB);
  std::vector<ProposalBudgetLine> Kept;
  for (const ProposalBudgetLine& Line : Budget.Lines)
    if (Line.SectionTab != DefaultTab) Kept.push_back(Line);
  Budget.Lines = std::move(Kept);
  // Set before the early return so that removing the template also clears its name.
  Budget.SourceTemplateName = Template ? Template->Name : QString();
  if (!Template) return;
  // Numbering starts above the highest id among the rows kept, so new rows cannot collide with
  // rows of other tabs.
  std::int64_t NextLocalId = 1;
  for (const ProposalBudgetLine& Line : Budget.Lines) NextLocalId = std::max(NextLocalId, Line.LocalId + 1);
  std::vector<BudgetTemplateCategory> Categories = Template->Categories;
  // The stable sort leaves categories with equal SortOrder in the template's order, and it works
  // on a copy because the template is const.
  std::stable_sort(Categories.begin(), Categories.end(),
                   [](const BudgetTemplateCategory& A, const BudgetTemplateCategory& B) { return A.SortOrder < B.SortOrder; });
  for (const BudgetTemplateCategory& Category : Categories) {
    ProposalBudgetLine Line;
    Line.Name = Category.Name;
    Line.Amount = round_amount(Budget.TotalAmount * Category.DefaultPercent / 100.0, Decimals);
    // When the total is positive, settling overwrites this from the rounded amount. With a total
    // of 0 it stays, and a later rescale can turn it into an amount.
    Line.Percent = numbers::round_half_even(Category.DefaultPercent, budget::PERCENT_DECIMALS);
    Line.IsLocked = Category.IsLocked;
    Line.SectionTab = DefaultTab;
    Line.SortOrder = Category.SortOrder;
    Line.LocalId = NextLocalId++;
    Budget.Lines.push_back(Line);
  }
  // Locks are respected here, so the rounding remainder goes to an unlocked category or nowhere.
  settle_rounding(Budget.top_level_lines_mut(DefaultTab), Budget.TotalAmount, Decimals, false);
}

QString slice_color_for(int Index) {
  static const char* const COLORS[] = {"#2b67db", "#6a4fd8", "#197b49", "#8a5b12", "#0e6b7a",
                                       "#c0392b", "#4f7fa8", "#7a6a2f", "#9a4f8a", "#3f7d7d"};
  return QString::fromLatin1(COLORS[((Index % 10) + 10) % 10]);
}

std::optional<QByteArray> render_pie_chart_png(const std::vector<const ProposalBudgetLine*>& Lines, int SizePx,
                                               double TotalAmount) {
  struct Slice {
    double Amount;
    QString Color;
  };
  std::vector<Slice> Slices;
  // Rows of zero or less get no slice but still use up a colour index, which ties each colour to a
  // row's position.
  for (std::size_t I = 0; I < Lines.size(); ++I)
    if (Lines[I]->Amount > 0) Slices.push_back({Lines[I]->Amount, slice_color_for(int(I))});
  const double Remainder = unallocated_remainder(Lines, TotalAmount);
  if (Remainder > 0) Slices.push_back({Remainder, QString::fromLatin1(UNALLOCATED_SLICE_COLOR)});
  if (Slices.empty()) return std::nullopt;
  double Total = 0;
  for (const Slice& S : Slices) Total += S.Amount;
  QImage Image(SizePx, SizePx, QImage::Format_ARGB32);
  Image.fill(Qt::transparent);
  {
    QPainter Painter(&Image);
    Painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF Rect(10, 10, SizePx - 20, SizePx - 20);
    // Angles are in sixteenths of a degree: drawing starts at 90 degrees, the top, and negative
    // spans go clockwise. A slice with half the sum spans -2880.
    int StartAngle = 1440;
    for (const Slice& S : Slices) {
      const int Span = int(numbers::round_to_int(-5760.0 * S.Amount / Total));
      Painter.setBrush(QColor(S.Color));
      Painter.setPen(QPen(QColor(QStringLiteral("#ffffff"))));
      Painter.drawPie(Rect, StartAngle, Span);
      StartAngle += Span;
    }
    Painter.end();
  }
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  Image.save(&Buffer, "PNG");
  Buffer.close();
  return Bytes;
}

QString chart_data_uri(const std::vector<const ProposalBudgetLine*>& Lines, int SizePx, double TotalAmount) {
  const std::optional<QByteArray> Png = render_pie_chart_png(Lines, SizePx, TotalAmount);
  if (!Png || Png->isEmpty()) return {};
  return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(Png->toBase64());
}

// Nesting is one level deep: each top-level row is followed by its direct children. The Total row
// takes its figures from the budget's per-tab allocation, not from adding up the printed rows.
QString build_budget_table_html(const ProposalBudget& Budget, const std::function<QString(double)>& FormatCurrency,
                                const std::optional<QString>& SectionTab, bool IsChartIncluded) {
  const QStringList Tabs = SectionTab && !SectionTab->isEmpty() ? QStringList{*SectionTab} : Budget.section_tabs();
  QString Html;
  const auto Row = [&](const ProposalBudgetLine& Line, bool IsChild) {
    Html += QStringLiteral("<tr><td align=\"left\">") + (IsChild ? QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;") : QString()) +
            escape(Line.Name) + QStringLiteral("</td><td align=\"right\">") + escape(FormatCurrency(Line.Amount)) +
            QStringLiteral("</td><td align=\"right\">") + percent_text(Line.Percent) + QStringLiteral("%</td></tr>");
  };
  for (const QString& Tab : Tabs) {
    const std::vector<const ProposalBudgetLine*> TopLevel = Budget.top_level_lines(Tab);
    if (TopLevel.empty() && Tabs.size() > 1) continue;
    if (Tabs.size() > 1) Html += QStringLiteral("<p><b>") + escape(Tab) + QStringLiteral("</b></p>");
    Html += QStringLiteral(
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"6\" width=\"100%\"><tr><th align=\"left\">Category</th>"
        "<th align=\"right\">Amount</th><th align=\"right\">%</th></tr>");
    for (const ProposalBudgetLine* Line : TopLevel) {
      Row(*Line, false);
      for (const ProposalBudgetLine* Child : Budget.children_of(*Line)) Row(*Child, true);
    }
    Html += QStringLiteral("<tr><td align=\"left\"><b>Total</b></td><td align=\"right\"><b>") +
            escape(FormatCurrency(Budget.allocated_amount(Tab))) + QStringLiteral("</b></td><td align=\"right\"><b>") +
            percent_text(Budget.allocated_percent(Tab)) + QStringLiteral("%</b></td></tr></table>");
  }
  if (IsChartIncluded) {
    const QString ChartTab = Tabs.first();
    const std::vector<const ProposalBudgetLine*> ChartLines = Budget.top_level_lines(ChartTab);
    const QString DataUri = chart_data_uri(ChartLines, CHART_SIZE_PX, Budget.TotalAmount);
    // An empty URI means that nothing was drawn, so both the picture and its caption are dropped.
    if (!DataUri.isEmpty()) {
      Html += QStringLiteral("<p align=\"center\"><img src=\"") + DataUri + QStringLiteral("\" width=\"") +
              QString::number(CHART_SIZE_PX) + QStringLiteral("\"></p>");
      // The same lines and total as in the chart go in here, so the caption appears exactly when
      // the pie has a grey slice.
      const double Remainder = unallocated_remainder(ChartLines, Budget.TotalAmount);
      if (Remainder > 0)
        Html += QStringLiteral("<p align=\"center\"><i>Grey slice: ") + QString::fromUtf8(UNALLOCATED_SLICE_NAME) +
                QStringLiteral(" ") + percent_text(Budget.unallocated_percent(ChartTab)) +
                QStringLiteral("% of total grant (") + escape(FormatCurrency(Remainder)) + QStringLiteral(")</i></p>");
    }
  }
  return Html;
}

}  // namespace qz::budget_document
