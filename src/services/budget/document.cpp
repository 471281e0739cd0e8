/*
 * Turns a budget into HTML tables, one per section tab, followed by a pie chart embedded as a
 * base64 PNG. The table builder reads rows and totals from the budget, then hands the first tab's
 * top-level lines to the chart functions. The chart and its caption share one remainder
 * calculation, so the grey slice and the text that explains it appear together. Names and
 * formatted amounts are escaped before they enter the markup.
 */
#include "services/budget/document.h"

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

// The ampersand must go first: replaced last, it would turn the "&lt;" just written into
// "&amp;lt;".
QString escape_text(QString Text) {
  Text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
  Text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
  Text.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
  return Text;
}

QString percent_text(double Percent) { return numbers::format_fixed(Percent, 1); }

}  // namespace

QString escape(QString Text) { return escape_text(std::move(Text)); }

// Negative rows are skipped so that they cannot enlarge the remainder: a total of 100 with rows 60
// and -5 leaves 40. Over-allocation makes the difference negative, which also ends as 0.
Money unallocated_remainder(const BudgetLines& Lines, Money TotalAmount) {
  if (TotalAmount <= Money{}) return {};
  Money Remainder = TotalAmount;
  for (const BudgetLinePtr& Line : Lines)
    if (Line->Amount > Money{}) Remainder -= Line->Amount;
  return Remainder > budget::AMOUNT_EPSILON ? Remainder : Money{};
}

QString slice_color_for(int Index) {
  static const char* const COLORS[] = {"#2b67db", "#6a4fd8", "#197b49", "#8a5b12", "#0e6b7a",
                                       "#c0392b", "#4f7fa8", "#7a6a2f", "#9a4f8a", "#3f7d7d"};
  // In C++ the remainder of a negative number is negative, so 10 is added before the second
  // modulo: -1 gives 9, the last colour, and 12 gives 2.
  return QString::fromLatin1(COLORS[((Index % 10) + 10) % 10]);
}

std::optional<QByteArray> render_pie_chart_png(const BudgetLines& Lines, int SizePx,
                                               Money TotalAmount) {
  struct Slice {
    double Amount;
    QString Color;
  };
  std::vector<Slice> Slices;
  // The colour follows the row's position in Lines, counting the rows skipped here, so a row keeps
  // its colour when an earlier one drops to zero.
  for (std::size_t I = 0; I < Lines.size(); ++I)
    if (Lines[I]->Amount > Money{}) Slices.push_back({Lines[I]->Amount.to_double(), slice_color_for(int(I))});
  const Money Remainder = unallocated_remainder(Lines, TotalAmount);
  if (Remainder > Money{}) Slices.push_back({Remainder.to_double(), QString::fromLatin1(UNALLOCATED_SLICE_COLOR)});
  if (Slices.empty()) return std::nullopt;
  std::vector<double> SliceAmounts;
  for (const Slice& S : Slices) SliceAmounts.push_back(S.Amount);
  // Spans are shares of the drawn slices, not of TotalAmount, so the pie still makes one full turn
  // when the lines exceed the total.
  const double Total = numbers::compensated_sum(SliceAmounts);
  QImage Image(SizePx, SizePx, QImage::Format_ARGB32);
  Image.fill(Qt::transparent);
  {
    // The painter has its own block so that drawing has ended before the image is encoded.
    QPainter Painter(&Image);
    Painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF Rect(10, 10, SizePx - 20, SizePx - 20);
    // Qt measures pie angles in sixteenths of a degree, counter-clockwise from three o'clock. 1440
    // is therefore twelve o'clock, and the negative spans below run clockwise out of a full turn
    // of 5760: a quarter share spans -1440.
    int StartAngle = 1440;
    try {
      for (const Slice& S : Slices) {
        const int Span = int(numbers::round_to_int(-5760.0 * S.Amount / Total));
        Painter.setBrush(QColor(S.Color));
        Painter.setPen(QPen(QColor(QStringLiteral("#ffffff"))));
        Painter.drawPie(Rect, StartAngle, Span);
        StartAngle += Span;
      }
    } catch (...) {
      Painter.end();
      throw;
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

QString chart_data_uri(const BudgetLines& Lines, int SizePx, Money TotalAmount) {
  const std::optional<QByteArray> Png = render_pie_chart_png(Lines, SizePx, TotalAmount);
  if (!Png || Png->isEmpty()) return {};
  return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(Png->toBase64());
}

QString build_budget_table_html(const ProposalBudget& Budget, const std::function<QString(double)>& FormatCurrency,
                                const std::optional<QString>& SectionTab, bool IsChartIncluded) {
  // An empty SectionTab counts as none given and selects all the budget's tabs.
  const QStringList Tabs = SectionTab && !SectionTab->isEmpty() ? QStringList{*SectionTab} : Budget.section_tabs();
  QString Html;
  // The indent uses non-breaking spaces because HTML collapses ordinary ones.
  const auto Row = [&](const ProposalBudgetLine& Line, bool IsChild) {
    Html += QStringLiteral("<tr><td align=\"left\">") + (IsChild ? QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;") : QString()) +
            escape_text(Line.Name) + QStringLiteral("</td><td align=\"right\">") + escape_text(FormatCurrency(Line.Amount.to_double())) +
            QStringLiteral("</td><td align=\"right\">") + percent_text(Line.Percent) + QStringLiteral("%</td></tr>");
  };
  for (const QString& Tab : Tabs) {
    const BudgetLines TopLevel = Budget.top_level_lines(Tab);
    // An empty tab is left out only among several; a lone empty tab still gets its header and
    // Total row.
    if (TopLevel.empty() && Tabs.size() > 1) continue;
    if (Tabs.size() > 1) Html += QStringLiteral("<p><b>") + escape_text(Tab) + QStringLiteral("</b></p>");
    Html += QStringLiteral(
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"6\" width=\"100%\"><tr><th align=\"left\">Category</th>"
        "<th align=\"right\">Amount</th><th align=\"right\">%</th></tr>");
    for (const BudgetLinePtr& Line : TopLevel) {
      Row(*Line, false);
      for (const BudgetLinePtr& Child : Budget.children_of(*Line)) Row(*Child, true);
    }
    Html += QStringLiteral("<tr><td align=\"left\"><b>Total</b></td><td align=\"right\"><b>") +
            escape_text(FormatCurrency(Budget.allocated_amount(Tab).to_double())) + QStringLiteral("</b></td><td align=\"right\"><b>") +
            percent_text(Budget.allocated_percent(Tab)) + QStringLiteral("%</b></td></tr></table>");
  }
  if (IsChartIncluded) {
    // Only the first tab is charted, whatever the number of tables above.
    const QString ChartTab = Tabs.first();
    const BudgetLines ChartLines = Budget.top_level_lines(ChartTab);
    const QString DataUri = chart_data_uri(ChartLines, CHART_SIZE_PX, Budget.TotalAmount);
    if (!DataUri.isEmpty()) {
      Html += QStringLiteral("<p align=\"center\"><img src=\"") + DataUri + QStringLiteral("\" width=\"") +
              QString::number(CHART_SIZE_PX) + QStringLiteral("\"></p>");
      const Money Remainder = unallocated_remainder(ChartLines, Budget.TotalAmount);
      if (Remainder > Money{})
        Html += QStringLiteral("<p align=\"center\"><i>Grey slice: ") + QString::fromUtf8(UNALLOCATED_SLICE_NAME) +
                QStringLiteral(" ") + percent_text(Budget.unallocated_percent(ChartTab)) +
                QStringLiteral("% of total grant (") + escape_text(FormatCurrency(Remainder.to_double())) + QStringLiteral(")</i></p>");
    }
  }
  return Html;
}

}  // namespace qz::budget_document
