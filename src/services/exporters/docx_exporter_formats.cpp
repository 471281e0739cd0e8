/*
 * Connects the Word formats to the functions that write them. The classes supply the format texts
 * and pass Record and FilePath on unchanged, so an exception from a writer reaches the caller as
 * raised.
 */
#include "services/exporters/docx_exporter.h"
#include "services/exporters/donor_docx_fill.h"
#include "services/exporters/formats.h"

namespace qz::exporters {

DocxExporter::DocxExporter()
    : NamedExporter({QStringLiteral("docx"), QStringLiteral("DOCX"), QStringLiteral("Client editing"), QStringLiteral(".docx"),
                     QStringLiteral("Word Documents (*.docx)")}) {}

void DocxExporter::export_(const Proposal& Record, const QString& FilePath) const {
  docx_exporter::export_docx(Record, FilePath);
}

DocExporter::DocExporter()
    : NamedExporter({QStringLiteral("doc"), QStringLiteral("DOC"), QStringLiteral("Legacy compatibility"), QStringLiteral(".doc"),
                     QStringLiteral("Word 97-2003 Documents (*.doc)")}) {}

// The same call as for DOCX, so FilePath is all that can tell the writer which format was chosen.
void DocExporter::export_(const Proposal& Record, const QString& FilePath) const {
  docx_exporter::export_docx(Record, FilePath);
}

// The offer and the export both rest on donor_docx_fill.
bool DonorDocxExporter::is_available_for(const Proposal& Record) const { return donor_docx_fill::is_available_for(Record); }

void DonorDocxExporter::export_(const Proposal& Record, const QString& FilePath) const {
  donor_docx_fill::export_donor_docx(Record, FilePath);
}

}  // namespace qz::exporters
