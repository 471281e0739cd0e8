/*
 * Judges generated text at two scales: a single reply on its own, and a whole written document
 * against its plan. A reply goes through a fixed series of patterns, letter shares and word counts
 * that yield named problem texts. For a document, plan items and donor limits are first turned
 * into expectations; the document check then walks these in plan order, reuses the reply check
 * paragraph by paragraph and adds comparisons between sections. Problems gather per section id in
 * a list that keeps insertion order. The compiled patterns, built on first use, are the only state
 * kept here between calls.
 */
#include "services/import/checks/output_check.h"

#include "services/import/plan/plan.h"
#include "services/import/plan/template.h"
#include "services/rules/house_rules.h"
#include "services/rules/sentence_meaning.h"
#include "utils/json_text.h"

#include "utils/regex.h"
#include "utils/text.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <chrono>

namespace qz::import_output_check {
namespace {

// Multi-line matching lets ^ hold after a line break too, so a preface in the middle of a reply is
// also found. The labels need their colon: "Note: costs rose" matches, "Note that costs rose" does
// not.
const QRegularExpression& META() {
  const QString S = regex::WS.toString();
  static const QRegularExpression Pattern = regex::make(
      QStringLiteral("^") + S +
          QStringLiteral("*(?:sure|certainly|of course|okay|ok|here(?:'s| is| are)|below is|i (?:have|will|can|cannot|"
                         "can't|am))\\b|\\bas an ai\\b|\\blanguage model\\b|^") +
          S + QStringLiteral("*(?:note|paragraph \\d+|output|answer|response|rewritten)") + S +
          QStringLiteral("*:|\\bi hope this helps\\b|\\blet me know\\b"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
  return Pattern;
}

// Square brackets need one of the listed words inside, while braces around 1 to 40 characters
// match whatever they hold. An ordinary ellipsis passes: it takes four dots, or two ellipsis
// characters, to count as a blank.
const QRegularExpression& PLACEHOLDER() {
  static const QRegularExpression Pattern = regex::make(
      QStringLiteral("\\[[^\\]\\n]{0,40}(?:insert|name|date|amount|xx+|tbd|enter|add)[^\\]\\n]{0,40}\\]|\\{[^}\\n]{1,40}\\}|"
                     "<[a-z][^>\\n]{0,40}>|_{3,}|\\.{4,}|\u2026{2,}|\\bX{3,}\\b|\\bTBD\\b|\\blorem ipsum\\b"),
      QRegularExpression::CaseInsensitiveOption);
  return Pattern;
}

// A run of # counts only at a line start with white space after it, so "#1 priority" passes; **
// and __ match anywhere.
const QRegularExpression& MARKDOWN() {
  const QString S = regex::WS.toString();
  static const QRegularExpression Pattern =
      regex::make(QStringLiteral("\\*\\*|__|```|^#{1,6}") + S + QStringLiteral("|^") + S + QStringLiteral("*>") + S,
                  QRegularExpression::MultilineOption);
  return Pattern;
}

// Closing quotes and brackets, colon, semicolon and percent sign count as endings too, so "rose by
// 40%" is finished.
const QRegularExpression& SENTENCE_END() {
  static const QRegularExpression Pattern =
      regex::make(QStringLiteral("[.!?:;)\\]\"'\u201D\u2019%]") + regex::WS.toString() + QStringLiteral("*$"));
  return Pattern;
}

// The apostrophe belongs to a word but the hyphen does not: "don't" is one word, "well-known" is
// two. Word counts, sentence keys and shingles all rest on this pattern, so a change here moves
// them together.
const QRegularExpression& WORD() {
  static const QRegularExpression Pattern = regex::make(QStringLiteral("[A-Za-z0-9\u00C0-\u024F']+"));
  return Pattern;
}

// The lookbehind leaves the mark with the sentence it ends, as only the white space is consumed.
// "3.5" stays whole, but "e.g. water" is cut after "e.g.".
const QRegularExpression& SENTENCE_BREAK() {
  static const QRegularExpression Pattern = regex::make(QStringLiteral("(?<=[.!?])") + regex::WS.toString() + QStringLiteral("+"));
  return Pattern;
}

qsizetype word_count(const QString& Text) {
  qsizetype Count = 0;
  auto Matches = WORD().globalMatch(Text);
  while (Matches.hasNext()) {
    Matches.next();
    ++Count;
  }
  return Count;
}

}  // namespace

QStringList sentences(const QString& Text) {
  QStringList Pieces;
  for (const QString& Piece : regex::split(SENTENCE_BREAK(), Text)) {
    const QString Stripped = text::strip(Piece);
    if (!Stripped.isEmpty()) Pieces << Stripped;
  }
  return Pieces;
}

QString normal(const QString& Text) {
  QStringList Words;
  // Punctuation falls away because only word matches are kept: "We train nurses!" and "we train
  // nurses" give the same key.
  auto Matches = WORD().globalMatch(Text.toLower());
  while (Matches.hasNext()) Words << Matches.next().captured(0);
  return Words.join(u' ');
}

double non_latin_share(const QString& Text) {
  qsizetype Letters = 0;
  qsizetype NonLatin = 0;
  // Going through UCS-4 makes a letter outside the basic plane count once, not as two surrogates.
  for (const char32_t C : Text.toUcs4()) {
    switch (QChar::category(C)) {
      case QChar::Letter_Uppercase:
      case QChar::Letter_Lowercase:
      case QChar::Letter_Titlecase:
      case QChar::Letter_Modifier:
      case QChar::Letter_Other:
        ++Letters;
        // The bound keeps accented Latin letters on the Latin side. Digits, spaces and punctuation
        // enter neither count.
        if (C > 0x24F) ++NonLatin;
        break;
      default:
        break;
    }
  }
  // 3 such letters among 20 give 0.15, which output_problems still accepts because it tests with
  // >.
  return Letters == 0 ? 0.0 : static_cast<double>(NonLatin) / static_cast<double>(Letters);
}

QStringList output_problems(const QString& Text, const QString& Kind) {
  const QString Stripped = text::strip(Text);
  // Returning at once keeps an empty text from also being called unfinished and too short.
  if (Stripped.isEmpty()) return {P_MISSING.toString()};
  QStringList Problems;
  if (META().match(Stripped).hasMatch()) Problems << P_META.toString();
  if (PLACEHOLDER().match(Stripped).hasMatch()) Problems << P_PLACEHOLDER.toString();
  if (MARKDOWN().match(Stripped).hasMatch()) Problems << P_MARKDOWN.toString();
  if (non_latin_share(Stripped) > NON_LATIN_SHARE) Problems << P_LANGUAGE.toString();
  if (proposal_house_rules::grant_meta_in(Stripped)) Problems << P_GRANT_META.toString();
  if (proposal_house_rules::plan_label_in(Stripped)) Problems << P_PLAN_LABEL.toString();
  QSet<QString> Seen;
  for (const QString& Sentence : sentences(Stripped)) {
    // Keys are compared instead of raw sentences, so a repeat that differs just in case or
    // punctuation is still found.
    const QString Key = normal(Sentence);
    // Short sentences may repeat freely; only the first repeat of a longer one is named.
    if (text::split(Key).size() >= 4 && Seen.contains(Key)) {
      Problems << P_REPEATED.toString();
      break;
    }
    Seen.insert(Key);
  }
  if (Kind == u"paragraph") {
    if (!SENTENCE_END().match(Stripped).hasMatch()) Problems << P_UNFINISHED.toString();
    if (word_count(Stripped) < MIN_PARAGRAPH_WORDS) Problems << P_TOO_SHORT.toString();
  }
  return Problems;
}

}  // namespace qz::import_output_check

namespace qz::import_output_check {

// An id absent from Budget has used nothing and gets all 5 retries; a count of 7 gives 0, not -2.
int retries_left(const BudgetMap& Budget, const QString& SourceId) {
  return std::max(0, MAX_RETRIES - Budget.value(SourceId, 0));
}

QStringList feedback_lines(const QStringList& Problems) {
  QStringList Lines;
  for (const QString& Problem : Problems)
    if (!Lines.contains(Problem)) Lines << Problem;
  return Lines;
}

// The steady clock keeps a change of the system time from moving a deadline. A value has meaning
// only against other readings of the same clock.
double monotonic_s() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Returns a pointer into Lines, or null for an unknown id. An append through put_lines may
// reallocate the vector and leave that pointer dangling.
const QStringList* find_lines(const SectionLines& Lines, const QString& SourceId) {
  for (const auto& [Id, Value] : Lines)
    if (Id == SourceId) return &Value;
  return nullptr;
}

void put_lines(SectionLines& Lines, const QString& SourceId, const QStringList& Value) {
  for (auto& [Id, Old] : Lines)
    if (Id == SourceId) {
      Old = Value;
      return;
    }
  Lines.emplace_back(SourceId, Value);
}

}  // namespace qz::import_output_check

namespace qz::import_output_check {

void DocumentCheck::add(const QString& SourceId, const QString& Problem) {
  for (auto& [Id, List] : Problems)
    if (Id == SourceId) {
      if (!List.contains(Problem)) List << Problem;
      return;
    }
  Problems.emplace_back(SourceId, QStringList{Problem});
}

// Ids come in the order in which their first problem was added. The document key names no section
// to rewrite, so this list can be empty although IsPassed() is false.
QStringList DocumentCheck::failing_sections() const {
  QStringList Ids;
  for (const auto& [Id, List] : Problems)
    if (Id != DOCUMENT_KEY) Ids << Id;
  return Ids;
}

namespace {

// How many runs A and B share, counted through the smaller set without copying either.
qsizetype shared_count(const QSet<QString>& A, const QSet<QString>& B) {
  const QSet<QString>& Small = A.size() <= B.size() ? A : B;
  // Both lines test the same condition, so sets of equal size still give two different references.
  const QSet<QString>& Large = A.size() <= B.size() ? B : A;
  qsizetype Count = 0;
  for (const QString& Run : Small)
    if (Large.contains(Run)) ++Count;
  return Count;
}

// Takes an integer, a number whose fraction is cut off (250.9 gives 250) or digits in a string.
// What cannot be read becomes 0, which check_written_document treats as no limit.
int limit_max_of(const json_text::Json& Max) {
  if (Max.is_number_integer()) return int(Max.get<long long>());
  if (Max.is_number()) return int(Max.get<double>());
  if (Max.is_string()) return int(text::parse_int(QString::fromStdString(Max.get<std::string>())).value_or(0));
  return 0;
}

}  // namespace

std::vector<SectionExpectation> expectations_from_plan(const ImportPlan& Plan,
                                                       const std::vector<std::pair<QString, RequirementJson>>& Requirements,
                                                       const QSet<QString>& Slots) {
  std::vector<SectionExpectation> Result;
  for (const PlanItem& Item : Plan.Items) {
    SectionExpectation Expectation{Item.SourceId, Item.Heading};
    Expectation.IsWritten = Slots.contains(Item.SourceId) || Item.Action == QLatin1String(import_plan::ACTION_FILL_AI) ||
                            Item.OrgKey.value_or(QString()) == u"cover letter";
    // A written item marked empty is still checked when it has text; only its absence goes
    // unreported.
    Expectation.IsExpectedText = Expectation.IsWritten && Item.Marker != QLatin1String(import_plan::MARKER_EMPTY);
    for (const auto& [Id, Stored] : Requirements) {
      if (Id != Item.SourceId) continue;
      // Stored is const, and operator[] on a const JSON object requires the key to exist, so
      // contains() has to come first here and below.
      if (Stored.is_object() && Stored.contains("limit") && Stored["limit"].is_object()) {
        const json_text::Json& Limit = Stored["limit"];
        if (Limit.contains("unit") && Limit["unit"].is_string())
          Expectation.LimitUnit = QString::fromStdString(Limit["unit"].get<std::string>());
        // A max without a unit leaves LimitUnit empty, and the size is then measured in words.
        if (Limit.contains("max")) Expectation.LimitMax = limit_max_of(Limit["max"]);
      }
      // Only the first requirement with the item's id counts.
      break;
    }
    Result.push_back(Expectation);
  }
  return Result;
}

std::vector<SectionExpectation> expectations_from_plan(const ImportPlan& Plan,
                                                       const std::vector<std::pair<QString, import_template::Requirement>>& Requirements,
                                                       const QSet<QString>& Slots) {
  std::vector<std::pair<QString, RequirementJson>> Stored;
  // Records are converted to their JSON form so that both overloads read limits through the same
  // code.
  for (const auto& [Id, Record] : Requirements) Stored.emplace_back(Id, Record.to_json());
  return expectations_from_plan(Plan, Stored, Slots);
}

QSet<QString> shingles(const QString& Text, int Size) {
  const QStringList Words = normal(Text).split(u' ', Qt::SkipEmptyParts);
  QSet<QString> Runs;
  // Ten words with Size 8 give starts 0, 1 and 2, so at most three runs, since equal runs collapse
  // in the set. A text shorter than Size gives an empty set.
  for (qsizetype Start = 0; Start + Size <= Words.size(); ++Start) Runs.insert(Words.mid(Start, Size).join(u' '));
  return Runs;
}

int size_in(const QString& Text, const QString& Unit) {
  if (Unit == u"characters") return int(text::code_point_length(Text));
  if (Unit == u"sentences") return int(proposal_house_rules::split_sentences(Text).size());
  // Other units fall through to words, "pages" and "lines" included, which is why
  // check_written_document excludes those two before calling.
  return int(word_count(Text));
}

DocumentCheck check_written_document(const SectionLines& Sections, const std::vector<SectionExpectation>& Expectations,
                                     const QStringList& HeadingOrder, const DocumentInputs& Inputs) {
  DocumentCheck Result;
  QStringList Expected;
  for (const SectionExpectation& E : Expectations)
    if (!E.Heading.isEmpty()) Expected << E.SourceId;
  // Ids without a planned heading are dropped before the comparison. With A, B, C expected, the
  // order A, X, B, C passes, while A, C, B or a missing or doubled B is a problem.
  QStringList Present;
  for (const QString& Id : HeadingOrder)
    if (Expected.contains(Id)) Present << Id;
  if (Present != Expected) Result.add(DOCUMENT_KEY.toString(), P_HEADING.toString());

  // Runs are taken from all sections up front, so a written section is also compared with later
  // ones and with those the loop skips.
  std::vector<std::pair<QString, QSet<QString>>> Runs;
  for (const auto& [Id, Paragraphs] : Sections) Runs.emplace_back(Id, shingles(Paragraphs.join(u' ')));

  QStringList Earlier;
  for (const SectionExpectation& E : Expectations) {
    // Tested between sections only: one that has begun is finished, and problems found so far are
    // kept. IsPassed() looks at Problems alone, so a check cut short shows only in IsTimedOut.
    if (Inputs.Deadline && monotonic_s() > *Inputs.Deadline) {
      Result.IsTimedOut = true;
      break;
    }
    if (!E.IsWritten) continue;
    QStringList Paragraphs;
    if (const QStringList* Written = find_lines(Sections, E.SourceId))
      for (const QString& Paragraph : *Written)
        if (!text::is_blank(Paragraph)) Paragraphs << Paragraph;
    // An unknown id, an empty list and a list of blank lines all end up here.
    if (Paragraphs.isEmpty()) {
      if (E.IsExpectedText) Result.add(E.SourceId, P_MISSING.toString());
      continue;
    }
    const QString Text = Paragraphs.join(QStringLiteral("\n\n"));
    for (const QString& Paragraph : Paragraphs) {
      // A paragraph under 8 words, such as a subheading or list entry, is judged as a "line",
      // which spares it the sentence-end and length tests.
      const QString Kind = E.Kind != u"paragraph"                        ? E.Kind
                           : word_count(Paragraph) >= MIN_PARAGRAPH_WORDS ? QStringLiteral("paragraph")
                                                                          : QStringLiteral("line");
      for (const QString& Problem : output_problems(Paragraph, Kind))
        if (Problem != P_TOO_SHORT) Result.add(E.SourceId, Problem);
    }
    if (!Inputs.ForeignNames.isEmpty() &&
        !import_fact_check::foreign_terms_in(Text, Inputs.ForeignNames, Inputs.Allowed).isEmpty())
      Result.add(E.SourceId, P_FOREIGN.toString());
    if (!Inputs.SourceHashes.isEmpty() && import_fact_check::copies_source(Text, Inputs.SourceHashes))
      Result.add(E.SourceId, P_COPY.toString());
    // The joined text is measured, so in characters the two line breaks between paragraphs count
    // as well. A size equal to the limit passes: 250 words under a maximum of 250 are fine, 251
    // are not.
    if (E.LimitMax != 0 && E.LimitUnit != u"pages" && E.LimitUnit != u"lines" &&
        size_in(Text, E.LimitUnit.isEmpty() ? QStringLiteral("words") : E.LimitUnit) > E.LimitMax)
      Result.add(E.SourceId, P_OVER_LIMIT.toString());
    if (!Inputs.OrgName.isEmpty() && proposal_house_rules::count_name_mentions(Text, Inputs.OrgName) > 1)
      Result.add(E.SourceId, P_NAME_REPEATED.toString());

    QStringList Own;
    for (const QString& Paragraph : Paragraphs) Own << proposal_house_rules::split_sentences(Paragraph);
    // Without a meaning checker the comparison falls back to near-duplicate wording. It may run
    // for each pair of own and earlier sentences, so its cost grows with the document.
    const auto Same = [&Inputs](const QString& A, const QString& B) {
      return Inputs.Meaning ? Inputs.Meaning->is_same_meaning(A, B) : proposal_house_rules::is_near_duplicate(A, B);
    };
    bool IsRepeat = false;
    for (const QString& Sentence : Own) {
      for (const QString& Before : Earlier)
        if (Same(Sentence, Before)) {
          IsRepeat = true;
          break;
        }
      if (IsRepeat) break;
    }
    if (IsRepeat) Result.add(E.SourceId, P_REPEATS_EARLIER.toString());
    // Added only after the comparison, otherwise each sentence would match itself.
    Earlier << Own;

    const QSet<QString>* Mine = nullptr;
    for (const auto& [Id, Set] : Runs)
      if (Id == E.SourceId) Mine = &Set;
    // Three distinct 8-word runs need at least ten words; below that, one shared phrase would
    // weigh too much.
    if (Mine && Mine->size() >= 3) {
      for (const auto& [Id, Set] : Runs) {
        if (Id == E.SourceId || Set.isEmpty()) continue;
        // The share is taken of this section's own runs, so the result depends on the side. If all
        // 20 runs of a short section occur among 200 of a long one, the short one scores 1.0 and
        // is reported, the long one 0.1 and is not.
        if (double(shared_count(*Mine, Set)) / double(Mine->size()) >= DUPLICATE_SHARE) {
          Result.add(E.SourceId, P_DUPLICATE.toString());
          break;
        }
      }
    }
  }
  return Result;
}

}  // namespace qz::import_output_check
