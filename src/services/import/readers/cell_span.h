#pragma once

namespace qz::proposal_import {

// How far one table cell reaches over the table's grid: the grid columns it covers to the right
// and the rows it covers downwards, its own included (1 and 1 for a cell of one place); 0 and 0
// for a place that a cell to its left or above covers.
struct CellSpan {
  int Columns = 1;
  int Rows = 1;
  bool operator==(const CellSpan&) const = default;
};

}  // namespace qz::proposal_import
