// The one entry of every import and the factory behind it, which picks the importer by what the
// file really is; and the importer of legacy Word files, which converts them to .docx first.
#include "services/import/readers/proposal_import.h"

#include "services/import/readers/file_types.h"

#include <QFile>
#include <QFileInfo>

#include <exception>
#include <system_error>

namespace qz {
namespace {

QString to_text(const std::filesystem::path& Path) { return QString::fromStdString(Path.string()); }

std::unique_ptr<ProposalImporter> make_pdf_importer(const std::filesystem::path& FilePath) {
  return std::make_unique<PdfProposalImporter>(FilePath);
}

bool path_exists(const std::filesystem::path& Path) {
  std::error_code Error;
  return std::filesystem::exists(Path, Error);
}

// The last dot of the file's name and what follows it, lower-cased; empty when there is no dot.
QString lower_extension(const std::filesystem::path& Path) {
  const QString Name = to_text(Path.filename());
  const qsizetype Dot = Name.lastIndexOf(u'.');
  return Dot < 0 ? QString() : Name.mid(Dot).toLower();
}

}  // namespace

std::unique_ptr<ProposalImporter> ProposalImporterFactory::create(const std::filesystem::path& FilePath) {
  using namespace import_file_types;
  if (path_exists(FilePath)) {
    const FileCheck Check = check_import_file(to_text(FilePath));
    if (!Check.IsAccepted) throw UnsupportedProposalFormatError(Check.Message);
    if (Check.Kind == KIND_PDF) return make_pdf_importer(FilePath);
    if (Check.Kind == KIND_DOCX) return std::make_unique<DocxProposalImporter>(FilePath);
    return std::make_unique<DocProposalImporter>(FilePath);
  }
  const QString Extension = lower_extension(FilePath);
  if (Extension == QLatin1String(".docx")) return std::make_unique<DocxProposalImporter>(FilePath);
  if (Extension == QLatin1String(".pdf")) return make_pdf_importer(FilePath);
  if (Extension == QLatin1String(".doc")) return std::make_unique<DocProposalImporter>(FilePath);
  throw UnsupportedProposalFormatError((Extension.isEmpty() ? QStringLiteral("That file type") : Extension) +
                                       QStringLiteral(" can't be imported. Import a .docx, .doc or .pdf file."));
}

ImportedProposal import_proposal_document(const std::filesystem::path& FilePath) {
  return ProposalImporterFactory::create(FilePath)->load();
}

ImportedProposal import_proposal_document(const QString& FilePath) {
  return import_proposal_document(std::filesystem::path(QFile::encodeName(FilePath).toStdString()));
}

ImportedProposal DocProposalImporter::load() {
  using namespace import_file_types;
  const QString Source = to_text(FilePath);
  ConversionResult Conversion;
  try {
    Conversion = convert_doc_to_docx(Source, converters_);
  } catch (const ImportFileError& E) {
    std::throw_with_nested(ProposalImportError(E.message()));
  }
  const std::filesystem::path Converted(QFile::encodeName(Conversion.DocxPath).toStdString());
  DocxProposalImporter Reader(Converted);
  Reader.set_size_limit(size_limit());
  ImportedProposal Result;
  try {
    Result = Reader.load();
  } catch (const ImportTooLargeError& E) {
    // Named as the writer chose it, not as the converted copy (which goes with the conversion).
    throw ImportTooLargeError(to_text(FilePath.filename()), E.counted(), size_limit());
  }
  Result.SourceFileName = to_text(FilePath.filename());
  Result.FileKind = detect_file_kind(Source);
  Result.ConverterName = Conversion.ConverterName;
  Result.ReadablePath = Conversion.DocxPath;
  Result.ReadableCopyFolder = Conversion.WorkFolder;
  Result.Warnings = Conversion.Notes + Result.Warnings;
  if (Result.Title.isEmpty() || Result.Title == detail::file_stem(Conversion.DocxPath))
    Result.Title = detail::file_stem(Result.SourceFileName);
  return Result;
}

}  // namespace qz
