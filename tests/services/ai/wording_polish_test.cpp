/*
 * Checks the passes that polish drafted wording, along with helpers that find unapproved figures,
 * estimate tokens, fit text blocks to an allowance and decide on closing stops. polish_wording()
 * tidies line by line first; given preferences, it goes on to banned terms, glossary, spelling and
 * redaction, so later passes see what earlier ones put in. The small builders return preferences
 * with one setting filled in, which lets a table try a single pass alone. Most tests are tables of
 * input and expected output, and they share no state.
 */
#include <gtest/gtest.h>

#include "services/ai/ngo_profile_ai.h"

namespace qz {
namespace {

using namespace ngo_profile_ai;

std::string show(const QString& Text) { return Text.toStdString(); }

// Keeps the pairs in the order given, which matters because a later term also acts on the
// replacement made by an earlier one.
AIWritingPreferences banned(std::vector<std::pair<QString, QString>> Terms) {
  AIWritingPreferences P;
  for (auto& [Phrase, Replacement] : Terms) P.BannedTerms.push_back({Phrase, Replacement});
  return P;
}

AIWritingPreferences glossary(const QString& Acronym, const QString& Expansion) {
  AIWritingPreferences P;
  P.Glossary.push_back({Acronym, Expansion});
  return P;
}

// Takes the setting's complete stored text, such as "-ize (American)", not a short code.
AIWritingPreferences spelling(const QString& Spelling) {
  AIWritingPreferences P;
  P.Spelling = Spelling;
  return P;
}

AIWritingPreferences unmentionable(const QStringList& Names) {
  AIWritingPreferences P;
  P.DoNotMention = Names;
  return P;
}

// A line that is bold from end to end, even with a colon after it, counts as a heading and gets no
// stop, however long it is. Bold that only leads into a sentence, as in the Goal case, doesn't
// exempt the line.
TEST(WordingPolishTest, LinePassTable) {
  // Twelve words without a closing mark. A stop is added from nine words on: "We train teachers in
  // every block each year" has eight and stays bare, and one more word earns it a stop. A closing
  // bracket or quote doesn't count as an ending, so the stop goes after it.
  const QString Twelve = "the district team trains every teacher in the block twice each year";
  const std::vector<std::pair<QString, QString>> Cases{
      {"", ""},
      {QString(), ""},
      {"Line one\r\nline two\rline three", "Line one\nLine two\nLine three"},
      {"\n\nHello  world   \n\n\nSecond line\n\n", "Hello world\n\n\nSecond line"},
      {"First paragraph\n    \nSecond paragraph", "First paragraph\n\nSecond paragraph"},
      {"\t-   first item", "  - First item"},
      {"    \u2022 nested item", "    \u2022 Nested item"},
      {"-\u00A0item with a no-break space", "-\u00A0Item with a no-break space"},
      {"3)    " + Twelve, "3) The district team trains every teacher in the block twice each year."},
      {"100. item", "100. Item"},
      {"12. twelve", "12. Twelve"},
      {"1.5 litres", "1.5 litres"},
      {"What??", "What?"},
      {"Wait...!!", "Wait...!"},
      {"Really?!", "Really!"},
      {"Really!?", "Really?"},
      {"Stop!!!", "Stop!"},
      {"e.g. this works. we grow", "E.g. This works. We grow"},
      {"3.5 million people", "3.5 million people"},
      {"\u00E9lan and stra\u00DFe. \u00DFa", "\u00C9lan and stra\u00DFe. SSa"},
      {"**A bold heading that runs on for well over eight words**",
       "**A bold heading that runs on for well over eight words**"},
      {"**A bold heading that runs on for well over eight words**:",
       "**A bold heading that runs on for well over eight words**:"},
      {"Sincerely,", "Sincerely,"},
      {"Dear Programme Officer", "Dear Programme Officer"},
      {"We train teachers in every block each year", "We train teachers in every block each year"},
      {"We train teachers in every block each year now", "We train teachers in every block each year now."},
      {"Twelve words in a heading that has no closing punctuation at all",
       "Twelve words in a heading that has no closing punctuation at all."},
      {"We train teachers in every block each year (twice)", "We train teachers in every block each year (twice)."},
      {"We train teachers in every block each year \u201Cwell\u201D",
       "We train teachers in every block each year \u201Cwell\u201D."},
      {"We train teachers in every block each year \u2013", "We train teachers in every block each year \u2013."},
      {"We train teachers in every block each year \u2014", "We train teachers in every block each year \u2014"},
      {"**Goal:** raise reading levels in every school of the district",
       "**Goal:** raise reading levels in every school of the district."},
      {"## background", "## background"},
      {"  indented   line  with    gaps  ", "  Indented line with gaps"},
  };
  for (const auto& [Text, Expected] : Cases) {
    EXPECT_EQ(polish_wording(Text), Expected) << show(Text);
    // Default preferences run the later passes too, yet change nothing here. Keep -ize spellings
    // out of this table: the default is -ise, so the two calls would then differ.
    EXPECT_EQ(polish_wording(Text, AIWritingPreferences{}), Expected) << show(Text);
  }
}

TEST(WordingPolishTest, PreferencesRunAfterTheLinePassInOrder) {
  // The lower-case result shows the order. The line pass capitalises "beneficiaries" first, and
  // the replacement then goes in exactly as stored; the other way round it would read
  // "Participants".
  EXPECT_EQ(polish_wording("beneficiaries were trained in every village of the three districts",
                           banned({{"beneficiaries", "participants"}})),
            "participants were trained in every village of the three districts.");

  // A name that the banned-term pass brings in is still redacted; the glossary expansion is
  // spelled to the preference.
  AIWritingPreferences P = banned({{"the donor", "Riverbend Trust"}});
  P.DoNotMention = {"Riverbend Trust"};
  P.Glossary.push_back({"CBO", "Community Based Organization"});
  // P sets no spelling, so the default -ise form applies to the expansion. The sentence has seven
  // words when the line pass counts them, so it gets no closing stop, although the expansion makes
  // it longer afterwards.
  EXPECT_EQ(polish_wording("thanks to the donor, every CBO grew", P),
            "Thanks to [redacted], every Community Based Organisation (CBO) grew");
  // Without preferences the passes do not run at all.
  EXPECT_EQ(polish_wording("we organize. the donor helps"), "We organize. The donor helps");
}

TEST(WordingPolishTest, BannedTermsTable) {
  struct Case {
    std::vector<std::pair<QString, QString>> Terms;
    QString Text, Expected;
  };
  // Matching ignores case, but the replacement is written as stored, so "In Order To" becomes
  // "to". An ending stays on: "Utilised" with utilise to use gives "used". A blank replacement
  // puts the term itself back in its stored letter case, and a blank term is skipped. Terms and
  // replacements are trimmed and taken literally, so the dot in "a.b" doesn't match "acb" and "$1"
  // is not a group reference.
  const std::vector<Case> Cases{
      {{{"in order to", "to"}}, "In Order To help, in order to grow", "to help, to grow"},
      {{{"utilise", "use"}}, "Utilised funds were utilised well", "used funds were used well"},
      {{{"grassroots", ""}}, "GRASSROOTS groups", "grassroots groups"},
      {{{"grassroots", "   "}}, "Grassroots groups", "grassroots groups"},
      {{{"", "x"}, {"  ", "y"}}, "nothing here", "nothing here"},
      {{{"cost", "$1 \\0 fee"}}, "the cost", "the $1 \\0 fee"},
      {{{"a.b", "x"}}, "a.b acb", "x acb"},
      {{{"  utilise ", " use "}}, "utilise it", "use it"},
      {{{"alpha", "beta"}, {"beta", "gamma"}}, "alpha and beta", "gamma and gamma"},
      {{}, "Utilise", "Utilise"},
  };
  for (const Case& C : Cases) EXPECT_EQ(apply_banned_terms(C.Text, banned(C.Terms)), C.Expected) << show(C.Text);
}

TEST(WordingPolishTest, GlossaryTable) {
  const QString Fln = "Foundational Literacy and Numeracy";
  // Only the first use of the acronym is expanded, and its letter case must match. If the
  // expansion already stands in the text, in whatever letter case, nothing is added. A hyphen ends
  // the acronym, but a letter or underscore doesn't, so FLNs and FLN_x are left alone.
  const std::vector<std::pair<QString, QString>> Cases{
      {"FLN matters. FLN programmes help.", Fln + " (FLN) matters. FLN programmes help."},
      {"fln matters", "fln matters"},
      {"We run foundational literacy and numeracy camps; FLN is key.",
       "We run foundational literacy and numeracy camps; FLN is key."},
      {"The FLN-focused plan", "The " + Fln + " (FLN)-focused plan"},
      {"FLNs and FLN_x", "FLNs and FLN_x"},
      {"", ""},
  };
  for (const auto& [Text, Expected] : Cases) {
    const QString Once = apply_glossary(Text, glossary("FLN", Fln));
    EXPECT_EQ(Once, Expected) << show(Text);
    // A second run must change nothing: it finds the expansion written by the first and leaves the
    // text as it is.
    EXPECT_EQ(apply_glossary(Once, glossary("FLN", Fln)), Once) << show(Text);
  }
  // An entry needs both an acronym and an expansion; with either one blank it has no effect.
  EXPECT_EQ(apply_glossary("FLN matters", glossary(" FLN ", "")), "FLN matters");
  EXPECT_EQ(apply_glossary("FLN matters", glossary("", Fln)), "FLN matters");
  // The acronym ends in characters that are no word letters and have a meaning in regular
  // expressions, and the expansion looks like a group reference. Both must be taken literally.
  EXPECT_EQ(apply_glossary("C++ code", glossary("C++", "$1 plus")), "$1 plus (C++) code");
}

TEST(WordingPolishTest, SpellingTable) {
  const QString Ise = "-ise (British/Indian)";
  const QString Ize = "-ize (American)";
  // Only the exact American setting selects -ize. The same text with a leading space, or an empty
  // setting, falls to -ise. The first letter's case is kept, so "Organise" gives "Organize".
  const std::vector<std::tuple<QString, QString, QString>> Cases{
      {Ise, "organize", "organise"},
      {Ise, "organizations", "organisations"},
      {Ise, "recognizes", "recognises"},
      {Ise, "utilization", "utilisation"},
      {Ise, "capsize", "capsise"},
      {Ize, "organisation", "organization"},
      {Ize, "realised", "realized"},
      {Ize, "Organise", "Organize"},
      {Ize, "re-organise", "re-organize"},
      {Ize, "organisers organising", "organizers organizing"},
      {" -ize (American)", "organize", "organise"},  // tested as stored
      {"", "organize", "organise"},
  };
  for (const auto& [Setting, Text, Expected] : Cases)
    EXPECT_EQ(apply_spelling(Text, spelling(Setting)), Expected) << show(Setting + ": " + Text);
  // Words that must stay as they are: some only look like -ise or -ize verbs, such as "supervisor"
  // and "citizen", and others have a digit, underscore or accented letter attached, so the
  // familiar part is not a word of its own.
  for (const char* Word : {"advertising", "exercised", "surprised", "supervisor", "ORGANISE", "organisational",
                              "size", "prize", "rise", "citizen", "advertize", "enterprises", "organise2",
                              "organise_x", "\u00E9organise"}) {
    EXPECT_EQ(apply_spelling(Word, spelling(Ise)), Word) << show(Word);
    if (QString(Word) != "advertize") {
      EXPECT_EQ(apply_spelling(Word, spelling(Ize)), Word) << show(Word);
    }
  }
  EXPECT_EQ(apply_spelling("advertize", spelling(Ize)), "advertize");
}

TEST(WordingPolishTest, DoNotMentionTable) {
  // Names match whole and in either letter case. "Ltd." ends in a stop, so the end of a name can't
  // be found by a plain word boundary. A hyphen or bracket may follow a name, but an added letter,
  // as in "Trusts", prevents the match. Blank names are skipped, since an empty pattern would
  // match everywhere.
  const std::vector<std::tuple<QStringList, QString, QString>> Cases{
      {{"Riverbend Trust"}, "RIVERBEND TRUST and riverbend trust", "[redacted] and [redacted]"},
      {{"Riverbend Trust"}, "Riverbend Trusts", "Riverbend Trusts"},
      {{"Riverbend Pvt. Ltd."}, "Riverbend Pvt. Ltd. funded us", "[redacted] funded us"},
      {{"", "  "}, "Riverbend", "Riverbend"},
      {{" Acme "}, "Acme-backed and (acme)", "[redacted]-backed and ([redacted])"},
      {{}, "Acme", "Acme"},
  };
  for (const auto& [Names, Text, Expected] : Cases)
    EXPECT_EQ(apply_do_not_mention(Text, unmentionable(Names)), Expected) << show(Text);
}

TEST(ApprovedFiguresTest, Table) {
  struct Case {
    QStringList Approved;
    QStringList ProofFigures;
    QString Text;
    QStringList Expected;
  };
  // With no approved or proof figure, blanks aside, the check is off. Numbers below 100 are
  // ignored, as are plain years from 1900 to 2100; "2,016" has a comma and is no year. Grouping
  // commas and the currency sign don't matter when comparing, but decimals do, so "1,500.00"
  // doesn't approve "1,500". A repeated figure is reported once, while "12,500" and "12500" are
  // two entries. Digits of another script are found as a figure but don't equal ASCII ones.
  const std::vector<Case> Cases{
      {{}, {}, "We reached 12,500 children and 40,000 mothers.", {}},
      {{" ", ""}, {"  "}, "We reached 12,500 children.", {}},
      {{}, {"1,200"}, "1,200 farmers, 3,400 women in 2019 and 150 schools.", {"3,400", "150"}},
      {{"5,000"},
       {},
       "In 2016, we reached 3 districts and 12,500 children; 12,500 again; 2,016 pens; 99.5 percent; 100 schools; "
       "5,000 books.",
       {"12,500", "2,016", "100"}},
      {{"\u20B925,00,000"}, {}, "Rs 25,00,000 or 2,500,000 in all.", {}},
      {{"1,500.00"}, {}, "It costs 1,500.", {"1,500"}},
      {{"5"}, {}, "12,500 and 12500.", {"12,500", "12500"}},
      {{"5"}, {}, "2016.5, 1899, 2101, 2100 and 1900.", {"2016.5", "1899", "2101"}},
      {{"5"}, {}, "COVID-19 hit on the 10th and the 150th day, 250 cases.", {"150", "250"}},
      {{"5"}, {}, "Totals: 1,200, 300.", {"1,200", "300"}},
      {{"1200"}, {}, "\u0967\u0968\u0966\u0966 people", {"\u0967\u0968\u0966\u0966"}},
      {{"5"}, {}, QString(), {}},
  };
  for (const Case& C : Cases) {
    AIWritingPreferences P;
    P.ApprovedFigures = C.Approved;
    // A figure quoted in a proof point counts as approved, as 1,200 does in the third case.
    for (const QString& Figure : C.ProofFigures) P.ProofPoints.push_back({"claim", Figure});
    EXPECT_EQ(unapproved_figures(C.Text, P), C.Expected) << show(C.Text);
  }
}

TEST(WholeBlockGateTest, Table) {
  // A block is kept whole or dropped whole, never shortened. At four characters a token, 400
  // characters use up an allowance of 100 exactly, while 404 need 101 and come back empty.
  const std::vector<std::tuple<QString, int, QString>> Cases{
      {QString(400, u'x'), 100, QString(400, u'x')},
      {QString(404, u'x'), 100, ""},
      {"abc", 0, ""},
      {"abc", -3, ""},
      {"", 5, ""},
      {"abcd", 1, "abcd"},
      {"abcdefgh", 1, ""},
  };
  for (const auto& [Text, Budget, Expected] : Cases)
    EXPECT_EQ(detail::fit(Text, Budget), Expected) << Text.size() << " chars, allowance " << Budget;
}

TEST(TokenEstimateTest, CountsCodePointsByFour) {
  EXPECT_EQ(estimate_tokens(""), 0);
  EXPECT_EQ(estimate_tokens(QString()), 0);
  // Text that isn't empty costs at least one token, though 1 / 4 rounds down to 0. Above that the
  // division drops the rest: seven characters still cost one.
  EXPECT_EQ(estimate_tokens("a"), 1);
  EXPECT_EQ(estimate_tokens("1234567"), 1);
  EXPECT_EQ(estimate_tokens("12345678"), 2);
  EXPECT_EQ(estimate_tokens(QString(400, u'x')), 100);
  EXPECT_EQ(estimate_tokens(QString(404, u'x')), 101);
  // Eight code points in sixteen UTF-16 units.
  EXPECT_EQ(estimate_tokens(QString::fromUtf8("\U0001F600\U0001F600\U0001F600\U0001F600"
                                              "\U0001F600\U0001F600\U0001F600\U0001F600")),
            2);
}

TEST(TerminalStopTest, Table) {
  const QString Nine = "one two three four five six seven eight nine";
  // The word limit is the same as in the line pass: nine words need a stop, eight don't. A bold
  // heading may carry a colon or stop after its closing stars, but a star inside it or text behind
  // it makes the line an ordinary one.
  std::vector<std::pair<QString, bool>> Cases{
      {Nine, true},
      {"one two three four five six seven eight", false},
      {Nine + "\u2013", true},
      {Nine + ")", true},
      {"**A bold heading with many many words in it here**", false},
      {"**A bold heading with many many words in it here**:", false},
      {"**A bold heading with many many words in it here**.", false},
      {"**A bold lead-in** followed by many more words than eight here", true},
      {"**Bold with * star inside and many words beyond the limit**", true},
  };
  // These marks already end a line. The en dash is missing on purpose, as the table above expects
  // a stop after it.
  for (const QChar Mark : QStringLiteral(".!?:;,\u2014-")) Cases.push_back({Nine + Mark, false});
  for (const auto& [Line, Expected] : Cases) EXPECT_EQ(detail::needs_terminal_stop(Line), Expected) << show(Line);
}

}  // namespace
}  // namespace qz
