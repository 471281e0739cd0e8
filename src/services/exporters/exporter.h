#pragma once

#include <QString>
#include <QStringList>

#include "errors.h"
#include "models/proposal.h"

namespace qz {

// What ExportFactory builds: one exporter per file format, created by its format key. Each
// exporter names itself (key, menu label, purpose, extension, file-dialog filter) and writes a
// proposal to a file; a failure raises an error whose text the caller shows as detail.
// A format whose writer is not part of this build; raised by its export_.
QZ_DECLARE_ERROR(ExportUnavailableError, UserError);

class Exporter {
 public:
  virtual ~Exporter() = default;
  virtual QString FormatKey() const { return {}; }
  virtual QString Label() const { return {}; }
  virtual QString FileExtension() const { return {}; }
  virtual QString FileFilter() const { return {}; }
  virtual QString Purpose() const { return {}; }
  // Writes Record to FilePath, replacing a file there only once the new one is complete. An
  // exporter that writes nothing of its own raises ExportUnavailableError.
  virtual void export_(const Proposal& /*Record*/, const QString& /*FilePath*/) const {
    throw ExportUnavailableError(QStringLiteral("Export as ") + Label() +
                                 QStringLiteral(" is not available in this build yet."));
  }
  // Whether this format can serve Record at all; only the donor-template formats ever say no.
  virtual bool is_available_for(const Proposal& /*Record*/) const { return true; }
};

// The donor's own file could not be filled for this proposal.
QZ_DECLARE_ERROR(DonorTemplateExportError, UserError);

}  // namespace qz

namespace qz::exporters {

// The two formats that fill the donor's own file, offered only when the proposal can use them.
const QStringList& DONOR_TEMPLATE_FORMATS();

// Registers every format with the exporter registry, in the order the export menu offers them:
// docx first (the DOC exporter builds on it), then doc, donor_docx, donor_pdf_form, html, json,
// md, pdf, txt. Calling it again re-registers the same entries in place.
void register_exporters();

}  // namespace qz::exporters
