/*
 * Pins, mostly word for word, the texts built from an NGOProfile: the organisation's system prompt
 * and the "about the organisation" passage. The tests fill a profile, sometimes add a PromptBudget
 * or a region, and compare the result; the detail functions that build single parts of the prompt
 * are also called alone. The token counts in the comments are the length in characters divided by
 * 4 and rounded down, so 75 characters make 18 tokens. Many inputs are sized to sit just on or
 * just over an allowance, so a changed label or header moves those limits.
 */
#include <gtest/gtest.h>

#include "core/region_profile.h"
#include "services/ai/ngo_profile_ai.h"
#include "services/ai/prompt_fixtures.h"

namespace qz {
namespace {

using namespace ngo_profile_ai;

// The rules text for untouched preferences. WritingRulesFromPreferences checks it directly, and
// the empty-profile test expects it at the end of the prompt; the full-profile test spells out its
// own.
const QString DEFAULT_RULES = QStringLiteral(
    "Tone: formal English. You are writing for: Institutional donor. Refer to the organisation as \"we\". Write "
    "about the people served with dignity: they are participants and community members, never passive or "
    "helpless. Never name an individual child or beneficiary and never give personal health details.");

const RegionProfile& india() { return region_profile::region_for(QStringLiteral("IN")); }

// Varies just the two allowances these tests are about. The values go in by position, so a change
// to the order of PromptBudget's fields must be followed here. The 40, 50 and 40 equal the
// protected-fact allowances of the default budget. With PastWork at 0 the past-work sentences stay
// out.
PromptBudget with_identity(int Identity, int PastWork = 0) {
  return PromptBudget{180, Identity, 40, 50, 40, PastWork, 120, 400};
}

// A new profile already has the registration type Trust, which is why the header shows it in
// brackets. No year is set and no region is passed, so neither a year nor a country follows.
TEST(OrganisationBlockTest, EmptyProfileGivesHeaderAndDefaultRules) {
  const NGOProfile Profile;
  const SystemPromptReport Report = compile_system_prompt_report(Profile);
  EXPECT_EQ(Report.PromptText,
            QStringLiteral("You write grant proposals for [organization name not set] (Trust). ") + DEFAULT_RULES);
  EXPECT_TRUE(Report.IncludedKeys.isEmpty());
  EXPECT_TRUE(Report.TrimmedKeys.isEmpty());
  // The short form must give the same text as the report.
  EXPECT_EQ(compile_system_prompt(Profile), Report.PromptText);
}

TEST(OrganisationBlockTest, FullProfileInBlockOrder) {
  // Identity 60; the header "You write grant proposals for River Valley Trust (Trust, est. 2004, India)." is
  // 75 characters (18 tokens), so 42 remain: recognition (13) whole, then the mission (52) cut to
  // 29 x 4 - 1 = 115 characters plus the ellipsis; approach and the rest are skipped; no extras.
  // The priority-district sentence would take the credentials to 46 tokens of 40 and is dropped.
  const SystemPromptReport Report = compile_system_prompt_report(test::prompt_profile(), std::nullopt, india());
  // The order is header, registrations, places, results, the fields chosen by priority, past work,
  // then the writing rules. Recognition stands before the mission because the walk reached it
  // first.
  const QString Expected = QStringLiteral(
      "You write grant proposals for River Valley Trust (Trust, est. 2004, India). "
      "Our registrations: 12A, 80G. We are registered under registration number JH/2004/117 and Darpan ID "
      "JH/2017/0112233. Our annual budget is \u20B91.2 crore. "
      "We work in Ranchi, Khunti (Jharkhand). "
      "Our results to date: 4,200 girls enrolled, 36 villages, health camps. "
      "Recognition: 2 awards, partners: UNICEF, Tata Trusts. "
      "Mission: To keep every girl in the river valley in school until she finishes class twelve, by working "
      "with families\u2026 "
      "Our programmes: Padho Beti (after-school learning for girls). Proven results: Raised attendance (from 61% "
      "to 88%). The only partners you may name are: UNICEF. Name no other organisation. "
      "Tone: formal English. You are writing for: Institutional donor. Refer to the organisation as \"we\". Keep "
      "claims measured and understated; never overstate what is proven. Prefer short, direct sentences. Use: "
      "\"learners\", \"community members\". Write about the people served with dignity: they are participants and "
      "community members, never passive or helpless. Never name an individual child or beneficiary and never give "
      "personal health details.");
  // Compared as std::string, which GoogleTest prints as readable text on failure.
  EXPECT_EQ(Report.PromptText.toStdString(), Expected.toStdString());
  // The list does not follow the printed order: recognition is printed first, yet mission is
  // listed first. A field that was cut, like this mission, counts as included; TrimmedKeys holds
  // those left out entirely.
  EXPECT_EQ(Report.IncludedKeys, (QStringList{"mission", "recognition"}));
  EXPECT_EQ(Report.TrimmedKeys, (QStringList{"approach", "rest"}));
}

TEST(OrganisationBlockTest, PriorityWalkCutsSkipsAndFeedsTheExtras) {
  NGOProfile Profile;
  Profile.NGOName = QStringLiteral("Asha");  // header of 35 characters: 8 tokens
  // With the type left at Trust, the header would gain " (Trust)" and grow from 35 to 43
  // characters, 10 tokens instead of 8, which would shift every case below.
  Profile.RegistrationType.clear();
  Profile.Mission = QStringLiteral("m").repeated(91);              // "Mission: " + 91: 25 tokens
  Profile.ApproachDescription = QStringLiteral("a").repeated(30);  // "Approach: " + 30: 10 tokens
  // The order set below does not name approach, yet the cases expect it after the mission: a field
  // missing from the order is still walked, after the listed ones.
  AIWritingPreferences& A = Profile.AIPreferences;
  // Unknown keys find no text; a key listed twice is walked once.
  A.FieldPriorityOrder = {QStringLiteral("mission"), QStringLiteral("nonsense"), QStringLiteral("mission")};
  A.ExtraFacts = QStringLiteral("Extra.");
  const QString Header = QStringLiteral("You write grant proposals for Asha.");
  const QString Mission = QStringLiteral("Mission: ") + Profile.Mission;
  const QString Approach = QStringLiteral("Approach: ") + Profile.ApproachDescription;
  // Taken from the code itself, because this test is about where the rules stand and not about
  // their wording.
  const QString Rules = detail::build_writing_rules(A);

  // Identity is the whole allowance, and the 8-token header is paid from it first. At 60 that
  // leaves 52; the mission takes 25 and the approach 10, so 17 remain for the extras.
  struct Case {
    int Identity;
    QString Fields;
    // Carries its own leading space, unlike Fields, because it is appended directly after the
    // rules.
    QString Extras;
    QStringList Included;
    QStringList Trimmed;
  };
  const Case Cases[] = {
      // Room for everything: the extras get what the fields left.
      {60, Mission + QLatin1Char(' ') + Approach, QStringLiteral(" Extra."), {"mission", "approach"}, {}},
      // 10 left: the mission is skipped, not cut, and the shorter approach still fits whole.
      {18, Approach, QString(), {"approach"}, {"mission"}},
      // 11 left: the mission is cut to 43 characters plus the ellipsis and nothing remains.
      {19, Mission.left(43) + QChar(0x2026), QString(), {"mission"}, {"approach"}},
      // 5 left: no field fits and none is cut, so the short extras take the room.
      {13, QString(), QStringLiteral(" Extra."), {}, {"mission", "approach"}},
      // The header alone is over: it stays whole and everything else goes.
      {5, QString(), QString(), {}, {"mission", "approach"}},
  };
  // The cases at 18 and 19 sit on both sides of the limit for cutting: with 10 tokens left a field
  // that is too long is skipped, with 11 it is cut to 11 x 4 - 1 = 43 characters. The ellipsis
  // brings that to 44, which uses up all 11.
  for (const Case& C : Cases) {
    const SystemPromptReport Report = compile_system_prompt_report(Profile, with_identity(C.Identity));
    // The space before the fields belongs to them, so a prompt without fields has a single space
    // between header and rules.
    const QString Expected = Header + (C.Fields.isEmpty() ? QString() : QString(QLatin1Char(' ') + C.Fields)) +
                             QLatin1Char(' ') + Rules + C.Extras;
    EXPECT_EQ(Report.PromptText, Expected) << C.Identity;
    EXPECT_EQ(Report.IncludedKeys, C.Included) << C.Identity;
    EXPECT_EQ(Report.TrimmedKeys, C.Trimmed) << C.Identity;
  }
}

TEST(OrganisationBlockTest, MissionCutMatchesTheWorkedExample) {
  // A 67-character header (16 tokens) leaves 44 of 60; a 209-character mission is cut to 175
  // characters plus the ellipsis.
  NGOProfile Profile;
  Profile.NGOName = QStringLiteral("n").repeated(36);  // "You write grant proposals for " + 36 + "."
  // Keeps " (Trust)" out of the header; with it the header would be 75 characters, or 18 tokens,
  // and leave 42 instead of 44.
  Profile.RegistrationType.clear();
  Profile.Mission = QStringLiteral("w").repeated(200);  // "Mission: " + 200 = 209 characters
  // 44 x 4 - 1 = 175 characters are kept, of which "Mission: " takes 9, so 166 letters stay.
  const QString Block = compile_system_prompt(Profile, with_identity(60));
  EXPECT_TRUE(Block.contains(QStringLiteral("Mission: ") + QStringLiteral("w").repeated(166) + QChar(0x2026) +
                             QLatin1Char(' ')))
      << Block.toStdString();
  // Rules out a cut that keeps even one letter more.
  EXPECT_FALSE(Block.contains(QStringLiteral("w").repeated(167)));
}

TEST(OrganisationBlockTest, BudgetDefaultsFollowTheTokenBudget) {
  NGOProfile Profile;
  Profile.NGOName = QStringLiteral("Asha");
  Profile.RegistrationType.clear();
  // The header takes 8 of 60 and leaves 52, so the 50-token mission fits whole at the default but
  // not at the floor of 30.
  Profile.Mission = QStringLiteral("m").repeated(191);  // 50 tokens with its label
  // 0 counts as no override (60, not 30), and so does the stored default 800.
  for (int TokenBudget : {0, 800, 60}) {
    // No PromptBudget is passed in this test, so the identity allowance follows the stored
    // preference. allocate turns an explicit 0 into 30, so the stored 0 has to be treated as
    // absent to give 60.
    Profile.AIPreferences.TokenBudget = TokenBudget;
    EXPECT_TRUE(compile_system_prompt(Profile).contains(QStringLiteral("m").repeated(191))) << TokenBudget;
  }
  // 30 is a real override: 22 tokens remain after the header, too few for the mission.
  Profile.AIPreferences.TokenBudget = 30;
  EXPECT_FALSE(compile_system_prompt(Profile).contains(QStringLiteral("m").repeated(191)));
}

TEST(OrganisationBlockTest, PastWorkWholeOrNothing) {
  NGOProfile Profile;
  AIWritingPreferences& A = Profile.AIPreferences;
  EXPECT_FALSE(has_past_work(A));
  // Each entry lacks its main text: a programme with a blank name, a proof point with a result but
  // no claim, a blank partner. None of them counts as past work, and a description or a result
  // does not rescue its entry.
  A.Programmes = {FlagshipProgramme{QStringLiteral("  "), QStringLiteral("description only")}};
  A.ProofPoints = {ProofPoint{QString(), QStringLiteral("95%")}};
  A.NameablePartners = {QStringLiteral(" ")};
  EXPECT_FALSE(has_past_work(A));
  EXPECT_EQ(detail::build_past_work(A), QString());
  // Both parts are trimmed. The blank result adds no brackets, so the sentence ends directly after
  // the claim.
  A.ProofPoints = {ProofPoint{QStringLiteral(" Trained 300 teachers "), QStringLiteral(" ")}};
  EXPECT_TRUE(has_past_work(A));
  EXPECT_EQ(detail::build_past_work(A), QStringLiteral("Proven results: Trained 300 teachers."));
  // 37 characters: 9 tokens. At 9 it goes in whole; at 8, or with no allowance, not at all.
  EXPECT_TRUE(compile_system_prompt(Profile, with_identity(60, 9)).contains(QStringLiteral("Proven results")));
  EXPECT_FALSE(compile_system_prompt(Profile, with_identity(60, 8)).contains(QStringLiteral("Proven")));
  EXPECT_FALSE(compile_system_prompt(Profile, with_identity(60, 0)).contains(QStringLiteral("Proven")));
}

// Registration names are trimmed, blanks are dropped and repeats are merged, so the three
// certificates below give a single "FCRA". The two numbers are trimmed in the same way.
TEST(OrganisationBlockTest, CredentialsDropWholeSentences) {
  NGOProfile Profile;
  Profile.LegalCertificates = {LegalCertificate{.CertType = QStringLiteral("FCRA")},
                               LegalCertificate{.CertType = QStringLiteral(" ")},
                               LegalCertificate{.CertType = QStringLiteral("FCRA ")}};
  Profile.RegistrationNumber = QStringLiteral(" R-1 ");
  Profile.DarpanId = QStringLiteral("D-2");
  // Set from the start to show that the flag alone adds nothing: the first check passes no region
  // and expects no district sentence.
  Profile.IsAspirationalDistrict = true;
  const QString Registrations = QStringLiteral("Our registrations: FCRA.");
  const QString Numbers = QStringLiteral("We are registered under registration number R-1 and Darpan ID D-2.");
  // The sentences are 24 and 66 characters, 91 with the space between them, so 22 of the 40 tokens
  // are used. The district sentence brings the total to 128 characters, or 32 tokens, and still
  // fits.
  EXPECT_EQ(detail::compile_credentials(Profile), Registrations + QLatin1Char(' ') + Numbers);
  // The priority-district sentence needs both the profile's flag and the region's designation.
  EXPECT_EQ(detail::compile_credentials(Profile, 40, india()),
            Registrations + QLatin1Char(' ') + Numbers + QStringLiteral(" We work in an Aspirational District."));
  Profile.IsAspirationalDistrict = false;
  EXPECT_FALSE(detail::compile_credentials(Profile, 40, india()).contains(QStringLiteral("Aspirational")));
  // The first sentence that does not fit ends the list.
  EXPECT_EQ(detail::compile_credentials(Profile, 6), Registrations);
  // The first sentence is 24 characters, exactly 6 tokens. At 5 it is dropped whole and the result
  // is empty, not a shortened sentence.
  EXPECT_EQ(detail::compile_credentials(Profile, 5), QString());
  // "c" would still fit after the first item, but the walk has ended.
  EXPECT_EQ(detail::fit_items({QStringLiteral("aaaa aaaa"), QStringLiteral("bbbbbbbb"), QStringLiteral("c")}, 3),
            QStringLiteral("aaaa aaaa"));
}

// The allowance chooses between the list of districts and their count. It does not cut either
// form, so the result may be longer than the allowance.
TEST(OrganisationBlockTest, GeographyIsRolledUpNeverCut) {
  NGOProfile Profile;
  EXPECT_EQ(detail::compile_geography(Profile), QString());
  Profile.State = QStringLiteral(" Bihar ");
  EXPECT_EQ(detail::compile_geography(Profile), QStringLiteral("We work in Bihar."));
  // A state alone is printed whole whatever the allowance, never as "0 districts".
  EXPECT_EQ(detail::compile_geography(Profile, 1), QStringLiteral("We work in Bihar."));
  // The blank entry is neither printed nor counted, so the shorter form says 2 districts.
  Profile.Districts = {QStringLiteral("Gaya"), QStringLiteral(" "), QStringLiteral(" Patna ")};
  EXPECT_EQ(detail::compile_geography(Profile), QStringLiteral("We work in Gaya, Patna (Bihar)."));
  // The list with its state is 31 characters, 7 tokens, which is over 5. The count that replaces
  // it is printed even though it takes 36 characters, or 9 tokens.
  EXPECT_EQ(detail::compile_geography(Profile, 5), QStringLiteral("We work in 2 districts across Bihar."));
  Profile.State.clear();
  EXPECT_EQ(detail::compile_geography(Profile), QStringLiteral("We work in Gaya, Patna."));
  // Without the state the sentence is 23 characters: 5 tokens fit an allowance of 5, but not the 4
  // tried next.
  EXPECT_EQ(detail::compile_geography(Profile, 5), QStringLiteral("We work in Gaya, Patna."));
  EXPECT_EQ(detail::compile_geography(Profile, 4), QStringLiteral("We work in 2 districts."));
  // 203 characters print whole at the default allowance of 50; 204 are rolled up.
  Profile.Districts = {QStringLiteral("d").repeated(191)};
  // "We work in " is 11 characters and the full stop 1, so 191 letters make 203, or 50 tokens; one
  // letter more makes 204, or 51.
  EXPECT_EQ(detail::compile_geography(Profile).size(), 203);
  Profile.Districts = {QStringLiteral("d").repeated(192)};
  EXPECT_EQ(detail::compile_geography(Profile), QStringLiteral("We work in 1 districts."));
}

TEST(OrganisationBlockTest, ProofTakesWholeMetricsInOrder) {
  NGOProfile Profile;
  EXPECT_EQ(detail::compile_proof(Profile), QString());
  // A metric with both sides blank is ignored, and with nothing else to print the "Our results to
  // date" label goes too.
  Profile.ImpactMetrics = {ImpactMetric{QStringLiteral(" "), QStringLiteral(" ")}};
  EXPECT_EQ(detail::compile_proof(Profile), QString());
  // "Our results to date: " (21) + five metrics of 26 characters joined by ", " + "." = 160: 40 tokens.
  // The sixth takes the candidate to 42 and ends the block; the seventh would have fitted.
  const QString Metric = QStringLiteral("1").repeated(13) + QLatin1Char(' ') + QStringLiteral("l").repeated(12);
  Profile.ImpactMetrics.clear();
  for (int I = 0; I < 5; ++I)
    Profile.ImpactMetrics.append(ImpactMetric{QStringLiteral("l").repeated(12), QStringLiteral("1").repeated(13)});
  // Printed as "6 sixth" after a comma and a space, it adds 9 characters: 169 in all, or 42
  // tokens. The "x" after it would make 163, still 40, so its absence from the result shows that
  // the walk stops at the first metric that does not fit.
  Profile.ImpactMetrics.append(ImpactMetric{QStringLiteral("sixth"), QStringLiteral("6")});
  Profile.ImpactMetrics.append(ImpactMetric{QStringLiteral("x"), QString()});
  // The value is printed before the label, the reverse of the order in which ImpactMetric takes
  // them.
  const QString Five = QStringList(5, Metric).join(QStringLiteral(", "));
  EXPECT_EQ(detail::compile_proof(Profile), QStringLiteral("Our results to date: ") + Five + QLatin1Char('.'));
  // Only one side given: no stray space.
  Profile.ImpactMetrics = {ImpactMetric{QString(), QStringLiteral(" 40% ")}, ImpactMetric{QStringLiteral("schools"), QString()}};
  EXPECT_EQ(detail::compile_proof(Profile), QStringLiteral("Our results to date: 40%, schools."));
}

TEST(OrganisationBlockTest, WritingRulesFromPreferences) {
  AIWritingPreferences A;
  EXPECT_EQ(detail::build_writing_rules(A), DEFAULT_RULES);
  // The tone is put in lower case while the language keeps its capitals. The blank reader drops
  // the "You are writing for" sentence, and the voice is trimmed before it is matched.
  A.Tone = QStringLiteral("ACADEMIC");
  A.Language = QStringLiteral("Hindi");
  A.Reader = QStringLiteral("  ");
  A.NarrativeVoice = QStringLiteral(" Third person ");
  A.ClaimStrength = QStringLiteral("Confident");
  A.SentenceLength = QStringLiteral("Long");
  A.JargonLevel = QStringLiteral("Technical");
  // Both flags are on in untouched preferences; clearing them removes the two closing sentences of
  // DEFAULT_RULES.
  A.UseDignityLanguage = false;
  A.ProtectChildAndHealthData = false;
  EXPECT_EQ(detail::build_writing_rules(A),
            QStringLiteral("Tone: academic Hindi. Write about the organisation in the third person, by name. State the "
                           "organisation's strengths confidently, without exaggerating. Longer, complex sentences are "
                           "acceptable. Sector and technical terminology is expected."));
  // The same preferences carry on, so tone, language, long sentences and the cleared flags still
  // apply; just the voice, claim and jargon sentences change.
  A.NarrativeVoice = QStringLiteral("The organisation");
  A.ClaimStrength = QStringLiteral("confident");  // exact match only
  A.JargonLevel = QStringLiteral("Plain");
  EXPECT_EQ(detail::build_writing_rules(A),
            QStringLiteral("Tone: academic Hindi. Refer to the organisation as \"the organisation\". Longer, complex "
                           "sentences are acceptable. Use plain language; avoid development-sector jargon."));
}

TEST(OrganisationBlockTest, ExtraFactsAndVoiceSample) {
  AIWritingPreferences A;
  EXPECT_EQ(detail::build_extra_facts(A), QString());
  // The sample goes into a single quoted sentence, so each run of spaces, line breaks and tabs
  // becomes one space.
  A.StyleExemplar = QStringLiteral("  We listen.\n\n  Then\twe act.  ");
  EXPECT_EQ(detail::build_extra_facts(A),
            QStringLiteral("Match the voice of this sample of our own writing (do not copy its facts): \"We listen. "
                           "Then we act.\""));
  // Extra facts are trimmed at the ends but keep their inner line break, unlike the sample. They
  // come before it.
  A.ExtraFacts = QStringLiteral(" Line one.\nLine two. ");
  EXPECT_TRUE(detail::build_extra_facts(A).startsWith(QStringLiteral("Line one.\nLine two. Match the voice")));
}

// The profile's own country, trimmed, wins over the region. The region's name fills in when the
// profile has none, and with neither the result is empty.
TEST(OrganisationBlockTest, CountryForProfile) {
  NGOProfile Profile;
  EXPECT_EQ(country_for_profile(Profile), QString());
  EXPECT_EQ(country_for_profile(Profile, india()), QStringLiteral("India"));
  Profile.Country = QStringLiteral("  Nepal ");
  EXPECT_EQ(country_for_profile(Profile, india()), QStringLiteral("Nepal"));
  EXPECT_EQ(country_for_profile(Profile), QStringLiteral("Nepal"));
}

TEST(AboutOrganizationTest, Composes) {
  NGOProfile Profile;
  // The default type Trust is enough for a sentence, even without a name.
  EXPECT_EQ(compose_about_the_organization(Profile), QStringLiteral("a registered trust."));
  // With the type cleared as well, nothing is left to say and the fixed ABOUT_NOT_ENOUGH_DATA text
  // is returned.
  Profile.RegistrationType.clear();
  EXPECT_EQ(compose_about_the_organization(Profile), ABOUT_NOT_ENOUGH_DATA.toString());
  Profile.NGOName = QStringLiteral(" Asha ");
  EXPECT_EQ(compose_about_the_organization(Profile), QStringLiteral("Asha."));
  Profile.NGOName.clear();
  // Without a name the type becomes the subject, so the year follows as "is established in". With
  // a name, the year joins the description after a comma instead.
  Profile.RegistrationType = QStringLiteral("Section 8 Company");
  Profile.EstablishedYear = QStringLiteral(" 2010 ");
  EXPECT_EQ(compose_about_the_organization(Profile),
            QStringLiteral("a registered section 8 company is established in 2010."));

  // A fresh profile also brings back the type Trust, which the checks above had cleared or
  // changed.
  Profile = NGOProfile{};
  Profile.NGOName = QStringLiteral("River Valley Trust");
  Profile.EstablishedYear = QStringLiteral("2004");
  Profile.Districts = {QStringLiteral("Ranchi"), QStringLiteral(""), QStringLiteral("Khunti")};
  Profile.State = QStringLiteral(" Jharkhand ");
  // Mission, vision, focus areas, founding story, approach and impact each make a paragraph,
  // separated by a blank line. Texts are trimmed but get no full stop of their own. The founding
  // story has no label and keeps its inner line break.
  Profile.Mission = QStringLiteral(" Girls in school ");
  Profile.VisionValues = QStringLiteral("Every girl learns.");
  Profile.FocusAreas = {QStringLiteral("Education"), QStringLiteral("Health")};
  Profile.FoundingStory = QStringLiteral("Founded by teachers.\nAfter the floods.");
  Profile.ApproachDescription = QStringLiteral("Centres run by women");
  // Covers a full metric, a blank one and one with each side missing. The blank one leaves no
  // stray comma, and a single side is printed without an extra space.
  Profile.ImpactMetrics = {ImpactMetric{QStringLiteral("girls"), QStringLiteral("4,200")},
                           ImpactMetric{QStringLiteral(" "), QStringLiteral(" ")},
                           ImpactMetric{QString(), QStringLiteral("36 villages")},
                           ImpactMetric{QStringLiteral("camps"), QString()}};
  EXPECT_EQ(compose_about_the_organization(Profile),
            QStringLiteral("River Valley Trust is a registered trust, established in 2004, working in Ranchi, , Khunti, "
                           "Jharkhand.\n\nMission: Girls in school\n\nVision: Every girl learns.\n\nFocus areas: "
                           "Education, Health.\n\nFounded by teachers.\nAfter the floods.\n\nApproach: Centres run by "
                           "women\n\nImpact to date: 4,200 girls, 36 villages, camps."));
  // With just a blank metric the whole impact paragraph disappears, label included, so the passage
  // ends with the approach.
  Profile.ImpactMetrics = {ImpactMetric{QStringLiteral(" "), QString()}};
  EXPECT_TRUE(compose_about_the_organization(Profile).endsWith(QStringLiteral("Approach: Centres run by women")));
}

// With no further texts set, the result is the opening sentence alone, without blank lines after
// it.
TEST(AboutOrganizationTest, WorkedExampleIntroduction) {
  NGOProfile Profile;
  Profile.NGOName = QStringLiteral("River Valley Trust");
  Profile.EstablishedYear = QStringLiteral("2004");
  Profile.Districts = {QStringLiteral("Ranchi"), QStringLiteral("Khunti")};
  Profile.State = QStringLiteral("Jharkhand");
  EXPECT_EQ(compose_about_the_organization(Profile),
            QStringLiteral("River Valley Trust is a registered trust, established in 2004, working in Ranchi, Khunti, "
                           "Jharkhand."));
}

}  // namespace
}  // namespace qz
