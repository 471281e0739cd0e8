#include "services/calls/extractor.h"

#include "utils/text.h"

#include <array>

namespace qz::grant_call_extractor {
namespace {

struct CategoryRow {
  QStringView Category;
  std::array<QStringView, 6> Keywords;  // empty views pad the shorter rows
};

// Tested in this order; the first row with a keyword anywhere in the lower-cased point wins. The
// keywords are plain substrings, so "cost" also finds "costume" and "financ" "financial".
constexpr std::array<CategoryRow, 4> CATEGORY_KEYWORDS{{
    {u"Deadline", {u"deadline", u"due date", u"closing date", u"submit by", u"submission date", u""}},
    {u"Budget", {u"budget", u"grant amount", u"funding", u"cost", u"financ", u""}},
    {u"Documents", {u"document", u"attach", u"certificate", u"proof", u"upload", u"submit along"}},
    {u"Eligibility", {u"eligib", u"must be", u"registered", u"criteria", u"qualify", u""}},
}};

QString categorize(const QString& PointText) {
  const QString Lower = PointText.toLower();
  for (const CategoryRow& Row : CATEGORY_KEYWORDS)
    for (QStringView Keyword : Row.Keywords)
      if (!Keyword.isEmpty() && Lower.contains(Keyword)) return Row.Category.toString();
  return QStringLiteral("Eligibility");
}

}  // namespace

std::vector<ChecklistPoint> generate_checklist(const QString& KeyPointsText) {
  std::vector<ChecklistPoint> Points;
  for (const QString& Line : text::split_lines(KeyPointsText)) {
    const QString Stripped = text::strip(Line);
    if (!Stripped.isEmpty()) Points.push_back({Stripped, categorize(Stripped)});
  }
  return Points;
}

}  // namespace qz::grant_call_extractor
