// Times what the call intake does with one long call: field extraction, the checklist and every
// point's verdict, on the text of the ~75-page Title I guidance .doc (read once, untimed).
// Run by hand: build/bench/call_extract [FILE.doc]
#include "bench_support.h"
#include "services/document/text_extractor.h"
#include "services/calls/eligibility_check.h"
#include "services/calls/extractor.h"
#include "services/import/file_types.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <vector>
#include "utils/build_paths.h"

using namespace qz;

int main(int argc, char** argv) {
  qz::bench::PrivateHome Home;
  QCoreApplication App(argc, argv);
  const QString Source = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QString::fromUtf8(qz::build_paths::source_dir()) + QStringLiteral("/tests/corpus/doc/poi_parentinvguid_us-ed-title-I-guidance.doc");
  QTemporaryDir Dir;
  const ConversionResult Converted = import_file_types::convert_doc_to_docx(Source, std::nullopt, Dir.path());
  const QString Text = document_text_extractor::extract_text(Converted.DocxPath);

  NGOProfile Profile;
  Profile.EstablishedYear = QStringLiteral("2012");
  Profile.AnnualBudget = QStringLiteral("\u20B9 60,00,000");
  Profile.AuditReports = {AuditReport{QStringLiteral("2023-24"), {}}};
  EligibilityContext Context;
  Context.Profile = Profile;
  Context.Today = QDate(2025, 3, 1);

  std::vector<double> Times, Extraction, Amount, Split;
  std::size_t Points = 0;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    const auto Start = std::chrono::steady_clock::now();
    const GrantCallFields Fields = grant_call_extractor::extract_grant_call_fields(Text);
    Extraction.push_back(bench::ms_since(Start));
    auto Part = std::chrono::steady_clock::now();
    const bool Found = grant_call_extractor::CURRENCY_PATTERN().match(Text).hasMatch();
    (void)Found;
    Amount.push_back(bench::ms_since(Part));
    Part = std::chrono::steady_clock::now();
    grant_call_extractor::split_description_and_requirements(Text);
    Split.push_back(bench::ms_since(Part));
    GrantCall Call;
    Call.Deadline = Fields.Deadline;
    Context.GrantCall_ = Call;
    const std::vector<ChecklistPoint> Checklist = grant_call_extractor::generate_checklist(Fields.KeyPoints);
    for (const ChecklistPoint& Point : Checklist) eligibility_check::evaluate_requirement(Point.Text, Context);
    Times.push_back(bench::ms_since(Start) - Amount.back() - Split.back());
    Points = Checklist.size();
  }
  std::printf("call text: %lld characters, %zu checklist points (converted by %s)\n", static_cast<long long>(Text.size()),
              Points, qPrintable(Converted.ConverterName));
  std::printf("field extraction: median %.1f ms (first amount %.1f ms, description and requirements %.1f ms)\n",
              bench::median(Extraction), bench::median(Amount), bench::median(Split));
  std::printf("extraction, checklist and verdicts: median %.1f ms\n", bench::median(Times));
  return 0;
}
