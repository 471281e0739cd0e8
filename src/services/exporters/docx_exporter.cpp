/*
 * Refuses every DOCX export with an error naming the format, before any file is touched.
 */
#include "services/exporters/docx_exporter.h"

namespace qz {

void DocxExporter::export_(const Proposal& /*Record*/, const QString& /*FilePath*/) const {
  throw ExportUnavailableError(QStringLiteral("Export as ") + Label() +
                               QStringLiteral(" is not available in this build yet."));
}

}  // namespace qz
