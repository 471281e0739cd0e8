/*
 * Checks how the text of a grant call is turned into data: prose split from requirements, labelled
 * and searched fields, and checklist points with their categories. Inputs and expected values are
 * written as literals or built in loops when a limit has to be exceeded. The fast amount search is
 * also compared with the full currency pattern over generated texts. One test passes a very long
 * text on to the eligibility check as well.
 */
#include "services/calls/eligibility_check.h"
#include "services/calls/extractor.h"

#include "utils/text.h"

#include <gtest/gtest.h>

#include <random>

namespace qz {
namespace {

using namespace grant_call_extractor;

// Joins with line breaks and adds none at the end. It serves for inputs and for expected
// requirements, which come back one per line.
QString lines(std::initializer_list<const char*> Lines) {
  QStringList Out;
  for (const char* L : Lines) Out << QString::fromUtf8(L);
  return Out.join(QChar(u'\n'));
}

// ---- description and requirement split ----

struct SplitCase {
  const char* Name;
  QString Text;
  // Prose units come back joined by single spaces, while requirements are joined by line breaks.
  QString Description;
  QString Requirements;
};

TEST(GrantCallSplit, DividesProseFromRequirements) {
  // Thirty bullets and twelve sentences exceed the limits of 25 requirements and 8 sentences, so
  // the "limits" case expects only the first ones of each.
  QString ThirtyBullets, TwelveSentences;
  QStringList First25, First8;
  for (int I = 1; I <= 30; ++I) {
    // These bullets need no cue word: being a bullet is enough to make a line a requirement.
    ThirtyBullets += QStringLiteral("- Point number %1\n").arg(I);
    if (I <= 25) First25 << QStringLiteral("Point number %1").arg(I);
  }
  for (int I = 1; I <= 12; ++I) {
    TwelveSentences += QStringLiteral("The programme funds village number %1. ").arg(I);
    if (I <= 8) First8 << QStringLiteral("The programme funds village number %1.").arg(I);
  }
  // A bullet ends with its line, so "for three years" below one is not added to it. A marker needs
  // a blank after it, and "a)" is no marker. A short line with a colon or a spaced hyphen reads as
  // a label and is dropped, even with "must" in it. A sentence is cut after "Rs." because a digit
  // follows, but not after "e.g." before a lower-case word. A requirement sentence of three words
  // is dropped and one of four kept; prose of 20 characters is dropped.
  const std::vector<SplitCase> Cases{
      {"empty", {}, {}, {}},
      {"cue sentence", QStringLiteral("Grants support rural schools and clinics. Applicants must be registered NGOs."),
       QStringLiteral("Grants support rural schools and clinics."), QStringLiteral("Applicants must be registered NGOs.")},
      {"wrapped prose rejoined",
       lines({"The fund supports girls'", "education in rural areas and", "teacher training."}),
       QStringLiteral("The fund supports girls' education in rural areas and teacher training."), {}},
      {"bullet is one unit", lines({"- Audited accounts", "for three years"}), {}, QStringLiteral("Audited accounts")},
      {"bullet forms", lines({"1) first item here", "2. second item here", "\u2022 third", "* fourth", "- fifth"}), {},
       lines({"first item here", "second item here", "third", "fourth", "fifth"})},
      {"not bullets", lines({"1.Applicants must be registered", "a) Applicants must be registered now"}), {},
       lines({"1.Applicants must be registered a) Applicants must be registered now"})},
      {"label lines vanish",
       lines({"Deadline: 31 March 2025", "Eligibility: registered NGOs with FCRA",
              "The NGO must be registered - at least 3 years"}),
       {}, {}},
      {"long label line is prose",
       QStringLiteral("Eligibility: ") + QStringLiteral("registered NGOs working in many districts ").repeated(2) +
           QStringLiteral("with FCRA."),
       {}, QStringLiteral("Eligibility: ") + QStringLiteral("registered NGOs working in many districts ").repeated(2) +
               QStringLiteral("with FCRA.")},
      {"cut after Rs.", QStringLiteral("Rs. 5 lakh is the maximum grant."), QStringLiteral("5 lakh is the maximum grant."), {}},
      {"no cut before lower case", QStringLiteral("It funds e.g. schools and clinics in the region."),
       QStringLiteral("It funds e.g. schools and clinics in the region."), {}},
      {"requirements de-duplicated, description not",
       lines({"NGOs must be registered. NGOs must be registered.", "- NGOs must be registered.", "",
              "The programme runs for two years. The programme runs for two years."}),
       QStringLiteral("The programme runs for two years. The programme runs for two years."),
       QStringLiteral("NGOs must be registered.")},
      {"word and character minimums",
       lines({"Must be registered.", "", "NGOs must be registered.", "", "Short prose of four.", "",
              "At least 3 years of operation."}),
       {}, lines({"NGOs must be registered.", "At least 3 years of operation."})},
      {"limits", ThirtyBullets + QChar(u'\n') + TwelveSentences, First8.join(QChar(u' ')), First25.join(QChar(u'\n'))},
  };
  for (const SplitCase& C : Cases) {
    const auto [Description, Requirements] = split_description_and_requirements(C.Text);
    EXPECT_EQ(Description, C.Description) << C.Name;
    EXPECT_EQ(Requirements, C.Requirements) << C.Name;
  }
  // An absent text gives the same pair of empty strings as an empty one.
  EXPECT_EQ(split_description_and_requirements(std::nullopt), std::pair(QString(), QString()));
}

TEST(GrantCallSplit, RequirementCuesAreWholeWords) {
  // "mustard" contains "must" but is no cue, whereas the longer forms "submitted" and "attachment"
  // do count. "only" depends on what surrounds it: "only NGOs" is a requirement and "the only way"
  // is not.
  const std::vector<std::pair<const char*, bool>> Cases{
      {"Applicants SHALL apply", true}, {"eligibility rules", true}, {"CSR1 form", true}, {"csr-1 form", true},
      {"5 years old", true},           {"only NGOs", true},          {"mustard seeds", false}, {"the only way", false},
      {"maximum grant", false},        {"submitted", true},          {"attachment", true},     {"", false},
  };
  for (const auto& [Text, Expected] : Cases) EXPECT_EQ(is_requirement_text(QString::fromUtf8(Text)), Expected) << Text;
  EXPECT_FALSE(is_requirement_text(std::nullopt));
}

// ---- fields ----

TEST(GrantCallFieldsTest, EmptyTextGivesEmptyValues) {
  // Compared with a default-constructed value, so a field that gets a value from empty text fails
  // here.
  EXPECT_EQ(extract_grant_call_fields(QString()), GrantCallFields{});
}

TEST(GrantCallFieldsTest, LabelledFieldsAndTitleFallback) {
  // 159 characters once stripped, longer than the 120 allowed for a title taken from the first
  // line, so the case shows that a labelled title is not held to that limit.
  const QString LongTitle = QStringLiteral("Clean Water for All ").repeated(8);
  struct Case {
    const char* Name;
    QString Text;
    QString Title;
    QString Donor;
    QStringList Focus;
  };
  const QString Long150 = QStringLiteral("x").repeated(150);
  // A title label may stand on a later line and may be longer than "Title". When nothing follows
  // it on its own line the next line with text is taken, and when there is none the first line of
  // the call is used. A donor needs a colon or hyphen after the label. Focus areas split at both
  // semicolons and commas, and empty pieces are dropped.
  const std::vector<Case> Cases{
      {"labelled title on line three",
       lines({"Call for proposals", "2025 round", "Grant Call Title: Clean Water for All"}),
       QStringLiteral("Clean Water for All"), {}, {}},
      {"labelled title is not cut", QStringLiteral("Title: ") + LongTitle, text::strip(LongTitle), {}, {}},
      {"label alone takes next line", lines({"Title:", "", "Clean Water"}), QStringLiteral("Clean Water"), {}, {}},
      {"label followed by blanks only", lines({"First line here", "Title:   "}), QStringLiteral("First line here"), {}, {}},
      {"first line cut to 120", Long150, QStringLiteral("x").repeated(120), {}, {}},
      {"donor with hyphen", lines({"Call", "Donor - Example Trust"}), QStringLiteral("Call"),
       QStringLiteral("Example Trust"), {}},
      {"donor without separator", lines({"Call", "Donor Example Trust"}), QStringLiteral("Call"), {}, {}},
      {"focus areas", lines({"Call", "Focus Areas: Health; Education, , WASH"}), QStringLiteral("Call"), {},
       {QStringLiteral("Health"), QStringLiteral("Education"), QStringLiteral("WASH")}},
  };
  for (const Case& C : Cases) {
    const GrantCallFields F = extract_grant_call_fields(C.Text);
    EXPECT_EQ(F.Title, C.Title) << C.Name;
    EXPECT_EQ(F.DonorName, C.Donor) << C.Name;
    EXPECT_EQ(F.FocusAreas, C.Focus) << C.Name;
  }
}

TEST(GrantCallFieldsTest, FundingCeiling) {
  struct Case {
    // Format decides how separators are read, so one text can give several amounts: "INR 5,00,000"
    // is 500000 under US and INDIAN but 500 under EU, and "EUR 1.000,00" is 1000 under EU but
    // 100000 under US.
    const char* Text;
    const char* Format;
    const char* Written;
    std::optional<double> Amount;
    const char* Code;
  };
  // The currency may stand before or after the figures and in either case. Rupee signs and "Rs."
  // give the code INR, while dollar amounts are found but leave the code empty. The written form
  // is kept as it stands in the text, and the first amount wins over a larger later one.
  const std::vector<Case> Cases{
      {"up to INR 5,00,000 per project", "US", "INR 5,00,000", 500000, "INR"},
      {"up to INR 5,00,000 per project", "INDIAN", "INR 5,00,000", 500000, "INR"},
      {"up to INR 5,00,000 per project", "EU", "INR 5,00,000", 500, "INR"},
      {"Rs. 2.5 crore", "US", "Rs. 2.5 crore", 25000000, "INR"},
      {"\u20B9 10 lakh", "EU", "\u20B9 10 lakh", 1000000, "INR"},
      {"grants of 5 lakh inr each", "SPACE", "5 lakh inr", 500000, "INR"},
      {"$50,000", "US", "$50,000", 50000, ""},
      {"EUR 1.000,00", "EU", "EUR 1.000,00", 1000, "EUR"},
      {"EUR 1.000,00", "US", "EUR 1.000,00", 100000, "EUR"},
      {"USD5000", "US", "USD5000", 5000, ""},
      {"500 RSD", "US", "500 RSD", 500, "RSD"},
      {"first INR 1,000 then INR 9,000,000", "US", "INR 1,000", 1000, "INR"},
      // Devanagari digits are read by their values.
      {"\u20B9 \u0967\u0968 lakh", "US", "\u20B9 \u0967\u0968 lakh", 1200000, "INR"},
      // A token inside a word is no currency, and an amount stops at a line break.
      {"Ball 12 players", "US", "", std::nullopt, ""},
      {"INR 5,000\n2025 round", "US", "INR 5,000", 5000, "INR"},
      {"no money here", "US", "", std::nullopt, ""},
  };
  for (const Case& C : Cases) {
    const GrantCallFields F = extract_grant_call_fields(QString::fromUtf8(C.Text), QString::fromLatin1(C.Format));
    EXPECT_EQ(F.MaxFunding, QString::fromUtf8(C.Written)) << C.Text << " " << C.Format;
    // The amount is an optional, so "nothing found" stays distinct from an amount of zero.
    EXPECT_EQ(F.MaxFundingAmount, C.Amount) << C.Text << " " << C.Format;
    EXPECT_EQ(F.MaxFundingCurrency, QString::fromLatin1(C.Code)) << C.Text << " " << C.Format;
  }
}

// The amount search tries only a few places around each run of figures; it must find exactly
// what the whole pattern finds, wherever it is searched from. Generated texts of the pieces an
// amount is made of, in every order a seeded draw gives.
TEST(GrantCallFieldsTest, TheFirstAmountIsTheFirstMatchOfTheWholePattern) {
  // The pieces include separators, ordinary and no-break spaces, line breaks, and tokens in both
  // cases, along with words that only look like part of an amount, so that near misses are drawn
  // as well as matches.
  const QStringList Pieces{QStringLiteral("5"),      QStringLiteral("12"),   QStringLiteral(","),     QStringLiteral("."),
                           QStringLiteral(" "),      QStringLiteral("\u00A0"), QStringLiteral("'"),    QStringLiteral("\n"),
                           QStringLiteral("$"),      QStringLiteral("USD"),  QStringLiteral("usd"),   QStringLiteral("Rs."),
                           QStringLiteral("Rs"),     QStringLiteral("F CFA"), QStringLiteral("\u20B9"), QStringLiteral("lakh"),
                           QStringLiteral("k"),      QStringLiteral("mn"),   QStringLiteral("Ball"),  QStringLiteral("x"),
                           QStringLiteral("\u0967"), QStringLiteral("\t"),  QStringLiteral("RSD"),   QStringLiteral("(")};
  // The standard fixes the output of mt19937 for a given seed, so each run tests the same 4000
  // texts and a failure can be repeated.
  std::mt19937 Draw(20260629);
  int WithAmount = 0;
  for (int Case = 0; Case < 4000; ++Case) {
    QString Text;
    // From 1 to 14 pieces a text.
    const int Count = 1 + int(Draw() % 14);
    for (int I = 0; I < Count; ++I) Text += Pieces[int(Draw() % Pieces.size())];
    // The full pattern run from the start of the text is the reference that first_amount has to
    // agree with, including on finding nothing.
    const QRegularExpressionMatch Whole = CURRENCY_PATTERN().match(Text);
    if (Whole.hasMatch()) ++WithAmount;
    // Stops at the first text that differs and prints it, instead of reporting thousands.
    ASSERT_EQ(first_amount(Text), Whole.hasMatch() ? Whole.captured(0) : QString()) << Text.toStdString();
  }
  EXPECT_GT(WithAmount, 400);  // the draw reaches amounts of every shape, not only texts without one
}

// A long run of figures with no currency beside it is read once: the amount after it is found,
// and a key point of figures is judged, however long the run.
TEST(GrantCallFieldsTest, ALongRunOfFiguresIsReadOnce) {
  QString Figures;
  // Gives "0, 0.5 1, 7.5 2, 14.5 " and so on up to at least 60000 characters: figures, commas,
  // points and blanks, with no currency.
  for (int I = 0; Figures.size() < 60000; ++I) Figures += QStringLiteral("%1, %2.5 ").arg(I).arg(I * 7);
  // In the second case the closing INR turns the whole run into one amount, so the entire text is
  // expected back. In the first the line break keeps the run apart from the real amount.
  const struct {
    const char* Name;
    QString Text;
    QString Written;
  } Cases[] = {
      {"figures, then the amount", Figures + QStringLiteral("\nGrants of up to INR 5,00,000 each."),
       QStringLiteral("INR 5,00,000")},
      {"figures ending in a token", Figures + QStringLiteral("INR"), text::strip(Figures + QStringLiteral("INR"))},
      {"figures alone", Figures, QString()},
  };
  // Compared inside EXPECT_TRUE so that a failure prints the case name and not 60000 characters of
  // figures.
  for (const auto& C : Cases) EXPECT_TRUE(extract_grant_call_fields(C.Text).MaxFunding == C.Written) << C.Name;
  // A key point of figures is judged like any other.
  EXPECT_EQ(eligibility_check::evaluate_requirement(Figures, EligibilityContext{}).Status, QStringLiteral("unknown"));
}

// Every value is cut to what its box shows, the cut marked, however the text runs on; a text of
// many thousand points keeps its first points.
TEST(GrantCallFieldsTest, ValuesAreCutToWhatTheirBoxesShow) {
  QString Words, Areas, Bullets;
  // One line without a full stop, label or cue word, so no sentence end shortens it before the
  // limits do.
  for (int I = 0; Words.size() < 20000; ++I) Words += QStringLiteral("community health workers train villages %1 ").arg(I);
  for (int I = 0; I < 5000; ++I) Areas += QStringLiteral("area %1, ").arg(I);
  for (int I = 0; I < 2000; ++I) Bullets += QStringLiteral("- Applicants must file report %1\n").arg(I);
  // The ellipsis counts towards Max, and the length is in code points, not in the UTF-16 units
  // that QString::size returns.
  const auto ends_cut = [](const QString& Value, qsizetype Max) {
    return text::code_point_length(Value) == Max && Value.endsWith(QChar(u'\u2026'));
  };
  const GrantCallFields Prose = extract_grant_call_fields(Words);
  EXPECT_TRUE(ends_cut(Prose.Description, MAX_DESCRIPTION_CHARS)) << Prose.Description.size();
  // Words has no requirement in it, so the key points fall back to the call's long lines. Its
  // single line is then cut as one point.
  EXPECT_TRUE(ends_cut(Prose.KeyPoints, MAX_POINT_CHARS)) << Prose.KeyPoints.size();
  // The title taken from the first line is cut without an ellipsis, unlike the values checked with
  // ends_cut.
  EXPECT_EQ(Prose.Title, text::cut(Words, 120));
  const GrantCallFields Labelled =
      extract_grant_call_fields(QStringLiteral("Title: ") + Words + QStringLiteral("\nDonor: ") + Words);
  EXPECT_TRUE(ends_cut(Labelled.Title, MAX_FIELD_CHARS));
  EXPECT_TRUE(ends_cut(Labelled.DonorName, MAX_FIELD_CHARS));
  const QStringList Focus = extract_grant_call_fields(QStringLiteral("Focus areas: ") + Areas).FocusAreas;
  // ASSERT, because front and back below must not be called on an empty list.
  ASSERT_EQ(Focus.size(), MAX_FOCUS_AREAS);
  EXPECT_EQ(Focus.front(), QStringLiteral("area 0"));
  // Counting starts at 0, so "area 19" is the twentieth and last one kept.
  EXPECT_EQ(Focus.back(), QStringLiteral("area 19"));
  const QStringList Points = text::split_lines(extract_grant_call_fields(Bullets).KeyPoints);
  ASSERT_EQ(Points.size(), MAX_REQUIREMENT_POINTS);
  // Again counted from 0: report 24 is the 25th point, the same limit as in the split test.
  EXPECT_EQ(Points.back(), QStringLiteral("Applicants must file report 24"));
  // A short value is kept whole.
  EXPECT_EQ(extract_grant_call_fields(QStringLiteral("Title: Clean Water 2026")).Title, QStringLiteral("Clean Water 2026"));
}

TEST(GrantCallFieldsTest, Deadline) {
  // The date forms are tried in a fixed order, whatever their place in the text: 2025-01-10 beats
  // the earlier 15/04/2025. Only the first match of a form is tried. 2025-02-30 is no real date,
  // so 2025-03-15 is passed over and 01/04/2025 is read, day first, as 1 April. After an
  // impossible 29 February 2023 no form is left, so there is no deadline. Devanagari digits are
  // not read here, unlike in amounts, and a past date is still returned.
  const std::vector<std::pair<QString, std::optional<QDate>>> Cases{
      {lines({"Apply by 15/04/2025", "Window opens 2025-01-10"}), QDate(2025, 1, 10)},
      {QStringLiteral("2025-02-30, then 2025-03-15, then 01/04/2025"), QDate(2025, 4, 1)},
      {QStringLiteral("12/25/2025"), std::nullopt},
      {QStringLiteral("5 MARCH 2025"), QDate(2025, 3, 5)},
      {QStringLiteral("5\n  march\t2025"), QDate(2025, 3, 5)},
      {QStringLiteral("29 February 2023 or 2 March 2024"), std::nullopt},
      {QStringLiteral("\u0968\u0966\u0968\u096B-01-10 or 3 June 2025"), QDate(2025, 6, 3)},
      {QStringLiteral("closed 2020-01-01"), QDate(2020, 1, 1)},
  };
  for (const auto& [Text, Expected] : Cases) EXPECT_EQ(extract_grant_call_fields(Text).Deadline, Expected) << Text.toStdString();
}

TEST(GrantCallFieldsTest, RequiredDocumentsAndKeyPoints) {
  // The names come back in a fixed spelling and not in text order: the audit report is mentioned
  // first but 80G leads the list.
  EXPECT_EQ(extract_grant_call_fields(QStringLiteral("Attach the audit report and the 80g certificate")).RequiredDocuments,
            QStringList({QStringLiteral("80G"), QStringLiteral("Audit Report")}));
  // Without bullets or cue sentences the key points are the call's longer lines.
  const QString Plain = lines({"A fund for water", "The fund pays for wells in dry villages", "xxxxxxxxxxxxxxxxxxxxxxxxx",
                               "Projects run over two seasons of work"});
  const GrantCallFields F = extract_grant_call_fields(Plain);
  // The 16-character first line and the unbroken run of 25 letters are left out; the two kept
  // lines have 39 and 37 characters.
  EXPECT_EQ(F.KeyPoints, lines({"The fund pays for wells in dry villages", "Projects run over two seasons of work"}));
  QString Many;
  for (int I = 0; I < 15; ++I) Many += QStringLiteral("Line number %1 of a long plain call\n").arg(I);
  // Fifteen lines qualify and 12 are kept, a lower limit than the 25 for real requirements.
  EXPECT_EQ(text::split_lines(extract_grant_call_fields(Many).KeyPoints).size(), 12);
  // One bullet is enough to switch the fallback off, so the plain line is not added.
  EXPECT_EQ(extract_grant_call_fields(lines({"Intro line", "- Registered NGOs only"})).KeyPoints,
            QStringLiteral("Registered NGOs only"));
}

// ---- checklist ----

TEST(GrantCallChecklist, CategoriesAndLines) {
  // A text with cues of several categories gets one: the deadline cue wins over "budget" and
  // "submitted". The cues match inside words, so "Costume" counts as cost. Text without a cue,
  // such as "Write in English", falls to Eligibility, and so does "Last date for applications".
  const std::vector<std::pair<const char*, const char*>> Cases{
      {"Submission date is 31 March", "Deadline"},
      {"Last date for applications is 31 March", "Eligibility"},
      {"The budget must be submitted before the deadline", "Deadline"},
      {"Upload the audit report", "Documents"},
      {"Registered under FCRA for 3 years", "Eligibility"},
      {"Total project cost", "Budget"},
      {"Costume design workshop", "Budget"},
      {"DEADLINE 30 June", "Deadline"},
      {"Write in English", "Eligibility"},
  };
  for (const auto& [Text, Category] : Cases) {
    const std::vector<ChecklistPoint> Points = generate_checklist(QString::fromUtf8(Text));
    // Each text is one line and must give exactly one point. ASSERT keeps Points[0] from being
    // read on an empty result.
    ASSERT_EQ(Points.size(), 1u) << Text;
    EXPECT_EQ(Points[0].Category, QString::fromUtf8(Category)) << Text;
  }
  // Lines holding only blanks give no points.
  EXPECT_TRUE(generate_checklist(QStringLiteral(" \n\t\n")).empty());
  // The carriage return and the outer blanks are removed, which makes the two lines equal. Both
  // are kept, because the checklist does not drop duplicates as the requirement split does.
  const std::vector<ChecklistPoint> Crlf = generate_checklist(QStringLiteral("  Upload proof \r\nUpload proof\r\n"));
  const ChecklistPoint Same{QStringLiteral("Upload proof"), QStringLiteral("Documents")};
  EXPECT_EQ(Crlf, (std::vector<ChecklistPoint>{Same, Same}));
}

}  // namespace
}  // namespace qz
