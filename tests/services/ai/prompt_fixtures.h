/*
 * Supplies the input data and the comparison step for tests that check generated prompt text. Both
 * builders return a new object by value, so a test may alter its copy without touching another
 * test. expect_golden takes the finished text, finds the stored file through golden_path and
 * records a failure when the two differ. Since the data is shared, a changed value here reaches
 * each test that calls the builder, and a golden text that contains the value has to change with
 * it.
 */
#pragma once

#include <QDate>
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include "models/grant_call.h"
#include "models/ngo_profile.h"
#include "support/text_documents.h"
#include "support/test_paths.h"

// One filled-in organisation and one grant call shared by the prompt tests, and a reader for the
// golden prompt texts under tests/data/prompts.
namespace qz::test {

inline NGOProfile prompt_profile() {
  NGOProfile P;
  P.NGOName = QStringLiteral("River Valley Trust");
  P.RegistrationType = QStringLiteral("Trust");
  P.EstablishedYear = QStringLiteral("2004");
  // The padding here, the blank entry among the districts and the repeated certificate type below
  // are part of the test input; tidying them would drop those cases.
  P.State = QStringLiteral(" Jharkhand ");
  P.Districts = {QStringLiteral("Ranchi"), QStringLiteral(" "), QStringLiteral("Khunti")};
  P.Address = QStringLiteral("Main Road, Ranchi 834001");
  P.Email = QStringLiteral("office@rivervalley.org");
  P.Phone = QStringLiteral("+91 651 220 0000");
  P.Mission = QStringLiteral(
      "  To keep every girl in the river valley in school until she finishes class twelve, by working with "
      "families, teachers and panchayats so that distance, cost and early marriage stop ending her education.  ");
  P.VisionValues = QStringLiteral("A valley where every girl learns.");
  P.FocusAreas = {QStringLiteral("Education"), QStringLiteral("Health")};
  P.FoundingStory = QStringLiteral("Founded by three teachers after the 2003 floods.");
  P.ApproachDescription = QStringLiteral("Community learning centres run by local women.");
  P.Awards = {QStringLiteral("State award 2019"), QStringLiteral("National award 2021")};
  P.Partnerships = {QStringLiteral("UNICEF"), QStringLiteral("Tata Trusts")};
  P.LegalCertificates = {LegalCertificate{.CertType = QStringLiteral("12A")},
                         LegalCertificate{.CertType = QStringLiteral(" 80G ")},
                         LegalCertificate{.CertType = QStringLiteral("12A")}};
  P.RegistrationNumber = QStringLiteral("JH/2004/117");
  P.DarpanId = QStringLiteral("JH/2017/0112233");
  P.AnnualBudget = QStringLiteral("\u20B91.2 crore");
  P.IsAspirationalDistrict = true;
  // Two complete metrics, then one with a blank label and no value, then one with a label but no
  // value.
  P.ImpactMetrics = {ImpactMetric{QStringLiteral("girls enrolled"), QStringLiteral("4,200")},
                     ImpactMetric{QStringLiteral("villages"), QStringLiteral("36")},
                     ImpactMetric{QStringLiteral(" "), QStringLiteral("")},
                     ImpactMetric{QStringLiteral("health camps"), QStringLiteral("")}};
  // A has to be a reference: the assignments below land in P, while a copy would be lost on
  // return.
  AIWritingPreferences& A = P.AIPreferences;
  A.ClaimStrength = QStringLiteral("Conservative");
  A.SentenceLength = QStringLiteral("Short");
  A.PreferredTerms = {QStringLiteral("learners"), QStringLiteral("community members")};
  A.Programmes = {FlagshipProgramme{QStringLiteral("Padho Beti"), QStringLiteral("after-school learning for girls")},
                  FlagshipProgramme{QStringLiteral(" "), QStringLiteral("no name, left out")}};
  A.ProofPoints = {ProofPoint{QStringLiteral("Raised attendance"), QStringLiteral("from 61% to 88%")}};
  A.NameablePartners = {QStringLiteral("UNICEF")};
  A.ExtraFacts = QStringLiteral("We run 12 learning centres.");
  A.StyleExemplar = QStringLiteral("We listen first.\nThen we act.");
  A.SectionRules = {SectionRule{.SectionName = QStringLiteral("Beneficiaries"), .MinWords = 400,
                                .Tone = QStringLiteral("PERSUASIVE")}};
  return P;
}

inline GrantCall prompt_call() {
  GrantCall C;
  C.Title = QStringLiteral(" Girls' Secondary Education Fund 2026 ");
  C.DonorName = QStringLiteral("Northbridge Foundation");
  C.FocusAreas = {QStringLiteral("Girls' education"), QStringLiteral("Rural districts")};
  C.MaxFunding = QStringLiteral("INR 50,00,000");
  // QDate takes year, month, day: 31 March 2026.
  C.Deadline = QDate(2026, 3, 31);
  C.KeyPoints = QStringLiteral(
      "Projects must run for 24 months.\nApplicants must work in at least two districts.\n"
      "Budgets must show a 10% community contribution.");
  return C;
}

inline QString golden_path(const QString& Name) {
  return qz::test::fixture_path(QStringLiteral("prompts/") + Name);
}

// Compares Actual with the golden file byte for byte; on a difference writes Actual into the
// working folder (the build's tests folder under ctest) so that it can be inspected.
inline void expect_golden(const QString& Name, const QString& Actual) {
  QFile File(golden_path(Name));
  QString Expected;
  // Opened without QIODevice::Text, so line endings are not translated and a carriage return in
  // the golden file counts as a difference. If the file can't be opened, Expected stays empty and
  // any non-empty Actual is reported and dumped.
  if (File.open(QIODevice::ReadOnly)) Expected = QString::fromUtf8(File.readAll());
  if (Expected == Actual) return;
  const QString Out = QDir::current().absoluteFilePath(Name + QStringLiteral(".actual"));
  QFile Dump(Out);
  // Truncate clears a longer dump from an earlier run, which would otherwise leave its tail behind
  // the new text.
  if (Dump.open(QIODevice::WriteOnly | QIODevice::Truncate)) Dump.write(Actual.toUtf8());
  // ADD_FAILURE is non-fatal, so the calling test goes on to its next check. It reports this line,
  // not the caller's, which is why the message names the golden file.
  ADD_FAILURE() << Name.toStdString() << " differs; actual text written to " << Out.toStdString() << "\n"
                << Actual.toStdString();
}

}  // namespace qz::test
