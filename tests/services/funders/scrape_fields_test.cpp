// Dates and fields read from call text.
#include "services/funders/scrape.h"

#include "support/text_documents.h"
#include "utils/text.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

using namespace fund_scrape;
using fund_scrape::detail::dates;

// An absent date becomes "-", so a table can hold an expected absence as plain text. An invalid
// QDate would print as an empty string and so fail against "-" instead of passing as absent.
QString iso(const std::optional<QDate>& D) { return D ? D->toString(Qt::ISODate) : QStringLiteral("-"); }

// Runs bare_dates over short texts and compares all the dates it finds, in the order found. No cue
// word such as "deadline" is needed here, unlike in dates().
TEST(FundDatesTest, OneFoundDateInEveryForm) {
  struct Case {
    const char16_t* Text;
    const char* Expected;  // every date found, or "" for none
  };
  // A date needs a day, a month name and a four-digit year, or the ISO form. All-number forms such
  // as 15/03/2026 give nothing. The match is not tied to word edges: "125 March 2026" gives the
  // 25th, "5 March 20261" stops after four year digits, and "Omar 12, 2026" is read from its
  // "mar". A text that has the right form but names no real day, such as 31 February, is dropped.
  const Case Cases[] = {
      {u"March 5, 2026", "2026-03-05"},
      {u"5 March 2026", "2026-03-05"},
      {u"5th of March, 2026", "2026-03-05"},
      {u"05-Mar-2026", "2026-03-05"},
      {u"5/March/2026", "2026-03-05"},
      {u"2026-03-05", "2026-03-05"},
      {u"3 Mar-2026", "2026-03-03"},
      {u"Sept 5th 2026", "2026-09-05"},
      {u"september 5 2026", "2026-09-05"},
      {u"1 MAY 2026", "2026-05-01"},
      {u"5 March", ""},
      {u"March 2026", ""},
      {u"5 March 26", ""},
      {u"15/03/2026", ""},
      {u"5.3.2026", ""},
      {u"Sept. 5, 2026", ""},
      {u"31 February 2026", ""},
      {u"2026-13-01", ""},
      {u"2026-02-30", ""},
      {u"Omar 12, 2026", "2026-03-12"},
      {u"125 March 2026", "2026-03-25"},
      {u"5 March 20261", "2026-03-05"},
      {u"Ref 2026-03-05T10:00", "2026-03-05"},
      {u"5 March\n2026", "2026-03-05"},
      {u"5\u00A0March 2026", "2026-03-05"},
      {u"\u0665 March \u0662\u0660\u0662\u0666", "2026-03-05"},  // Arabic-Indic digits by value
      {u"10 November 2026 ... 23 March 2027", "2026-11-10 2027-03-23"},
      {u"", ""},
  };
  for (const Case& C : Cases) {
    QStringList Found;
    for (const QDate& D : bare_dates(QString::fromUtf16(C.Text))) Found << D.toString(Qt::ISODate);
    // The dates are joined by a space, so two dates read "2026-11-10 2027-03-23", and an empty
    // list gives the "" that marks a row without dates.
    EXPECT_EQ(Found.join(u' ').toStdString(), C.Expected) << QString::fromUtf16(C.Text).toStdString();
  }
}

// Checks how dates() tells an opening from a deadline, by a range written "A to B" or by a cue in
// the words before a date. A date with neither is ignored, and each side can be absent on its own.
TEST(FundDatesTest, OpeningAndDeadline) {
  struct Case {
    const char16_t* Text;
    const char* Opening;
    const char* Deadline;
  };
  // In a range the end must carry the year, and a start without one borrows it: "30 March to 2
  // April, 2026" opens on 2026-03-30, while "1 March 2026 to 15 April" gives nothing. An
  // impossible end still lends its year, so "1 Mar to 31 Feb 2027" has an opening but no deadline.
  // "Open until" sets both sides to the same date. With two deadlines the result is 15 May, which
  // is both the last written and the latest, so the row does not tell those two rules apart.
  const Case Cases[] = {
      {u"1 March to 15 March 2026", "2026-03-01", "2026-03-15"},
      {u"10 November 2026 to 23 March 2027", "2026-11-10", "2027-03-23"},
      {u"30 March to 2 April, 2026", "2026-03-30", "2026-04-02"},
      {u"1 March To 15 March 2026", "2026-03-01", "2026-03-15"},
      // A range across the turn of the year opens in the year before its end.
      {u"20 December to 10 January 2027", "2026-12-20", "2027-01-10"},
      {u"1 Mar to 31 Feb 2027", "2027-03-01", "-"},
      {u"1 to 15 March 2026", "-", "-"},
      {u"Deadline: 1 to 15 March 2026", "-", "2026-03-15"},
      {u"1 March 2026 to 15 April", "-", "-"},
      {u"Applications are open until 30 April 2026", "2026-04-30", "2026-04-30"},
      {u"The call opens on 1 March 2026 and closes on 30 April 2026", "2026-03-01", "2026-04-30"},
      {u"Applications open: 1 March 2026. Deadline: 30 April 2026", "2026-03-01", "2026-04-30"},
      {u"Deadline: 30 April 2026. Late deadline 15 May 2026", "-", "2026-05-15"},
      {u"Proposals must be submitted no later than 5pm on 30 April 2026", "-", "2026-04-30"},
      {u"Submissions accepted from now until 30 April 2026", "-", "2026-04-30"},
      {u"open for all submissions until 9 May 2026", "-", "-"},
      {u"accepted from 1 March until 30 April 2026", "-", "-"},
      {u"the deadlines are 1 March 2026", "-", "-"},
      {u"Closing Date 1 March 2026", "-", "2026-03-01"},
      {u"DEADLINE - 1 MARCH 2026", "-", "2026-03-01"},
      {u"Deadline:\n30 April 2026", "-", "2026-04-30"},
      {u"deadline: 31 February 2026 or 1 March 2026", "-", "2026-03-01"},
      {u"applications close 12 June 2025", "-", "2025-06-12"},
      {u"Deadline 5 March", "-", "-"},
      {u"", "-", "-"},
  };
  for (const Case& C : Cases) {
    // The pair holds the opening first and the deadline second. Swapping them in dates() would
    // break the rows where only one side is set.
    const auto [Open, Close] = dates(QString::fromUtf16(C.Text));
    EXPECT_EQ(iso(Open).toStdString(), C.Opening) << QString::fromUtf16(C.Text).toStdString();
    EXPECT_EQ(iso(Close).toStdString(), C.Deadline) << QString::fromUtf16(C.Text).toStdString();
  }
}

// Pins the reach of a cue: a date that is only partly inside the window is not read at all.
TEST(FundDatesTest, CueWindowIsEightyCodePoints) {
  const QString Date = QStringLiteral("30 April 2026");
  // The date (13 characters) must lie wholly within the 80 characters after the cue.
  EXPECT_EQ(iso(dates(QStringLiteral("Deadline ") + QString(65, u'x') + u' ' + Date).second), QStringLiteral("2026-04-30"));
  // The space, 70 fillers, the space and the date make 85 characters after the cue. The window
  // ends after "30 April", the year is cut off, and no deadline is found. With 65 fillers the sum
  // is exactly 80.
  EXPECT_EQ(iso(dates(QStringLiteral("Deadline ") + QString(70, u'x') + u' ' + Date).second), QStringLiteral("-"));
  // Characters beyond the basic plane count once.
  const QString Wide = QString::fromUtf16(u"\U0001F600").repeated(65);
  // Each of these characters takes two UTF-16 units, so the date would end 145 units after the cue
  // but only 80 code points after it. Counting with QString::size() would lose this deadline.
  EXPECT_EQ(iso(dates(QStringLiteral("Deadline ") + Wide + u' ' + Date).second), QStringLiteral("2026-04-30"));
}

// Checks that detail::duration returns the phrase as written in the text, keeping its case and
// hyphen, together with its length in days.
TEST(FundFieldsTest, Duration) {
  struct Case {
    const char16_t* Text;
    const char* Phrase;
    long long Days;  // -1: none
  };
  // A week counts as 7 days, a month as 30 and a year as 365, so 12 months are 360 days and not
  // 365. Spans that describe the applicant ("at least 3 years old", "5 years ago", "of
  // experience", "turnover") are passed over and the search goes on to a later span. A span about
  // the decision gives way to one about the project, whichever comes first.
  const Case Cases[] = {
      {u"The residency lasts 3 months.", "3 months", 90},
      {u"a two-year programme", "two-year", 730},
      {u"Projects of up to 24 months are funded.", "up to 24 months", 720},
      {u"a 6-month residency", "6-month", 180},
      {u"Funding for Twelve Months", "Twelve Months", 360},
      {u"a 10 day workshop", "10 day", 10},
      {u"Twelve weeks", "Twelve weeks", 84},
      {u"Organisations must be at least 3 years old. The programme runs for 12 months.", "12 months", 360},
      {u"Registered for more than 2 years", "", -1},
      {u"5 years old", "", -1},
      {u"registered 5 years ago", "", -1},
      {u"3 years of experience", "", -1},
      {u"1 year of age", "", -1},
      {u"annual turnover 3 years", "", -1},
      {u"Projects may run 12 months to 24 months", "24 months", 720},
      {u"Results are announced 8 weeks before the decision; projects last 2 years", "2 years", 730},
      {u"Projects last 2 years; decision in 8 weeks", "2 years", 730},
      {u"with three years of audited accounts", "three years", 1095},
      {u"A decision within 3 months; the project period is one year", "one year", 365},
      {u"Applicants must have at least 3 years of experience; the programme runs for 18 months", "18 months", 540},
      {u"Grants for 2 years", "2 years", 730},
      {u"Grants for 2 years to", "2 years", 730},
      {u"Grants for 99999999999999999999 days", "99999999999999999999 days", -1},  // past 64 bits
      {u"", "", -1},
  };
  for (const Case& C : Cases) {
    const auto [Phrase, Days] = detail::duration(QString::fromUtf16(C.Text));
    EXPECT_EQ(Phrase.toStdString(), C.Phrase) << QString::fromUtf16(C.Text).toStdString();
    // The day count is optional and -1 stands for its absence. The phrase and the count are
    // checked apart because a number past 64 bits keeps its phrase but has no count.
    EXPECT_EQ(Days.value_or(-1), C.Days) << QString::fromUtf16(C.Text).toStdString();
  }
}

// Checks that detail::funding returns the first line that holds a money sign or currency code and
// is at most 180 characters long.
TEST(FundFieldsTest, FundingLine) {
  struct Case {
    QString Text;
    QString Expected;
  };
  // A line that is too long is skipped, not cut. 178 letters plus " $" make 180 and are kept; 179
  // plus " $" make 181, so the next line is taken instead. Codes are matched with their case, so
  // "inr" finds nothing, but also inside a longer word, as "USDA" shows.
  const Case Cases[] = {
      {QStringLiteral("Intro\nFunding: up to INR 5,00,000 per project.\nMore"), QStringLiteral("Funding: up to INR 5,00,000 per project.")},
      {QString(178, u'a') + QStringLiteral(" $\nGrant of \u00A3500"), QString(178, u'a') + QStringLiteral(" $")},
      {QString(179, u'a') + QStringLiteral(" $\nGrant of \u00A3500"), QStringLiteral("Grant of \u00A3500")},
      {QStringLiteral("Backed by USDA"), QStringLiteral("Backed by USDA")},
      {QStringLiteral("up to inr 500"), QString()},
      {QString(179, u'a') + QStringLiteral("\u20AC"), QString(179, u'a') + QStringLiteral("\u20AC")},
      {QString(180, u'a') + QStringLiteral("\u20AC"), QString()},
  };
  for (const Case& C : Cases) EXPECT_EQ(detail::funding(C.Text), C.Expected) << C.Text.toStdString();
}

TEST(FundFieldsTest, ParagraphsAndDocuments) {
  // The cues are written in lower case and are found in the text whatever its case, as the
  // ELIGIBILITY example below shows.
  const QStringList Eligible{QStringLiteral("eligib"), QStringLiteral("who can apply")};
  EXPECT_EQ(detail::paragraph_containing(QStringLiteral("Intro\n\nWho can apply: registered NGOs\nin India\n\nMore"), Eligible),
            QStringLiteral("Who can apply: registered NGOs in India"));
  // Cues match inside words: "Ineligible" contains "eligib", and as the first matching paragraph
  // it wins over the real eligibility heading.
  EXPECT_EQ(detail::paragraph_containing(QStringLiteral("Ineligible costs\n\nEligibility: all"), Eligible),
            QStringLiteral("Ineligible costs"));
  // A line holding only a space also separates paragraphs, so the heading comes back alone,
  // without the text under it.
  EXPECT_EQ(detail::paragraph_containing(QStringLiteral("ELIGIBILITY\n \nAll NGOs"), Eligible), QStringLiteral("ELIGIBILITY"));
  // The paragraph has 9 + 700 = 709 characters and is cut to 600.
  EXPECT_EQ(text::code_point_length(detail::paragraph_containing(QStringLiteral("eligible ") + QString(700, u'x'), Eligible)), 600);

  // The list starts after the line with "following documents" and ends at the blank line, which
  // keeps the deadline out of it. The markers "-", "*" and the round bullet are removed from the
  // items.
  const QString Call = QStringLiteral(
      "How to apply: submit the following documents:\n- Registration certificate\n- Audited accounts for 3 years\n"
      "* 12A and 80G certificates\n\u2022 Budget\n\nDeadline: 30 April 2026");
  EXPECT_EQ(detail::documents(Call), (QStringList{QStringLiteral("Registration certificate"),
                                                  QStringLiteral("Audited accounts for 3 years"),
                                                  QStringLiteral("12A and 80G certificates"), QStringLiteral("Budget")}));
  // A written number is no marker and stays in the item. That also protects names such as "12A and
  // 80G certificates", which start with digits.
  EXPECT_EQ(detail::documents(QStringLiteral("the following documents:\n1. Registration certificate\n2. Budget")),
            (QStringList{QStringLiteral("1. Registration certificate"), QStringLiteral("2. Budget")}));
  EXPECT_TRUE(detail::documents(QStringLiteral("Please send the following documents by email")).isEmpty());
  // An overlong line of 141 characters is skipped while the list is still empty. Once an item has
  // been taken, the same line ends the list, so "CV" is not reached in the last check of this
  // test.
  EXPECT_EQ(detail::documents(QStringLiteral("following documents\n") + QString(141, u'x') + QStringLiteral("\nBudget")),
            QStringList{QStringLiteral("Budget")});
  // Seven short lines follow, but a list holds at most six items.
  EXPECT_EQ(detail::documents(QStringLiteral("following documents\nA1\nB2\nC3\nD4\nE5\nF6\nG7")).size(), 6);
  EXPECT_EQ(detail::documents(QStringLiteral("following documents\nBudget\n") + QString(141, u'x') + QStringLiteral("\nCV")),
            QStringList{QStringLiteral("Budget")});
}

// Even an empty text gives the full set of keys, so a reader of the map need not test whether a
// key exists. The order is checked by walking the map; sorted keys would put "deadline" first and
// fail.
TEST(FundFieldsTest, CallTextMapHasEveryKeyInOrder) {
  const json_text::Json Empty = parse_call_text(QString());
  std::vector<std::string> Keys;
  for (auto It = Empty.begin(); It != Empty.end(); ++It) Keys.push_back(It.key());
  EXPECT_EQ(Keys, (std::vector<std::string>{"opened_on", "deadline", "duration", "duration_days", "funding", "eligibility",
                                            "requirements", "required_documents", "focus_areas"}));
  // An unknown number of days is null and not 0 or "", while an unknown text field is an empty
  // string.
  EXPECT_TRUE(Empty["duration_days"].is_null());
  EXPECT_EQ(Empty["deadline"], "");

  // Passes one whole call through all the field readers together. Runs of spaces and extra blank
  // lines are there to show that they do not disturb the fields.
  const json_text::Json Full = parse_call_text(QStringLiteral(
      "Applications open 1 March 2026.   Deadline: 30 April 2026.\n\n\nThe programme runs for 12 months.\n"
      "Grants of $5,000.\n\nEligibility: registered NGOs.\n\nHow to apply: send the following documents:\n- Budget\n- CV"));
  EXPECT_EQ(Full["opened_on"], "2026-03-01");
  EXPECT_EQ(Full["deadline"], "2026-04-30");
  EXPECT_EQ(Full["duration_days"], 360);
  EXPECT_EQ(Full["funding"], "Grants of $5,000.");
  EXPECT_EQ(Full["eligibility"], "Eligibility: registered NGOs.");
  // A braced list of two plain strings builds a JSON array here, not a key and its value.
  EXPECT_EQ(Full["required_documents"], (json_text::Json{"Budget", "CV"}));
}

}  // namespace
}  // namespace qz
