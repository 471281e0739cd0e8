// Times the two steps a section request pays before any model is asked: one offline section
// through the offline provider (the templated draft with its top-up, the formatting and the
// house rules) and one full prompt compilation (system and user prompt) for the same
// organisation and a linked grant call. The organisation has every field the drafter and the
// prompt compiler read filled in. Each prints its median of RUNS runs.
//
//   build/bench/offline_draft
//
// Aims: each under 10 ms.
#include "bench_support.h"
#include "models/grant_call.h"
#include "models/ngo_profile.h"
#include "services/ai/budgets.h"
#include "services/ai/prompt_builder.h"
#include "services/ai/text_provider.h"

#include <QCoreApplication>
#include <QDate>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using qz::bench::median;
using qz::bench::ms_since;
using qz::bench::RUNS;

// Every value is fixed, so both timed steps get the same input in each run and the printed
// character counts can be compared from one build to the next.
qz::NGOProfile demo_profile() {
  qz::NGOProfile P;
  P.NGOName = QStringLiteral("River Valley Trust");
  P.RegistrationType = QStringLiteral("Trust");
  P.EstablishedYear = QStringLiteral("2004");
  P.State = QStringLiteral("Jharkhand");
  P.Districts = {QStringLiteral("Ranchi"), QStringLiteral("Khunti"), QStringLiteral("Gumla")};
  P.Address = QStringLiteral("Main Road, Ranchi 834001");
  P.Email = QStringLiteral("office@rivervalley.org");
  P.Phone = QStringLiteral("+91 651 220 0000");
  P.Website = QStringLiteral("https://rivervalley.org");
  P.Mission = QStringLiteral(
      "To keep every girl in the river valley in school until she finishes class twelve, by working with "
      "families, teachers and panchayats so that distance, cost and early marriage stop ending her education.");
  P.VisionValues = QStringLiteral("A valley where every girl learns.");
  P.FocusAreas = {QStringLiteral("Education"), QStringLiteral("Health"), QStringLiteral("Livelihoods")};
  P.FoundingStory = QStringLiteral("Founded by three teachers after the 2003 floods.");
  P.ApproachDescription = QStringLiteral("Community learning centres run by local women.");
  P.Awards = {QStringLiteral("State award 2019"), QStringLiteral("National award 2021")};
  P.Partnerships = {QStringLiteral("UNICEF"), QStringLiteral("Tata Trusts")};
  // Only CertType is named, so the other fields of each certificate keep their defaults.
  P.LegalCertificates = {qz::LegalCertificate{.CertType = QStringLiteral("12A")},
                         qz::LegalCertificate{.CertType = QStringLiteral("80G")}};
  P.RegistrationNumber = QStringLiteral("JH/2004/117");
  P.DarpanId = QStringLiteral("JH/2017/0112233");
  // The escape is the rupee sign. It takes exactly four hex digits, so the 1 that follows belongs
  // to the amount: the text reads as the sign and then 1.2 crore.
  P.AnnualBudget = QStringLiteral("\u20B91.2 crore");
  P.ImpactMetrics = {qz::ImpactMetric{QStringLiteral("girls enrolled"), QStringLiteral("4,200")},
                     qz::ImpactMetric{QStringLiteral("villages"), QStringLiteral("36")}};
  // A reference into P: the assignments below fill the profile that is returned, whereas a copy
  // would be lost at the end of the function. TokenBudget is not set here, so the prompt's budget
  // is later worked out from its default.
  qz::AIWritingPreferences& A = P.AIPreferences;
  A.ClaimStrength = QStringLiteral("Conservative");
  A.PreferredTerms = {QStringLiteral("learners"), QStringLiteral("community members")};
  A.Programmes = {qz::FlagshipProgramme{QStringLiteral("Padho Beti"), QStringLiteral("after-school learning for girls")}};
  A.ProofPoints = {qz::ProofPoint{QStringLiteral("Raised attendance"), QStringLiteral("from 61% to 88%")}};
  // Holds just one of the two names in Partnerships above.
  A.NameablePartners = {QStringLiteral("UNICEF")};
  A.ExtraFacts = QStringLiteral("We run 12 learning centres.");
  A.StyleExemplar = QStringLiteral("We listen first.\nThen we act.");
  return P;
}

// The deadline is a fixed date, not one counted from today, so the call's data is the same on
// whichever day the program runs.
qz::GrantCall demo_call() {
  qz::GrantCall C;
  C.Title = QStringLiteral("Girls' Secondary Education Fund 2026");
  C.DonorName = QStringLiteral("Northbridge Foundation");
  C.FocusAreas = {QStringLiteral("Girls' education"), QStringLiteral("Rural districts")};
  C.MaxFunding = QStringLiteral("INR 50,00,000");
  C.Deadline = QDate(2026, 3, 31);
  // Three key points in one string, separated by line breaks.
  C.KeyPoints = QStringLiteral(
      "Projects must run for 24 months.\nApplicants must work in at least two districts.\n"
      "Budgets must show a 10% community contribution.");
  return C;
}

// Calls Step RUNS times, timing each call by itself, with no untimed call to warm up. The median
// keeps one slow call from deciding the figure: runs of 30, 4, 5, 4 and 6 ms give 5. Step returns
// nothing to this function, so a caller that wants a result has to store it through a captured
// variable.
template <typename Fn>
double median_ms(Fn&& Step) {
  std::vector<double> Times;
  for (int Run = 0; Run < RUNS; ++Run) {
    const auto Start = std::chrono::steady_clock::now();
    // Called as a plain name and not forwarded, because the same callable has to serve every run.
    Step();
    Times.push_back(ms_since(Start));
  }
  return median(Times);
}

}  // namespace

int main(int argc, char** argv) {
  qz::bench::PrivateHome Home;
  QCoreApplication App(argc, argv);
  const qz::NGOProfile Profile = demo_profile();
  // Held as an optional from the start, so that no conversion from a plain GrantCall falls inside
  // the timed calls.
  const std::optional<qz::GrantCall> Call = demo_call();
  const QString Section = QStringLiteral("Project Description");

  // One provider serves all the runs and its construction is not timed; anything it kept from one
  // call would be there for the next.
  qz::OfflineTextProvider Offline;
  qsizetype Chars = 0;
  // Each run overwrites Chars, so the count printed is that of the last run.
  const double DraftMs = median_ms([&] { Chars = Offline.generate_section(Section, Profile, Call).size(); });

  qsizetype PromptChars = 0;
  // The budget is worked out inside the step, so its cost is part of the figure. It goes to the
  // system prompt alone; the user prompt is built without it. PromptChars adds the two lengths:
  // 6000 and 2000 characters would print as 8000.
  const double PromptMs = median_ms([&] {
    const qz::PromptBudget Budget = qz::ai_budgets::default_budget(Profile.AIPreferences.TokenBudget);
    PromptChars = qz::ai_prompt_builder::build_system_prompt(Profile, Call, Budget).size() +
                  qz::ai_prompt_builder::build_user_prompt(Section, Profile, Call).size();
  });

  // The casts match the arguments to %lld, since the type behind qsizetype depends on the
  // platform. Missing an aim does not change the exit status.
  std::printf("offline section (%lld characters): median %.2f ms (aim < 10 ms)\n", static_cast<long long>(Chars), DraftMs);
  std::printf("prompt compilation (%lld characters): median %.2f ms (aim < 10 ms)\n", static_cast<long long>(PromptChars),
              PromptMs);
  return 0;
}
