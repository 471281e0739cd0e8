/*
 * Supplies the shared refusal of the donor-template formats and the texts of the two formats built
 * on it.
 */
#include "services/exporters/formats.h"

namespace qz::exporters {

// A derived format is offered only if it overrides this, as DonorDocxExporter does.
bool DonorTemplateExporter::is_available_for(const Proposal& /*Record*/) const { return false; }

// Reached when a format without its own export_ is run anyway; it raises before FilePath is used.
void DonorTemplateExporter::export_(const Proposal& /*Record*/, const QString& /*FilePath*/) const {
  throw DonorTemplateExportError(QStringLiteral("The donor's original file is not available for this proposal."));
}

DonorDocxExporter::DonorDocxExporter()
    : DonorTemplateExporter({QStringLiteral("donor_docx"), QStringLiteral("Donor's template"),
                             QStringLiteral("The donor's own form, answered"), QStringLiteral(".docx"),
                             QStringLiteral("Word Documents (*.docx)")}) {}

DonorPdfFormExporter::DonorPdfFormExporter()
    : DonorTemplateExporter({QStringLiteral("donor_pdf_form"), QStringLiteral("Donor's PDF form"),
                             QStringLiteral("The donor's fillable PDF, filled in"), QStringLiteral(".pdf"),
                             QStringLiteral("PDF (*.pdf)")}) {}

}  // namespace qz::exporters
