#pragma once

#include "services/calls/eligibility_check.h"
#include "services/calls/extractor.h"
#include "utils/json_text.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>

// What the call intake would make of one call document, printed as JSON: the ten extracted
// fields and the requirements checklist with each point's verdict against the stored profile.
namespace qz::call_extract {

// The call's plain text: .doc through the converter chain, .docx and .pdf through the document
// reader, any other file as UTF-8. Raises the readers' errors, whose messages are for the user.
QString read_call_text(const QString& FilePath);

// The default organisation's stored profile under the data folder, read without creating or
// changing anything; none when there is no database or no such profile.
std::optional<NGOProfile> stored_default_profile();

// The fields by key (dates "YYYY-MM-DD", none as null), then "Checklist": per point its "Text",
// "Category", "Status" and "Reason", judged with the extracted deadline.
json_text::Json result_json(const GrantCallFields& Fields, const std::optional<NGOProfile>& Profile,
                            const std::optional<QDate>& Today);

// The whole command, call_extract FILE [--format KEY] [--today YYYY-MM-DD]: the JSON on Out
// (exit code 0), a reading failure on Err (1), a wrong command line on Err (2).
int run(const QStringList& Arguments, QTextStream& Out, QTextStream& Err);

}  // namespace qz::call_extract
