/*
 * Keeps a copy of each imported donor file under a name made from its content, reads the answers
 * back from the editor's HTML, and drives the export into the donor's own format. The stored plan
 * holds just the copy's name; source_copy checks it and turns it back into a path. export_ passes
 * that path and a temporary output to the virtual fill, then moves the result over the target only
 * if no problem was reported. editor_answers supplies both the Word fill and the PDF form fill, so
 * the two see the same answers.
 */
#include "services/export/donor_template_exporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <openssl/evp.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/app_paths.h"
#include "core/atomic_file.h"
#include "services/export/donor_docx_fill.h"
#include "services/import/assembly/document_builder.h"
#include "services/import/writing/flow.h"
#include "services/document/frames.h"
#include "services/import/writing/generation.h"
#include "services/import/plan/matcher.h"
#include "services/import/readers/pdf_document.h"
#include "utils/regex.h"
#include "utils/text.h"

namespace qz::donor_template_exporter {
namespace {

// The name of a kept copy: sixteen hexadecimal digits and a lower-case extension. A stored plan
// is outside input, so any other name (a path, "..") is never joined to the folder.
const QRegularExpression& SOURCE_COPY_NAME() {
  // The extension is optional, because save_source_copy adds none when the file name has no dot.
  static const QRegularExpression Pattern = regex::make(QStringLiteral("^[0-9a-f]{16}(\\.[a-z0-9]+)?$"));
  return Pattern;
}

// A missing key and a value of another type both read as empty, so a malformed field record does
// not stop the export.
QString text_of(const json_text::Json& Record, const char* Key) {
  const auto Found = Record.find(Key);
  if (Found == Record.end() || !Found->is_string()) return {};
  return QString::fromStdString(Found->get<std::string>());
}

// Accepts a number or a number written as text. Anything else gives 0, which fill_pdf_form takes
// as "no limit".
int integer_of(const json_text::Json& Record, const char* Key) {
  const auto Found = Record.find(Key);
  if (Found == Record.end()) return 0;
  if (Found->is_number()) return Found->get<int>();
  if (Found->is_string()) return int(text::parse_int(QString::fromStdString(Found->get<std::string>())).value_or(0));
  return 0;
}

// The record's form fields, or an empty list.
json_text::Json form_fields_of(const ImportPlan& Plan) {
  // A missing or malformed list becomes an empty one, so callers can loop over it or test it for
  // emptiness without a further check.
  const json_text::Json* Fields = Plan.extra(QStringLiteral("form_fields"));
  return Fields != nullptr && Fields->is_array() ? *Fields : json_text::Json::array();
}

// Tests for the anchor that opens an answer slot: the ending must be exactly "--1", so "--2" and
// "--11" do not count.
bool is_answer_slot(const QStringList& Names) {
  for (const QString& Name : Names)
    if (Name.startsWith(QLatin1String(import_document_builder::SLOT_ANCHOR_PREFIX)) && Name.endsWith(QLatin1String("--1")))
      return true;
  return false;
}

// Takes the first block of each cell. A merged cell is returned for every position it covers, so
// its text repeats there and all rows keep the same number of columns.
std::vector<QStringList> table_rows(QTextTable& Table) {
  std::vector<QStringList> Rows;
  for (int Row = 0; Row < Table.rows(); ++Row) {
    QStringList Cells;
    for (int Column = 0; Column < Table.columns(); ++Column)
      Cells << text::strip(Table.cellAt(Row, Column).firstCursorPosition().block().text());
    Rows.push_back(std::move(Cells));
  }
  return Rows;
}

// The result is ignored on purpose: the callers are about to raise the real error, and a failed
// cleanup must not hide it.
void remove_quietly(const QString& Path) { QFile::remove(Path); }

}  // namespace

const QStringList& DONOR_TEMPLATE_FORMATS() {
  static const QStringList Formats{QStringLiteral("donor_docx"), QStringLiteral("donor_pdf_form")};
  return Formats;
}

// Path serves the error message only; the digest depends on Bytes alone.
QString sha1_hex16(const QByteArray& Bytes, const QString& Path) {
  unsigned char Digest[EVP_MAX_MD_SIZE];
  unsigned int Length = 0;
  if (EVP_Digest(Bytes.constData(), size_t(Bytes.size()), Digest, &Length, EVP_sha1(), nullptr) != 1)
    throw OsError(QStringLiteral("Could not compute the digest of ") + shown_path(Path) +
                  QStringLiteral(". Try the import again."));
  // SHA-1 gives 20 bytes, so 40 hexadecimal digits, of which the first 16 are kept.
  // SOURCE_COPY_NAME expects exactly that length, so the two must change together.
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(Digest), int(Length)).toHex()).left(16);
}

QString sources_dir() { return QDir(app_paths::data_dir_path()).filePath(QString::fromLatin1(SOURCES_DIR_NAME)); }

// Returns the copy's bare name, not its path, and an empty name when the source does not exist. An
// unreadable source or a folder that cannot be created raises an error.
QString save_source_copy(const QString& ReadablePath) {
  const QFileInfo Source(ReadablePath);
  if (!Source.exists()) return {};
  QFile File(ReadablePath);
  if (!File.open(QIODevice::ReadOnly))
    throw OsError(os_failure_message(QStringLiteral("Could not read"), ReadablePath, Source.isDir() ? EISDIR : EACCES),
                  Source.isDir() ? EISDIR : EACCES);
  const QByteArray Bytes = File.readAll();
  // Taken from the last dot and lower-cased: "Call.v2.DOCX" gives ".docx". The exporters later
  // choose by this extension.
  const QString Suffix = Source.fileName().contains(u'.')
                             ? Source.fileName().mid(Source.fileName().lastIndexOf(u'.')).toLower()
                             : QString();
  const QString Name = sha1_hex16(Bytes, ReadablePath) + Suffix;
  const QString Folder = sources_dir();
  if (!QDir().mkpath(Folder))
    throw OsError(os_failure_message(QStringLiteral("Could not create the folder"), Folder, EACCES), EACCES);
  const QString Target = QDir(Folder).filePath(Name);
  // The name comes from the content, so importing the same file again finds the existing copy and
  // writes nothing.
  if (!QFileInfo::exists(Target)) atomic_file::write(Target, Bytes);
  return Name;
}

namespace detail {

std::optional<ImportPlan> plan(const Proposal& Record) { return load_plan(Record.ImportPlanJson); }

std::optional<QString> source_copy(const Proposal& Record) {
  const std::optional<ImportPlan> Plan = plan(Record);
  // Plans of any other kind give no copy here, even if they name one; kept_copy_of does not look
  // at the kind.
  if (!Plan || Plan->Kind != QLatin1String(import_plan::KIND_TEMPLATE)) return std::nullopt;
  return kept_copy_of(*Plan);
}

std::optional<QString> kept_copy_of(const ImportPlan& Plan) {
  const json_text::Json* Stored = Plan.extra(QStringLiteral("source_copy"));
  if (Stored == nullptr || !Stored->is_string()) return std::nullopt;
  const QString Name = QString::fromStdString(Stored->get<std::string>());
  // The name is checked before it is joined to the folder, so a rejected name never becomes a
  // path.
  if (Name.isEmpty() || !regex::full_match(SOURCE_COPY_NAME(), Name)) return std::nullopt;
  const QString Path = QDir(sources_dir()).filePath(Name);
  // The plan may outlive the file, so the copy must still be there as a regular file.
  if (!QFileInfo(Path).isFile()) return std::nullopt;
  return Path;
}

// "1. Budget & Costs:" becomes "1 budget costs". Letters outside a-z count as separators, so
// "Données" becomes "donn es", and text without any a-z or 0-9 becomes empty.
QString norm(const QString& Text) {
  static const QRegularExpression Separators = regex::make(QStringLiteral("[^a-z0-9]+"));
  return text::strip(regex::replace(Separators, Text.toLower(), QStringLiteral(" ")), QStringLiteral(" "));
}

}  // namespace detail

const SectionAnswers* answers_of(const EditorAnswers& Answers, const QString& SourceId) {
  // The pointer refers into Answers and is null when the editor has no section with this id.
  for (const auto& [Id, Section] : Answers)
    if (Id == SourceId) return &Section;
  return nullptr;
}

// Splits each section into tables, label values and answer paragraphs. Lines ahead of the answer
// slot are read as labels if they have that shape and are otherwise ignored; from the slot on,
// every non-empty line outside a table is answer text.
EditorAnswers editor_answers(const Proposal& Record) {
  // A label is 1 to 60 characters without a colon, and the value is all that follows the first
  // colon: "Contact person : Ann: Lee" gives "Contact person" and "Ann: Lee".
  static const QRegularExpression LabelLine = regex::make(QStringLiteral("^") + regex::WS +
                                                          QStringLiteral("*([^:\uFF1A]{1,60}?)") + regex::WS +
                                                          QStringLiteral("*[:\uFF1A]") + regex::WS + QStringLiteral("*(.*)$"));
  QTextDocument Document;
  Document.setHtml(import_frames::strip_editor_only_html(Record.ContentHtml));
  EditorAnswers Answers;
  for (const auto& [SourceId, Range] : import_flow::section_ranges(Document)) {
    SectionAnswers Section;
    bool IsInAnswer = false;
    std::vector<int> SeenTables;
    // Starts one past the range's first block, and includes its last.
    for (int Number = Range.Start + 1; Number <= Range.End; ++Number) {
      const QTextBlock Block = Document.findBlockByNumber(Number);
      if (!Block.isValid()) continue;
      // Zero-width characters are taken out first, so a slot that holds nothing else counts as
      // empty.
      const QString Text = text::strip(QString(Block.text()).remove(QChar(import_document_builder::ZERO_WIDTH)));
      if (QTextTable* Table = QTextCursor(Block).currentTable()) {
        // Every cell has its own blocks, so the loop meets the same table many times. Its first
        // position identifies it, and it is read once.
        const int Key = Table->firstPosition();
        if (std::find(SeenTables.begin(), SeenTables.end(), Key) != SeenTables.end()) continue;
        SeenTables.push_back(Key);
        Section.Tables.push_back(table_rows(*Table));
        continue;
      }
      // Tested before the text is used, so text in the block that carries the anchor already
      // belongs to the answer. The flag stays set to the end of the section.
      if (is_answer_slot(import_flow::block_anchor_names(Block))) IsInAnswer = true;
      if (IsInAnswer) {
        if (!Text.isEmpty()) Section.Paragraphs << Text;
        continue;
      }
      const QRegularExpressionMatch Match = regex::match(LabelLine, Text);
      if (!Match.hasMatch()) continue;
      const QString Key = detail::norm(Match.captured(1));
      const QString Value = text::strip(Match.captured(2));
      auto Found = std::find_if(Section.Labels.begin(), Section.Labels.end(),
                                [&](const auto& Entry) { return Entry.first == Key; });
      // A label that occurs twice keeps its first place in the list and takes the later value.
      if (Found != Section.Labels.end())
        Found->second = Value;
      else
        Section.Labels.emplace_back(Key, Value);
    }
    // A section without any answers is added as well.
    Answers.emplace_back(SourceId, std::move(Section));
  }
  return Answers;
}

// Works out one value for each form field, writes them all in one call, then reopens the file and
// compares. A plan or source that cannot be read, or a failed write, raises an error; flaws found
// in the written file come back as problems.
QStringList fill_pdf_form(const QString& SourcePath, const QString& OutputPath, const Proposal& Record) {
  const std::optional<ImportPlan> Plan = detail::plan(Record);
  if (!Plan)
    throw Error(QStringLiteral("The import plan of this proposal cannot be read, so its form fields are unknown."));
  const EditorAnswers Answers = editor_answers(Record);

  // The ids are held as UTF-32 so that the tie-break below compares by code point; QString would
  // compare UTF-16 units.
  std::vector<std::pair<QString, std::u32string>> Headings;
  for (const PlanItem& Item : Plan->Items)
    if (!Item.Heading.isEmpty()) Headings.emplace_back(detail::norm(Item.Heading), Item.SourceId.toStdU32String());

  std::vector<std::pair<QString, QString>> Values;
  for (const json_text::Json& Field : form_fields_of(*Plan)) {
    if (!Field.is_object()) continue;
    const QString Kind = text_of(Field, "Kind");
    // A field without a kind is treated as text; other kinds are left as the donor set them.
    if (!Kind.isEmpty() && Kind != QLatin1String("text")) continue;
    const QString Name = text_of(Field, "Name");
    // A fill stored in the plan comes first; matching by label is tried only without one.
    QString Value = text_of(Field, "Fill");
    if (Value.isEmpty()) {
      const QString LabelText = text_of(Field, "Label");
      const QString Label = detail::norm(LabelText.isEmpty() ? Name : LabelText);
      double BestScore = 0.0;
      std::u32string BestId;
      for (const auto& [Heading, SourceId] : Headings) {
        const double Score = import_matcher::similarity(Label, Heading);
        // On equal scores the greater id wins, so the result does not depend on the order of the
        // headings: 0.7 for both "q2" and "q5" picks "q5".
        if (Score > BestScore || (Score == BestScore && SourceId > BestId)) {
          BestScore = Score;
          BestId = SourceId;
        }
      }
      // Below 0.6 the field is left alone instead of receiving the answer to a loosely similar
      // question.
      if (BestScore >= 0.6 && !BestId.empty()) {
        const SectionAnswers* Section = answers_of(Answers, QString::fromStdU32String(BestId));
        if (Section != nullptr) Value = Section->Paragraphs.join(QStringLiteral("\n\n"));
      }
    }
    const int MaxLength = integer_of(Field, "MaxLength");
    if (!Value.isEmpty() && MaxLength != 0)
      Value = text::cut(import_generation::trim_to_limit(Value, QStringLiteral("characters"), MaxLength).first, MaxLength);
    // Fields without a value are left out of the list, so they are not written and the check below
    // does not report them as unfilled.
    if (Value.isEmpty()) continue;
    auto Found = std::find_if(Values.begin(), Values.end(), [&](const auto& Entry) { return Entry.first == Name; });
    // Two records for one field name leave a single entry with the later value.
    if (Found != Values.end())
      Found->second = Value;
    else
      Values.emplace_back(Name, Value);
  }

  QString Reason;
  const std::unique_ptr<PdfDocument> Source = PdfDocument::open(SourcePath, &Reason);
  if (!Source) throw Error(Reason);
  if (!Source->fill_form_to(Values, OutputPath, &Reason))
    throw OsError(QStringLiteral("Could not write the filled form to ") + shown_path(OutputPath) +
                  QStringLiteral(". Check that the folder exists, that the disk has room and that you can write "
                                 "there, then try again."));

  QStringList Problems;
  const std::unique_ptr<PdfDocument> Written = PdfDocument::open(OutputPath, &Reason);
  std::optional<std::vector<PdfFormField>> WrittenFields;
  if (Written) WrittenFields = Written->form_fields(&Reason);
  // Covers both a file that does not open and one whose fields cannot be read; Reason comes from
  // the step that failed.
  if (!WrittenFields) {
    Problems << QStringLiteral("the written file does not open (") + Reason + QStringLiteral(")");
    return Problems;
  }
  for (const auto& [Name, Value] : Values) {
    const PdfFormField* Got = nullptr;
    // The search does not stop at the first hit, so with several fields of one name the last is
    // examined.
    for (const PdfFormField& Field : *WrittenFields)
      if (Field.Name == Name) Got = &Field;
    const QString GotValue = Got != nullptr ? Got->Value : QString();
    // A field that is absent from the written file reads as empty and is reported in the same way.
    if (GotValue.isEmpty()) Problems << QStringLiteral("field not filled: ") + Name;
    // Uses the limit found in the written file, not the plan's, and counts code points; 0 means
    // the field has no limit.
    if (Got != nullptr && Got->MaxLength != 0 && text::code_point_length(GotValue) > Got->MaxLength)
      Problems << QStringLiteral("field over its limit: ") + Name;
  }
  return Problems;
}

}  // namespace qz::donor_template_exporter

namespace qz {

using namespace donor_template_exporter;

// Needs a kept copy with an extension this exporter handles, compared with its dot and in lower
// case.
bool DonorTemplateExporter::is_available_for(const Proposal& Record) const {
  const std::optional<QString> Copy = detail::source_copy(Record);
  if (!Copy) return false;
  const QString Name = QFileInfo(*Copy).fileName();
  const QString Suffix = Name.contains(u'.') ? Name.mid(Name.lastIndexOf(u'.')).toLower() : QString();
  const QStringList Suffixes = SourceSuffixes();
  if (!Suffixes.contains(Suffix)) return false;
  // A PDF can be filled only through its form fields, so an exporter for PDF alone also requires
  // the plan to list at least one.
  if (Suffixes == QStringList{QStringLiteral(".pdf")}) {
    const std::optional<ImportPlan> Plan = detail::plan(Record);
    return Plan && !form_fields_of(*Plan).empty();
  }
  return true;
}

// Subclasses override this. They write to Output, which is export_'s temporary path, and report
// failure by returning problems or by throwing; in both cases export_ removes the temporary.
QStringList DonorTemplateExporter::fill(const QString& /*Source*/, const QString& /*Output*/,
                                        const Proposal& /*Record*/) const {
  throw ExportNotImplementedError(QStringLiteral("This exporter fills no donor file of its own."));
}

void DonorTemplateExporter::export_(const Proposal& Record, const QString& FilePath) const {
  const std::optional<QString> Source = detail::source_copy(Record);
  if (!Source) throw DonorTemplateExportError(QStringLiteral("The donor's original file is not available for this proposal."));
  // Lies beside the target, so the final rename stays within one folder and does not have to cross
  // file systems.
  const QString Temporary = FilePath + QStringLiteral(".part");
  QStringList Problems;
  try {
    Problems = fill(*Source, Temporary, Record);
  } catch (...) {
    // A fill that fails half-way leaves nothing beside the target.
    remove_quietly(Temporary);
    // Rethrows the same exception, so the caller still sees its original type.
    throw;
  }
  // Any problem discards the whole result, and an existing file at FilePath stays untouched. The
  // message quotes at most the first three.
  if (!Problems.isEmpty()) {
    remove_quietly(Temporary);
    throw DonorTemplateExportError(QStringLiteral("The donor's file could not be filled cleanly (") +
                                   Problems.mid(0, 3).join(QStringLiteral("; ")) +
                                   QStringLiteral("). Nothing was written. Export as DOCX or PDF instead, and tell support."));
  }
  // Set before the rename, so the file already has its permissions when it appears under its final
  // name.
  QFile::setPermissions(Temporary, exporters::document_permissions(FilePath));
  std::error_code Failure;
  // Replaces an existing target. The overload with an error code does not throw for a failed
  // rename, which leaves room to remove the temporary before raising an error with the system's
  // code.
  std::filesystem::rename(std::filesystem::path(Temporary.toStdU16String()), std::filesystem::path(FilePath.toStdU16String()),
                          Failure);
  if (Failure) {
    remove_quietly(Temporary);
    throw OsError(os_failure_message(QStringLiteral("Could not replace"), FilePath, Failure.value()), Failure.value());
  }
}

QStringList DonorDocxTemplateExporter::fill(const QString& Source, const QString& Output, const Proposal& Record) const {
  return donor_docx_fill::fill_docx_template(Source, Output, Record);
}

QStringList DonorPdfFormExporter::fill(const QString& Source, const QString& Output, const Proposal& Record) const {
  return fill_pdf_form(Source, Output, Record);
}

}  // namespace qz
