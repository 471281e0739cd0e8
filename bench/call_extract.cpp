// Times what the call intake does with one long call: field extraction, the checklist and every
// point's verdict, on the text of the ~75-page Title I guidance .doc (read once, untimed). Then
// the field extraction alone on generated texts of N and 2N characters in the shapes that once
// grew faster than their length (one paragraph without a sentence end, many short lines, many
// short bullets, many sentences, a line of figures), so that a step that is not linear shows as a ratio well over 2.
// Run by hand: build/bench/call_extract [FILE.doc] [N]   (default N = 250000 characters)
#include "bench_support.h"
#include "services/import/readers/text_extractor.h"
#include "services/calls/eligibility_check.h"
#include "services/calls/extractor.h"
#include "services/import/readers/file_types.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <vector>
#include "utils/build_paths.h"

using namespace qz;

namespace {

// A generated call text of about Chars characters in one shape.
QString shaped_text(int Shape, qsizetype Chars) {
  QString Text;
  Text.reserve(Chars + 200);
  for (int I = 0; Text.size() < Chars; ++I) {
    const QString Words = bench::paragraph_words(I).mid(0, 8).join(u' ');
    switch (Shape) {
      case 0: Text += Words + u' '; break;                                    // no sentence end at all
      case 1: Text += Words + QStringLiteral(" %1\n").arg(I); break;         // short lines, one paragraph
      case 2: Text += QStringLiteral("- applicants must %1 %2\n").arg(Words).arg(I); break;  // short bullets
      case 3: Text += QStringLiteral("The %1 %2. ").arg(Words).arg(I); break;  // many sentences
      default: Text += QStringLiteral("%1, %2.5 ").arg(I).arg(I * 7); break;   // one line of figures
    }
  }
  return Text;
}

const char* const SHAPES[] = {"one paragraph, no sentence end", "short lines", "short bullets", "many sentences", "figures on one line"};

}  // namespace

int main(int argc, char** argv) {
  qz::bench::PrivateHome Home;
  QCoreApplication App(argc, argv);
  const QString Source = argc > 1 && QString::fromLocal8Bit(argv[1]).endsWith(QStringLiteral(".doc"))
                             ? QString::fromLocal8Bit(argv[1])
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

  const qsizetype N = argc > 1 ? QString::fromLocal8Bit(argv[argc - 1]).toLongLong() : 0;
  const qsizetype Chars = N > 0 ? N : 250000;
  std::printf("field extraction of generated texts, medians of %d runs, ms %10lld %10lld   2N/N (linear: 2)\n",
              bench::RUNS, static_cast<long long>(Chars), static_cast<long long>(2 * Chars));
  for (int Shape = 0; Shape < 5; ++Shape) {
    double Medians[2] = {0.0, 0.0};
    for (int Scale = 0; Scale < 2; ++Scale) {
      const QString Generated = shaped_text(Shape, Chars * (Scale + 1));
      std::vector<double> Runs;
      for (int Run = 0; Run < bench::RUNS; ++Run) {
        const auto Start = std::chrono::steady_clock::now();
        (void)grant_call_extractor::extract_grant_call_fields(Generated);
        Runs.push_back(bench::ms_since(Start));
      }
      Medians[Scale] = bench::median(Runs);
    }
    std::printf("  %-56s %10.1f %10.1f   %5.2f\n", SHAPES[Shape], Medians[0], Medians[1],
                Medians[0] > 0.0 ? Medians[1] / Medians[0] : 0.0);
  }
  return 0;
}
