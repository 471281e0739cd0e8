/*
 * Checks one section's text against a fixed series of style and content rules and returns the
 * breaches as issues with ready-made wording. The text is split into sentences once; phrase,
 * donor-term and acronym rules search the whole text, while voice, length and opening-word rules
 * test sentence by sentence. Each rule block appends its own issue, so the order of the blocks is
 * the order of the result. The public entry point supplies the process-wide lexicon to the detail
 * version, which does the work and keeps no state between calls beyond constant patterns and lists
 * built on first use.
 */
#include <QSet>

#include <algorithm>

#include "services/rules/grantsmanship.h"
#include "services/import/plan/outline.h"
#include "utils/json_text.h"
#include "utils/regex.h"
#include "utils/text.h"

namespace qz::grantsmanship {

namespace {

// The white-space pattern as text, to be spliced into larger patterns. Callers put + or * straight
// after it, so it has to stay a single unit such as a character class; with a longer sequence the
// quantifier would bind to the last part only.
const QString& ws() {
  static const QString Ws = regex::WS.toString();
  return Ws;
}

// Judges by word endings, not grammar: a form of "to be", an optional word in -ly, then a word in
// -ed or -en. "was quickly trained" matches; "was built" does not.
const QRegularExpression& passive_pattern() {
  static const QRegularExpression Pattern =
      regex::make(QStringLiteral("\\b(?:is|are|was|were|be|been|being)") + ws() + QStringLiteral("+(?:\\w+ly") + ws() +
                      QStringLiteral("+)?\\w+(?:ed|en)\\b"),
                  QRegularExpression::CaseInsensitiveOption);
  return Pattern;
}

// Two to six capitals with an optional plural s, standing as a whole word. The match is
// case-sensitive, so "SHGs" is found while "Shg" is not.
const QRegularExpression& acronym_pattern() {
  static const QRegularExpression Pattern = regex::make(QStringLiteral("\\b[A-Z]{2,6}s?\\b"));
  return Pattern;
}

// The anchor ties the organisation to the opening of the sentence, while the need word may follow
// at any distance, even after a line break, because the dot matches newlines too. "We urgently
// need a van" matches; "Villagers need water" does not.
const QRegularExpression& organisation_need_pattern() {
  static const QRegularExpression Pattern = regex::make(
      QStringLiteral("^") + ws() +
          QStringLiteral("*(?:we|our|the organisation|the organization)\\b.*\\b(?:lack|need|require|do not have|"
                         "fund|funds)\\b"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  return Pattern;
}

// Acronyms accepted without a definition. The lookup is case-sensitive.
const QSet<QString>& common_acronyms() {
  static const QSet<QString> Set{
      QStringLiteral("AI"),  QStringLiteral("AIDS"), QStringLiteral("COVID"), QStringLiteral("CSR"),
      QStringLiteral("FY"),  QStringLiteral("GST"),  QStringLiteral("HIV"),   QStringLiteral("ID"),
      QStringLiteral("INR"), QStringLiteral("IT"),   QStringLiteral("M&E"),   QStringLiteral("NGO"),
      QStringLiteral("NGOs"), QStringLiteral("OK"),  QStringLiteral("PAN"),   QStringLiteral("PDF"),
      QStringLiteral("SDG"), QStringLiteral("SDGs"), QStringLiteral("TV"),    QStringLiteral("UK"),
      QStringLiteral("UN"),  QStringLiteral("USA"),  QStringLiteral("USD")};
  return Set;
}

bool has_digit(const QString& Text) {
  return std::any_of(Text.cbegin(), Text.cend(), [](QChar C) { return C.isDigit(); });
}

// From the sentence's start: optionally "to", then one of the verbs as a whole word.
bool begins_with_activity(const QString& Sentence, const QStringList& Verbs) {
  // Without this guard the verb group would be empty and match nothing, so nearly every sentence
  // that opens with a word would count as an activity.
  if (Verbs.isEmpty()) return false;
  QStringList Escaped;
  // Escaping keeps a lexicon verb literal even when it holds a character with a meaning in
  // patterns.
  for (const QString& Verb : Verbs) Escaped << QRegularExpression::escape(Verb);
  const QRegularExpression Pattern =
      regex::make(QStringLiteral("^") + ws() + QStringLiteral("*(?:to") + ws() + QStringLiteral("+)?(?:") +
                      Escaped.join(u'|') + QStringLiteral(")\\b"),
                  QRegularExpression::CaseInsensitiveOption);
  return Pattern.match(Sentence).hasMatch();
}

// Fills the first occurrence only and never searches the inserted value again, so a phrase that
// itself contains the placeholder does no harm. A line without the placeholder comes back
// unchanged.
QString with_placeholder(QString Line, const QString& Placeholder, const QString& Value) {
  const qsizetype At = Line.indexOf(Placeholder);
  if (At >= 0) Line = Line.left(At) + Value + Line.mid(At + Placeholder.size());
  return Line;
}

}  // namespace

// The order of the assignments is the order of the members in the output, since ordered_json keeps
// insertion order.
nlohmann::ordered_json LintIssue::to_json() const {
  json_text::Json Object = json_text::Json::object();
  Object["rule"] = Rule;
  Object["handling"] = Handling;
  Object["message"] = Message;
  Object["coaching"] = Coaching;
  return Object;
}

QList<LintIssue> grantsmanship_lint(const QString& Text, const QString& SectionKey,
                                    const AIWritingPreferences* Preferences, const QStringList& GrantCallTerms,
                                    const FactMap& Facts, const QSet<QString>& ExpandedAcronyms) {
  return detail::grantsmanship_lint(lexicon(), Text, SectionKey, Preferences, GrantCallTerms, Facts,
                                    ExpandedAcronyms);
}

namespace detail {

QList<LintIssue> grantsmanship_lint(const Lexicon& Words, const QString& Text, const QString& SectionKey,
                                    const AIWritingPreferences* Preferences, const QStringList& GrantCallTerms,
                                    const FactMap& Facts, const QSet<QString>& ExpandedAcronyms) {
  QList<LintIssue> Issues;
  const QStringList Sentences = import_outline::split_sentences(Text);
  if (Sentences.isEmpty()) return Issues;
  // One digit in any fact is enough; the fact need not relate to the vague phrase. The result
  // decides whether the first rule asks for a rewrite or only coaches the writer, as the rewrite
  // message relies on the facts holding a figure.
  const bool HasFigureInFacts =
      std::any_of(Facts.cbegin(), Facts.cend(), [](const QString& Value) { return has_digit(Value); });
  // A missing name yields an empty string, so absent and empty facts count alike.
  const auto present = [&Facts](const QString& Name) { return !Facts.value(Name).isEmpty(); };
  const QString Phrase = QStringLiteral("<phrase>");

  // The phrase quoted in the issue is the first in lexicon order, which need not be the first in
  // the text.
  if (const QStringList Found = find_any(Text, Words.VagueQuantifiers); !Found.isEmpty())
    Issues << LintIssue{
        QStringLiteral("vague quantifier"),
        (HasFigureInFacts ? FIX_RETRY : FIX_MARK).toString(),
        with_placeholder(QStringLiteral("Replace '<phrase>' with the exact figure from the facts."), Phrase,
                         Found.first()),
        with_placeholder(
            QStringLiteral("Add a figure instead of '<phrase>' \u2014 e.g. reach or impact numbers in Profile \u2192 "
                           "Impact"),
            Phrase, Found.first())};

  if (const QStringList Found = find_any(Text, Words.Hedges); !Found.isEmpty())
    Issues << LintIssue{QStringLiteral("hedging"), FIX_RETRY.toString(),
                        with_placeholder(QStringLiteral("Remove hedging such as '<phrase>'; state what will be done."),
                                         Phrase, Found.first()),
                        QStringLiteral("Reviewers mark down hedging \u2014 say what you will do, not what you will try "
                                       "to do")};

  // Any one of the three facts silences this rule, whichever superlative was used.
  if (const QStringList Found = find_any(Text, Words.Superlatives);
      !Found.isEmpty() && !present(QStringLiteral("ProofPoints")) && !present(QStringLiteral("Awards")) &&
      !present(QStringLiteral("Accreditations")))
    Issues << LintIssue{
        QStringLiteral("unsupported superlative"), FIX_RETRY.toString(),
        with_placeholder(QStringLiteral("Remove the unsupported claim '<phrase>'."), Phrase, Found.first()),
        with_placeholder(QStringLiteral("'<phrase>' needs evidence \u2014 add an award or proof point, or drop the claim"),
                         Phrase, Found.first())};

  // Below three sentences a single passive one would already be a large share, so the rule is
  // skipped. The limit is strict: 1 of 4 is 0.25 and passes, 1 of 3 is about 0.33 and is reported.
  if (Sentences.size() >= 3) {
    const auto Passive = std::count_if(Sentences.cbegin(), Sentences.cend(), [](const QString& Sentence) {
      return passive_pattern().match(Sentence).hasMatch();
    });
    if (double(Passive) / double(Sentences.size()) > 0.25)
      Issues << LintIssue{QStringLiteral("passive voice"), FIX_RETRY.toString(),
                          QStringLiteral("Use active voice: say who does what."),
                          QStringLiteral("Too much passive voice \u2014 reviewers want to see who does what")};
  }

  // A sentence of exactly 30 words passes; 31 is reported.
  if (std::any_of(Sentences.cbegin(), Sentences.cend(),
                  [](const QString& Sentence) { return text::split(Sentence).size() > 30; }))
    Issues << LintIssue{QStringLiteral("long sentences"), FIX_RETRY.toString(),
                        QStringLiteral("Split sentences longer than 30 words."),
                        QStringLiteral("Some sentences are over 30 words \u2014 shorter sentences score better")};

  // Section keys are compared exactly, so they must arrive in lower case.
  if (SectionKey == u"problem statement" &&
      std::any_of(Sentences.cbegin(), Sentences.cend(), [](const QString& Sentence) {
        return organisation_need_pattern().match(Sentence).hasMatch();
      }))
    Issues << LintIssue{QStringLiteral("organisation-centred need"), FIX_RETRY.toString(),
                        QStringLiteral("State the problem as the beneficiaries' problem, not the organisation's."),
                        QStringLiteral("State the need as the beneficiaries' need, not your organisation's")};

  static const QStringList OutcomeSections{QStringLiteral("objectives"), QStringLiteral("specific objectives"),
                                           QStringLiteral("general objective"), QStringLiteral("m&e")};
  // The message stays empty because a marked issue reaches the writer through its coaching line,
  // not the model.
  if (OutcomeSections.contains(SectionKey) &&
      std::any_of(Sentences.cbegin(), Sentences.cend(), [&Words](const QString& Sentence) {
        return begins_with_activity(Sentence, Words.ActivityVerbs);
      }))
    Issues << LintIssue{QStringLiteral("activity as outcome"), FIX_MARK.toString(), QString(),
                        QStringLiteral("Rewrite activities as changes in people's lives (outcomes)")};

  static const QStringList AlignedSections{QStringLiteral("executive summary"), QStringLiteral("objectives"),
                                           QStringLiteral("m&e")};
  // The check for an empty list also makes the later use of the first term valid.
  if (AlignedSections.contains(SectionKey) && !GrantCallTerms.isEmpty()) {
    const QString Lowered = Text.toLower();
    const bool Aligned = std::any_of(GrantCallTerms.cbegin(), GrantCallTerms.cend(), [&Lowered](const QString& Term) {
      // Terms of three characters or fewer never count as a match, since they turn up inside
      // unrelated words. Longer ones match as substrings: "health" is found in "Healthcare". If
      // all terms are short, the issue is raised.
      return text::code_point_length(Term) > 3 && Lowered.contains(Term.toLower());
    });
    if (!Aligned)
      Issues << LintIssue{QStringLiteral("donor alignment"), FIX_MARK.toString(), QString(),
                          QStringLiteral("Show how this meets the donor's priority: ") + GrantCallTerms.first()};
  }

  // A working copy, so adding the glossary and common acronyms leaves the caller's set as it was.
  QSet<QString> Seen = ExpandedAcronyms;
  if (Preferences != nullptr)
    for (const GlossaryEntry& Entry : Preferences->Glossary)
      if (!Entry.Acronym.isEmpty()) Seen.insert(Entry.Acronym);
  Seen.unite(common_acronyms());
  QSet<QString> Checked;
  for (auto It = acronym_pattern().globalMatch(Text); It.hasNext();) {
    const QString Acronym = It.next().captured(0);
    // Skips the definition test for an acronym that already passed it earlier in the text.
    if (Checked.contains(Acronym)) continue;
    Checked.insert(Acronym);
    // A plural is covered by its singular, but not the other way round: with "SHG" known, "SHGs"
    // passes, while knowing only "SHGs" leaves "SHG" undefined.
    const bool Defined = Seen.contains(Acronym) || (Acronym.endsWith(u's') && Seen.contains(Acronym.chopped(1)));
    if (!Defined) {
      Issues << LintIssue{QStringLiteral("undefined acronym"), FIX_MARK.toString(), QString(),
                          QStringLiteral("Define ") + Acronym + QStringLiteral(" on first use (add it to the Glossary)")};
      // Stopping here keeps the rule to one issue, naming the first undefined acronym in the text.
      break;
    }
  }
  return Issues;
}

}  // namespace detail
}  // namespace qz::grantsmanship
