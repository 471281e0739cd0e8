#pragma once

#include "services/export/base.h"

namespace qz {

// The print-ready PDF: the typeset export copy on A4 at the proposal's own margins, painted page
// by page with the header and footer strips, an unnumbered cover and the Contents page numbers
// of this very pagination.
class PdfExporter : public NamedExporter {
 public:
  static constexpr FormatTexts TEXTS{"pdf", "PDF", ".pdf", "PDF Files (*.pdf)", "Final signed copy"};
  // The writer's resolution; every page measure of the pagination is in its device pixels.
  static constexpr int RESOLUTION_DPI = 1200;
  PdfExporter() : NamedExporter(TEXTS) {}
  // Raises OsError "Could not open <FilePath> for writing" when the file cannot be made.
  void export_(const Proposal& Record, const QString& FilePath) const override;
};

}  // namespace qz
