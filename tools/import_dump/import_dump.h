#pragma once

#include "models/budget.h"
#include "models/grant_call.h"
#include "models/ngo_profile.h"
#include "services/import/writing/pipeline.h"
#include "services/import/readers/proposal_import.h"
#include "utils/json_text.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

// What the import dump prints and draws: an import result as JSON (its field names, plus
// SummaryText) and its editor HTML laid out on A4 pages as PNG pictures; or, with --build, the
// new document an import makes of the file for a demo organisation, its frames drawn as blank
// space on the pages as they print.
namespace qz::import_dump {

inline constexpr double A4_WIDTH_MM = 210.0;
inline constexpr double A4_HEIGHT_MM = 297.0;
inline constexpr double DEFAULT_MARGIN_CM = 2.54;
inline constexpr double PAGE_DPI = 96.0;

json_text::Json result_json(const ImportedProposal& Result);

// Writes ContentHtml as "page-001.png", "page-002.png", ... into Dir (made when missing), laid
// out at the A4 content size inside the result's margins (2.54 cm where the source gave none).
// Returns the number of pages written; throws OsError when Dir or a page cannot be written.
int render_pages(const ImportedProposal& Result, const QString& Dir);
// Html laid out the same way inside the default margins.
int render_html_pages(const QString& Html, const QString& Dir);

// A demo organisation with staff, certificates, a linked call and a budget.
struct DemoOrganisation {
  NGOProfile Profile;
  GrantCall Call;
  ProposalBudget Budget;
};
DemoOrganisation demo_organisation();
// The file analysed and prepared as AsKind (empty: the kind it reads as) for the demo
// organisation, dated Today. Throws what the import throws.
PreparedImport build_for_demo(const QString& File, const QString& AsKind = {}, const QDate& Today = QDate::currentDate());

// The file as a comparison sees it: its page count and the text of each page as the PDF reader
// gives them (none for a file that is no PDF), then the import result's JSON (or the import's
// message) with every picture's data URI replaced by its size and a digest of its decoded pixels,
// so that two imports compare equal when they show the same pictures whatever their encoding.
json_text::Json canonical_json(const QString& File);

// The whole command: the JSON (or with --build the new document's HTML) on Out, or the
// import's message on Err (exit code 1).
int run(const QStringList& Arguments, QTextStream& Out, QTextStream& Err);

}  // namespace qz::import_dump
