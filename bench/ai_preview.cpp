// Times one refresh of the AI writing preferences preview for a fully filled profile: the draft
// read back from the panes, the organisation block with its report, the whole system prompt, a
// section's user prompt, the request shape, the meter and the rail.
//
//   build/bench/ai_preview
//
// Aim: one refresh in under 30 ms (median of five).
#include "bench_support.h"
#include "screens/ngo_profile/dialogs_ai_preferences.h"

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace qz {

// The refresh is the dialog's own; the bench calls it as its debounce timer does.
struct AIPreferencesDialogProbe {
  static void refresh(AIPreferencesDialog& Dialog) { Dialog.refresh_preview(); }
};

}  // namespace qz

namespace {

qz::NGOProfile full_profile() {
  using namespace qz;
  NGOProfile P;
  P.NGOName = QStringLiteral("Jal Mitra Trust");
  P.Tagline = QStringLiteral("Water first, in every village");
  P.EstablishedYear = QStringLiteral("2001");
  P.Mission = bench::paragraph_words(1).join(u' ');
  P.VisionValues = bench::paragraph_words(2).join(u' ');
  P.ApproachDescription = bench::paragraph_words(3).join(u' ');
  P.FoundingStory = bench::paragraph_words(4).join(u' ');
  P.FocusAreas = {QStringLiteral("Water"), QStringLiteral("Health"), QStringLiteral("Girls' education")};
  P.Sdgs = {QStringLiteral("6 Clean Water & Sanitation")};
  P.State = QStringLiteral("Odisha");
  P.Districts = {QStringLiteral("Koraput"), QStringLiteral("Rayagada"), QStringLiteral("Malkangiri")};
  P.Villages = {QStringLiteral("Lamtaput"), QStringLiteral("Pottangi")};
  P.Awards = {QStringLiteral("State water award 2019"), QStringLiteral("District commendation 2021")};
  P.Partnerships = {QStringLiteral("Block health office"), QStringLiteral("Panchayat water committees")};
  P.ImpactMetrics = {{QStringLiteral("wells restored"), QStringLiteral("412")},
                     {QStringLiteral("villages"), QStringLiteral("40")}};
  P.LegalCertificates = {{.CertType = "80G", .Number = "G-1"}, {.CertType = "12A", .Number = "A-1"}};
  AIWritingPreferences& A = P.AIPreferences;
  A.PreferredTerms = {QStringLiteral("participants"), QStringLiteral("community-led")};
  A.BannedTerms = {{QStringLiteral("beneficiaries"), QStringLiteral("participants")}};
  A.Glossary = {{QStringLiteral("SHG"), QStringLiteral("Self Help Group")}};
  A.Programmes = {{QStringLiteral("Jal Mitra"), QStringLiteral("village water committees")},
                  {QStringLiteral("Swasthya Sathi"), QStringLiteral("health volunteers")}};
  A.ProofPoints = {{QStringLiteral("wells restored since 2016"), QStringLiteral("412")}};
  A.ApprovedFigures = {QStringLiteral("40")};
  A.NameablePartners = {QStringLiteral("Tata Trusts")};
  A.ExtraFacts = bench::paragraph_words(5).join(u' ');
  A.StyleExemplar = bench::paragraph_words(6).join(u' ');
  A.SectionRules = {{.SectionName = QStringLiteral("Budget"), .Shape = QStringLiteral("List"), .MinWords = 300}};
  return P;
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever the locale service reads at first use comes from an empty home, never the user's.
  qz::bench::PrivateHome Home;
  QApplication App(argc, argv);

  qz::AIPreferencesDialog Dialog(full_profile());
  // Shown on the preview pane, so the refresh also pays for laying out the texts it replaces.
  Dialog.rail->setCurrentRow(7);
  Dialog.show();
  QCoreApplication::processEvents();
  std::vector<double> Times;
  for (int Run = 0; Run < qz::bench::RUNS; ++Run) {
    const auto Start = std::chrono::steady_clock::now();
    qz::AIPreferencesDialogProbe::refresh(Dialog);
    Times.push_back(qz::bench::ms_since(Start));
  }
  std::printf("preview refresh of a full profile: median %.2f ms over %d runs\n", qz::bench::median(Times),
              qz::bench::RUNS);
  return 0;
}
