#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "models/budget.h"

// A proposal's budget arithmetic and the budget written into a proposal as tables and a pie
// chart. Amounts are rounded once, here, to the currency's decimals; percentages follow them.
namespace qz::budget_document {

// Offset above QTextFormat::UserProperty of the table-format property that marks a budget table
// the editor inserted, so a later insert replaces it instead of adding a second one.
inline constexpr int BUDGET_TABLE_FORMAT_PROPERTY_OFFSET = 23;
inline constexpr int CHART_SIZE_PX = 320;
inline constexpr const char* UNALLOCATED_SLICE_COLOR = "#dcdcdc";
inline constexpr const char* UNALLOCATED_LABEL_COLOR = "#555555";
inline constexpr const char* UNALLOCATED_SLICE_NAME = "Unallocated";

// Amount rounded to Decimals digits, ties to even on the exact binary value.
double round_amount(double Amount, int Decimals);
// Amount as a percentage of Total to one decimal; 0 for a total of 0 or less.
double percent_of(double Amount, double Total);
// Every row's Percent from its Amount against Total; nothing changes for a total of 0 or less.
void recompute_percentages(const std::vector<ProposalBudgetLine*>& Lines, double Total);
// Every parent's Amount becomes the sum of its sub-rows; then every Percent against the total.
void roll_up_parent_amounts(ProposalBudget& Budget);
// Rounds every amount and puts a rounding remainder of at most one minor unit per row on the
// largest unlocked row (any row when all are locked and IsLockIgnored).
void settle_rounding(const std::vector<ProposalBudgetLine*>& Lines, double Total, int Decimals,
                     bool IsLockIgnored = false);
// The total becomes NewTotal (never below 0) and every row, locked ones and sub-rows included,
// keeps its percentage.
void rescale_to_total(ProposalBudget& Budget, double NewTotal, int Decimals);
// The default tab's rows are replaced by one row per category at its default share of the
// budget's total (other tabs stay) and SourceTemplateName becomes the template's name; with no
// template the budget goes back to no template and those rows go.
void apply_template_to_budget(ProposalBudget& Budget, const std::optional<BudgetTemplate>& Template, int Decimals);

// The colour of the slice at Index, repeating after ten.
QString slice_color_for(int Index);
// The PNG of the allocation pie of Lines (with a grey remainder slice while TotalAmount is not
// reached); none when there is nothing to draw.
std::optional<QByteArray> render_pie_chart_png(const std::vector<const ProposalBudgetLine*>& Lines,
                                               int SizePx = CHART_SIZE_PX, double TotalAmount = 0.0);
// "data:image/png;base64,..." of that picture, empty when there is none.
QString chart_data_uri(const std::vector<const ProposalBudgetLine*>& Lines, int SizePx = CHART_SIZE_PX,
                       double TotalAmount = 0.0);
// The budget as one bordered Category / Amount / % table per section tab (sub-categories
// indented, a Total row), amounts through FormatCurrency, then the allocation pie. One line.
QString build_budget_table_html(const ProposalBudget& Budget, const std::function<QString(double)>& FormatCurrency,
                                const std::optional<QString>& SectionTab = std::nullopt, bool IsChartIncluded = true);

}  // namespace qz::budget_document
