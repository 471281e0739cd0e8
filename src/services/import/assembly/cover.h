#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <tuple>
#include <vector>

#include "services/import/plan/section_map.h"

// The cover page of an imported proposal, rewritten for this organisation line by line: each line
// is classified (title, organisation, donor, date, contact, label, other) and given its new text
// with a review marker and a reason; dates become today's date written the way the source wrote
// its own; a financial-year range is kept and flagged. Also the test whether a picture's box is
// the place of a logo. Pure functions; the patterns are built once and only read afterwards.
namespace qz::import_cover {

inline constexpr const char* LINE_TITLE = "title";
inline constexpr const char* LINE_ORGANISATION = "organisation";
inline constexpr const char* LINE_DONOR = "donor";
inline constexpr const char* LINE_DATE = "date";
inline constexpr const char* LINE_CONTACT = "contact";
inline constexpr const char* LINE_LABEL = "label";
inline constexpr const char* LINE_OTHER = "other";

// Largest share of the page width that a logo box may take.
inline constexpr double LOGO_MAX_WIDTH_SHARE = 0.35;

// Today's date in the format of the one date SourceText (order, separator, padding, year width,
// month word, suffix, spacing and comma as written); none for an empty text, a financial-year
// range or a text of no known date shape.
std::optional<QString> format_like(const QString& SourceText, const QDate& Today, bool IsDayFirst = true);

// True when Text, trimmed, is a financial-year range as a whole ("FY 2024-25", "2024/25").
bool is_financial_year_range(const QString& Text);

struct ReplacedDates {
  QString Text;
  bool Changed = false;   // a date was replaced by a text that differs from it
  bool HasRange = false;  // the text holds a financial-year range (never rewritten)
};
// Every date of Text replaced by today's date in the same format.
ReplacedDates replace_dates(const QString& Text, const QDate& Today, bool IsDayFirst = true);

// One rewritten cover line.
struct CoverLine {
  int BlockIndex = 0;
  QString Kind;
  QString NewText;
  QString Marker = QStringLiteral("FILLED");
  QString Reason{};
  bool operator==(const CoverLine&) const = default;
};

QString classify_cover_line(const QString& Text, bool IsTitle, const QString& SourceOrgName = {},
                            const QStringList& ForeignNames = {});

// (block index, text, point size) of each cover line.
using CoverLineInput = std::tuple<int, QString, double>;
// One record per line, in order; the title is the line in the largest size (the first on a tie).
// Without IsTitlePage (the lines are a text's own, not a title page) no line is the title, and a
// line is not taken for the organisation only because it holds one of ForeignNames.
std::vector<CoverLine> rewrite_cover_lines(const std::vector<CoverLineInput>& Lines, const OrgFactMap& Facts,
                                           const QString& ProposalTitle, const QDate& Today, bool IsDayFirst = true,
                                           const QString& SourceOrgName = {}, const QStringList& ForeignNames = {},
                                           bool IsTitlePage = true);

// A picture on the cover or in the running header or footer no wider than LOGO_MAX_WIDTH_SHARE
// of the page.
bool is_logo_box(int WidthPx, int PageWidthPx, bool IsOnCoverOrHeader);

}  // namespace qz::import_cover
