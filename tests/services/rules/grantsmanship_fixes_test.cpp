/*
 * Covers the automatic text fixes, the phrase matcher beneath them, the section purposes and the
 * lexicon loader. A text first loses sentences with do-not-mention terms; what is left goes
 * through word replacements, glossary expansion and a tidy-up of spaces and the first capital,
 * with notes on some of the changes. Most fix tests go through fix(), which supplies a small
 * lexicon of their own, so edits to the shipped word lists do not disturb them. A FixState passed
 * from call to call remembers which acronyms a document has already expanded.
 */
#include "services/rules/grantsmanship.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace qz {
namespace {

using namespace grantsmanship;

// Lists are applied in order, each entry to the result of the one before. "In order to help, we
// truly care." becomes "To help, we truly care.", then "To help, we care.", then "To support, we
// care."; another order of the clichés would end differently.
Lexicon test_lexicon() {
  Lexicon Words;
  Words.DignityMap = {{QStringLiteral("the poor"), QStringLiteral("people living in poverty")},
                      {QStringLiteral("handicapped"), QStringLiteral("persons with disabilities")}};
  Words.Cliches = {{QStringLiteral("in order to"), QStringLiteral("to")},
                   {QStringLiteral("truly"), QString()},
                   // Works on what the entry before it left: "to to" never appears, "to help" does.
                   {QStringLiteral("to help"), QStringLiteral("to support")}};
  Words.SpellingIse = {{QStringLiteral("organize"), QStringLiteral("organise")},
                       {QStringLiteral("organization"), QStringLiteral("organisation")}};
  return Words;
}

AIWritingPreferences prefs() {
  AIWritingPreferences P;
  P.DoNotMention = {QStringLiteral("Acme")};
  // The rows cover a plain replacement, a deletion (empty replacement), a replacement with its own
  // capitals, and an empty term. The empty term must be passed over: a matcher that accepted it
  // could match between any two characters.
  P.BannedTerms = {{QStringLiteral("Beneficiary"), QStringLiteral("participant")},
                   {QStringLiteral("basically"), QString()},
                   {QStringLiteral("ngo"), QStringLiteral("NGO partner")},
                   {QString(), QStringLiteral("never")}};
  // The spaces around the key and the expansion are there to be trimmed: the output reads
  // "self-help group (SHG)" and the state records "SHG". The other two entries lack one half and
  // so have nothing to expand.
  P.Glossary = {{QStringLiteral(" SHG "), QStringLiteral(" self-help group ")},
                {QStringLiteral("VHC"), QString()},
                {QString(), QStringLiteral("orphan")}};
  return P;
}

std::pair<QString, QStringList> fix(const QString& Text, const AIWritingPreferences* P, FixState* State = nullptr,
                                    const QStringList& Extra = {}) {
  // A null P means no preferences, and a null State means nothing is remembered between calls.
  // Extra adds do-not-mention terms from the caller to those in the preferences.
  return detail::apply_code_fixes(test_lexicon(), Text, P, State, Extra);
}

// Added once for each dropped sentence, so two dropped sentences give it twice. A banned term gets
// one note however often it is replaced.
const QString DNM_NOTE = QStringLiteral("Removed a sentence mentioning a do-not-mention term");

struct FixCase {
  const char* Name;
  QString Text;
  int Prefs;  // 0: none, 1: prefs(), 2: prefs() with dignity off, 3: -ize spelling, 4: empty spelling,
              // 5: defaults only
  QString Expected;
  QStringList Notes;
};

TEST(GrantsmanshipFixes, TableOfFixesAndNotes) {
  // The rows also fix the order of steps. Dropped sentences go first, so a banned term inside one
  // is neither replaced nor noted. With do-not-mention terms, the text is split into sentences and
  // joined with single spaces, which loses the line break between them; without terms "one\ntwo"
  // keeps its break. A run of two or more white space characters becomes one space, and "\r\n" is
  // such a run. A replacement takes a capital when the match began with one: "BENEFICIARY" gives
  // "Participant".
  const FixCase Cases[] = {
      {"empty", QString(), 1, QString(), {}},
      {"do-not-mention any case", QStringLiteral("We work with ACME Corp. We train girls."), 1,
       QStringLiteral("We train girls."), {DNM_NOTE}},
      {"do-not-mention inside a word", QStringLiteral("Acmeville is far. We go."), 1,
       QStringLiteral("Acmeville is far. We go."), {}},
      {"every sentence dropped", QStringLiteral("Acme helps. Acme grows."), 1, QString(), {DNM_NOTE, DNM_NOTE}},
      {"kept sentences joined", QStringLiteral("One line.\nTwo lines."), 1, QStringLiteral("One line. Two lines."), {}},
      {"caller's term", QStringLiteral("Zed is here. We stay."), 5, QStringLiteral("We stay."), {DNM_NOTE}},
      {"no terms keeps a line break", QStringLiteral("one\ntwo"), 0, QStringLiteral("One\ntwo"), {}},
      {"crlf is two spaces", QStringLiteral("one\r\ntwo"), 0, QStringLiteral("One two"), {}},
      {"dropped sentence takes its terms", QStringLiteral("Acme serves each Beneficiary and SHG. We help."), 1,
       QStringLiteral("We help."), {DNM_NOTE}},
      {"banned term three times, one note", QStringLiteral("A beneficiary, a beneficiary and BENEFICIARY go."), 1,
       QStringLiteral("A participant, a participant and Participant go."),
       {QStringLiteral("Replaced banned term 'Beneficiary'")}},
      {"lower-case match keeps a capital replacement", QStringLiteral("Each ngo works."), 1,
       QStringLiteral("Each NGO partner works."), {QStringLiteral("Replaced banned term 'ngo'")}},
      {"deleted phrase before punctuation", QStringLiteral("We act basically, fast basically ? yes basically !"), 1,
       QStringLiteral("We act, fast ? yes !"), {QStringLiteral("Replaced banned term 'basically'")}},
      {"banned term only whole", QStringLiteral("Beneficiaryship stays."), 1, QStringLiteral("Beneficiaryship stays."),
       {}},
      {"dignity with no preferences", QStringLiteral("We serve the poor."), 0,
       QStringLiteral("We serve people living in poverty."), {QStringLiteral("Dignity language: 'the poor'")}},
      {"dignity on", QStringLiteral("Handicapped children learn."), 1,
       QStringLiteral("Persons with disabilities children learn."), {QStringLiteral("Dignity language: 'handicapped'")}},
      {"dignity off", QStringLiteral("We serve the poor."), 2, QStringLiteral("We serve the poor."), {}},
      {"cliches always, no note", QStringLiteral("In order to help, we truly care."), 2,
       QStringLiteral("To support, we care."), {}},
      {"-ize kept for American", QStringLiteral("We organize the Organization."), 3,
       QStringLiteral("We organize the Organization."), {}},
      {"-ise for an empty spelling", QStringLiteral("We organize the Organization."), 4,
       QStringLiteral("We organise the Organisation."), {}},
      {"-ise without preferences", QStringLiteral("We organize."), 0, QStringLiteral("We organise."), {}},
      {"-ise by default", QStringLiteral("We organize."), 1, QStringLiteral("We organise."), {}},
      {"first letter capitalised", QStringLiteral("we act."), 0, QStringLiteral("We act."), {}},
      {"digit first untouched", QStringLiteral("12 villages."), 0, QStringLiteral("12 villages."), {}},
      {"quote first untouched", QStringLiteral("\"we\" act."), 0, QStringLiteral("\"we\" act."), {}},
      {"white space runs", QStringLiteral("  a  b\n\nc\u00A0\u00A0d  "), 0, QStringLiteral("A b c d"), {}},
  };
  for (const FixCase& C : Cases) {
    // Built anew for each row, because some of the rows change it.
    AIWritingPreferences P = prefs();
    if (C.Prefs == 2) P.UseDignityLanguage = false;
    if (C.Prefs == 3) P.Spelling = QStringLiteral("-ize (American)");
    if (C.Prefs == 4) P.Spelling = QString();
    // Default preferences hold no terms of their own, so the sentence can only be dropped because
    // of the caller's extra term "Zed".
    if (C.Prefs == 5) P = AIWritingPreferences();
    // Dignity wording and -ise spelling apply even with a null pointer; it takes preferences that
    // say otherwise to switch them off.
    const auto [Text, Notes] = fix(C.Text, C.Prefs == 0 ? nullptr : &P, nullptr,
                                   C.Prefs == 5 ? QStringList{QStringLiteral("Zed")} : QStringList{});
    EXPECT_EQ(Text, C.Expected) << C.Name;
    EXPECT_EQ(Notes, C.Notes) << C.Name;
  }
}

TEST(GrantsmanshipFixes, ReplacementTextsWithPatternSyntaxAreInsertedLiterally) {
  AIWritingPreferences P;
  // In source, "\\1" is the text \1, which QString::replace with a QRegularExpression would take
  // as a capture reference. Replacements must come out character for character, and the "+" in
  // "A+B" must likewise be matched as a plus sign.
  P.BannedTerms = {{QStringLiteral("cost"), QStringLiteral("$1 \\1 (.*)")}};
  P.Glossary = {{QStringLiteral("A+B"), QStringLiteral("$0 & \\g<1>")}};
  EXPECT_EQ(fix(QStringLiteral("The cost of A+B."), &P).first, QStringLiteral("The $1 \\1 (.*) of $0 & \\g<1> (A+B)."));
}

TEST(GrantsmanshipFixes, GlossaryAcronymExpandedOncePerDocument) {
  const AIWritingPreferences P = prefs();
  FixState State;
  // Only the first mention is written out, even within one call; the second "SHG" stays short.
  EXPECT_EQ(fix(QStringLiteral("The SHG meets. The SHG saves."), &P, &State).first,
            QStringLiteral("The self-help group (SHG) meets. The SHG saves."));
  EXPECT_EQ(State.ExpandedAcronyms, QSet<QString>{QStringLiteral("SHG")});
  // The same State as before, so to the code this is a later part of the same document and the
  // acronym is left alone.
  EXPECT_EQ(fix(QStringLiteral("An SHG grows."), &P, &State).first, QStringLiteral("An SHG grows."));
  // A sentence dropped for a do-not-mention term records nothing.
  FixState Dropped;
  // The acronym stood only in the dropped sentence, so the reader has not seen its expansion yet.
  // Recording it would leave a later mention unexplained.
  EXPECT_EQ(fix(QStringLiteral("Acme runs an SHG. We stay."), &P, &Dropped).first, QStringLiteral("We stay."));
  EXPECT_TRUE(Dropped.ExpandedAcronyms.isEmpty());
  // A fresh state (or none) for each call expands it every time.
  EXPECT_EQ(fix(QStringLiteral("An SHG grows."), &P).first, QStringLiteral("An self-help group (SHG) grows."));

  // Another case, a letter after it, or brackets: not found, so not recorded either.
  FixState Other;
  for (const char* Text : {"Every shg meets.", "The SHGs meet.", "The group (SHG) meets."}) {
    EXPECT_EQ(fix(QString::fromUtf8(Text), &P, &Other).first, QString::fromUtf8(Text)) << Text;
    EXPECT_TRUE(Other.ExpandedAcronyms.isEmpty()) << Text;
  }
  // Uses the same Other as the loop, so it also proves that those three texts recorded nothing. At
  // the start of the text the expansion gets a capital.
  EXPECT_EQ(fix(QStringLiteral("SHG members, 12 of them."), &P, &Other).first,
            QStringLiteral("Self-help group (SHG) members, 12 of them."));

  // The expansion already written out, in any case: recorded, the text left alone.
  FixState Written;
  // Expanding here would repeat the words already there. Recording the acronym still matters, as
  // it keeps later calls from expanding it.
  EXPECT_EQ(fix(QStringLiteral("Each Self-Help Group (SHG) meets; the SHG saves."), &P, &Written).first,
            QStringLiteral("Each Self-Help Group (SHG) meets; the SHG saves."));
  EXPECT_TRUE(Written.ExpandedAcronyms.contains(QStringLiteral("SHG")));
}

TEST(GrantsmanshipFixes, PhraseMatcherEdges) {
  using detail::find_any;
  // The result follows the order of the phrase list, not of the text: "Various" comes first in the
  // text but second in the result. Phrases come back as listed, whatever their case in the text.
  EXPECT_EQ(find_any(QStringLiteral("Various partners and many volunteers"),
                     {QStringLiteral("many"), QStringLiteral("various"), QStringLiteral("few")}),
            (QStringList{QStringLiteral("many"), QStringLiteral("various")}));
  // A letter right after the phrase rules the match out, so a singular does not find its plural.
  EXPECT_TRUE(find_any(QStringLiteral("programmes"), {QStringLiteral("programme")}).isEmpty());
  // The space in a phrase matches exactly one space, neither two nor a line break.
  EXPECT_TRUE(find_any(QStringLiteral("two  words, two\nwords"), {QStringLiteral("two words")}).isEmpty());
  EXPECT_EQ(find_any(QStringLiteral("_many1, (many)"), {QStringLiteral("many")}).size(), 1);
  // Letters outside A to Z may stand next to a phrase: the Kelvin sign and the long s fold to k and
  // s, but they are not ASCII letters.
  EXPECT_EQ(find_any(QStringLiteral("\u212Amany\u017F"), {QStringLiteral("many")}).size(), 1);
  EXPECT_EQ(find_any(QStringLiteral("\u00E9many"), {QStringLiteral("many")}).size(), 1);
  // The counterpart of the Kelvin sign above: a plain ASCII K in front does block the match.
  EXPECT_TRUE(find_any(QStringLiteral("Kmany"), {QStringLiteral("many")}).isEmpty());
  // Pattern characters in a phrase stand for themselves.
  EXPECT_EQ(find_any(QStringLiteral("M&E (a.k.a)"), {QStringLiteral("m&e"), QStringLiteral("a.k.a"),
                                                     QStringLiteral("a+k")}),
            (QStringList{QStringLiteral("m&e"), QStringLiteral("a.k.a")}));

  EXPECT_EQ(detail::preserve_case(QStringLiteral("NGO"), QStringLiteral("partner")), QStringLiteral("Partner"));
  // Case is only ever raised: a lower-case match leaves the replacement's own capital in place,
  // and in "Partner" the other letters are not touched.
  EXPECT_EQ(detail::preserve_case(QStringLiteral("ngo"), QStringLiteral("Partner")), QStringLiteral("Partner"));
  EXPECT_EQ(detail::preserve_case(QStringLiteral("Ngo"), QString()), QString());
  // Upper-casing the first letter can lengthen the text: the sharp s becomes "SS".
  EXPECT_EQ(detail::preserve_case(QStringLiteral("Ngo"), QStringLiteral("\u00DFtep")), QStringLiteral("SStep"));
}

TEST(GrantsmanshipFixes, PurposeLookup) {
  EXPECT_EQ(purpose_for(QStringLiteral("m&e")),
            QStringLiteral("Output and outcome indicators with baseline, target, source, frequency, owner; a learning "
                           "loop; reporting to the donor."));
  // The heading is quoted as given, inner double space included.
  EXPECT_EQ(purpose_for(QStringLiteral("M&E"), QStringLiteral("Monitoring  Plan")),
            QStringLiteral("Answer the heading 'Monitoring  Plan' clearly and concretely for an institutional donor."));
  // With neither a key nor a heading there is nothing to quote, so a general sentence is returned.
  EXPECT_EQ(purpose_for(QString(), QString()),
            QStringLiteral("Write this section clearly and concretely for an institutional donor."));
  EXPECT_EQ(purpose_for(QStringLiteral("nope")), DEFAULT_PURPOSE);
  // An ASSERT, because first() and last() must not be called on an empty list. The count has to be
  // raised when a blueprint is added.
  ASSERT_EQ(SECTION_BLUEPRINTS.size(), 19);
  EXPECT_EQ(SECTION_BLUEPRINTS.first().Key, QStringLiteral("cover letter"));
  EXPECT_EQ(SECTION_BLUEPRINTS.last().Checklist, QStringList{QStringLiteral("documents")});
  EXPECT_EQ(CRAFT_RULES,
            QStringLiteral("Write as an experienced grant writer for an institutional donor. Lead with the people "
                           "served and the evidence. Active voice. Short, clear sentences. Concrete outcomes, not "
                           "activities. No vague words like 'many' or 'various'. No exaggeration."));
}

// Supplies path() and write_file() for the loader test. The suite that reads the shipped lexicon
// needs another name, since GoogleTest does not allow TEST and TEST_F to share a suite name.
class GrantsmanshipLexicon : public test::TempDirTest {};

TEST_F(GrantsmanshipLexicon, LoaderKeepsFileOrderAndGivesEmptyOnEveryFault) {
  const QString Good = write_file(
      QStringLiteral("good.json"),
      QByteArrayLiteral("{\"cliches\": {\"zeta\": \"z\", \"alpha\": \"\"}, \"hedges\": [\"try to\", \"might\"],"
                        " \"dignity_map\": null, \"other\": 1, \"superlatives\": [\"best\", 3],"
                        " \"spelling_ise\": {\"organize\": \"organise\", \"bad\": 1}, \"activity_verbs\": \"train\"}"));
  const Lexicon Words = load_lexicon(Good);
  // "zeta" must stay ahead of "alpha". A QJsonObject would sort its keys, and since phrase entries
  // build on each other's results, a changed order could change the fixed text.
  EXPECT_EQ(Words.Cliches, (PhraseMap{{QStringLiteral("zeta"), QStringLiteral("z")}, {QStringLiteral("alpha"), QString()}}));
  EXPECT_EQ(Words.Hedges, (QStringList{QStringLiteral("try to"), QStringLiteral("might")}));
  // Null, absent and mistyped members are empty.
  EXPECT_TRUE(Words.DignityMap.isEmpty());
  EXPECT_TRUE(Words.VagueQuantifiers.isEmpty());
  // One entry of the wrong type empties the whole member: the 3 takes "best" with it, and in the
  // spelling map "bad": 1 takes "organize" with it. The other members still load.
  EXPECT_TRUE(Words.Superlatives.isEmpty());
  EXPECT_TRUE(Words.SpellingIse.isEmpty());
  EXPECT_TRUE(Words.ActivityVerbs.isEmpty());

  const Lexicon Empty;
  // From here on the file as a whole cannot be used, and the loader answers with an empty lexicon,
  // not a partial one: an absent file, cut-off JSON, a byte order mark, a byte that is not UTF-8,
  // and an array at the top level.
  EXPECT_EQ(load_lexicon(path(QStringLiteral("missing.json"))), Empty);
  EXPECT_EQ(load_lexicon(write_file(QStringLiteral("bad.json"), QByteArrayLiteral("{\"hedges\": [\"x\""))), Empty);
  EXPECT_EQ(load_lexicon(write_file(QStringLiteral("bom.json"), QByteArrayLiteral("\xEF\xBB\xBF{\"hedges\": [\"x\"]}"))),
            Empty);
  EXPECT_EQ(load_lexicon(write_file(QStringLiteral("utf8.json"), QByteArrayLiteral("{\"hedges\": [\"\xFF\"]}"))), Empty);
  EXPECT_EQ(load_lexicon(write_file(QStringLiteral("array.json"), QByteArrayLiteral("[\"x\"]"))), Empty);
}

TEST(GrantsmanshipLexiconFile, ProgramLexiconLoadsOnceWithEveryMember) {
  const Lexicon& Words = lexicon();
  // Comparing addresses shows that both calls return the same object, so the file is not loaded
  // into a new one each time.
  EXPECT_EQ(&Words, &lexicon());
  EXPECT_TRUE(LEXICON_PATH().endsWith(QStringLiteral("resources/config/grantsmanship_lexicon.json")));
  EXPECT_FALSE(Words.DignityMap.isEmpty());
  EXPECT_FALSE(Words.Cliches.isEmpty());
  EXPECT_FALSE(Words.SpellingIse.isEmpty());
  EXPECT_FALSE(Words.VagueQuantifiers.isEmpty());
  EXPECT_FALSE(Words.Hedges.isEmpty());
  EXPECT_FALSE(Words.Superlatives.isEmpty());
  EXPECT_FALSE(Words.ActivityVerbs.isEmpty());
  // The shipped lists honour the edge cases the lint's rules are written for.
  EXPECT_EQ(Words.VagueQuantifiers.mid(0, 2), (QStringList{QStringLiteral("many"), QStringLiteral("various")}));
  EXPECT_TRUE(Words.ActivityVerbs.contains(QStringLiteral("train")));
  // The public function, called with the text alone, uses the shipped lexicon. Spelling, dignity
  // wording and the first capital all show in the one result, so this fails if either word pair
  // leaves the file.
  EXPECT_EQ(apply_code_fixes(QStringLiteral("we organize the poor.")).first,
            QStringLiteral("We organise people living in poverty."));
}

}  // namespace
}  // namespace qz
