/*
 * Scores profiles with compute_completeness and picks out certificates near their end with
 * expiring_certificates. Most scoring tests start from full_profile(), which fails no check, then
 * blank chosen fields, so a wrong percent, label or card points at the check that was touched. The
 * territory argument decides which checks run: 24 for India, 20 elsewhere. When it is left out,
 * the shared locale service supplies it, so the fixture that covers this resets that service
 * before and after its test. The expiry tests use a fixed date where exact bounds matter.
 */
#include "services/profile/completeness.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "core/locale_service.h"

namespace qz {
namespace {

using namespace ngo_profile_completeness;

// The one territory with its own list of certificate checks; the comparison in the case loop below
// also relies on this value.
const QString IN = QStringLiteral("IN");
// Stands for any territory without its own list. A null territory gives the same number of checks.
const QString NEUTRAL = QStringLiteral("DE");

// The defaults give a certificate with no expiry date that is not permanent, which is enough for
// the scoring tests; only the expiry tests pass the last two arguments.
LegalCertificate cert(const char* Type, const char* Number, std::optional<QDate> Expiry = std::nullopt,
                      bool IsPermanent = false) {
  LegalCertificate C;
  C.CertType = QString::fromUtf8(Type);
  C.Number = QString::fromUtf8(Number);
  C.ExpiryDate = Expiry;
  C.IsPermanent = IsPermanent;
  return C;
}

// Passes every check for India (and therefore for any territory).
NGOProfile full_profile() {
  NGOProfile P;
  P.NGOName = QStringLiteral("Asha Trust");
  P.LogoPath = QStringLiteral("logo.png");
  P.Tagline = QStringLiteral("Learning for all");
  P.Mission = QStringLiteral("Schools");
  P.VisionValues = QStringLiteral("Equity");
  P.FocusAreas = {QStringLiteral("Education")};
  P.Sdgs = {QStringLiteral("4 Quality Education")};
  // The order matters to later tests: index 1 is 12A, removeFirst() takes PAN, and repeated
  // removeLast() calls work back from FCRA. Keep it when adding a type.
  for (const char* Type : {"PAN", "12A", "80G", "CSR-1", "FCRA"}) P.LegalCertificates.append(cert(Type, "N-1"));
  P.Address = QStringLiteral("12 Lake Road");
  P.Email = QStringLiteral("info@ngo.org");
  P.State = QStringLiteral("Maharashtra");
  // Unlike the default-built records below, a team member needs a bio that is not blank, or the
  // team check fails with a count of missing bios.
  TeamMember M;
  M.Bio = QStringLiteral("Founder");
  P.TeamMembers = {M};
  P.AnnualBudget = QStringLiteral("10,00,000");
  // A default-built record is enough here and for metrics, stories, photos and milestones: those
  // checks ask whether the list has an entry, not what the entry holds.
  P.AuditReports = {AuditReport{}};
  P.ImpactMetrics = {ImpactMetric{}};
  P.SuccessStories = {SuccessStory{}};
  P.GalleryPhotos = {GalleryPhoto{}};
  P.FoundingStory = QStringLiteral("Began in 2001");
  P.Milestones = {Milestone{}};
  P.DarpanId = QStringLiteral("MH/2017/0123456");
  return P;
}

QStringList labels(std::initializer_list<const char*> Items) {
  QStringList L;
  for (const char* I : Items) L.append(QString::fromUtf8(I));
  return L;
}

TEST(CompletenessTest, EmptyProfileForIndiaAndForTheNeutralProfile) {
  const NGOProfile Empty;
  // With nothing filled in, each check fails, so this result spells out the whole Indian list of
  // 24 labels in check order. A new check must be added here and to the gains below.
  const CompletenessResult India = compute_completeness(Empty, IN);
  EXPECT_EQ(India.Percent, 0);
  EXPECT_EQ(India.MissingItems,
            labels({"Organization name", "Logo", "Tagline", "Mission", "Vision & Values", "Focus areas", "SDGs", "PAN",
                    "12A", "80G", "CSR-1", "FCRA", "Registered address", "Email", "Geography", "Team & Board members",
                    "Annual budget", "Audit report", "Impact metrics", "Success story", "Gallery photos",
                    "Founding story", "Milestones", "Darpan ID"}));
  // A gain is the share of the score that a card's missing items are worth, rounded for each card:
  // contact misses 5 of 24, 20.83, so 21; focus misses 2 of 24, 8.33, so 8; mission misses 1 of
  // 24, 4.17, so 4. Because of the rounding the twelve gains add up to 98, not 100.
  const std::vector<std::pair<QString, int>> IndiaGains{
      {"contact", 21}, {"mission", 4},   {"vision", 4},  {"focus", 8},   {"legal", 21},   {"geography", 4},
      {"team", 4},     {"financials", 8}, {"impact", 8}, {"gallery", 4}, {"history", 8}, {"recognition", 4}};
  EXPECT_EQ(India.GainByCard, IndiaGains);
  // Must be an ASSERT: the loop after it indexes MissingByCard by the length of IndiaGains.
  ASSERT_EQ(India.MissingByCard.size(), 12u);
  // Both per-card lists name the same cards in the same order, so they can be read side by side.
  for (std::size_t I = 0; I < IndiaGains.size(); ++I) EXPECT_EQ(India.MissingByCard[I].first, IndiaGains[I].first);
  EXPECT_EQ(India.missing_for(QStringLiteral("contact")),
            labels({"Organization name", "Logo", "Tagline", "Registered address", "Email"}));
  EXPECT_EQ(India.missing_for(QStringLiteral("legal")), labels({"PAN", "12A", "80G", "CSR-1", "FCRA"}));
  EXPECT_EQ(India.gain_for(QStringLiteral("legal")), 21);

  const CompletenessResult Neutral = compute_completeness(Empty, NEUTRAL);
  EXPECT_EQ(Neutral.Percent, 0);
  // Outside India the five named certificates give way to the single check "Registrations": 24 - 5
  // + 1 = 20.
  EXPECT_EQ(Neutral.MissingItems.size(), 20);
  EXPECT_EQ(Neutral.missing_for(QStringLiteral("legal")), labels({"Registrations"}));
  // Each check is now worth exactly 5 points, so nothing is lost to rounding: contact's 5 items
  // give 25, legal's single item gives 5, and the gains add up to 100.
  const std::vector<std::pair<QString, int>> NeutralGains{
      {"contact", 25}, {"mission", 5},    {"vision", 5},  {"focus", 10},  {"legal", 5},    {"geography", 5},
      {"team", 5},     {"financials", 10}, {"impact", 10}, {"gallery", 5}, {"history", 10}, {"recognition", 5}};
  EXPECT_EQ(Neutral.GainByCard, NeutralGains);
}

TEST(CompletenessTest, FullProfilePassesEverything) {
  for (const QString& Territory : {IN, NEUTRAL, QString()}) {
    // The expected value stands in parentheses because the preprocessor would otherwise split the
    // macro's arguments at the commas inside the braces. The vector comparisons further down do
    // the same.
    EXPECT_EQ(compute_completeness(full_profile(), Territory), (CompletenessResult{100, {}, {}, {}}))
        << Territory.toStdString();
  }
}

// One item taken away from a full profile at a time: the label it records, on which card.
struct MissingCase {
  // Used only to label a failure through SCOPED_TRACE; it need not match a field or card name.
  const char* Name;
  // Gets a fresh full profile and should make exactly one check fail, since the loop expects a
  // single missing item and one card.
  std::function<void(NGOProfile&)> Change;
  const char* Territory;
  const char* Card;
  QStringList Missing;
};

TEST(CompletenessTest, EachItemMissingInTurn) {
  // Builds a case's change function for one certificate type. The returned lambda holds the
  // pointer by value, which stays good after drop_cert returns because the argument is a string
  // literal. The inner lambda may capture by reference, as it runs only during removeIf.
  const auto drop_cert = [](const char* Type) {
    return [Type](NGOProfile& P) {
      P.LegalCertificates.removeIf([&](const LegalCertificate& C) { return C.CertType == QString::fromUtf8(Type); });
    };
  };
  // The rows also pin the rules for blanks: a name of spaces, a tab and U+3000 counts as missing,
  // and so does a certificate whose number is only spaces. Certificate types are compared with
  // case, so "12a" does not satisfy "12A".
  const std::vector<MissingCase> Cases{
      {"name", [](NGOProfile& P) { P.NGOName = QStringLiteral(" \u3000\t"); }, "IN", "contact", {"Organization name"}},
      {"logo", [](NGOProfile& P) { P.LogoPath.clear(); }, "IN", "contact", {"Logo"}},
      {"tagline", [](NGOProfile& P) { P.Tagline = QStringLiteral("   "); }, "IN", "contact", {"Tagline"}},
      {"mission", [](NGOProfile& P) { P.Mission.clear(); }, "IN", "mission", {"Mission"}},
      {"vision", [](NGOProfile& P) { P.VisionValues.clear(); }, "IN", "vision", {"Vision & Values"}},
      {"focus", [](NGOProfile& P) { P.FocusAreas.clear(); }, "IN", "focus", {"Focus areas"}},
      {"sdgs", [](NGOProfile& P) { P.Sdgs.clear(); }, "IN", "focus", {"SDGs"}},
      {"pan", drop_cert("PAN"), "IN", "legal", {"PAN"}},
      {"fcra", drop_cert("FCRA"), "IN", "legal", {"FCRA"}},
      {"12A blank number", [](NGOProfile& P) { P.LegalCertificates[1].Number = QStringLiteral("  "); }, "IN", "legal",
       {"12A"}},
      {"12a is not 12A", [](NGOProfile& P) { P.LegalCertificates[1].CertType = QStringLiteral("12a"); }, "IN",
       "legal", {"12A"}},
      {"no certificates, neutral", [](NGOProfile& P) { P.LegalCertificates.clear(); }, "DE", "legal",
       {"Registrations"}},
      {"only blank numbers, neutral",
       [](NGOProfile& P) {
         // One certificate is present, but its number is blank, so the neutral check still fails
         // just as it does with an empty list.
         P.LegalCertificates = {cert("Charity", " ")};
       },
       "DE", "legal", {"Registrations"}},
      {"address", [](NGOProfile& P) { P.Address.clear(); }, "IN", "contact", {"Registered address"}},
      {"email", [](NGOProfile& P) { P.Email.clear(); }, "IN", "contact", {"Email"}},
      {"state", [](NGOProfile& P) { P.State.clear(); }, "IN", "geography", {"Geography"}},
      {"no team", [](NGOProfile& P) { P.TeamMembers.clear(); }, "IN", "team", {"Team & Board members"}},
      {"two blank bios",
       [](NGOProfile& P) {
         // The full profile's own member keeps its bio, so only the two added here are counted,
         // one with an empty bio and one with a space. However many bios are missing, they cost
         // one check: the percent stays at 96.
         P.TeamMembers.append(TeamMember{});
         P.TeamMembers.append(TeamMember{.Bio = QStringLiteral(" ")});
       },
       "IN", "team", {"2 team bios"}},
      {"one blank bio", [](NGOProfile& P) { P.TeamMembers.append(TeamMember{}); }, "IN", "team", {"1 team bios"}},
      {"budget", [](NGOProfile& P) { P.AnnualBudget.clear(); }, "IN", "financials", {"Annual budget"}},
      {"audit", [](NGOProfile& P) { P.AuditReports.clear(); }, "IN", "financials", {"Audit report"}},
      {"metrics", [](NGOProfile& P) { P.ImpactMetrics.clear(); }, "IN", "impact", {"Impact metrics"}},
      {"stories", [](NGOProfile& P) { P.SuccessStories.clear(); }, "IN", "impact", {"Success story"}},
      {"gallery", [](NGOProfile& P) { P.GalleryPhotos.clear(); }, "IN", "gallery", {"Gallery photos"}},
      {"founding", [](NGOProfile& P) { P.FoundingStory.clear(); }, "IN", "history", {"Founding story"}},
      {"milestones", [](NGOProfile& P) { P.Milestones.clear(); }, "IN", "history", {"Milestones"}},
      {"darpan", [](NGOProfile& P) { P.DarpanId.clear(); }, "IN", "recognition", {"Darpan ID"}},
  };
  for (const MissingCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Rebuilt for each row so that one row's change cannot carry over into the next.
    NGOProfile P = full_profile();
    C.Change(P);
    const bool IsIndia = QString::fromUtf8(C.Territory) == IN;
    const CompletenessResult R = compute_completeness(P, QString::fromUtf8(C.Territory));
    EXPECT_EQ(R.Percent, IsIndia ? 96 : 95);  // 23/24 = 95.83, 19/20
    EXPECT_EQ(R.MissingItems, C.Missing);
    EXPECT_EQ(R.MissingByCard, (std::vector<std::pair<QString, QStringList>>{{C.Card, C.Missing}}));
    // Wrapping one side in string_view makes this compare characters; two const char* would
    // compare addresses. A card with nothing missing has a gain of 0.
    EXPECT_EQ(R.gain_for(QStringLiteral("mission")), C.Card == std::string_view("mission") ? 100 - R.Percent : 0);
    // With only one check failed, its gain equals the points still missing: 4 for India (100 -
    // 96), 5 elsewhere (100 - 95).
    EXPECT_EQ(R.GainByCard, (std::vector<std::pair<QString, int>>{{C.Card, 100 - R.Percent}}));
  }
}

TEST(CompletenessTest, PresenceRulesAndCertificateMatching) {
  NGOProfile P = full_profile();
  P.LogoPath = QStringLiteral("   ");  // not trimmed: present
  // A type outside the Indian list neither helps nor harms the score there.
  P.LegalCertificates.append(cert("Unknown", "X"));
  EXPECT_EQ(compute_completeness(P, IN).Percent, 100);

  // A later blank number does not undo an earlier one of the same type.
  P.LegalCertificates.append(cert("PAN", ""));
  EXPECT_EQ(compute_completeness(P, IN).Percent, 100);

  // Outside India any certificate with a number counts; a type outside India's list adds nothing there.
  NGOProfile Other = full_profile();
  // One numbered certificate of any type satisfies the single neutral check, while India still
  // misses all five of its own types.
  Other.LegalCertificates = {cert("Charity number", "123")};
  EXPECT_EQ(compute_completeness(Other, NEUTRAL).Percent, 100);
  EXPECT_EQ(compute_completeness(Other, IN).MissingItems, labels({"PAN", "12A", "80G", "CSR-1", "FCRA"}));
}

TEST(CompletenessTest, LabelsAndCardsFollowCheckOrder) {
  NGOProfile P = full_profile();
  P.Email.clear();
  P.LegalCertificates.removeFirst();  // PAN
  const CompletenessResult R = compute_completeness(P, IN);
  // PAN comes first although Email was cleared first: the order is that of the checks, not of the
  // edits.
  EXPECT_EQ(R.MissingItems, labels({"PAN", "Email"}));
  // Cards are listed by their first failed check. Here contact's only failure, Email, comes after
  // PAN, so legal leads; for an empty profile contact leads because the organization name is
  // checked first.
  EXPECT_EQ(R.MissingByCard, (std::vector<std::pair<QString, QStringList>>{{"legal", {"PAN"}},
                                                                                     {"contact", {"Email"}}}));
  EXPECT_EQ(R.GainByCard, (std::vector<std::pair<QString, int>>{{"legal", 4}, {"contact", 4}}));
}

TEST(CompletenessTest, PercentRoundsHalfToEvenOver24Checks) {
  // Each step fails one more check of a full Indian profile, from the end of the list.
  const std::vector<std::function<void(NGOProfile&)>> Drops{
      [](NGOProfile& P) { P.DarpanId.clear(); },      [](NGOProfile& P) { P.Milestones.clear(); },
      [](NGOProfile& P) { P.FoundingStory.clear(); }, [](NGOProfile& P) { P.GalleryPhotos.clear(); },
      [](NGOProfile& P) { P.SuccessStories.clear(); }, [](NGOProfile& P) { P.ImpactMetrics.clear(); },
      [](NGOProfile& P) { P.AuditReports.clear(); },  [](NGOProfile& P) { P.AnnualBudget.clear(); },
      [](NGOProfile& P) { P.TeamMembers.clear(); },   [](NGOProfile& P) { P.State.clear(); },
      [](NGOProfile& P) { P.Email.clear(); },         [](NGOProfile& P) { P.Address.clear(); },
      [](NGOProfile& P) { P.LegalCertificates.removeLast(); }, [](NGOProfile& P) { P.LegalCertificates.removeLast(); },
      [](NGOProfile& P) { P.LegalCertificates.removeLast(); }, [](NGOProfile& P) { P.LegalCertificates.removeLast(); },
      [](NGOProfile& P) { P.LegalCertificates.removeLast(); }, [](NGOProfile& P) { P.Sdgs.clear(); },
      [](NGOProfile& P) { P.FocusAreas.clear(); },    [](NGOProfile& P) { P.VisionValues.clear(); },
      [](NGOProfile& P) { P.Mission.clear(); },
  };
  // (checks passed, expected percent): 12.5 and 37.5 are exact ties.
  const std::pair<int, int> Cases[] = {{21, 88}, {15, 62}, {9, 38}, {4, 17}, {3, 12}};
  // 21/24 is 87.5 and 15/24 is 62.5, so these are ties as well. Each tie goes to the even
  // neighbour: 88, 62, 38 and 12. Rounding half up would give 63 and 13, rounding half down 87 and
  // 37. 4/24 is 16.67, a plain round up to 17.
  for (const auto& [Passed, Percent] : Cases) {
    NGOProfile P = full_profile();
    // Drops holds 21 steps, so Passed must not fall below 3. The three checks left are the name,
    // logo and tagline.
    for (int I = 0; I < 24 - Passed; ++I) Drops[std::size_t(I)](P);
    EXPECT_EQ(compute_completeness(P, IN).Percent, Percent) << Passed << " passed";
  }
}

class ConfiguredTerritoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The service is shared by the whole process, so the test starts from a fresh one and then
    // reloads it with a configuration whose territory is India, whatever the loaded configuration
    // held.
    locale_service::reset_shared_instance();
    AppConfig Config = AppConfig::load();
    Config.currency_territory = IN;
    LocaleService::instance().reload(Config);
  }
  // Keeps the Indian territory from reaching tests that run later in the same process.
  void TearDown() override { locale_service::reset_shared_instance(); }
};

TEST_F(ConfiguredTerritoryTest, AbsentTerritoryReadsTheLocaleServiceAndAGivenOneOverridesIt) {
  const NGOProfile Empty;
  // No argument: the territory comes from the locale service, hence India's 24 checks.
  EXPECT_EQ(compute_completeness(Empty).MissingItems.size(), 24);
  // A null string still counts as a given territory. It is not India, so the 20 neutral checks run
  // although the service says India.
  EXPECT_EQ(compute_completeness(Empty, QString()).MissingItems.size(), 20);
  EXPECT_EQ(compute_completeness(Empty, QStringLiteral("")).missing_for(QStringLiteral("legal")),
            labels({"Registrations"}));
}

TEST(ExpiringCertificatesTest, WindowBoundsAndSkippedCertificates) {
  const QDate Today(2025, 1, 1);
  NGOProfile P;
  // From 1 January, 2 March is day 60 and 3 March day 61, so they sit on either side of the
  // default window. The permanent certificate has a date inside the window and is skipped all the
  // same. A blank number, which fails the completeness check, does not keep a certificate off this
  // list.
  P.LegalCertificates = {
      cert("today", "1", QDate(2025, 1, 1)),
      cert("day 61", "2", QDate(2025, 3, 3)),
      cert("last day", "3", QDate(2025, 3, 2)),
      cert("expired", "4", QDate(2024, 12, 31)),
      cert("permanent", "5", QDate(2025, 1, 15), true),
      cert("no date", "6"),
      cert("bad date", "7", QDate()),
      cert("blank number", "", QDate(2025, 2, 1)),
      cert("in window, stored last", "8", QDate(2025, 1, 10)),
  };
  const auto types = [](const QList<const LegalCertificate*>& List) {
    QStringList L;
    for (const LegalCertificate* C : List) L.append(C->CertType);
    return L;
  };
  struct Case {
    int WithinDays;
    QStringList Expected;
  };
  // Both ends of the window count, so 0 days still lists what expires today, and a negative length
  // lists nothing. The results keep the stored order and are not sorted by date: 10 January comes
  // after 2 March.
  const Case Cases[] = {
      {60, labels({"today", "last day", "blank number", "in window, stored last"})},
      {0, labels({"today"})},
      {-1, {}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.WithinDays);
    EXPECT_EQ(types(expiring_certificates(P, C.WithinDays, Today)), C.Expected);
  }

  // The profile's own records come back, not copies; the default window is 60 days.
  const QList<const LegalCertificate*> Default = expiring_certificates(P, EXPIRING_SOON_DAYS, Today);
  ASSERT_FALSE(Default.isEmpty());
  // The pointers lead into P's own list, so they are good only while P lives and that list is left
  // unchanged.
  EXPECT_EQ(Default.first(), &P.LegalCertificates[0]);
}

TEST(ExpiringCertificatesTest, WithoutTodayTheCurrentDateIsUsed) {
  const QDate Now = QDate::currentDate();
  NGOProfile P;
  // "soon" lies on the last day of the window. The test holds even if midnight passes before the
  // call: "soon" is then a day nearer, "later" is still far outside, and "gone" is still past.
  P.LegalCertificates = {cert("soon", "1", Now.addDays(EXPIRING_SOON_DAYS)), cert("later", "2", Now.addDays(200)),
                         cert("gone", "3", Now.addDays(-1))};
  const QList<const LegalCertificate*> Listed = expiring_certificates(P);
  ASSERT_EQ(Listed.size(), 1);
  EXPECT_EQ(Listed.first(), &P.LegalCertificates[0]);
}

}  // namespace
}  // namespace qz
