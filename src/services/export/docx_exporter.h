#pragma once

#include <QString>

#include "services/docx/document.h"
#include "services/export/base.h"

namespace qz {

// The proposal as a Word document, for client editing.
class DocxExporter : public NamedExporter {
 public:
  static constexpr FormatTexts TEXTS{"docx", "DOCX", ".docx", "Word Documents (*.docx)", "Client editing"};
  DocxExporter() : NamedExporter(TEXTS) {}
  void export_(const Proposal& Record, const QString& FilePath) const override;
};

}  // namespace qz

// The Word export of a proposal: the typeset print copy written as WordprocessingML through the
// project's DOCX layer, with the running header and footer as live page fields, an unnumbered
// cover and the Contents page numbers of the export's own A4 pagination.
namespace qz::docx_exporter {

// Deepest Word heading level written; deeper headings become level 3.
inline constexpr int MAX_HEADING_LEVEL = 3;
// Space after and line spacing of the "Normal" style.
inline constexpr double PARAGRAPH_SPACE_AFTER_PT = 8.0;
inline constexpr double LINE_SPACING = 1.15;
// Pixels per inch of the picture widths the proposal document holds, and the drawing unit.
inline constexpr double DOCUMENT_DPI = 96.0;
inline constexpr long long EMU_PER_INCH = 914400;
// A run whose own size is within this many points of the body size keeps the body size.
inline constexpr double BODY_SIZE_TOLERANCE_PT = 0.1;
// The narrowest a table column that asks for no width is made (a quarter of an inch), so that a
// table whose other columns take the whole width still shows it.
inline constexpr double MIN_FREE_COLUMN_TWIPS = 360.0;

// The whole Word document of Record, built in memory from a fresh print copy; writes no file.
// Characters that XML cannot carry are dropped from every text written.
docx::Document build_docx(const Proposal& Record);

// Writes build_docx(Record) to FilePath, beside it first and renamed into place, so a failed
// export leaves the previous file as it was. The DOC export writes the same package.
void export_docx(const Proposal& Record, const QString& FilePath);

}  // namespace qz::docx_exporter
