/*
 * Rates a section on five criteria from signals in its text, the facts on hand and the lint issues
 * raised, then condenses many section results into one figure and up to two coaching lines.
 * grant_call_terms supplies the search terms that score_section looks for, and the SectionScore
 * objects it returns are the input of score_proposal. No state passes between calls; the patterns
 * and word lists are constants built on first use.
 */
#include <QSet>

#include <algorithm>

#include "services/rules/grantsmanship.h"
#include "services/import/plan/outline.h"
#include "utils/numbers.h"
#include "utils/regex.h"
#include "utils/text.h"

namespace qz::grantsmanship {

namespace {

bool has_digit(const QString& Text) {
  return std::any_of(Text.cbegin(), Text.cend(), [](QChar C) { return C.isDigit(); });
}

const QRegularExpression& causal_pattern() {
  static const QRegularExpression Pattern =
      regex::make(QStringLiteral("\\b(?:because|due to|therefore|as a result|so that|leading to)\\b"),
                  QRegularExpression::CaseInsensitiveOption);
  return Pattern;
}

double one_decimal(double Value) { return numbers::round_half_even(Value, 1); }

}  // namespace

// The order is a contract: score_section pairs these names by position with its array of values,
// so a criterion added or moved here must be added or moved there too.
const QStringList SCORE_CRITERIA{QStringLiteral("need and evidence"), QStringLiteral("logic"),
                                 QStringLiteral("alignment"), QStringLiteral("feasibility and credibility"),
                                 QStringLiteral("clarity")};

// An empty list is divided by 1 instead of 0 and so averages 0.0.
double SectionScore::Average() const {
  double Sum = 0.0;
  for (const auto& Entry : Scores) Sum += Entry.second;
  return one_decimal(Sum / double(Scores.isEmpty() ? 1 : Scores.size()));
}

// An unknown criterion also gives 0.0, so the caller can't tell it from a real zero.
double SectionScore::score(const QString& Criterion) const {
  for (const auto& [Name, Value] : Scores)
    if (Name == Criterion) return Value;
  return 0.0;
}

QStringList grant_call_terms(const GrantCall* Call) {
  if (Call == nullptr) return {};
  QStringList Terms;
  // Focus areas go in first, so they are the last to fall to the limit of ten at the end.
  for (const QString& Area : Call->FocusAreas)
    if (!Area.isEmpty()) Terms << Area;
  static const QRegularExpression Word = regex::make(QStringLiteral("[A-Za-z][A-Za-z\\-]{3,}"));
  QString Phrase;
  const auto take = [&Terms, &Phrase] {
    QStringList Words;
    // A word needs a letter and at least three more letters or hyphens, and only the first three
    // words count: "Support for rural clean water" becomes "support rural clean".
    for (auto It = Word.globalMatch(Phrase); It.hasNext() && Words.size() < 3;) Words << It.next().captured(0);
    if (!Words.isEmpty()) Terms << Words.join(u' ').toLower();
    Phrase.clear();
  };
  for (const QChar C : Call->KeyPoints) {
    if (C == u'.' || C == u';' || C == u'\n')
      take();
    else
      Phrase += C;
  }
  // The last phrase usually has no separator after it and would be lost without this call.
  take();
  QStringList Unique;
  // The set only answers whether a term was seen; the list keeps the order of first appearance,
  // which the final cut relies on.
  QSet<QString> Seen;
  for (const QString& Term : Terms) {
    if (Term.isEmpty() || Seen.contains(Term)) continue;
    Seen.insert(Term);
    Unique << Term;
  }
  return Unique.mid(0, 10);
}

SectionScore score_section(const QString& SourceId, const QString& Heading, const QString& SectionKey,
                           const QString& Text, const FactMap& Facts, const QList<LintIssue>& Issues,
                           const QStringList& GrantCallTerms) {
  const QStringList Sentences = import_outline::split_sentences(Text);
  const bool HasFigures = has_digit(Text);
  QSet<QString> Rules;
  for (const LintIssue& Issue : Issues) Rules.insert(Issue.Rule);
  SectionScore Result{SourceId, Heading, {}, {}};

  const bool IsEvidenceSection = SectionKey == u"problem statement" || SectionKey == u"executive summary";
  // Ranges from 2.0 to 5.0: an executive summary with a digit and no organisation-centred issue
  // gets 2.0 + 1.5 + 1.0 + 0.5.
  double Need = 2.0 + (HasFigures ? 1.5 : 0.0) + (Rules.contains(QStringLiteral("organisation-centred need")) ? 0.0 : 1.0) +
                (IsEvidenceSection && HasFigures ? 0.5 : 0.0);

  double Logic = 2.5 + (causal_pattern().match(Text).hasMatch() ? 1.0 : 0.0) +
                 (Rules.contains(QStringLiteral("activity as outcome")) ? 0.0 : 1.0);

  const QString Lowered = Text.toLower();
  const bool Aligned = std::any_of(GrantCallTerms.cbegin(), GrantCallTerms.cend(), [&Lowered](const QString& Term) {
    return text::code_point_length(Term) > 3 && Lowered.contains(Term.toLower());
  });
  // With no terms to compare against, the score stays neutral at 3.0; 2.0 means there were terms
  // but none was found.
  double Alignment = Aligned ? 4.5 : (GrantCallTerms.isEmpty() ? 3.0 : 2.0);

  static const QStringList CapacityFacts{QStringLiteral("TeamMembers"),    QStringLiteral("Budget.Lines"),
                                         QStringLiteral("Milestones"),     QStringLiteral("FundingHistory"),
                                         QStringLiteral("ProofPoints"),    QStringLiteral("LegalCertificates")};
  const auto Present = std::count_if(CapacityFacts.cbegin(), CapacityFacts.cend(),
                                     [&Facts](const QString& Name) { return !Facts.value(Name).isEmpty(); });
  // Each capacity fact that isn't empty adds 0.5, so four give 4.0 and all six reach 5.0. The cap
  // matters once the list grows.
  const double Feasibility = 2.0 + std::min(3.0, 0.5 * double(Present));

  static const QStringList ClarityRules{QStringLiteral("vague quantifier"),        QStringLiteral("hedging"),
                                        QStringLiteral("unsupported superlative"), QStringLiteral("passive voice"),
                                        QStringLiteral("undefined acronym"),       QStringLiteral("long sentences")};
  const auto Broken = std::count_if(ClarityRules.cbegin(), ClarityRules.cend(),
                                    [&Rules](const QString& Rule) { return Rules.contains(Rule); });
  // Rules is a set, so a rule broken ten times costs 0.75 once. Two broken rules give 3.5.
  double Clarity = 5.0 - 0.75 * double(Broken);

  // Feasibility keeps its value, since it is drawn from Facts and not from the text.
  if (Sentences.isEmpty()) Need = Logic = Alignment = Clarity = 0.0;

  const double Values[] = {Need, Logic, Alignment, Feasibility, Clarity};
  for (qsizetype I = 0; I < SCORE_CRITERIA.size(); ++I)
    Result.Scores.append({SCORE_CRITERIA[I], one_decimal(std::max(0.0, std::min(5.0, Values[I])))});

  for (const LintIssue& Issue : Issues)
    if (!Issue.Coaching.isEmpty()) Result.Coaching << Issue.Coaching;
  static const QStringList FigureSections{QStringLiteral("problem statement"), QStringLiteral("m&e"),
                                          QStringLiteral("executive summary")};
  // Appended after the coaching from the issues, so score_proposal, which takes the first entry,
  // picks this hint only when no issue brought any.
  if (!HasFigures && FigureSections.contains(SectionKey))
    Result.Coaching << QStringLiteral(
        "Add a baseline or reach figure (Profile \u2192 Impact) \u2014 evidence scores highest");
  return Result;
}

std::pair<double, QStringList> score_proposal(const QList<SectionScore>& Scores) {
  // Holds pointers into Scores, which must stay unmodified while they are in use. Sections with
  // nothing but zeros don't pull the average down.
  QList<const SectionScore*> Scored;
  for (const SectionScore& Section : Scores)
    if (std::any_of(Section.Scores.cbegin(), Section.Scores.cend(), [](const auto& E) { return E.second != 0.0; }))
      Scored << &Section;
  if (Scored.isEmpty()) return {0.0, {}};
  double Sum = 0.0;
  for (const SectionScore* Section : Scored) Sum += Section->Average();
  const double Average = one_decimal(Sum / double(Scored.size()));

  QList<const SectionScore*> Weakest = Scored;
  // A stable sort keeps sections with equal averages in document order, so the advice doesn't
  // change from run to run.
  std::stable_sort(Weakest.begin(), Weakest.end(),
                   [](const SectionScore* A, const SectionScore* B) { return A->Average() < B->Average(); });
  QStringList Raise;
  for (qsizetype I = 0; I < std::min<qsizetype>(2, Weakest.size()); ++I) {
    const SectionScore& Section = *Weakest[I];
    // A weak section without coaching is skipped, not replaced by the third weakest, so Raise may
    // hold one line or none.
    if (Section.Coaching.isEmpty()) continue;
    Raise << Section.Coaching.first() + QStringLiteral(" (") +
                 (Section.Heading.isEmpty() ? QStringLiteral("section") : Section.Heading) + QStringLiteral(")");
  }
  return {Average, Raise};
}

}  // namespace qz::grantsmanship
