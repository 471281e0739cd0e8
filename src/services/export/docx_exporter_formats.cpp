/*
 * Hands both Word formats to one writer, whose exceptions reach the caller uncaught.
 */
#include "services/export/doc_exporter.h"
#include "services/export/docx_exporter.h"

namespace qz {

void DocxExporter::export_(const Proposal& Record, const QString& FilePath) const {
  docx_exporter::export_docx(Record, FilePath);
}

void DocExporter::export_(const Proposal& Record, const QString& FilePath) const {
  // Changing export_docx for DOCX changes this format too.
  docx_exporter::export_docx(Record, FilePath);
}

}  // namespace qz
