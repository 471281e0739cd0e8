#pragma once

// The budget written into a proposal as tables and a chart. So far only the mark the editor puts
// on the budget tables it inserts.
namespace qz::budget_document {

// Offset above QTextFormat::UserProperty of the table-format property that marks a budget table
// the editor inserted, so a later insert replaces it instead of adding a second one.
inline constexpr int BUDGET_TABLE_FORMAT_PROPERTY_OFFSET = 23;

}  // namespace qz::budget_document
