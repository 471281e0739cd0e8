#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <memory>

#include "errors.h"
#include "models/proposal.h"

class QTextDocument;

namespace qz {

// export_ called on an exporter that does not write any format.
QZ_DECLARE_ERROR(ExportNotImplementedError, Error);

// The exporter every export format derives from: it names itself (registry key, menu label,
// file extension with its dot, file-dialog filter, purpose; all empty here) and turns one stored
// proposal record into one file. Exporters hold no state; the registry makes a new one for every
// menu build and every export.
class BaseExporter {
 public:
  virtual ~BaseExporter() = default;
  virtual QString FormatKey() const { return {}; }
  virtual QString Label() const { return {}; }
  virtual QString FileExtension() const { return {}; }
  virtual QString FileFilter() const { return {}; }
  virtual QString Purpose() const { return {}; }

  // Writes one complete file at exactly FilePath (no extension added, no folder created) from
  // the record alone. The file replaces an earlier one only once it is complete: a failed export
  // leaves the earlier file as it was. Failure raises; nothing is retried.
  // Defined here so that the registry's own tests link it without the services library.
  virtual void export_(const Proposal& /*Record*/, const QString& /*FilePath*/) const {
    throw ExportNotImplementedError(QStringLiteral("This exporter writes no format of its own."));
  }

  // Whether this format can serve Record at all; only the donor-template formats ever say no.
  virtual bool is_available_for(const Proposal& /*Record*/) const { return true; }

  // The plain export copy, owned by the caller: the stored HTML with picture frames turned into
  // blank space of their size, loaded into a new document with nothing else set, and the
  // generated-text banners and template guide lines removed.
  static std::unique_ptr<QTextDocument> build_document(const Proposal& Record);
  // The proposal's theme, the default theme when it names none.
  static const ThemeDefinition& theme_for(const Proposal& Record);
};

// The five texts of one format, as its class states them.
struct FormatTexts {
  const char* FormatKey = "";
  const char* Label = "";
  const char* FileExtension = "";
  const char* FileFilter = "";
  const char* Purpose = "";
};

// An exporter whose texts are one FormatTexts.
class NamedExporter : public BaseExporter {
 public:
  explicit NamedExporter(const FormatTexts& Texts) : texts_(Texts) {}
  QString FormatKey() const override { return QString::fromUtf8(texts_.FormatKey); }
  QString Label() const override { return QString::fromUtf8(texts_.Label); }
  QString FileExtension() const override { return QString::fromUtf8(texts_.FileExtension); }
  QString FileFilter() const override { return QString::fromUtf8(texts_.FileFilter); }
  QString Purpose() const override { return QString::fromUtf8(texts_.Purpose); }

 private:
  FormatTexts texts_;
};

}  // namespace qz

namespace qz::exporters {

// The rights of an export, a document the user saves outside the data folder: a file it replaces
// keeps its own; a new one gets read and write for whom the session's own file-creation mask
// allows, not the owner-only mask the program keeps for its data folder.
QFileDevice::Permissions document_permissions(const QString& FilePath);
// The same rule for a folder an export makes beside itself.
QFileDevice::Permissions document_folder_permissions();
// Writes Bytes through a temporary file beside FilePath that replaces it once complete, with
// document_permissions.
void write_file(const QString& FilePath, const QByteArray& Bytes);
// Writes Text as UTF-8 without a byte-order mark, every line feed as the platform's line break,
// as write_file does.
void write_text_file(const QString& FilePath, const QString& Text);

}  // namespace qz::exporters
