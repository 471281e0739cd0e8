#pragma once

#include "services/exporters/exporter.h"

// The format exporters the registry builds. Each class carries the texts the export menu and
// the file dialog show; the writers not in this build raise ExportUnavailableError.
namespace qz::exporters {

// The fixed texts of one format, in the registry's table order.
struct FormatTexts {
  QString FormatKey;
  QString Label;
  QString Purpose;
  QString FileExtension;
  QString FileFilter;
};

// An exporter whose texts come from its FormatTexts.
class NamedExporter : public Exporter {
 public:
  explicit NamedExporter(FormatTexts Texts) : Texts_(std::move(Texts)) {}
  QString FormatKey() const override { return Texts_.FormatKey; }
  QString Label() const override { return Texts_.Label; }
  QString FileExtension() const override { return Texts_.FileExtension; }
  QString FileFilter() const override { return Texts_.FileFilter; }
  QString Purpose() const override { return Texts_.Purpose; }

 private:
  FormatTexts Texts_;
};

// Plain text of the document, UTF-8.
class TxtExporter : public NamedExporter {
 public:
  TxtExporter();
  void export_(const Proposal& Record, const QString& FilePath) const override;
};

// The stored HTML of the document, UTF-8, as it is.
class HtmlExporter : public NamedExporter {
 public:
  HtmlExporter();
  void export_(const Proposal& Record, const QString& FilePath) const override;
};

// A format whose writer comes later: "Export as <Label> is not available in this build yet."
class UnavailableExporter : public NamedExporter {
 public:
  using NamedExporter::NamedExporter;
};

// The proposal as a Word document; the DOC export writes the same package under a ".doc" name.
class DocxExporter : public NamedExporter {
 public:
  DocxExporter();
  void export_(const Proposal& Record, const QString& FilePath) const override;
};
class DocExporter : public NamedExporter {
 public:
  DocExporter();
  void export_(const Proposal& Record, const QString& FilePath) const override;
};
class JsonExporter : public UnavailableExporter {
 public:
  JsonExporter();
};
class MarkdownExporter : public UnavailableExporter {
 public:
  MarkdownExporter();
};
class PdfExporter : public UnavailableExporter {
 public:
  PdfExporter();
};

// The donor's own form, filled in. Offered only for a proposal imported as a donor template
// whose stored copy of the donor's file still exists; no proposal has such a copy yet, so both
// are never offered and their export says the donor's file is not available.
class DonorTemplateExporter : public NamedExporter {
 public:
  using NamedExporter::NamedExporter;
  bool is_available_for(const Proposal& Record) const override;
  void export_(const Proposal& Record, const QString& FilePath) const override;
};
class DonorDocxExporter : public DonorTemplateExporter {
 public:
  DonorDocxExporter();
  bool is_available_for(const Proposal& Record) const override;
  void export_(const Proposal& Record, const QString& FilePath) const override;
};
class DonorPdfFormExporter : public DonorTemplateExporter {
 public:
  DonorPdfFormExporter();
};

}  // namespace qz::exporters
