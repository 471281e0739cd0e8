/*
 * Holds text to the facts it may state and to rules about its form. The allowed facts come from
 * build_allowed_facts or from the hand-built facts(), and fact_check looks up the numbers, dates
 * and names of a sentence in them, dropping the whole sentence when one is not held.
 * output_problems judges a text by itself, while copies_source and foreign_terms_in compare it
 * with the word runs and names of a source. Expected lists are compared in order, so the order of
 * findings is fixed here as well as their content.
 */
#include "services/import/plan/fact_check.h"
#include "services/import/checks/output_check.h"
#include "services/import/plan/outline.h"

#include "utils/regex.h"

#include <gtest/gtest.h>

#include <tuple>

namespace qz {
namespace {

using namespace import_fact_check;

// The literals hold rupee signs, ellipses and the like, so they must be decoded as UTF-8.
QString qs(const char* S) { return QString::fromUtf8(S); }
QStringList ql(std::initializer_list<const char*> Items) {
  QStringList L;
  for (const char* I : Items) L << qs(I);
  return L;
}

// The facts "Annual budget ₹5,00,000", "Bright Path Trust", "450 families" on 16 December 2026.
AllowedFacts facts() {
  // Filled by hand, so the tests using it do not depend on build_allowed_facts. Text and Names are
  // lower case, the form build_allowed_facts produces, and 5 stands beside 500000 because the sum
  // is 5 lakh.
  AllowedFacts F;
  for (const char* N : {"500000", "5", "450", "16", "12", "2026", "2027", "2025"}) F.Numbers.insert(qs(N));
  for (const char* W : {"annual", "budget", "bright", "path", "trust", "families"}) F.Names.insert(qs(W));
  F.Text = qs("annual budget \u20B95,00,000 bright path trust 450 families 16 12 2026 2027 2025");
  return F;
}

TEST(FactCheckTest, AllowedFactsFromTheOrganisationsTexts) {
  const QDate Today(2026, 12, 16);
  // 5,00,000 is held as 500000 and as 5, its count of lakhs. The date adds its day, month and
  // year, and also the years before and after. The empty second text leaves no trace, not even an
  // extra space in Text.
  const AllowedFacts Budget = build_allowed_facts({qs("Annual budget ₹5,00,000"), QString()}, Today);
  EXPECT_EQ(Budget.Numbers, (QSet<QString>{qs("500000"), qs("5"), qs("16"), qs("12"), qs("2026"), qs("2027"), qs("2025")}));
  EXPECT_EQ(Budget.Names, (QSet<QString>{qs("annual"), qs("budget")}));
  EXPECT_EQ(Budget.Text, qs("annual budget ₹5,00,000 16 12 2026 2027 2025"));
  // One text's numbers never run into the next; round lakhs and crores are held as such.
  for (const auto& [Texts, Held, NotHeld] : std::vector<std::tuple<QStringList, QStringList, QStringList>>{
           {{qs("2005"), qs("45")}, {qs("2005"), qs("45")}, {qs("200545")}},
           {{qs("2,50,00,000")}, {qs("25000000"), qs("250")}, {qs("2.5")}},
           {{qs("1,00,00,000")}, {qs("10000000"), qs("100"), qs("1")}, {}},
           {{qs("12,40,000")}, {qs("1240000")}, {qs("12.4")}}}) {
    // The third argument is a name held whole in lower case, beside whatever the texts give.
    const AllowedFacts Allowed = build_allowed_facts(Texts, Today, {qs("Gram Vikas Trust")});
    for (const QString& N : Held) EXPECT_TRUE(Allowed.Numbers.contains(N)) << N.toStdString();
    // Only whole counts are held: 2,50,00,000 is 250 lakh but 2.5 crore, and 12,40,000 is 12.4
    // lakh, so neither fraction gets in. 1,00,00,000 is whole both ways and gives 100 and 1.
    for (const QString& N : NotHeld) EXPECT_FALSE(Allowed.Numbers.contains(N)) << N.toStdString();
    EXPECT_TRUE(Allowed.Names.contains(qs("gram vikas trust")));
  }
}

TEST(FactCheckTest, NumbersNormalise) {
  // Grouping commas and spaces go, whether Indian or Western, and so do signs and words around the
  // digits. A final ".0" is cut, but "12.00" and "12.50" keep their decimals, so "12.00" would not
  // equal a held "12".
  const std::vector<std::pair<const char*, const char*>> Cases{
      {"\u20B912,40,000", "1240000"}, {"12 40 000", "1240000"}, {"1240000", "1240000"}, {"45%", "45"},
      {"12.0", "12"},                 {"Rs. 500", "500"},       {"12.00", "12.00"},     {"12.50", "12.50"},
      {"no digits", ""},              {"", ""},                 {"1,240,000", "1240000"}};
  for (const auto& [In, Out] : Cases) EXPECT_EQ(normalise_number(qs(In)), qs(Out)) << In;
  const AllowedFacts F = facts();
  // Without digits the normalised form is empty, and there is no number to refuse.
  EXPECT_TRUE(F.allows_number(qs("many")));
  EXPECT_TRUE(F.allows_number(qs("450 ")));
  EXPECT_TRUE(F.allows_number(qs("\u20B95,00,000")));
  EXPECT_FALSE(F.allows_number(qs("451")));
  // Only Numbers is filled, so the percentage below has to pass by its number and not by a hit in
  // Text.
  AllowedFacts Percent;
  Percent.Numbers.insert(qs("45"));
  EXPECT_TRUE(Percent.allows_number(qs("45 %")));
}

TEST(FactCheckTest, ClaimsOfOneSentence) {
  // A number that labels a part is no claim: Phase 2, Table 12, Year 1 and Q3 are left out. The
  // exception is narrow, as 13 after Phase, a colon after the label, the plural Phases and the
  // decimal 2.1 all leave the number in the list. A date such as 15 March 2026 is one claim and
  // not three, and the bare year in ₹2019 comes out without its sign.
  const std::vector<std::pair<const char*, QStringList>> Cases{
      {"We work in 5, 10 and 15 villages.", ql({"5, 10", "15"})},
      {"In Phase 2 we reach 450 families.", ql({"450"})},
      {"Phase 13 begins.", ql({"13"})},
      {"See Phase: 2 now.", ql({"2"})},
      {"All Phases 2 end.", ql({"2"})},
      {"See Annex 2.1 here.", ql({"2.1"})},
      {"Table 12 and Year 1 and Q 4 hold it.", {}},
      {"Q3 results.", {}},
      {"On 15 March 2026 we paid \u20B91,20,000 for 12% more.", ql({"15 March 2026", "\u20B91,20,000", "12%"})},
      {"Gift of \u20B92019 came.", ql({"2019"})},
      {"FY 2025-26 and 12/05/26 passed.", ql({"FY 2025-26", "12/05/26"})},
  };
  for (const auto& [Sentence, Expected] : Cases) EXPECT_EQ(find_numbers_and_dates(qs(Sentence)), Expected) << Sentence;
}

TEST(FactCheckTest, NamesOfOneSentence) {
  // A capital on the first word proves nothing, so Bright is left off Path Trust, and a name
  // joined by "and" that opens the sentence gives nothing at all. Later in the sentence the joined
  // name is kept whole. UNICEF, titles, days and months are passed over as well.
  const std::vector<std::pair<const char*, QStringList>> Cases{
      {"Ranchi is our base.", {}},
      {"Bright Path Trust works in Gumla.", ql({"Path Trust", "Gumla"})},
      {"Hope and Light Trust met.", {}},
      {"The Ministry of Health supports us.", ql({"Ministry of Health"})},
      {"Work with UNICEF Delhi began.", ql({"Delhi"})},
      {"Dr Ng met them on Monday in March.", {}},
      {"We met the Silver and Oak Foundation in Gumla District.", ql({"Silver and Oak Foundation", "Gumla District"})},
  };
  for (const auto& [Sentence, Expected] : Cases) EXPECT_EQ(find_proper_names(qs(Sentence)), Expected) << Sentence;
  const AllowedFacts F = facts();
  EXPECT_TRUE(F.allows_name(qs("Path Trust")));         // inside the fact text
  EXPECT_TRUE(F.allows_name(qs("Ministry of Health")));  // never taken for an invented name
  // An empty name and one made of small words alone claim nothing, so both pass.
  EXPECT_TRUE(F.allows_name(qs("")));
  EXPECT_TRUE(F.allows_name(qs("of the")));
  EXPECT_FALSE(F.allows_name(qs("Gumla")));
  // Neither word is in the facts. find_proper_names would give only Delhi here, but allows_name
  // judges the string it is handed.
  EXPECT_FALSE(F.allows_name(qs("UNICEF Delhi")));
  AllowedFacts Pathways;
  Pathways.Text = qs("pathways to school");
  EXPECT_TRUE(Pathways.allows_name(qs("Path")));  // a plain substring test
}

TEST(FactCheckTest, SentencesWithUnheldClaimsAreRemovedWhole) {
  const AllowedFacts F = facts();
  // Four sentences, of which the first and third hold only known facts. The blank line and the
  // double space between them are not kept: what remains is joined by single spaces.
  const FactCheckResult R = fact_check(qs("We reach 450 families.\n\nIn 2028 we add 600 homes in Gumla.  The Bright Path "
                                          "Trust leads. We met the Silver and Oak Foundation in Gumla District."),
                                       F);
  EXPECT_EQ(R.Text, qs("We reach 450 families. The Bright Path Trust leads."));
  EXPECT_EQ(R.Removed, ql({"In 2028 we add 600 homes in Gumla.",
                           "We met the Silver and Oak Foundation in Gumla District."}));
  // Each unheld claim is listed, not just the first of a sentence: numbers and dates come before
  // names, and sentences follow their order in the text. Gumla and Gumla District are separate
  // entries.
  EXPECT_EQ(R.Offending, ql({"2028", "600", "Gumla", "Silver and Oak Foundation", "Gumla District"}));

  // Dates: years held as numbers pass; a date without a four-digit year must be in the text.
  EXPECT_TRUE(fact_check(qs("By 15 March 2026, FY 2025-26 and 2027 we grow."), F).Removed.isEmpty());
  // 12 is a held number, yet that does not help: the date is looked up as a whole.
  EXPECT_EQ(fact_check(qs("Since 12/05/26 we grow."), F).Offending, ql({"12/05/26"}));
  AllowedFacts WithDate = F;
  // Only Text changes and Numbers stays as it was, so the pass below comes from the text alone.
  WithDate.Text += qs(" started 12/05/26");
  EXPECT_TRUE(fact_check(qs("Since 12/05/26 we grow."), WithDate).Removed.isEmpty());
  // The amount is read as the year 2019, which is not among the held years 2025 to 2027.
  EXPECT_EQ(fact_check(qs("A gift of \u20B92019 came."), F).Offending, ql({"2019"}));

  // White space alone holds no sentence, so nothing is kept and nothing counts as removed.
  const FactCheckResult Empty = fact_check(qs(" \n "), F);
  EXPECT_TRUE(Empty.Text.isEmpty());
  EXPECT_TRUE(Empty.Removed.isEmpty());
  EXPECT_TRUE(Empty.Offending.isEmpty());
}

TEST(ImportOutlinePatternsTest, SharedDateAndNumberPatterns) {
  // full_match needs the pattern to cover the whole string, so a date found only in part would
  // fail.
  for (const char* Date : {"FY 2023-24", "March 2021", "1st Jan, 2020", "Jan 5, 2020", "12/05/2020", "2021-03-15",
                           "fy2021/22", "2019"}) {
    EXPECT_TRUE(regex::full_match(import_outline::DATE_PATTERN(), qs(Date))) << Date;
  }
  // Four digits alone do not make a year: 2019 matches above, 2100 does not.
  EXPECT_FALSE(regex::full_match(import_outline::DATE_PATTERN(), qs("2100")));
  // The currency sign and a unit such as lakh or million belong to the token, as do the spaces
  // between them.
  for (const char* Number : {"\u20B9 1,20,000", "15%", "\u20B912.5 lakh", "Rs 5 million", "1,23,45,678"}) {
    EXPECT_TRUE(regex::full_match(import_outline::NUMBER_TOKEN_PATTERN(), qs(Number))) << Number;
  }
  // Fixes the size of the list, so adding or dropping a word means changing this count too.
  EXPECT_EQ(import_outline::COMMON_CAPITALISED().size(), 75);
  EXPECT_TRUE(import_outline::COMMON_CAPITALISED().contains(qs("SDGs")));
}

TEST(OutputProblemsTest, MissingMetaPlaceholderAndLanguage) {
  using namespace import_output_check;
  const QString Missing = P_MISSING.toString();
  const QString Meta = P_META.toString();
  const QString Blank = P_PLACEHOLDER.toString();
  const QString Language = P_LANGUAGE.toString();
  // Blank text reports P_MISSING and nothing else, even as a paragraph, the kind that is also
  // tested for length and a proper ending.
  for (const char* Kind : {"paragraph", "line", "bullet"}) {
    EXPECT_EQ(output_problems(QString(), qs(Kind)), QStringList{Missing});
    EXPECT_EQ(output_problems(qs(" \n\t "), qs(Kind)), QStringList{Missing});
  }
  // Both strings have 100 letters, on either side of the limit: 15 Greek letters are still
  // accepted, 16 are reported.
  const QString Greek15 = QString(85, u'a') + QString(15, QChar(0x03B1));
  const QString Greek16 = QString(84, u'a') + QString(16, QChar(0x03B1));
  // Near misses stand beside the hits: "Surely" is not "Sure,", "note" counts only as an opening
  // "Note:", three dots are an ellipsis but four a placeholder, and [12] is a reference.
  // Underscores count as both placeholder and markdown. The last case fixes the order when several
  // problems meet.
  const std::vector<std::pair<QString, QStringList>> Cases{
      {qs("Here is the paragraph you asked for."), {Meta}},
      {qs("We grew.\n  Sure, we can add more."), {Meta}},
      {qs("Surely this works."), {}},
      {qs("Note: the work goes on."), {Meta}},
      {qs("We take note of the work."), {}},
      {qs("As an AI I cannot say."), {Meta}},
      {qs("Let me know what you think."), {Meta}},
      {qs("Signed by ___ today."), {Blank, P_MARKDOWN.toString()}},
      {qs("And so on...."), {Blank}},
      {qs("And so on..."), {}},
      {qs("A <b>bold</b> claim."), {Blank}},
      {qs("Write to [your address] soon."), {Blank}},
      {qs("See [12] for more."), {}},
      {qs("Hello {x} there."), {Blank}},
      {qs("Cost is XXX now."), {Blank}},
      {qs("Wait \u2026\u2026 there."), {Blank}},
      {Greek15, {}},
      {Greek16, {Language}},
      {qs("12, 34 and 56."), {}},
      {qs("Here is [insert name]: ") + QString(20, QChar(0x03B1)), {Meta, Blank, Language}},
  };
  for (const auto& [Text, Expected] : Cases) EXPECT_EQ(output_problems(Text, qs("line")), Expected) << Text.toStdString();
  // The string is two code points but three UTF-16 units; one of the two is not Latin, hence 0.5.
  EXPECT_DOUBLE_EQ(non_latin_share(qs("a\U0001D400")), 0.5);  // code points, not UTF-16 units
}

TEST(OutputProblemsTest, FormattingRepeatsAndParagraphOnlyTests) {
  using namespace import_output_check;
  // Nine words here and seven in the next string: seven is too short for a paragraph, while the
  // case ending in "last" and an ellipsis has eight and is only unfinished.
  const QString Ok = qs("We trained forty teachers in three districts last year.");
  const QString Seven = qs("We trained forty teachers in three districts.");
  // A bullet may be short and lack a full stop. Three repeats of a three-word sentence pass, but
  // three of a four-word one are reported, whatever punctuation ends them.
  const std::vector<std::tuple<QString, const char*, QStringList>> Cases{
      {Ok, "paragraph", {}},
      {qs("We **trained** forty teachers in three districts last year."), "paragraph", {P_MARKDOWN.toString()}},
      {qs("## Plan\nWe trained forty teachers in three districts last year."), "paragraph", {P_MARKDOWN.toString()}},
      {qs("We trained forty teachers in three districts last year"), "paragraph", {P_UNFINISHED.toString()}},
      {qs("We trained forty teachers in three districts last year"), "bullet", {}},
      {qs("We trained forty teachers in three districts last \u2026"), "paragraph", {P_UNFINISHED.toString()}},
      {Seven, "paragraph", {P_TOO_SHORT.toString()}},
      {Seven, "bullet", {}},
      {qs("We grew fast. we GROW fast! We grew fast."), "line", {}},
      {qs("We train all teachers. We train all teachers! We train all teachers."), "line", {P_REPEATED.toString()}},
      {qs("Here is the text. We trained forty teachers in three districts last"), "paragraph",
       {P_META.toString(), P_UNFINISHED.toString()}},
  };
  for (const auto& [Text, Kind, Expected] : Cases)
    EXPECT_EQ(output_problems(Text, qs(Kind)), Expected) << Text.toStdString() << " / " << Kind;
}

TEST(SourceGateTest, CopiedRunsForeignNamesAndSentenceRemoval) {
  const QString Source = qs("our mobile clinics reach every remote village of the district each month");
  const QSet<quint64> Hashes = shingle_hashes(Source);
  // "our" to "of" is a run of exactly eight words shared with the source; capitals and the comma
  // do not break it.
  EXPECT_TRUE(copies_source(qs("Our mobile CLINICS, reach every remote village of theirs."), Hashes));
  EXPECT_FALSE(copies_source(qs("Our mobile clinics reach every remote village today."), Hashes));  // 7 words shared
  EXPECT_FALSE(copies_source(Source, {}));

  const AllowedFacts F = facts();
  // Names are trimmed before the search and reported in their own spelling and order, so the
  // second Gumla is reported again. The blank entry yields nothing, and the dots and brackets of
  // A.B.C (India) are matched as plain characters.
  const QStringList Names = ql({" Sahyog Foundation ", "Sa", "  ", "Path", "Gumla", "A.B.C (India)", "Gumla"});
  EXPECT_EQ(foreign_terms_in(qs("SAHYOG FOUNDATION's team in gumla-east with a.b.c (india)."), Names, &F),
            ql({"Sahyog Foundation", "Gumla", "A.B.C (India)", "Gumla"}));
  EXPECT_TRUE(foreign_terms_in(qs("Gumlavi and xgumla"), Names, &F).isEmpty());  // inside longer words
  EXPECT_EQ(foreign_terms_in(qs("The path ahead."), Names), ql({"Path"}));       // no allowed facts given

  // The blank line after "Our" does not end a sentence, so "Our team grows." survives as one. The
  // term is found in any case and before an apostrophe.
  const auto [Kept, Removed] =
      remove_sentences_with(qs("We work in GUMLA. Our\n\nteam grows.  Gumla's schools gain."), ql({"Gumla"}));
  EXPECT_EQ(Kept, qs("Our team grows."));
  EXPECT_EQ(Removed, ql({"We work in GUMLA.", "Gumla's schools gain."}));
  // With no terms nothing is removed, but the line break still becomes a space.
  EXPECT_EQ(remove_sentences_with(qs("One.\nTwo."), {}).first, qs("One. Two."));
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

TEST(ShingleHashes, OneHashPerRunOfEightLowerCasedWords) {
  using import_fact_check::shingle_hashes;
  EXPECT_TRUE(shingle_hashes(QString()).isEmpty());
  EXPECT_TRUE(shingle_hashes(QStringLiteral("one two three four five six seven")).isEmpty());
  // Nine words hold 9 - 8 + 1 = 2 runs. The result is a set, so a run that occurs twice would
  // count once.
  EXPECT_EQ(shingle_hashes(QStringLiteral("one two three four five six seven eight nine")).size(), 2);
  // Case, punctuation and the white space between words do not change a run's hash.
  EXPECT_EQ(shingle_hashes(QStringLiteral("One, two; THREE four\nfive six seven eight")),
            shingle_hashes(QStringLiteral("one two three four five six seven eight")));
  EXPECT_NE(shingle_hashes(QStringLiteral("we're a b c d e f g")), shingle_hashes(QStringLiteral("we re a b c d e f")));
  // The second argument is the run length: "a b" and "b c" make two.
  EXPECT_EQ(shingle_hashes(QStringLiteral("a b c"), 2).size(), 2);
}

}  // namespace
}  // namespace qz
