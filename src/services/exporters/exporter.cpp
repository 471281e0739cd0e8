/*
 * Lists the donor-template format keys and enters the nine export formats in the registry.
 */
#include "services/exporters/exporter.h"

#include "core/registries.h"
#include "services/exporters/formats.h"

namespace qz::exporters {

// Built on the first call and shared afterwards, so the returned reference stays valid between
// calls.
const QStringList& DONOR_TEMPLATE_FORMATS() {
  static const QStringList Formats{QStringLiteral("donor_docx"), QStringLiteral("donor_pdf_form")};
  return Formats;
}

// Each key is repeated as a literal: "donor_docx" also stands in the list above and in its
// exporter's constructor, so a change must reach all three.
void register_exporters() {
  registries::register_exporter<DocxExporter>(QStringLiteral("docx"));
  registries::register_exporter<DocExporter>(QStringLiteral("doc"));
  registries::register_exporter<DonorDocxExporter>(QStringLiteral("donor_docx"));
  registries::register_exporter<DonorPdfFormExporter>(QStringLiteral("donor_pdf_form"));
  registries::register_exporter<HtmlExporter>(QStringLiteral("html"));
  registries::register_exporter<JsonExporter>(QStringLiteral("json"));
  registries::register_exporter<MarkdownExporter>(QStringLiteral("md"));
  registries::register_exporter<PdfExporter>(QStringLiteral("pdf"));
  registries::register_exporter<TxtExporter>(QStringLiteral("txt"));
}

}  // namespace qz::exporters
