#pragma once

#include <QStringList>

#include "services/export/base.h"
#include "services/export/donor_template_exporter.h"

// The exporters package: every export format, registered with the exporter registry.
namespace qz::exporters {

using donor_template_exporter::DONOR_TEMPLATE_FORMATS;

// Registers every format with the exporter registry in the order the export menu offers them:
// "docx", "doc", "donor_docx", "donor_pdf_form", "html", "json", "md", "pdf", "txt", whatever
// order the build links the modules in. Calling it again re-registers the same entries in place.
void register_exporters();

}  // namespace qz::exporters
