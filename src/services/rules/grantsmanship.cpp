/*
 * Supplies writing guidance for proposal sections and applies fixed, rule-based corrections to
 * their text. The phrases come from a bundled JSON lexicon that is read on first use and then
 * shared by the whole process. The public apply_code_fixes passes that lexicon to the detail
 * version, which drops sentences, swaps phrases, expands acronyms and tidies white space, in that
 * order. Phrase matching goes through word_pattern, which keeps compiled expressions per thread. A
 * FixState handed from call to call carries the acronyms already dealt with, so one document
 * should use one state for its sections.
 */
#include "services/rules/grantsmanship.h"

#include "utils/bundled_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <mutex>

#include "services/import/plan/outline.h"
#include "utils/json_text.h"
#include "utils/regex.h"
#include "utils/text.h"

namespace qz::grantsmanship {

namespace {

using json_text::Json;

// An ASCII letter whatever the pattern's case option: a caseless [A-Za-z] would also take the
// Kelvin sign and the long s, which fold to k and s.
constexpr QStringView ASCII_LETTER = u"(?-i:[A-Za-z])";

QString locate_lexicon() { return bundled_files::path(QStringLiteral("resources/config/grantsmanship_lexicon.json")); }

// A member of the three phrase maps: an object of texts; anything else is empty. Empty phrases
// are left out, since an empty phrase would match between any two characters.
PhraseMap phrase_map(const Json& Top, const char* Name) {
  PhraseMap Map;
  const auto It = Top.find(Name);
  if (It == Top.end() || !It->is_object()) return Map;
  for (const auto& [Key, Value] : It->items()) {
    // One value that is not text discards the whole map, including pairs already read, whereas an
    // empty key costs only its own entry.
    if (!Value.is_string()) return {};
    if (Key.empty()) continue;
    Map.append({QString::fromStdString(Key), QString::fromStdString(Value.get<std::string>())});
  }
  return Map;
}

// Follows the rules of phrase_map for an array: a missing or wrongly typed member gives an empty
// list, one item that is not text discards them all, and empty phrases are left out.
QStringList phrase_list(const Json& Top, const char* Name) {
  QStringList List;
  const auto It = Top.find(Name);
  if (It == Top.end() || !It->is_array()) return List;
  for (const Json& Item : *It) {
    if (!Item.is_string()) return {};
    const QString Phrase = QString::fromStdString(Item.get<std::string>());
    if (!Phrase.isEmpty()) List << Phrase;
  }
  return List;
}

bool is_upper_at_start(const QString& Text) {
  if (Text.isEmpty()) return false;
  // A letter outside the 16-bit range is stored as two units, and the first alone has no case, so
  // the pair is joined before the test. The size check keeps a lone surrogate from reading past
  // the end.
  const char32_t First = Text.at(0).isHighSurrogate() && Text.size() > 1
                             ? QChar::surrogateToUcs4(Text.at(0), Text.at(1))
                             : char32_t(Text.at(0).unicode());
  return QChar::isUpper(First);
}

// This is not the negation of is_upper_at_start: a digit, quotation mark or bracket is neither, so
// both return false for "3 villages".
bool is_lower_at_start(const QString& Text) {
  if (Text.isEmpty()) return false;
  const char32_t First = Text.at(0).isHighSurrogate() && Text.size() > 1
                             ? QChar::surrogateToUcs4(Text.at(0), Text.at(1))
                             : char32_t(Text.at(0).unicode());
  return QChar::isLower(First);
}

// A glossary acronym as written, with its case, not touching a letter or a bracket.
QRegularExpression acronym_pattern(const QString& Acronym) {
  // "NGO" is not found inside "NGOs", nor in "(NGO)", where it already stands in brackets as the
  // short form of a name. Digits do not block a match.
  return regex::make(QStringLiteral("(?<![A-Za-z(])") + QRegularExpression::escape(Acronym) +
                     QStringLiteral("(?![A-Za-z)])"));
}

void replace_map(QString& Text, const PhraseMap& Map, QStringList* Notes, const QString& NotePrefix) {
  // The pairs are applied one after another to the same text, so a later phrase can match what an
  // earlier replacement wrote.
  for (const auto& [Phrase, Replacement] : Map) {
    // Tested first so that a note is written only for a phrase that occurs, once per phrase
    // however often it does. NotePrefix ends with an opening quotation mark, which is closed
    // below.
    if (!detail::word_pattern(Phrase).match(Text).hasMatch()) continue;
    Text = detail::replace_phrase(Text, Phrase, Replacement);
    if (Notes != nullptr) *Notes << NotePrefix + Phrase + QStringLiteral("'");
  }
}

}  // namespace

// Each row holds the key, the purpose and the points the section should cover. purpose_for
// compares keys exactly and takes the first match, so a new key must be spelled as callers pass
// it: "Budget" would not find "budget". Neighbouring literals join into one string, so each piece
// that continues must end with a space. The list is built at program start; static initialisers in
// other source files must not rely on it.
const QList<SectionBlueprint> SECTION_BLUEPRINTS{
    {QStringLiteral("cover letter"),
     QStringLiteral("Name the donor and the call, state the ask and its purpose first, give one credibility fact, "
                    "close with the signatory."),
     {QStringLiteral("ask"), QStringLiteral("purpose"), QStringLiteral("credibility"), QStringLiteral("close")}},
    {QStringLiteral("executive summary"),
     QStringLiteral("Stand alone: who we are, the need with one figure, what we will do, for whom and where, the "
                    "result, the amount asked."),
     {QStringLiteral("who we are"), QStringLiteral("need"), QStringLiteral("solution"), QStringLiteral("beneficiaries"),
      QStringLiteral("result"), QStringLiteral("ask")}},
    {QStringLiteral("about the organisation"),
     QStringLiteral("Show credibility through facts: registrations, years active, reach, one proof point, "
                    "partnerships."),
     {QStringLiteral("registration"), QStringLiteral("years"), QStringLiteral("reach"), QStringLiteral("proof point")}},
    {QStringLiteral("track record"),
     QStringLiteral("Prove capacity with past results: programmes, funders, figures achieved."),
     {QStringLiteral("programmes"), QStringLiteral("funders"), QStringLiteral("results")}},
    {QStringLiteral("problem statement"),
     QStringLiteral("State the beneficiaries' problem with local evidence first, its root cause, its consequence, "
                    "the gap in current response, why now."),
     {QStringLiteral("evidence"), QStringLiteral("root cause"), QStringLiteral("consequence"), QStringLiteral("gap"),
      QStringLiteral("why now")}},
    {QStringLiteral("objectives"),
     QStringLiteral("One general objective (the change) and 2-4 specific objectives: one verb each, measurable, "
                    "time-bound, each tied to a cause of the problem."),
     {QStringLiteral("general objective"), QStringLiteral("specific objectives")}},
    {QStringLiteral("general objective"),
     QStringLiteral("State the long-term change the project contributes to, in one sentence."),
     {QStringLiteral("change")}},
    {QStringLiteral("specific objectives"),
     QStringLiteral("2-4 SMART objectives, one verb each, each tied to a cause of the problem."),
     {QStringLiteral("smart")}},
    {QStringLiteral("beneficiaries"),
     QStringLiteral("Who, how many, where, how selected, how the most excluded are reached, how they take part."),
     {QStringLiteral("who"), QStringLiteral("how many"), QStringLiteral("where"), QStringLiteral("selection"),
      QStringLiteral("inclusion")}},
    {QStringLiteral("methodology"),
     QStringLiteral("Tie each activity to an objective; say why the approach works, who does it, how quality is "
                    "assured."),
     {QStringLiteral("activities"), QStringLiteral("why it works"), QStringLiteral("who"), QStringLiteral("quality")}},
    {QStringLiteral("timeline"),
     QStringLiteral("Phases with milestones and deliverables, from inception to closure; realistic."),
     {QStringLiteral("phases"), QStringLiteral("milestones"), QStringLiteral("closure")}},
    {QStringLiteral("budget"),
     QStringLiteral("Tie every line to an activity; total matches the ask; cost per beneficiary where known."),
     {QStringLiteral("lines"), QStringLiteral("total"), QStringLiteral("cost per beneficiary")}},
    {QStringLiteral("risk analysis"),
     QStringLiteral("4-6 real risks, each with likelihood, impact, mitigation and owner; include safeguarding."),
     {QStringLiteral("risks"), QStringLiteral("mitigation"), QStringLiteral("safeguarding")}},
    {QStringLiteral("m&e"),
     QStringLiteral("Output and outcome indicators with baseline, target, source, frequency, owner; a learning loop; "
                    "reporting to the donor."),
     {QStringLiteral("indicators"), QStringLiteral("baseline"), QStringLiteral("target"), QStringLiteral("learning"),
      QStringLiteral("reporting")}},
    {QStringLiteral("sustainability"),
     QStringLiteral("Financial, institutional and community sustainability; what continues after the grant, who "
                    "pays; the exit plan."),
     {QStringLiteral("financial"), QStringLiteral("institutional"), QStringLiteral("community"),
      QStringLiteral("exit")}},
    {QStringLiteral("project overview"),
     QStringLiteral("Describe the project in brief: what, where, for whom, for how long, to what end."),
     {QStringLiteral("what"), QStringLiteral("where"), QStringLiteral("who"), QStringLiteral("duration")}},
    {QStringLiteral("geographic coverage"),
     QStringLiteral("Name the state, districts and villages served, and why there."),
     {QStringLiteral("where")}},
    {QStringLiteral("team"), QStringLiteral("Name the people who will run the project and their roles."),
     {QStringLiteral("team")}},
    {QStringLiteral("annexures"), QStringLiteral("List the supporting documents, numbered."),
     {QStringLiteral("documents")}},
};

// The last resort of purpose_for, when no blueprint matches and there is no heading to quote.
const QString DEFAULT_PURPOSE = QStringLiteral("Write this section clearly and concretely for an institutional donor.");

const QString CRAFT_RULES = QStringLiteral(
    "Write as an experienced grant writer for an institutional donor. Lead with the people served and the "
    "evidence. Active voice. Short, clear sentences. Concrete outcomes, not activities. No vague words like "
    "'many' or 'various'. No exaggeration.");

// The path is worked out on the first call and kept, so a later change of location has no effect
// on a running process.
const QString& LEXICON_PATH() {
  static const QString Path = locate_lexicon();
  return Path;
}

// Each failure (file not opened, read error, invalid JSON, top level not an object) gives an empty
// lexicon and no error. The phrase replacements then do nothing, while the steps driven by the
// writer's preferences still work.
Lexicon load_lexicon(const QString& Path) {
  QFile File(Path);
  if (!File.open(QIODevice::ReadOnly)) return {};
  const QByteArray Bytes = File.readAll();
  // readAll returns whatever it got before a failure, so a broken read shows only in the file's
  // error state.
  if (File.error() != QFileDevice::NoError) return {};
  const std::optional<Json> Parsed = json_text::loads(Bytes);
  if (!Parsed || !Parsed->is_object()) return {};
  // The members are read independently: a missing or malformed one leaves its own list empty and
  // the others still load.
  Lexicon Words;
  Words.DignityMap = phrase_map(*Parsed, "dignity_map");
  Words.Cliches = phrase_map(*Parsed, "cliches");
  Words.SpellingIse = phrase_map(*Parsed, "spelling_ise");
  Words.VagueQuantifiers = phrase_list(*Parsed, "vague_quantifiers");
  Words.Hedges = phrase_list(*Parsed, "hedges");
  Words.Superlatives = phrase_list(*Parsed, "superlatives");
  Words.ActivityVerbs = phrase_list(*Parsed, "activity_verbs");
  return Words;
}

const Lexicon& lexicon() {
  static std::once_flag Once;
  static Lexicon Cache;
  // Threads that arrive during the first load wait for it, and afterwards the lexicon is only
  // read. An empty result of a failed load is kept too; the file is not tried again until the
  // process restarts.
  std::call_once(Once, [] { Cache = load_lexicon(LEXICON_PATH()); });
  return Cache;
}

// Tries the key, then the heading, then the default. An unknown key is not an error: with the
// heading "Our Impact" it gives "Answer the heading 'Our Impact' clearly and concretely...", and
// with no heading the default.
QString purpose_for(const QString& SectionKey, const QString& Heading) {
  if (!SectionKey.isEmpty())
    for (const SectionBlueprint& Blueprint : SECTION_BLUEPRINTS)
      if (Blueprint.Key == SectionKey) return Blueprint.Purpose;
  if (!Heading.isEmpty())
    return QStringLiteral("Answer the heading '") + Heading +
           QStringLiteral("' clearly and concretely for an institutional donor.");
  return DEFAULT_PURPOSE;
}

std::pair<QString, QStringList> apply_code_fixes(const QString& Text, const AIWritingPreferences* Preferences,
                                                 FixState* State, const QStringList& DoNotMention) {
  return detail::apply_code_fixes(lexicon(), Text, Preferences, State, DoNotMention);
}

namespace detail {

// Matches the phrase without regard to case where no ASCII letter touches it: "many" is found in
// "Many," and "many-sided" but not in "Germany". Look-arounds are used instead of \b so that a
// phrase beginning or ending with punctuation can match as well. Empty phrases have to be kept out
// beforehand, as the loader and apply_code_fixes do.
QRegularExpression word_pattern(const QString& Phrase) {
  // The lexicon's phrases are matched against every section the checks and the fixes read, so
  // each is compiled once and kept: compiling them anew for each section cost an import's
  // hand-over a fifth of a second. Kept per thread, since the checks run on workers too and a
  // compiled expression is built on its first match; the store is emptied when it grows past
  // what the lexicon and a writer's own terms could need.
  constexpr qsizetype MAX_KEPT = 4096;
  thread_local QHash<QString, QRegularExpression> Kept;
  // Returned by value, since a reference into the store would dangle once the store is cleared or
  // grows. Copies share the compiled expression, so this is cheap.
  if (const auto Found = Kept.constFind(Phrase); Found != Kept.cend()) return *Found;
  if (Kept.size() >= MAX_KEPT) Kept.clear();
  QRegularExpression Pattern = regex::make(QStringLiteral("(?<!") + ASCII_LETTER + QStringLiteral(")") +
                                               QRegularExpression::escape(Phrase) + QStringLiteral("(?!") +
                                               ASCII_LETTER + QStringLiteral(")"),
                                           QRegularExpression::CaseInsensitiveOption);
  // Compiled before it is stored, so that the kept copy and the returned one share the finished
  // work.
  Pattern.optimize();
  Kept.insert(Phrase, Pattern);
  return Pattern;
}

// Returns the phrases as the list spells them and in list order, not as they appear in the text;
// several occurrences still give one entry.
QStringList find_any(const QString& Text, const QStringList& Phrases) {
  QStringList Found;
  for (const QString& Phrase : Phrases)
    if (word_pattern(Phrase).match(Text).hasMatch()) Found << Phrase;
  return Found;
}

QString preserve_case(const QString& Source, const QString& Replacement) {
  if (Replacement.isEmpty()) return Replacement;
  // Only the first letter is carried over: a source in full capitals still gives a replacement
  // with one capital. A source that does not start with a capital leaves the replacement as
  // written, so a proper name in it keeps its own.
  return is_upper_at_start(Source) ? text::upper_first(Replacement) : Replacement;
}

QString replace_phrase(const QString& Text, const QString& Phrase, const QString& Replacement) {
  const QRegularExpression Pattern = word_pattern(Phrase);
  // Without a match the text comes back untouched; the tidying below affects the whole text, not
  // just the place of the replacement.
  if (!Pattern.match(Text).hasMatch()) return Text;
  QString Result = regex::replace(Pattern, Text, [&Replacement](const QRegularExpressionMatch& M) -> QString {
    return preserve_case(M.captured(0), Replacement);
  });
  static const QRegularExpression SpaceBeforeStop = regex::make(regex::WS.toString() + QStringLiteral("+(?=[,.;:])"));
  static const QRegularExpression SpaceRun = regex::make(regex::WS.toString() + QStringLiteral("{2,}"));
  // An empty replacement leaves gaps. Deleting "very" from "We work very, hard" gives "We work ,
  // hard", whose single space the run rule would miss, so this step closes it. In "a very big
  // plan" the two spaces left behind are merged by the next step. A blank line is also such a run
  // and becomes one space.
  Result = regex::replace(SpaceBeforeStop, Result, QString());
  Result = regex::replace(SpaceRun, Result, QStringLiteral(" "));
  return text::strip(Result);
}

// The order of steps matters. Do-not-mention terms are looked for in the text as written, before a
// replacement could hide them, and acronyms are expanded last so that the phrase maps do not alter
// the inserted names. Notes cover dropped sentences, banned terms and dignity language; clichés,
// spelling and acronyms are changed without one.
std::pair<QString, QStringList> apply_code_fixes(const Lexicon& Words, const QString& Text,
                                                 const AIWritingPreferences* Preferences, FixState* State,
                                                 const QStringList& DoNotMention) {
  QStringList Notes;
  FixState CallState;
  // Without a caller's state the record lasts for this call only, so the next call may expand the
  // same acronym again.
  FixState& Doc = State != nullptr ? *State : CallState;
  const AIWritingPreferences Defaults;
  QString Result = Text;

  QStringList Terms = DoNotMention;
  if (Preferences != nullptr) Terms << Preferences->DoNotMention;
  // With no terms the text is not split at all, which keeps its line breaks. Otherwise the
  // sentences are rejoined with single spaces, even when none is dropped.
  if (!Terms.isEmpty()) {
    QList<QRegularExpression> Patterns;
    for (const QString& Term : Terms)
      if (!Term.isEmpty()) Patterns << word_pattern(Term);
    QStringList Kept;
    for (const QString& Sentence : import_outline::split_sentences(Result)) {
      const bool Mentions = std::any_of(Patterns.cbegin(), Patterns.cend(), [&Sentence](const QRegularExpression& P) {
        return P.match(Sentence).hasMatch();
      });
      // The whole sentence goes, since cutting out just the term could leave it broken. Each
      // dropped sentence adds one note, which does not name the term; if all of them go, the
      // result is empty.
      if (Mentions)
        Notes << QStringLiteral("Removed a sentence mentioning a do-not-mention term");
      else
        Kept << Sentence;
    }
    Result = Kept.join(u' ');
  }

  if (Preferences != nullptr) {
    // Runs before the lexicon's maps, so the writer's own wording for a phrase wins over theirs,
    // though they may still change a replacement inserted here.
    for (const BannedTerm& Entry : Preferences->BannedTerms) {
      if (Entry.Phrase.isEmpty() || !word_pattern(Entry.Phrase).match(Result).hasMatch()) continue;
      Result = replace_phrase(Result, Entry.Phrase, Entry.Replacement);
      Notes << QStringLiteral("Replaced banned term '") + Entry.Phrase + QStringLiteral("'");
    }
  }

  // Dignity language is on unless preferences are given and switch it off; the clichés after it
  // are replaced whatever the preferences say.
  if (Preferences == nullptr || Preferences->UseDignityLanguage)
    replace_map(Result, Words.DignityMap, &Notes, QStringLiteral("Dignity language: '"));
  replace_map(Result, Words.Cliches, nullptr, QString());
  // Missing preferences and an empty spelling setting both fall back to the default of a freshly
  // made AIWritingPreferences.
  const QString Spelling = Preferences != nullptr && !Preferences->Spelling.isEmpty() ? Preferences->Spelling
                                                                                     : Defaults.Spelling;
  if (Spelling.startsWith(QStringLiteral("-ise"))) replace_map(Result, Words.SpellingIse, nullptr, QString());

  if (Preferences != nullptr) {
    for (const GlossaryEntry& Entry : Preferences->Glossary) {
      const QString Acronym = text::strip(Entry.Acronym);
      const QString Expansion = text::strip(Entry.Expansion);
      if (Acronym.isEmpty() || Expansion.isEmpty() || Doc.ExpandedAcronyms.contains(Acronym)) continue;
      const QRegularExpressionMatch Found = acronym_pattern(Acronym).match(Result);
      if (!Found.hasMatch()) continue;
      // Only the first free-standing use is expanded: with "self-help group" for "SHG", "The SHG
      // met. Each SHG saves." becomes "The self-help group (SHG) met. Each SHG saves." If the full
      // name already occurs anywhere in the text, in whatever case, nothing is inserted.
      if (!Result.toLower().contains(Expansion.toLower()))
        Result = Result.left(Found.capturedStart()) + Expansion + QStringLiteral(" (") + Acronym +
                 QStringLiteral(")") + Result.mid(Found.capturedEnd());
      // Recorded even when nothing was inserted, because the reader has then seen the full name.
      // An acronym that was not found is not recorded and stays open for a later section.
      Doc.ExpandedAcronyms.insert(Acronym);
    }
  }

  // Only runs of two or more: a single line break between two words stays.
  static const QRegularExpression SpaceRun = regex::make(regex::WS.toString() + QStringLiteral("{2,}"));
  Result = text::strip(regex::replace(SpaceRun, Result, QStringLiteral(" ")));
  // Deleting an opening word can leave a small letter in front: "Basically we train" without its
  // first word becomes "we train", then "We train". Only the start of the whole text is raised,
  // not that of later sentences.
  if (is_lower_at_start(Result)) Result = text::upper_first(Result);
  return {Result, Notes};
}

}  // namespace detail
}  // namespace qz::grantsmanship
