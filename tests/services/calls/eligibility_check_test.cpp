/*
 * Checks evaluate_requirement from the outside: one point of a call goes in with a profile, and
 * the status and the exact reason text that come back are compared. Most cases run through judged,
 * which builds the context around a fixed day, and then through expect_verdict. The frame tests
 * come first and cover unrecognised points, a rule that throws, and the key and amount helpers.
 * The tests after them cover one subject each, mostly as tables of cases run in a loop, so a
 * changed wording in a reason shows up here as a failure.
 */
#include "services/calls/eligibility_check.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qz {
namespace {

using namespace eligibility_check;

// Ages, expiry and days left are all worked out from this day, so the results do not move with the
// calendar. Expected texts such as "10 years" for 2015 depend on it and must change with it.
const QDate TODAY(2025, 2, 21);

struct Expect {
  // A view owns no text, so it has to point at something that outlives the Expect. The cases here
  // fill it from the STATUS_ constants, not from a temporary QString.
  QStringView Status;
  const char* Reason;
};

// Without a Deadline the context holds no call at all, which is not the same as a call whose
// deadline is empty.
EligibilityVerdict judged(const char* Point, const std::optional<NGOProfile>& Profile,
                          std::optional<QDate> Deadline = std::nullopt) {
  EligibilityContext Context{Profile, std::nullopt, TODAY};
  if (Deadline) {
    GrantCall Call;
    Call.Deadline = Deadline;
    Context.GrantCall_ = Call;
  }
  // The points contain characters such as the rupee sign, so they are decoded as UTF-8.
  return evaluate_requirement(QString::fromUtf8(Point), Context);
}

// Point is only the label printed on a failure, and some callers pass a short name instead of the
// point itself. Both checks are EXPECT, so a wrong status does not hide a wrong reason.
void expect_verdict(const EligibilityVerdict& Got, const Expect& Want, const char* Point) {
  EXPECT_EQ(Got.Status, Want.Status.toString()) << Point;
  EXPECT_EQ(Got.Reason, QString::fromUtf8(Want.Reason)) << Point;
}

// An empty Expiry means that no date is recorded. IsPermanent is separate from it, so a permanent
// certificate can still carry a past date.
LegalCertificate certificate(const char* Type, std::optional<QDate> Expiry, bool IsPermanent = false) {
  LegalCertificate C;
  C.CertType = QString::fromLatin1(Type);
  C.ExpiryDate = Expiry;
  C.IsPermanent = IsPermanent;
  return C;
}

const char* const NO_CERTIFICATES =
    "No certificates in your Profile yet \u2014 add them under Legal & Compliance, or tick the box if you have them.";

// ---- the frame ----

TEST(EligibilityFrame, UnrecognisedPointsAndFailingRulesAreUnknown) {
  // The same verdict is expected for a point no rule recognises, an empty point, an absent point
  // and a rule that throws.
  const Expect Unknown{STATUS_UNKNOWN, "Not something your Profile records \u2014 tick the box if you meet it."};
  expect_verdict(judged("Proposals must be written in English", NGOProfile{}), Unknown, "english");
  expect_verdict(judged("", NGOProfile{}), Unknown, "empty");
  expect_verdict(evaluate_requirement(std::nullopt, {}), Unknown, "absent");

  // The first rule that recognises a point decides, also when it fails inside.
  struct Throwing final : EligibilityRule {
    bool recognises(const QString&) const override { return true; }
    EligibilityVerdict evaluate(const QString&, const QString&, const EligibilityContext&) const override {
      throw std::runtime_error("broken");
    }
  };
  // The order matters: Throwing recognises everything and stands before DarpanRule, which could
  // answer from the ID set below. Getting "unknown" therefore shows that the exception is caught
  // and that no later rule is asked.
  EligibilityRules Rules;
  Rules.push_back(std::make_unique<Throwing>());
  Rules.push_back(std::make_unique<DarpanRule>());
  NGOProfile P;
  P.DarpanId = QStringLiteral("MH/2020/1");
  expect_verdict(evaluate_requirement(QStringLiteral("Darpan ID"), {P}, Rules), Unknown, "throwing");
}

TEST(EligibilityFrame, TodayKeyAndAmounts) {
  EXPECT_EQ((EligibilityContext{std::nullopt, std::nullopt, TODAY}.today()), TODAY);
  EXPECT_EQ(EligibilityContext{}.today(), QDate::currentDate());

  // The key drops outer blanks, reduces each inner run of blanks to one space and lowers the case,
  // so differently typed copies of a point share one key.
  EXPECT_EQ(checklist_key(QStringLiteral(" Must be   Registered\t")), QStringLiteral("must be registered"));
  EXPECT_EQ(checklist_key(std::nullopt), QString());

  // The first number in the text counts, so "for 3 years, turnover of 50 lakh" gives 3 and not
  // 5000000. Commas may group digits in the Indian way: 1,00,00,000 is ten million. The "m" of "10
  // months" is not taken as million, and Devanagari digits are read by value, 12 lakh being
  // 1200000.
  const std::vector<std::pair<const char*, std::optional<double>>> Amounts{
      {"\u20B9 50 lakh", 5e6},   {"INR 1,00,00,000", 1e7}, {"USD 2.5 million", 2.5e6},
      {"5k", 5e3},               {"3 Crores", 3e7},        {"10 months", 10},
      {"1.000,00", 1},           {"for 3 years, turnover of 50 lakh", 3},
      {"\u0967\u0968 lakh", 1.2e6}, {"no digits", std::nullopt},
  };
  for (const auto& [Text, Value] : Amounts) EXPECT_EQ(parse_amount(QString::fromUtf8(Text)), Value) << Text;
  EXPECT_EQ(parse_amount(std::nullopt), std::nullopt);
}

// ---- documents and registrations ----

TEST(EligibilityDocuments, AuditedAccounts) {
  NGOProfile OneFile;
  // A report with only a file and no year counts as one report.
  OneFile.AuditReports = {AuditReport{{}, QStringLiteral("/a.pdf")}};
  NGOProfile TwoOfThree;
  // The middle report has neither a year nor a file and is not counted, which is why three entries
  // give "your Profile has 2".
  TwoOfThree.AuditReports = {AuditReport{QStringLiteral("2022-23"), {}}, AuditReport{}, AuditReport{QStringLiteral("2023-24"), {}}};
  NGOProfile Three;
  Three.AuditReports = {AuditReport{QStringLiteral("a"), {}}, AuditReport{QStringLiteral("b"), {}}, AuditReport{QStringLiteral("c"), {}}};
  // A point that names no number of years asks for one report.
  expect_verdict(judged("Audited accounts of the organisation", OneFile), {STATUS_MET, "1 audit report on file (needs 1)."},
                 "one");
  expect_verdict(judged("Audited statements for the last 3 years", TwoOfThree),
                 {STATUS_NOT_MET, "Needs 3 audit reports \u2014 your Profile has 2."}, "two of three");
  // The age rule also reads counts such as "Three years", so this pins that the audit rule gets
  // the point first.
  expect_verdict(judged("Three years of audited accounts", Three), {STATUS_MET, "3 audit reports on file (needs 3)."},
                 "before age");
  // The point names both an audit report and 80G, and the audit rule answers. An absent profile is
  // treated as having nothing on file, giving "unknown" rather than "not met".
  expect_verdict(judged("Audit report and 80G", std::nullopt),
                 {STATUS_UNKNOWN,
                  "No audit reports in your Profile yet \u2014 add them under Financials, or tick the box if you have them."},
                 "no profile");
}

TEST(EligibilityDocuments, Certificates) {
  NGOProfile Valid;
  // Three ways to be valid: permanent in spite of a date in 2020, expiring on TODAY itself, and
  // having no expiry date.
  Valid.LegalCertificates = {certificate("12A", QDate(2020, 1, 1), true), certificate("80G", TODAY),
                             certificate("PAN", std::nullopt)};
  NGOProfile Expired;
  Expired.LegalCertificates = {certificate("12A", QDate(2024, 3, 31)), certificate("PAN", QDate(2025, 1, 5))};
  NGOProfile FcraOnly;
  // The account number alone, with no certificate in the list, is enough to answer a point that
  // asks only for FCRA.
  FcraOnly.FcraAccountNumber = QStringLiteral("0123");
  NGOProfile Lower;
  // Types are compared with their case, so "12a" does not satisfy 12A. As the list is not empty,
  // the answer is "not met" instead of "unknown".
  Lower.LegalCertificates = {certificate("12a", std::nullopt)};
  NGOProfile Renewed;
  Renewed.LegalCertificates = {certificate("80G", QDate(2024, 6, 30)), certificate("80G", QDate(2027, 6, 30))};
  NGOProfile BothExpired;
  BothExpired.LegalCertificates = {certificate("80G", QDate(2024, 6, 30)), certificate("80G", QDate(2024, 12, 1))};

  struct Case {
    const char* Point;
    // Null stands for no profile. The others point at the profiles above, which live until the
    // test ends.
    const NGOProfile* Profile;
    Expect Want;
  };
  // A "not met" reason lists the missing types first and the expired ones after a semicolon, each
  // with its date. The spellings "12AA" and "12 A" both ask for 12A.
  const std::vector<Case> Cases{
      {"Valid 12A and 80G registration", &Valid, {STATUS_MET, "12A, 80G on file and valid."}},
      {"12AA registration", &Valid, {STATUS_MET, "12A on file and valid."}},
      {"12 A registration", &Valid, {STATUS_MET, "12A on file and valid."}},
      {"PAN card of the organisation", &Valid, {STATUS_MET, "PAN on file and valid."}},
      {"CSR-1 registration", &Valid, {STATUS_NOT_MET, "Missing from your Profile: CSR-1."}},
      {"80G, FCRA, 12A and PAN", &Expired,
       {STATUS_NOT_MET, "Missing from your Profile: 80G, FCRA; 12A (expired 31 Mar 2024), PAN (expired 05 Jan 2025)."}},
      {"PAN of the trust", &Expired, {STATUS_NOT_MET, "PAN (expired 05 Jan 2025)."}},
      {"FCRA registration", &FcraOnly, {STATUS_MET, "FCRA on file and valid."}},
      {"12A registration", &Lower, {STATUS_NOT_MET, "Missing from your Profile: 12A."}},
      {"12A registration", nullptr, {STATUS_UNKNOWN, NO_CERTIFICATES}},
      // A renewed certificate beside the expired one holds the type; expired only when all are,
      // with the first one's date.
      {"80G certificate", &Renewed, {STATUS_MET, "80G on file and valid."}},
      {"80G certificate", &BothExpired, {STATUS_NOT_MET, "80G (expired 30 Jun 2024)."}},
      // No certificates on file: only FCRA can be answered, by the account number.
      {"FCRA and 80G", &FcraOnly, {STATUS_UNKNOWN, NO_CERTIFICATES}},
  };
  for (const Case& C : Cases)
    expect_verdict(judged(C.Point, C.Profile ? std::optional(*C.Profile) : std::nullopt), C.Want, C.Point);
  // "pan" before a region word is no PAN card.
  expect_verdict(judged("Pan-India presence required", Valid),
                 {STATUS_UNKNOWN, "Not something your Profile records \u2014 tick the box if you meet it."}, "pan-india");
}

TEST(EligibilityDocuments, Darpan) {
  NGOProfile Blank;
  // An ID of blanks only counts as no ID.
  Blank.DarpanId = QStringLiteral("   ");
  NGOProfile Set;
  // The blanks around the ID must not appear in the reason. The second point reaches the same rule
  // through "NITI Aayog", without the word Darpan.
  Set.DarpanId = QStringLiteral(" KA/2019/0231 ");
  const Expect Missing{STATUS_UNKNOWN, "No NGO Darpan ID in your Profile \u2014 add it, or tick the box if you have one."};
  expect_verdict(judged("NGO Darpan registration", Blank), Missing, "blank");
  expect_verdict(judged("Registered with NITI Aayog", Set), {STATUS_MET, "NGO Darpan ID KA/2019/0231 on file."}, "niti");
}

// ---- age, turnover, district, deadline ----

TEST(EligibilityProfile, OrganisationAgeAndYearCounts) {
  NGOProfile Est2015;
  // The year is picked out of the free text, and 2025 - 2015 gives the 10 years expected below.
  Est2015.EstablishedYear = QStringLiteral("Est. 2015");
  NGOProfile Reg2023;
  // With no EstablishedYear the registration date is used. Only the years are subtracted, so 1
  // December 2023 gives 2 years on 21 February 2025, though fewer than 15 months have passed.
  Reg2023.RegistrationDate = QDate(2023, 12, 1);
  NGOProfile Old;
  // 1750 is not accepted as a founding year, so the age comes from the registration date: 2025 -
  // 2024 = 1.
  Old.EstablishedYear = QStringLiteral("1750");
  Old.RegistrationDate = QDate(2024, 5, 1);
  NGOProfile Future;
  // The first year, 2030, is taken. The age would be -5 and is reported as 0.
  Future.EstablishedYear = QStringLiteral("2030-31");
  struct Case {
    const char* Point;
    NGOProfile Profile;
    Expect Want;
  };
  const std::vector<Case> Cases{
      {"The NGO must be at least 5 years old", Est2015, {STATUS_MET, "Established 2015 \u2014 10 years (needs 5)."}},
      {"Minimum 3 years of operation", Reg2023,
       {STATUS_NOT_MET, "Needs 3 years \u2014 your organisation is 2 years old (established 2023)."}},
      {"Registered for 2 years", Old,
       {STATUS_NOT_MET, "Needs 2 years \u2014 your organisation is 1 year old (established 2024)."}},
      {"Operating for 1 year", Future, {STATUS_NOT_MET, "Needs 1 year \u2014 your organisation is 0 years old (established 2030)."}},
      {"Active for three years", NGOProfile{},
       {STATUS_UNKNOWN, "Add the year you were established in your Profile to check this, or tick the box if you meet it."}},
      // The year counts read by the age rule.
      {"minimum three (3) years of operation", Est2015, {STATUS_MET, "Established 2015 \u2014 10 years (needs 3)."}},
      {"5+ years of experience", Est2015, {STATUS_MET, "Established 2015 \u2014 10 years (needs 5)."}},
      {"working three or more years", Est2015, {STATUS_MET, "Established 2015 \u2014 10 years (needs 3)."}},
      {"two full years of existence", Est2015, {STATUS_MET, "Established 2015 \u2014 10 years (needs 2)."}},
      {"10 yrs of work in schools", Est2015, {STATUS_MET, "Established 2015 \u2014 10 years (needs 10)."}},
      {"fifteen years old", Est2015, {STATUS_NOT_MET, "Needs 15 years \u2014 your organisation is 10 years old (established 2015)."}},
  };
  for (const Case& C : Cases) expect_verdict(judged(C.Point, C.Profile), C.Want, C.Point);
  const Expect Unowned{STATUS_UNKNOWN, "Not something your Profile records \u2014 tick the box if you meet it."};
  // Est2015 has a usable year, so "unknown" here comes from the point itself. Project lengths are
  // not ages, and 100, "seventeen" and "twelve" are not read as year counts, although "fifteen"
  // is.
  for (const char* Point : {"Project duration of 3 years", "a 3-year project by an established NGO",
                            "100 years of operation", "seventeen years of operation", "twelve years of operation"})
    expect_verdict(judged(Point, Est2015), Unowned, Point);
}

TEST(EligibilityProfile, AnnualTurnover) {
  const auto budget = [](const char* Typed) {
    NGOProfile P;
    P.AnnualBudget = QString::fromUtf8(Typed);
    return P;
  };
  struct Case {
    const char* Point;
    NGOProfile Profile;
    Expect Want;
  };
  // The budget is quoted as typed, without its outer blanks. 60,00,000 is 6000000 and passes 50
  // lakh, which is 5000000; 40 lakh does not. In the "FY 2023-24" point, taking 2023 as the amount
  // would let 40 lakh pass. An amount before the turnover word is used when none follows it.
  const std::vector<Case> Cases{
      {"Annual turnover of at least \u20B950 lakh", budget(" \u20B9 60,00,000 "),
       {STATUS_MET, "Your annual budget (\u20B9 60,00,000) meets this."}},
      {"Annual turnover of at least \u20B950 lakh", budget("40 lakh"),
       {STATUS_NOT_MET, "Your annual budget (40 lakh) is below what this call asks for."}},
      {"Annual turnover of at least \u20B950 lakh", budget("not yet known"),
       {STATUS_UNKNOWN, "Add your annual budget in your Profile to check this, or tick the box if you meet it."}},
      // The amount after the turnover word, not the year before it.
      {"In FY 2023-24 an annual turnover of 50 lakh", budget("40 lakh"),
       {STATUS_NOT_MET, "Your annual budget (40 lakh) is below what this call asks for."}},
      {"\u20B950 lakh annual turnover", budget("60 lakh"), {STATUS_MET, "Your annual budget (60 lakh) meets this."}},
      // Two different currency codes are not compared as plain numbers; one code alone is.
      {"Annual budget of at least INR 50,000", budget("USD 70,000"),
       {STATUS_UNKNOWN,
        "Your annual budget (USD 70,000) is in another currency than this call's amount \u2014 check it and tick the box "
        "if you meet it."}},
      {"Annual budget of at least INR 50,000", budget("70,000"), {STATUS_MET, "Your annual budget (70,000) meets this."}},
  };
  for (const Case& C : Cases) expect_verdict(judged(C.Point, C.Profile), C.Want, C.Point);
  // With no amount to compare, the point counts as unrecognised, even though a budget is set.
  expect_verdict(judged("Turnover should be healthy", budget("1")),
                 {STATUS_UNKNOWN, "Not something your Profile records \u2014 tick the box if you meet it."}, "no number");
}

TEST(EligibilityProfile, AspirationalDistricts) {
  NGOProfile Flagged;
  // The flag is enough by itself, with no district listed.
  Flagged.IsAspirationalDistrict = true;
  NGOProfile Listed;
  // Listed districts without the flag give a definite "not met"; only a profile with neither gives
  // "unknown".
  Listed.Districts = {QStringLiteral("Pune")};
  const char* Point = "Preference for projects in aspirational districts";
  expect_verdict(judged(Point, Flagged), {STATUS_MET, "Your Profile says you work in an aspirational district."}, "flag");
  expect_verdict(judged(Point, Listed), {STATUS_NOT_MET, "Your Profile's districts are not marked as aspirational."}, "list");
  expect_verdict(judged(Point, NGOProfile{}),
                 {STATUS_UNKNOWN, "Add your districts in your Profile, or tick the box if you meet this."}, "none");
}

TEST(EligibilityProfile, Deadline) {
  // The "30 June" in the point plays no part: the result follows the deadline set on the call.
  const char* Point = "Proposals must be submitted by 30 June";
  // The deadline day itself still counts as met, and the day after it is the first that does not.
  expect_verdict(judged(Point, NGOProfile{}, TODAY), {STATUS_MET, "Due today."}, "today");
  expect_verdict(judged(Point, NGOProfile{}, TODAY.addDays(1)), {STATUS_MET, "1 day left (due 22 Feb 2025)."}, "tomorrow");
  // Seven days to 28 February and five in March make 12.
  expect_verdict(judged(Point, NGOProfile{}, QDate(2025, 3, 5)), {STATUS_MET, "12 days left (due 05 Mar 2025)."}, "later");
  expect_verdict(judged(Point, NGOProfile{}, TODAY.addDays(-1)),
                 {STATUS_NOT_MET, "The deadline passed on 20 Feb 2025."}, "yesterday");
  expect_verdict(judged(Point, NGOProfile{}),
                 {STATUS_UNKNOWN, "No deadline set on this call \u2014 set one above, or tick the box when it is on track."},
                 "none");
}

}  // namespace
}  // namespace qz
