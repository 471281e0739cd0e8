#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

#include "services/export/base.h"
#include "services/import/plan/plan.h"

// The exports that give a donor's template back in the donor's own file, answered: the kept copy
// of every imported source file, the answers read out of the proposal's document by the import's
// anchors, the fill of a donor's PDF form, and the exporters that let a filled file replace the
// export target only once its own check found nothing wrong. GUI thread.
namespace qz {

// The donor's own file could not be filled for this proposal; the message is complete text for
// the user.
QZ_DECLARE_ERROR(DonorTemplateExportError, UserError);

}  // namespace qz

namespace qz::donor_template_exporter {

// The folder of the kept source copies inside the data folder.
inline constexpr const char* SOURCES_DIR_NAME = "imported_sources";

// The two formats that fill the donor's own file, offered only when the proposal can use them:
// "donor_docx", "donor_pdf_form".
const QStringList& DONOR_TEMPLATE_FORMATS();

// The first 16 lower-case hexadecimal digits of the SHA-1 of Bytes, the name every kept copy
// takes; raises OsError naming Path when the digest cannot be made.
QString sha1_hex16(const QByteArray& Bytes, const QString& Path);

// The data folder joined with SOURCES_DIR_NAME; nothing is created or tested.
QString sources_dir();

// Keeps a private copy of the file at ReadablePath in sources_dir, named by the first 16 digits
// of the lower-case hexadecimal SHA-1 of its content and its lower-cased extension, and returns
// that name; "" when nothing exists at ReadablePath (then nothing is created). A copy of that
// name already there is left as it is. The copy is written under a temporary name and renamed,
// so a copy cut short never stands under the final name. Raises OsError when the file cannot be
// read, the folder cannot be made or the copy cannot be written.
QString save_source_copy(const QString& ReadablePath);

// What the proposal's document says under one imported heading.
struct SectionAnswers {
  // The answer slot's paragraphs and everything written after it, in order, non-empty.
  QStringList Paragraphs;
  // The "label: value" lines before the slot: normalised label -> trimmed value, in order of
  // first appearance; a later line with the same key replaces the value.
  std::vector<std::pair<QString, QString>> Labels;
  // Each table of the section once, as rows of cell texts (a cell's first paragraph, trimmed).
  std::vector<std::vector<QStringList>> Tables;
  bool operator==(const SectionAnswers&) const = default;
};
// SourceId -> the section's answers, in the document order of the headings.
using EditorAnswers = std::vector<std::pair<QString, SectionAnswers>>;

// The answers of every imported section, read from a private copy of the stored document (never
// the editor's) by its section and slot anchors. Blocks before the first section heading and the
// headings themselves are never read.
EditorAnswers editor_answers(const Proposal& Record);

// The answers of SourceId, or null.
const SectionAnswers* answers_of(const EditorAnswers& Answers, const QString& SourceId);

// Fills the text fields of the donor's PDF form at SourcePath that the import prefilled or whose
// label matches a donor question's heading (similarity at least 0.6) with the written answer, each
// within the field's maximum length, sets NeedAppearances, writes the result to OutputPath, reopens
// it and returns what its check found: "field not filled: <name>", "field over its limit: <name>"
// or "the written file does not open (<reason>)". Empty means clean. Raises when the proposal has
// no readable plan, the source cannot be opened or OutputPath cannot be written.
QStringList fill_pdf_form(const QString& SourcePath, const QString& OutputPath, const Proposal& Record);

// The module's own helpers, shared by its fills.
namespace detail {
// The proposal's import plan, or none.
std::optional<ImportPlan> plan(const Proposal& Record);
// The kept copy of a donor-template import's source, when its name is a stored copy's name and
// the file still exists; otherwise none.
std::optional<QString> source_copy(const Proposal& Record);
// The same for the plan of any kind of import: its "source_copy" joined to sources_dir() only
// when it is a kept copy's name (never a path) and that file exists.
std::optional<QString> kept_copy_of(const ImportPlan& Plan);
// Lower case, every run of characters other than a-z and 0-9 turned into one blank, trimmed.
QString norm(const QString& Text);
}  // namespace detail

}  // namespace qz::donor_template_exporter

namespace qz {

// The donor's own file, filled: offered only for a proposal imported as a donor's template whose
// kept source copy has one of SourceSuffixes. The fill writes "<target>.part" beside the target and
// checks it; only a clean file replaces the target.
class DonorTemplateExporter : public NamedExporter {
 public:
  using NamedExporter::NamedExporter;
  bool is_available_for(const Proposal& Record) const override;
  void export_(const Proposal& Record, const QString& FilePath) const override;

 protected:
  // Lower-case suffixes, with their dot, of the donor files this exporter fills.
  virtual QStringList SourceSuffixes() const { return {}; }
  // Writes the filled file to Output and returns the problems its check found.
  virtual QStringList fill(const QString& Source, const QString& Output, const Proposal& Record) const;
};

// The donor's Word template, answered (a legacy Word template is kept as its converted DOCX).
class DonorDocxTemplateExporter : public DonorTemplateExporter {
 public:
  static constexpr FormatTexts TEXTS{"donor_docx", "Donor's template", ".docx", "Word Documents (*.docx)",
                                     "The donor's own form, answered"};
  DonorDocxTemplateExporter() : DonorTemplateExporter(TEXTS) {}

 protected:
  QStringList SourceSuffixes() const override { return {QStringLiteral(".docx")}; }
  QStringList fill(const QString& Source, const QString& Output, const Proposal& Record) const override;
};

// The donor's fillable PDF, filled in; offered only when the import recorded form fields.
class DonorPdfFormExporter : public DonorTemplateExporter {
 public:
  static constexpr FormatTexts TEXTS{"donor_pdf_form", "Donor's PDF form", ".pdf", "PDF (*.pdf)",
                                     "The donor's fillable PDF, filled in"};
  DonorPdfFormExporter() : DonorTemplateExporter(TEXTS) {}

 protected:
  QStringList SourceSuffixes() const override { return {QStringLiteral(".pdf")}; }
  QStringList fill(const QString& Source, const QString& Output, const Proposal& Record) const override;
};

}  // namespace qz
