/*
 * Turns one grant-call document into JSON for the command line. The run checks the arguments,
 * reads the text in the way its suffix calls for, extracts the fields, looks up the stored profile
 * and judges each checklist point against it. The whole result is built before anything goes to
 * the output stream, so a failure leaves only a message on the error stream and an exit code.
 */
#include "call_extract.h"

#include "core/config.h"
#include "core/app_paths.h"
#include "core/db.h"
#include "errors.h"
#include "repositories/ngo_profile_repository.h"
#include "services/import/readers/text_extractor.h"
#include "services/import/readers/file_types.h"
#include "utils/dates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

namespace qz::call_extract {
namespace {

using json_text::Json;

// An empty list comes out as [] and not as null.
Json text_list(const QStringList& Items) {
  Json List = Json::array();
  for (const QString& Item : Items) List.push_back(Item.toStdString());
  return List;
}

QString usage() {
  return QStringLiteral("Usage: call_extract FILE [--format US|EU|SPACE|INDIAN] [--today YYYY-MM-DD]\n");
}

}  // namespace

QString read_call_text(const QString& FilePath) {
  // Only the part after the last dot counts, in any case: "Call.v2.PDF" gives "pdf". A name
  // without a suffix falls through to plain text.
  const QString Suffix = QFileInfo(FilePath).suffix().toLower();
  if (Suffix == u"doc") {
    // The converted copy lives only as long as this reading.
    QTemporaryDir Work;
    if (!Work.isValid())
      throw OsError(os_failure_message(QStringLiteral("Could not create a temporary folder for the conversion"),
                                       QDir::tempPath(), EACCES),
                    EACCES);
    const ConversionResult Converted = import_file_types::convert_doc_to_docx(FilePath, std::nullopt, Work.path());
    return document_text_extractor::extract_text(Converted.DocxPath);
  }
  if (Suffix == u"docx" || Suffix == u"pdf") return document_text_extractor::extract_text(FilePath);
  QFile File(FilePath);
  // Cleared first, so that a value left by an earlier call is not reported as the reason. If the
  // failed open sets none, EACCES is used.
  errno = 0;
  if (!File.open(QIODevice::ReadOnly)) {
    const int Reason = errno != 0 ? errno : EACCES;
    throw OsError(os_failure_message(QStringLiteral("Could not read the call"), FilePath, Reason), Reason);
  }
  // Bytes that are not valid UTF-8 become replacement characters here; they do not raise an error.
  QString Text = QString::fromUtf8(File.readAll());
  // A byte-order mark some editors put first is no part of the call's first line.
  if (Text.startsWith(QChar(0xFEFF))) Text.remove(0, 1);
  return Text;
}

std::optional<NGOProfile> stored_default_profile() {
  const QString DataDir = app_paths::data_dir_path();
  // Each missing piece, be it folder, database, table or profile, ends in an empty result, so the
  // tool also works where the application has never run.
  if (!QFileInfo(DataDir).isDir()) return std::nullopt;
  // The preferences are read only when their file exists: loading a missing one would write it.
  const QString DbPath = QFileInfo::exists(QDir(DataDir).filePath(QStringLiteral("config.json")))
                             ? AppConfig::load().db_path
                             : config::default_db_path();
  if (!QFileInfo(DbPath).isFile()) return std::nullopt;
  {
    // All three options keep the probe from altering the folder: no writing, no new file and no
    // switch to write-ahead logging. The surrounding braces end the connection before the
    // repository is given the path.
    db::OpenOptions Options;
    Options.ReadOnly = true;
    Options.CreateIfMissing = false;
    Options.Wal = false;
    db::Connection Probe(DbPath, Options);
    // A database without this table counts as having no profile, and the repository is not asked
    // at all.
    if (!Probe.table_exists(QStringLiteral("ngo_profiles"))) return std::nullopt;
  }
  return NGOProfileRepository(DbPath).get_by_organization(QString::fromLatin1(ngo_profile::DEFAULT_ORGANIZATION_ID));
}

Json result_json(const GrantCallFields& Fields, const std::optional<NGOProfile>& Profile,
                 const std::optional<QDate>& Today) {
  Json Out = Json::object();
  Out["Title"] = Fields.Title.toStdString();
  Out["DonorName"] = Fields.DonorName.toStdString();
  Out["FocusAreas"] = text_list(Fields.FocusAreas);
  Out["MaxFunding"] = Fields.MaxFunding.toStdString();
  // A missing amount or deadline is written as null, so the key is present in every result.
  Out["MaxFundingAmount"] = Fields.MaxFundingAmount ? Json(*Fields.MaxFundingAmount) : Json(nullptr);
  Out["MaxFundingCurrency"] = Fields.MaxFundingCurrency.toStdString();
  Out["Deadline"] = Fields.Deadline ? Json(dates::iso_date(*Fields.Deadline).toStdString()) : Json(nullptr);
  Out["RequiredDocuments"] = text_list(Fields.RequiredDocuments);
  Out["KeyPoints"] = Fields.KeyPoints.toStdString();
  Out["Description"] = Fields.Description.toStdString();

  EligibilityContext Context;
  Context.Profile = Profile;
  // Only the deadline is filled in; the rest of the call keeps its defaults, so verdicts can draw
  // on nothing else from the document's fields.
  GrantCall Call;
  Call.Deadline = Fields.Deadline;
  Context.GrantCall_ = Call;
  Context.Today = Today;
  Json Checklist = Json::array();
  // The checklist comes from the key points alone. Requirements found only in the description or
  // the document list do not appear in it.
  for (const ChecklistPoint& Point : grant_call_extractor::generate_checklist(Fields.KeyPoints)) {
    const EligibilityVerdict Verdict = eligibility_check::evaluate_requirement(Point.Text, Context);
    Json Item = Json::object();
    Item["Text"] = Point.Text.toStdString();
    Item["Category"] = Point.Category.toStdString();
    Item["Status"] = Verdict.Status.toStdString();
    Item["Reason"] = Verdict.Reason.toStdString();
    Checklist.push_back(std::move(Item));
  }
  Out["Checklist"] = std::move(Checklist);
  return Out;
}

int run(const QStringList& Arguments, QTextStream& Out, QTextStream& Err) {
  QString File;
  QString FormatKey = QStringLiteral("US");
  std::optional<QDate> Today;
  for (qsizetype I = 0; I < Arguments.size(); ++I) {
    const QString& Argument = Arguments[I];
    if (Argument == u"--format" || Argument == u"--today") {
      if (I + 1 >= Arguments.size()) {
        Err << Argument << QStringLiteral(" needs a value.\n") << usage();
        return 2;
      }
      const QString Value = Arguments[++I];
      if (Argument == u"--format") {
        // The key is passed on as typed; unlike the date, it is not checked here.
        FormatKey = Value;
      } else {
        Today = dates::parse_iso_date(Value);
        // The length is checked as well as the parse, so a shorter spelling such as "20300131",
        // with 8 characters, is refused whatever the parser makes of it.
        if (!Today || Value.size() != 10) {
          Err << QStringLiteral("\"") << Value << QStringLiteral("\" is not a date; write it as YYYY-MM-DD.\n") << usage();
          return 2;
        }
      }
    } else if (File.isEmpty() && !Argument.startsWith(u"--")) {
      File = Argument;
    } else {
      // Reached by a second file name, an unknown option starting with two dashes, or an empty
      // argument once the file is set.
      Err << QStringLiteral("Unexpected argument \"") << Argument << QStringLiteral("\".\n") << usage();
      return 2;
    }
  }
  if (File.isEmpty()) {
    Err << usage();
    return 2;
  }
  // False for a folder too, which therefore gets the same message as a missing file.
  if (!QFileInfo(File).isFile()) {
    Err << QStringLiteral("Could not find the file ") << File << QStringLiteral(". Check the name and try again.\n");
    return 1;
  }
  try {
    const QString Text = read_call_text(File);
    const GrantCallFields Fields = grant_call_extractor::extract_grant_call_fields(Text, FormatKey);
    // The profile lookup happens inside the try as well, so a database error also ends in exit
    // code 1.
    const Json Result = result_json(Fields, stored_default_profile(), Today);
    // Letters outside ASCII are printed as they are, not as escapes.
    Out << QString::fromStdString(json_text::dumps(Result, json_text::Layout::indented(2).with_ensure_ascii(false)))
        << QChar(u'\n');
    Out.flush();
    return 0;
  } catch (const Error& E) {
    Err << QStringLiteral("Could not read the call in ") << QFileInfo(File).fileName() << QStringLiteral(": ")
        << E.message() << QChar(u'\n');
  } catch (const std::exception& E) {
    // Other exceptions carry only bytes, which are read as UTF-8 for the message.
    Err << QStringLiteral("Could not read the call in ") << QFileInfo(File).fileName() << QStringLiteral(": ")
        << QString::fromUtf8(E.what()) << QChar(u'\n');
  }
  return 1;
}

}  // namespace qz::call_extract
