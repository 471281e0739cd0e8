#include "services/export/exporter.h"

#include "core/registries.h"
#include "services/export/doc_exporter.h"
#include "services/export/docx_exporter.h"
#include "services/export/html_exporter.h"
#include "services/export/json_exporter.h"
#include "services/export/markdown_exporter.h"
#include "services/export/pdf_exporter.h"
#include "services/export/txt_exporter.h"

namespace qz::exporters {

void register_exporters() {
  // The DOC writer is built on the DOCX writer, so DOCX comes first; the two donor-template fills
  // follow in their own order, then the other formats by name.
  registries::register_exporter<DocxExporter>(QString::fromUtf8(DocxExporter::TEXTS.FormatKey));
  registries::register_exporter<DocExporter>(QString::fromUtf8(DocExporter::TEXTS.FormatKey));
  registries::register_exporter<DonorDocxTemplateExporter>(QString::fromUtf8(DonorDocxTemplateExporter::TEXTS.FormatKey));
  registries::register_exporter<DonorPdfFormExporter>(QString::fromUtf8(DonorPdfFormExporter::TEXTS.FormatKey));
  registries::register_exporter<HtmlExporter>(QString::fromUtf8(HtmlExporter::TEXTS.FormatKey));
  registries::register_exporter<JsonExporter>(QString::fromUtf8(JsonExporter::TEXTS.FormatKey));
  registries::register_exporter<MarkdownExporter>(QString::fromUtf8(MarkdownExporter::TEXTS.FormatKey));
  registries::register_exporter<PdfExporter>(QString::fromUtf8(PdfExporter::TEXTS.FormatKey));
  registries::register_exporter<TxtExporter>(QString::fromUtf8(TxtExporter::TEXTS.FormatKey));
}

}  // namespace qz::exporters
