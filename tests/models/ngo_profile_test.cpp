/*
 * Checks the organisation profile record and the lists its fields choose from: the values a blank
 * record starts with, the writing settings per section, the approved figures and the reading from
 * JSON. Records are built in memory and compared by value, so a member added to the record without
 * a matching default can surface in several tests at once. Documents go through read(), which
 * parses the text first and builds the record from it second. A default and its place in the
 * offered list are checked separately, so changing one usually means changing both expectations.
 */
#include "models/ngo_profile.h"

#include <gtest/gtest.h>

#include "core/region_profile.h"
#include "models/grant_call.h"
#include "models/proposal.h"

namespace qz {
namespace {

using namespace ngo_profile;

// The parse result is dereferenced without a test, so Document has to be well-formed JSON; a value
// the record does not accept surfaces as RecordJsonError.
NGOProfile read(const char* Document) {
  return record_json::from_json_safe<NGOProfile>(*json_text::loads(Document));
}

TEST(NgoProfileTest, BlankProfileHasTheDocumentedDefaults) {
  const NGOProfile P;
  EXPECT_EQ(P.Id, std::nullopt);
  EXPECT_EQ(P.OrganizationId, QStringLiteral("default"));
  EXPECT_EQ(P.RegistrationType, QStringLiteral("Trust"));
  EXPECT_TRUE(P.NGOName.isEmpty() && P.Website.isEmpty() && P.DarpanId.isEmpty());
  EXPECT_FALSE(P.IsAspirationalDistrict);
  EXPECT_EQ(P.ProposalsGeneratedCount, 0);
  EXPECT_TRUE(P.FocusAreas.isEmpty() && P.LegalCertificates.isEmpty() && P.Partnerships.isEmpty());
  EXPECT_EQ(P.CoverPage.Layout, QStringLiteral("Classic Centered"));
  const CoverPageConfig& C = P.CoverPage;
  // The switches are joined, so a failure here says that one of the six is off, not which one.
  EXPECT_TRUE(C.ShowLogo && C.ShowNgoName && C.ShowTagline && C.ShowCoverPhoto && C.ShowProposalTitle &&
              C.ShowDonorName);
  EXPECT_FALSE(C.ShowDate || C.ShowRegistrationNumber);
  EXPECT_EQ(P.AIPreferences, AIWritingPreferences{});
  // Lists compare by position: the same three names in another order fail.
  EXPECT_EQ(P.AIPreferences.FieldPriorityOrder,
            QStringList({QStringLiteral("recognition"), QStringLiteral("mission"), QStringLiteral("approach")}));
  EXPECT_EQ(TeamMember{}.MemberType, QStringLiteral("Staff"));
  const LegalCertificate Only{.CertType = QStringLiteral("PAN")};
  EXPECT_TRUE(Only.Number.isEmpty() && !Only.ExpiryDate && !Only.IsPermanent && Only.FilePath.isEmpty());
}

// Every organisation-scoped record starts in the one default organisation.
TEST(NgoProfileTest, OneDefaultOrganizationForEveryRecord) {
  // EXPECT_STREQ compares characters. The EXPECT_EQ below it compares two character pointers, so
  // it asks for one shared address and not merely for equal text.
  EXPECT_STREQ(ngo_profile::DEFAULT_ORGANIZATION_ID, "default");
  EXPECT_EQ(ngo_profile::DEFAULT_ORGANIZATION_ID, proposal::DEFAULT_ORGANIZATION_ID);
  EXPECT_EQ(GrantCall{}.OrganizationId, NGOProfile{}.OrganizationId);
  EXPECT_EQ(Proposal{}.OrganizationId, NGOProfile{}.OrganizationId);
}

TEST(NgoProfileTest, EachDefaultIsOfferedByItsVocabulary) {
  const AIWritingPreferences A;
  const struct {
    // Held as a copy, because the first three rows take their value from temporary records.
    QString Value;
    const QStringList& Choices;
    // Counted from zero. indexOf gives -1 for a value that is not in the list, so one comparison
    // catches both a default that is not offered and one that has moved.
    qsizetype Position;
  } Cases[] = {
      {NGOProfile{}.RegistrationType, REGISTRATION_TYPES(), 0},
      {CoverPageConfig{}.Layout, COVER_LAYOUTS(), 0},
      {TeamMember{}.MemberType, TEAM_MEMBER_TYPES(), 0},
      {A.Tone, AI_TONES(), 0},
      {A.Reader, AI_READERS(), 0},
      {A.NarrativeVoice, AI_NARRATIVE_VOICES(), 0},
      {A.ClaimStrength, AI_CLAIM_STRENGTHS(), 1},
      {A.SentenceLength, AI_SENTENCE_LENGTHS(), 1},
      {A.JargonLevel, AI_JARGON_LEVELS(), 1},
      {A.EnglishVariant, AI_ENGLISH_VARIANTS(), 0},
      {A.NumberFormat, AI_NUMBER_FORMATS(), 0},
      {A.DateFormat, AI_DATE_FORMATS(), 0},
      {A.CurrencyStyle, AI_CURRENCY_STYLES(), 0},
      {A.Spelling, AI_SPELLINGS(), 0},
      {A.ListMarker, AI_LIST_MARKERS(), 0},
      {A.Creativity, AI_CREATIVITY_LEVELS(), 0},
      {A.OnFailure, AI_ON_FAILURE(), 0},
  };
  for (const auto& Case : Cases) EXPECT_EQ(Case.Choices.indexOf(Case.Value), Case.Position) << Case.Value.toStdString();
  // Indian digit grouping: 25,00,000 is 2,500,000. The whole label is the stored value, sample
  // amount included.
  EXPECT_EQ(A.CurrencyStyle, QStringLiteral("Symbol (\u20B925,00,000)"));
  // The space after the bullet is part of the value.
  EXPECT_EQ(AI_LIST_MARKERS()[1], QStringLiteral("\u2022 "));
}

TEST(NgoProfileTest, GoalsAndCertificateKinds) {
  // Stops the test on a wrong count, since the loop and the fixed positions below index up to 16.
  ASSERT_EQ(ALL_SDGS().size(), 17);
  // The space after the number matters: a bare "1" would also match the entries for goals 10 to
  // 17.
  for (int Goal = 1; Goal <= 17; ++Goal)
    EXPECT_TRUE(ALL_SDGS()[Goal - 1].startsWith(QString::number(Goal) + QLatin1Char(' '))) << Goal;
  EXPECT_EQ(ALL_SDGS()[8], QStringLiteral("9 Industry, Innovation & Infrastructure"));
  EXPECT_EQ(ALL_SDGS()[16], QStringLiteral("17 Partnerships for the Goals"));
  EXPECT_EQ(CERTIFICATE_TYPES(), region_profile::certificate_types_for(QString(region_profile::INDIA)));
}

TEST(NgoProfileTest, SectionSettingsInheritUnlessARuleOverrides) {
  AIWritingPreferences A;
  // With no rules set the shape depends on the section name alone, matched whole and by case:
  // "Budget" is a list, while "budget" and "Budget Notes" fall back to prose.
  EXPECT_EQ(A.shape_for(QStringLiteral("Budget")), QStringLiteral("List"));
  EXPECT_EQ(A.shape_for(QStringLiteral("budget")), QStringLiteral("Prose"));
  EXPECT_EQ(A.shape_for(QStringLiteral("Budget Notes")), QStringLiteral("Prose"));
  // Without a matching rule the answer is a new rule that carries just the name asked for; the
  // next check shows that asking stores nothing.
  EXPECT_EQ(A.rule_for(QStringLiteral("Budget")), SectionRule{.SectionName = QStringLiteral("Budget")});
  EXPECT_TRUE(A.SectionRules.isEmpty());

  // Members left out of a rule stay unset, and an unset member takes the general setting.
  A.SectionRules = {
      {.SectionName = QStringLiteral("Timeline"), .Shape = QStringLiteral("Prose")},
      {.SectionName = QStringLiteral("Annexures"), .Shape = QStringLiteral("Table")},
      {.SectionName = QStringLiteral("Methodology"), .MinWords = 400, .Tone = QStringLiteral("Persuasive")},
      {.SectionName = QStringLiteral("Methodology"), .MinWords = 900, .Creativity = QStringLiteral("High")},
      {.SectionName = QStringLiteral("Summary"), .Tone = QStringLiteral(" ")},
      {.SectionName = QStringLiteral("Goal")},  // all-inheriting
  };
  EXPECT_EQ(A.shape_for(QStringLiteral("Timeline")), QStringLiteral("Prose"));
  EXPECT_EQ(A.shape_for(QStringLiteral("Annexures")), QStringLiteral("Table"));
  // The first of two rules for a section decides everything.
  EXPECT_EQ(A.min_words_for(QStringLiteral("Methodology")), 400);
  EXPECT_EQ(A.tone_for(QStringLiteral("Methodology")), QStringLiteral("Persuasive"));
  // The first Methodology rule sets no creativity, so the general "Low" applies; the "High" of the
  // second rule is not used to fill the gap.
  EXPECT_EQ(A.creativity_for(QStringLiteral("Methodology")), QStringLiteral("Low"));
  // A tone of one space counts as set: the value is not trimmed before deciding whether to
  // inherit.
  EXPECT_EQ(A.tone_for(QStringLiteral("Summary")), QStringLiteral(" "));
  // "Goal" has a rule that sets nothing and "Problem Statement" has no rule; both must end at the
  // general settings.
  for (const char* Other : {"Goal", "Problem Statement"}) {
    EXPECT_EQ(A.min_words_for(QString::fromLatin1(Other)), 250);
    EXPECT_EQ(A.tone_for(QString::fromLatin1(Other)), QStringLiteral("Formal"));
    EXPECT_EQ(A.creativity_for(QString::fromLatin1(Other)), QStringLiteral("Low"));
  }
}

TEST(NgoProfileTest, ApprovedFiguresAreTrimmedAndProofPointsAddOnlyNewOnes) {
  AIWritingPreferences A;
  EXPECT_TRUE(A.approved_figures().isEmpty());
  // Trimming gives "12,000", the blank entry drops out, and the repeated "45%" stays twice because
  // entries of this list are not compared with each other.
  A.ApprovedFigures = {QStringLiteral(" 12,000 "), QStringLiteral("  "), QStringLiteral("45%"), QStringLiteral("45%")};
  // "45%" is already approved and is not added again, and the empty figure adds nothing. The
  // escape takes exactly four digits, so the second figure is a no-break space followed by "3
  // districts"; that space is trimmed too.
  A.ProofPoints = {{QStringLiteral("a"), QStringLiteral("45%")},
                   {QStringLiteral("b"), QStringLiteral("\u00A03 districts ")},
                   {QStringLiteral("c"), QString()}};
  EXPECT_EQ(A.approved_figures(), QStringList({QStringLiteral("12,000"), QStringLiteral("45%"), QStringLiteral("45%"),
                                               QStringLiteral("3 districts")}));
  // Trimming works on the returned list; the stored entry keeps its spaces.
  EXPECT_EQ(A.ApprovedFigures[0], QStringLiteral(" 12,000 "));
  A.ApprovedFigures.clear();
  // With the approved list empty, "45%" now comes from the first proof point.
  EXPECT_EQ(A.approved_figures(), QStringList({QStringLiteral("45%"), QStringLiteral("3 districts")}));
}

TEST(NgoProfileTest, DocumentsLackingMembersOrHoldingNullsRead) {
  // Unknown members are ignored, missing ones keep their defaults at every level shown, and an
  // empty expiry date reads as no date.
  const NGOProfile Sparse = read(R"({"NGOName": "Asha", "Unknown": 5,
      "LegalCertificates": [{"CertType": "12A", "ExpiryDate": ""}],
      "AIPreferences": {"Tone": "Simple"}})");
  NGOProfile Expected;
  Expected.NGOName = QStringLiteral("Asha");
  Expected.LegalCertificates = {{.CertType = QStringLiteral("12A")}};
  Expected.AIPreferences.Tone = QStringLiteral("Simple");
  EXPECT_EQ(Sparse, Expected);

  // A null reads like a missing member, also where a whole nested record is expected.
  const NGOProfile Nulls = read(R"({"Id": null, "RegistrationDate": null, "FocusAreas": null,
      "CoverPage": null, "AIPreferences": null, "Tagline": null})");
  EXPECT_EQ(Nulls.RegistrationDate, std::nullopt);
  EXPECT_TRUE(Nulls.FocusAreas.isEmpty() && Nulls.Tagline.isEmpty());
  EXPECT_EQ(Nulls.CoverPage, CoverPageConfig{});
  EXPECT_EQ(Nulls.AIPreferences, AIWritingPreferences{});

  // CertType has no default to fall back on, so a certificate without it is refused.
  EXPECT_THROW(read(R"({"LegalCertificates": [{"Number": "X1"}]})"), RecordJsonError);
  // A day-first date is refused rather than read as no date, unlike null.
  EXPECT_THROW(read(R"({"RegistrationDate": "31/03/2026"})"), RecordJsonError);
}

}  // namespace
}  // namespace qz
