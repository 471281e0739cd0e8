#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "models/budget.h"

// The budget written into a proposal as tables and a pie chart. It shows the values the records
// hold and rounds nothing itself.
namespace qz::budget_document {

// Offset above QTextFormat::UserProperty of the table-format property that marks a budget table
// the editor inserted, so a later insert replaces it instead of adding a second one.
inline constexpr int BUDGET_TABLE_FORMAT_PROPERTY_OFFSET = 23;
inline constexpr int CHART_SIZE_PX = 320;
inline constexpr const char* UNALLOCATED_SLICE_COLOR = "#dcdcdc";
inline constexpr const char* UNALLOCATED_LABEL_COLOR = "#555555";
inline constexpr const char* UNALLOCATED_SLICE_NAME = "Unallocated";

// The colour of the slice at Index, repeating after ten; a negative index counts back from the
// last colour.
QString slice_color_for(int Index);
// The PNG of the allocation pie of Lines (with a grey remainder slice while TotalAmount is not
// reached); none when there is nothing to draw.
std::optional<QByteArray> render_pie_chart_png(const BudgetLines& Lines,
                                               int SizePx = CHART_SIZE_PX, Money TotalAmount = {});
// "data:image/png;base64,..." of that picture, empty when there is none.
QString chart_data_uri(const BudgetLines& Lines, int SizePx = CHART_SIZE_PX,
                       Money TotalAmount = {});
// The budget as one bordered Category / Amount / % table per section tab (sub-categories
// indented, a Total row), amounts through FormatCurrency, then the allocation pie. One line.
// What is left of TotalAmount after the positive rows of Lines; 0 unless above AMOUNT_EPSILON.
Money unallocated_remainder(const BudgetLines& Lines, Money TotalAmount);
// Text with "&", "<" and ">" written as entities; quotes stay (it only lands in element content).
QString escape(QString Text);
QString build_budget_table_html(const ProposalBudget& Budget, const std::function<QString(double)>& FormatCurrency,
                                const std::optional<QString>& SectionTab = std::nullopt, bool IsChartIncluded = true);

}  // namespace qz::budget_document
