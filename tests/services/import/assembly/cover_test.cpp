// A source cover rewritten for this organisation: today's date in the source's own date format,
// the kind of each cover line, and its new text with marker and reason.
#include <gtest/gtest.h>

#include "services/import/assembly/cover.h"

namespace qz {
namespace {

using namespace import_cover;

// Day and month are both below ten and differ from each other, so zero padding and the order of
// the two show in every numeric result. The day also needs the ending "nd", which a copied "th"
// would get wrong.
const QDate TODAY(2026, 9, 2);

// Each source is formatted twice, once with day-first and once with month-first as the reading for
// ambiguous numbers.
TEST(ImportCoverDates, OneDateInTheSourcesFormat) {
  struct Case {
    const char* Source;
    const char* DayFirst;   // nullptr: nothing
    const char* MonthFirst;
  };
  // A number above 12 settles the order by itself: 25/12 stays day first and 12/25 month first
  // under both settings. Zeros are left out when day and month both have one digit, so 5/3 gives
  // 2/9, but 5/12 and 5-03 give padded results. Month names keep their length and full capitals,
  // while ordinal endings come out in lower case. Year spans, mixed separators, misspelt months
  // and a month-first date without its comma give nothing.
  const Case Cases[] = {
      {"25/12/2024", "02/09/2026", "02/09/2026"},     {"12/25/2024", "09/02/2026", "09/02/2026"},
      {"05/03/2024", "02/09/2026", "09/02/2026"},     {"5/3/2024", "2/9/2026", "9/2/2026"},
      {"5/12/2024", "02/09/2026", "09/02/2026"},      {"5-03-2024", "02-09-2026", "09-02-2026"},
      {"31.12.24", "02.09.26", "02.09.26"},           {"5.3.24", "2.9.26", "9.2.26"},
      {"5/3/202", "2/9/26", "9/2/26"},                {"2024-03-15", "2026-09-02", "2026-09-02"},
      {"5 March 2024", "2 September 2026", nullptr},  {"05 March 2024", "02 September 2026", nullptr},
      {"5th March 2024", "2nd September 2026", nullptr}, {"05th March 2024", "2nd September 2026", nullptr},
      {"1st Mar, 2024", "2nd Sep, 2026", nullptr},    {"23rd Sep 2024", "2nd Sep 2026", nullptr},
      {"2ND SEPT 2024", "2nd SEPT 2026", nullptr},    {"5 MARCH 2024", "2 SEPTEMBER 2026", nullptr},
      {"5 march 2024", "2 September 2026", nullptr},  {"5 Mar. 2024", "2 Sep. 2026", nullptr},
      {"5 Sept. 2024", "2 Sept. 2026", nullptr},      {"March 5, 2024", "September 2, 2026", nullptr},
      {"Mar 05, 2024", "Sep 2, 2026", nullptr},       {"Sept 5th, 2024", "Sept 2nd, 2026", nullptr},
      {"JANUARY 5TH, 2024", "SEPTEMBER 2nd, 2026", nullptr}, {"March 2024", "September 2026", nullptr},
      {"Mar, 2024", "Sep, 2026", nullptr},            {"MAR 2024", "SEP 2026", nullptr},
      {"Sept 2024", "Sept 2026", nullptr},            {"sept. 2024", "Sept. 2026", nullptr},
      {"Sep. 2024", "Sep. 2026", nullptr},            {"June 2024", "Sep 2026", nullptr},
      {"May 2024", "Sep 2026", nullptr},              {"1999", "2026", nullptr},
      {"FY 2024-25", nullptr, nullptr},               {"2024/25", nullptr, nullptr},
      {"March 5 2024", nullptr, nullptr},             {"Marc 2024", nullptr, nullptr},
      {"5/3-2024", nullptr, nullptr},                 {"2100", nullptr, nullptr},
      {"", nullptr, nullptr},
      // Devanagari digits are digits; the date is written in ASCII digits.
      {"\u0966\u096B/\u0966\u0969/\u0968\u0966\u0968\u096A", "02/09/2026", "09/02/2026"},
  };
  for (const Case& C : Cases) {
    const QString Source = QString::fromUtf8(C.Source);
    const auto First = format_like(Source, TODAY, true);
    const auto Second = format_like(Source, TODAY, false);
    // A row without a month-first value expects the same result under both settings. If both
    // values are null, nothing is expected either way.
    const char* WantSecond = C.MonthFirst ? C.MonthFirst : C.DayFirst;
    // The placeholder turns a missing result into ordinary text, so one comparison covers both a
    // wrong date and a date where none should be.
    EXPECT_EQ(First.value_or(QStringLiteral("<none>")), C.DayFirst ? QString::fromUtf8(C.DayFirst) : QStringLiteral("<none>"))
        << C.Source;
    EXPECT_EQ(Second.value_or(QStringLiteral("<none>")), WantSecond ? QString::fromUtf8(WantSecond) : QStringLiteral("<none>"))
        << C.Source;
  }
  // June in June is the full name; "sept" in another month is the three-letter form.
  EXPECT_EQ(format_like(QStringLiteral("June 2024"), QDate(2026, 6, 1)), QStringLiteral("June 2026"));
  EXPECT_EQ(format_like(QStringLiteral("sept 2024"), QDate(2026, 3, 1)), QStringLiteral("Mar 2026"));
  // A two-digit year keeps its leading zero, 05 for 2005, even though day and month are written
  // without one. Leaving out the last argument means day first.
  EXPECT_EQ(format_like(QStringLiteral("5/3/24"), QDate(2005, 3, 4)), QStringLiteral("4/3/05"));
}

// Unlike format_like, which needs the whole string to be a date, replace_dates finds dates inside
// a line and leaves the words around them alone.
TEST(ImportCoverDates, EveryDateOfALine) {
  struct Case {
    const char* Line;
    const char* New;
    // Tells whether the text differs, not whether a date was found: a line that already holds
    // today's date is matched but reports false.
    bool Changed;
    // Set when the line holds a span or a year with a month, such as 2024-2025 or 2024-03. Those
    // keep their text, and the flag is raised even if another date in the same line was replaced.
    bool HasRange;
    // Most rows rely on this default; a single row passes false to show the order of an ambiguous
    // date being switched.
    bool IsDayFirst = true;
  };
  // Several dates in one line are each replaced, and each keeps its own form, no-break spaces
  // included. Years are matched as whole numbers, so 20000 is not touched although it begins like
  // one.
  const Case Cases[] = {
      {"Dated: 5 March 2024", "Dated: 2 September 2026", true, false},
      {"FY2024\u201325 and 1 April 2024", "FY2024\u201325 and 2 September 2026", true, true},
      {"fy 2024 \u2013 25", "fy 2024 \u2013 25", false, true},
      {"2024-2025", "2024-2025", false, true},
      {"2024-03", "2024-03", false, true},
      {"2024/12/05", "2024/12/05", false, true},
      {"Period: 2024\u201425", "Period: 2026\u201425", true, false},
      {"1 Jan 2025 to 31 Dec 2025", "2 Sep 2026 to 2 Sep 2026", true, false},
      {"5 Sept. 2024", "5 Sept. 2026", true, false},
      {"March 5 2024", "March 5 2026", true, false},
      {"5/3-2024", "5/3-2024", false, false},
      {"2 September 2026", "2 September 2026", false, false},
      {"02/09/2026", "09/02/2026", true, false, false},
      {"Founded 1998, serving 2000 families", "Founded 2026, serving 2026 families", true, false},
      {"20000 beneficiaries", "20000 beneficiaries", false, false},
      {"Signed 5\u00A0March\u00A02024", "Signed 2\u00A0September\u00A02026", true, false},
      {"", "", false, false},
  };
  for (const Case& C : Cases) {
    const ReplacedDates R = replace_dates(QString::fromUtf8(C.Line), TODAY, C.IsDayFirst);
    EXPECT_EQ(R.Text, QString::fromUtf8(C.New)) << C.Line;
    EXPECT_EQ(R.Changed, C.Changed) << C.Line;
    EXPECT_EQ(R.HasRange, C.HasRange) << C.Line;
  }
}

// A complete set of facts, so that a row with nothing missing can fill any kind of line. Rows that
// test a gap remove keys from it.
OrgFactMap facts() {
  return {{QStringLiteral("NGOName"), QStringLiteral("Asha Trust")},
          {QStringLiteral("GrantCall.DonorName"), QStringLiteral("Water Fund")},
          {QStringLiteral("Email"), QStringLiteral("hello@asha.org")},
          {QStringLiteral("Phone"), QStringLiteral("+91 20 1234 5678")},
          {QStringLiteral("Website"), QStringLiteral("asha.org")},
          {QStringLiteral("Address"), QStringLiteral("4 Lake Road, Pune")},
          {QStringLiteral("RegistrationNumber"), QStringLiteral("R-77")}};
}

// Takes the map by value and returns the reduced copy. An empty key list leaves all facts in
// place, which is what most rows use.
OrgFactMap without(OrgFactMap Facts, const QStringList& Keys) {
  std::erase_if(Facts, [&](const auto& Pair) { return Keys.contains(Pair.first); });
  return Facts;
}

TEST(ImportCoverLines, KindNewTextMarkerAndReason) {
  const QString Review = QStringLiteral("Cover text from the source \u2014 replace or delete");
  struct Case {
    const char* Line;
    // Facts taken away before the rewrite, named by their keys in facts().
    QStringList Missing;
    const char* Kind;
    const char* New;
    const char* Marker;
    QString Reason;
  };
  // A cue such as "Submitted to:" stays and the name after it is exchanged. With the fact missing,
  // donor and organisation lines shrink to their cue, while a contact line becomes empty
  // altogether. A contact line with two details drops just the one without a fact, together with
  // its comma, and still counts as filled. Text that is kept from the source, or that names one of
  // its places, is marked for review.
  const Case Cases[] = {
      {"Submitted to: XYZ Foundation", {}, "donor", "Submitted to: Water Fund", "FILLED", {}},
      {"Submitted to:", {}, "label", "Submitted to:", "FILLED", {}},
      {"Proposal for the Lake Fund", {}, "donor", "Proposal for Water Fund", "FILLED", {}},
      {"A proposal by Other Trust", {}, "organisation", "A proposal by Asha Trust", "FILLED", {}},
      {"Submitted by: XYZ Trust", {"NGOName"}, "organisation", "Submitted by:", "EMPTY", "Add organization name"},
      {"Submitted to: XYZ Foundation", {"GrantCall.DonorName"}, "donor", "Submitted to:", "EMPTY",
       "Add a grant call (donor name)"},
      {"Submitted by: XYZ Trust, 12 March 2024", {}, "organisation", "Submitted by: Asha Trust, 2 September 2026", "FILLED", {}},
      {"Date:", {}, "label", "Date:", "FILLED", {}},
      {"Date: 12 March 2024", {}, "date", "Date: 2 September 2026", "FILLED", {}},
      {"FY 2024-25", {}, "date", "FY 2024-25", "REVIEW", QStringLiteral("Project period \u2014 check it")},
      {"Email: info@other.org", {}, "contact", "Email: hello@asha.org", "FILLED", {}},
      {"Email: info@other.org", {"Email"}, "contact", "", "EMPTY", QStringLiteral("Add this contact detail in Profile")},
      {"Tel: +00 11111 22222 / +00 33333 44444", {}, "contact", "Tel: +91 20 1234 5678 / +91 20 1234 5678", "FILLED", {}},
      {"Tel: +00 11111 22222 / +00 33333 44444", {"Phone"}, "contact", "", "EMPTY",
       QStringLiteral("Add this contact detail in Profile")},
      {"Contact: +00 11111 22222, info@other.org", {"Phone"}, "contact", "Contact: hello@asha.org", "FILLED", {}},
      {"Reg. No. 1234/2010", {}, "contact", "Reg. No. R-77", "FILLED", {}},
      {"Registration No.: 1234", {}, "contact", "Registration No.: R-77", "FILLED", {}},
      {"Reg. No. 1234/2010", {"RegistrationNumber"}, "contact", "", "EMPTY", QStringLiteral("Add this contact detail in Profile")},
      {"Head Office: 12 Main Road, Sector 4, 411001", {}, "contact", "Head Office: 4 Lake Road, Pune", "FILLED", {}},
      {"Clean water in every village since 2019", {}, "other", "Clean water in every village since 2026", "REVIEW", Review},
      {"Our long years of work with the people of Ratnagiri on clean water", {}, "other",
       "Our long years of work with the people of Ratnagiri on clean water", "REVIEW", Review + " (mentions Ratnagiri)"},
      // A short line naming one of the source's places still becomes this organisation's name,
      // but it is shown for review, since the place was never an organisation.
      {"Serving Ratnagiri", {}, "organisation", "Asha Trust", "REVIEW", Review + " (mentions Ratnagiri)"},
  };
  for (const Case& C : Cases) {
    // The first line, at 30 points, is there to take the title's role. Without it the tested line
    // would be the largest on the page and could be classified as the title.
    const auto Lines = rewrite_cover_lines({{0, QStringLiteral("Title"), 30.0}, {1, QString::fromUtf8(C.Line), 12.0}},
                                           without(facts(), C.Missing), QStringLiteral("Clean Water"), TODAY, true,
                                           QStringLiteral("Other Trust"), {QStringLiteral("Ratnagiri")});
    // Lines[1] is read below, so a wrong count has to stop the test.
    ASSERT_EQ(Lines.size(), 2u);
    EXPECT_EQ(Lines[1].Kind, QString::fromLatin1(C.Kind)) << C.Line;
    EXPECT_EQ(Lines[1].NewText, QString::fromUtf8(C.New)) << C.Line;
    EXPECT_EQ(Lines[1].Marker, QString::fromLatin1(C.Marker)) << C.Line;
    EXPECT_EQ(Lines[1].Reason, C.Reason) << C.Line;
  }
}

TEST(ImportCoverLines, TitleByPointSizeFirstOnATie) {
  // No lines in means no lines out, even though a title is available.
  EXPECT_TRUE(rewrite_cover_lines({}, facts(), QStringLiteral("T"), TODAY).empty());
  // Two lines share the largest size of 20 points. The one numbered 4 is a date and stays a date,
  // and the one numbered 2 becomes the title. Results come back in the order given, not sorted by
  // number.
  const auto Lines = rewrite_cover_lines(
      {{4, QStringLiteral("5 March 2024"), 20.0}, {2, QStringLiteral("Big Other Title"), 20.0}, {3, QStringLiteral("x"), 9.0}},
      facts(), QString(), TODAY);
  ASSERT_EQ(Lines.size(), 3u);
  EXPECT_EQ(Lines[0].Kind, QStringLiteral("date"));
  EXPECT_EQ(Lines[1].Kind, QStringLiteral("title"));
  // The proposal title passed in is empty, so the source's title is cleared instead of being left
  // on the new cover, and the reason asks for one.
  EXPECT_EQ(Lines[1].NewText, QString());
  EXPECT_EQ(Lines[1].Marker, QStringLiteral("EMPTY"));
  EXPECT_EQ(Lines[1].Reason, QStringLiteral("Add a proposal title"));
  // A blank line is "other" even when it is offered as the title line, so empty space cannot take
  // the title's place.
  EXPECT_EQ(classify_cover_line(QStringLiteral("   "), true), QStringLiteral("other"));
  // Beyond eight words a foreign name makes an other line.
  EXPECT_EQ(classify_cover_line(QStringLiteral("A B C D E F G H Pune"), false, {}, {QStringLiteral("Pune")}),
            QStringLiteral("other"));
}

// Lines that are a text's own rather than a title page: the largest is no title, and a short line
// naming one of the source's names keeps its words for review; cued lines are still rewritten.
TEST(ImportCoverLines, WithoutATitlePageNoLineIsTakenForTheTitleOrTheOrganisation) {
  const QString Review = QStringLiteral("Cover text from the source \u2014 replace or delete");
  // The first line would meet both shortcuts, being the largest and a short line with a source
  // name in it. The last argument, false, turns both off, so its words stay and it is marked for
  // review.
  const auto Lines = rewrite_cover_lines({{0, QStringLiteral("Hello Ratnagiri"), 30.0},
                                          {1, QStringLiteral("This is our proposal."), 12.0},
                                          {2, QStringLiteral("Submitted by: XYZ Trust"), 12.0}},
                                         facts(), QStringLiteral("Clean Water"), TODAY, true, QStringLiteral("XYZ Trust"),
                                         {QStringLiteral("XYZ Trust"), QStringLiteral("Ratnagiri")}, false);
  ASSERT_EQ(Lines.size(), 3u);
  EXPECT_EQ(Lines[0].Kind.toStdString(), "other");
  EXPECT_EQ(Lines[0].NewText.toStdString(), "Hello Ratnagiri");
  EXPECT_EQ(Lines[0].Marker.toStdString(), "REVIEW");
  EXPECT_EQ(Lines[0].Reason, Review + QStringLiteral(" (mentions Ratnagiri)"));
  EXPECT_EQ(Lines[1].NewText.toStdString(), "This is our proposal.");
  // The cue decides here: the line also holds a source name, yet the organisation is still filled
  // in.
  EXPECT_EQ(Lines[2].NewText.toStdString(), "Submitted by: Asha Trust");
}

// For a page of 620 the limit falls between 217 and 218, and 217 is 35 percent of 620, so a box
// exactly at that share is accepted.
TEST(ImportCoverLogo, BoxAtMostAThirdOfThePageOnTheCover) {
  EXPECT_TRUE(is_logo_box(217, 620, true));
  EXPECT_FALSE(is_logo_box(218, 620, true));
  // Small enough by size, but not on the cover, so both conditions are needed.
  EXPECT_FALSE(is_logo_box(200, 620, false));
  // A box without size is no logo. The line after it adds a page without size, where comparing 0
  // with a share of 0 would otherwise succeed.
  EXPECT_FALSE(is_logo_box(0, 620, true));
  EXPECT_FALSE(is_logo_box(0, 0, true));
}

}  // namespace
}  // namespace qz
