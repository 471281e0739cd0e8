/*
 * Rewrites a call's compliance entries so that percentage caps are judged against budget figures.
 * Each entry passes a chain of filters: it must state a percentage, carry no floor wording, carry
 * cap wording and name a budget line. An entry that fails one of them comes back unchanged. Only
 * an entry that passes them all is copied and given a verdict and a note.
 */
#include "services/budget/compliance.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>
#include <QSet>

#include "services/document/proposal_sections.h"
#include "utils/numbers.h"
#include "utils/regex.h"
#include "utils/text.h"

namespace qz::budget_compliance {

namespace {

using Json = nlohmann::ordered_json;

const QRegularExpression& percent_pattern() {
  static const QRegularExpression Re =
      regex::make(QStringLiteral("(\\d+(?:\\.\\d+)?)") + regex::WS.toString() + QStringLiteral("*%"));
  return Re;
}

// Word boundaries keep short phrases from matching inside longer words, so "min" is not found in
// "administration". The phrases are lower case, which is why the caller passes lowered text.
bool mentions(const QString& Lowered, const QStringList& Phrases) {
  for (const QString& Phrase : Phrases) {
    const QRegularExpression Re =
        regex::make(QStringLiteral("\\b") + QRegularExpression::escape(Phrase) + QStringLiteral("\\b"));
    if (Re.match(Lowered).hasMatch()) return true;
  }
  return false;
}

QSet<QString> word_set(const QString& Text) {
  const QStringList Words = proposal_sections::significant_words(Text);
  return QSet<QString>(Words.begin(), Words.end());
}

// A line qualifies only if all its significant words occur in the requirement. The line with the
// most words wins and a tie keeps the earlier one, so "Travel Costs" beats "Travel" when both fit.
// The pointer returned belongs to Budget.
const ProposalBudgetLine* matching_line(const QString& Text, const ProposalBudget& Budget) {
  const QSet<QString> RequirementWords = word_set(Text);
  if (RequirementWords.isEmpty()) return nullptr;
  const ProposalBudgetLine* Best = nullptr;
  qsizetype BestScore = 0;
  for (const BudgetLinePtr& Line : Budget.Lines) {
    const QSet<QString> LineWords = word_set(Line->Name);
    if (LineWords.isEmpty()) continue;
    // intersect() changes the set it is called on, so it works on a copy.
    const qsizetype Score = QSet<QString>(LineWords).intersect(RequirementWords).size();
    if (Score > 0 && Score == LineWords.size() && Score > BestScore) {
      Best = Line.get();
      BestScore = Score;
    }
  }
  return Best;
}

Json evaluate_one(const Json& Entry, const ProposalBudget& Budget) {
  QString Text;
  const auto It = Entry.find("Text");
  if (It != Entry.end() && It->is_string()) Text = QString::fromStdString(It->get<std::string>());
  const QString Lowered = Text.toLower();
  const QRegularExpressionMatch Match = percent_pattern().match(Text);
  if (!Match.hasMatch()) return Entry;
  static const QStringList FLOOR_PHRASES{QStringLiteral("at least"), QStringLiteral("minimum"), QStringLiteral("min"),
                                         QStringLiteral("no less than"), QStringLiteral("not less than")};
  static const QStringList CAP_PHRASES{
      QStringLiteral("cap"),       QStringLiteral("capped"),       QStringLiteral("maximum"), QStringLiteral("max"),
      QStringLiteral("not exceed"), QStringLiteral("no more than"), QStringLiteral("at most"), QStringLiteral("up to"),
      QStringLiteral("less than"), QStringLiteral("within"),       QStringLiteral("limit"),   QStringLiteral("limited")};
  // Floors are ruled out first because "no less than" also contains the cap phrase "less than".
  if (mentions(Lowered, FLOOR_PHRASES)) return Entry;
  if (!mentions(Lowered, CAP_PHRASES)) return Entry;
  const ProposalBudgetLine* Line = matching_line(Text, Budget);
  if (Line == nullptr) return Entry;
  const double Cap = text::parse_decimal(Match.captured(1)).value_or(0.0);
  // With a cap of 15, a line at 15.04 is met and one at 15.1 is over.
  const bool IsMet = Line->Percent <= Cap + 0.05;
  Json Out = Entry;
  Out["IsMet"] = IsMet;
  const QString Note = Line->Name + QStringLiteral(" ") + numbers::format_fixed(Line->Percent, 1) +
                       QStringLiteral("% — ") + QString::fromUtf8(IsMet ? MET_NOTE : OVER_NOTE) +
                       QStringLiteral(" (cap ") + numbers::format_g(Cap, 6) + QStringLiteral("%)");
  Out["Note"] = Note.toStdString();
  return Out;
}

}  // namespace

std::vector<Json> evaluate_budget_caps(const std::vector<Json>& Compliance, const std::optional<ProposalBudget>& Budget) {
  if (!Budget || Budget->Lines.empty() || Budget->TotalAmount <= Money{}) return Compliance;
  std::vector<Json> Out;
  Out.reserve(Compliance.size());
  for (const Json& Entry : Compliance) Out.push_back(evaluate_one(Entry, *Budget));
  return Out;
}

}  // namespace qz::budget_compliance
