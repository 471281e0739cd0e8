// Times each step of a Word import on generated documents of N and 2N short paragraphs (every
// fifth a bold short heading), so that a step whose time grows faster than its input shows as a
// ratio well over 2: the read of the file into blocks, the analysis (short-line headings,
// outline, kind), the plan, the new document, its checks, the whole preparation the screen runs
// (plan, document and checks again), and what Call Intake does with the same file (its text,
// then the call's fields from that text). Last, how long the refusal of a document five times
// the paragraph limit takes. Medians of five runs each.
// Run by hand: build/bench/import_scale [N]   (default N = 4000; 2N may be at most the import's
//              paragraph limit)
#include "bench_import.h"
#include "bench_support.h"
#include "import_dump/import_dump.h"
#include "services/calls/extractor.h"
#include "bench_docx.h"
#include "services/import/readers/text_extractor.h"
#include "services/import/writing/pipeline.h"

#include <QGuiApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <vector>

using namespace qz;

namespace {

// A Word package of Paragraphs paragraphs, every fifth a bold two-word heading.
void write_docx(const QString& Path, int Paragraphs) {
  QByteArray Body;
  for (int I = 0; I < Paragraphs; ++I) {
    if (I % 5 == 0)
      Body += "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Section " + QByteArray::number(I / 5 + 1) + "</w:t></w:r></w:p>";
    else
      Body += "<w:p><w:r><w:t>Line " + QByteArray::number(I) + " of the text, with a few more words.</w:t></w:r></w:p>";
  }
  bench::write_body_docx(Path, Body);
}

struct Steps {
  std::vector<double> Read, Analysis, Plan, Build, Checks, Prepare, Whole, IntakeText, IntakeFields;
  size_t Blocks = 0;
  size_t Items = 0;
  long long HtmlKb = 0;
};

Steps time_steps(const QString& Path) {
  const import_dump::DemoOrganisation Demo = import_dump::demo_organisation();
  const OrgOutline Org = build_org_outline(OrgContext{Demo.Profile, Demo.Call, Demo.Budget});
  Steps S;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    auto Start = std::chrono::steady_clock::now();
    ImportAnalysis Analysis;
    Analysis.Imported = import_proposal_document(Path);
    S.Read.push_back(bench::ms_since(Start));
    auto Step = std::chrono::steady_clock::now();
    Analysis.IsShortLinesPromoted = import_template::promote_short_lines_to_headings(Analysis.Imported.Blocks);
    Analysis.Outline = import_outline::build_source_outline(Analysis.Imported);
    Analysis.Classification = import_template::classify_import_document(Analysis.Outline, Analysis.Imported.FormFields);
    S.Analysis.push_back(bench::ms_since(Step));
    S.Blocks = Analysis.Imported.Blocks.size();

    // The plan, the new document and its checks one by one, on the outline the preparation
    // then uses; then the whole preparation (plan, document, notes, checks) as the screen runs it.
    Step = std::chrono::steady_clock::now();
    ImportPlan Plan = import_plan::build_import_plan(Analysis.Outline.Sections, Org, Analysis.Outline.File,
                                                           QStringLiteral("proposal"));
    S.Plan.push_back(bench::ms_since(Step));
    S.Items = Plan.Items.size();
    BuildContext Context = bench::demo_build_context(Demo, Org);
    Context.Today = QDate(2026, 1, 15);
    Step = std::chrono::steady_clock::now();
    const BuildResult Built = import_document_builder::build_import_html(Analysis.Imported, Analysis.Outline, Plan, Context);
    S.Build.push_back(bench::ms_since(Step));
    Step = std::chrono::steady_clock::now();
    import_pipeline::check_outline_integrity(Analysis.Outline, Plan);
    import_pipeline::verify_build(Plan, Built);
    S.Checks.push_back(bench::ms_since(Step));
    S.HtmlKb = Built.Html.size() * 2 / 1024;
    Step = std::chrono::steady_clock::now();
    (void)import_pipeline::prepare_import(Analysis, QStringLiteral("proposal"), Org, Demo.Profile, Demo.Call, Demo.Budget,
                                          QStringLiteral("Girls in School"), QDate(2026, 1, 15), true, QString(), QString());
    S.Prepare.push_back(bench::ms_since(Step));
    S.Whole.push_back(bench::ms_since(Start));

    Step = std::chrono::steady_clock::now();
    const QString Text = document_text_extractor::extract_text(Path);
    S.IntakeText.push_back(bench::ms_since(Step));
    Step = std::chrono::steady_clock::now();
    (void)grant_call_extractor::extract_grant_call_fields(Text);
    S.IntakeFields.push_back(bench::ms_since(Step));
  }
  return S;
}

}  // namespace

int main(int argc, char** argv) {
  bench::PrivateHome Home;
  QGuiApplication App(argc, argv);
  const int N = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 4000;
  if (N <= 0) {
    std::fprintf(stderr, "usage: import_scale [N]   (N paragraphs, then 2N)\n");
    return 2;
  }
  QTemporaryDir Dir;
  std::vector<Steps> Results;
  for (const int Count : {N, 2 * N}) {
    const QString Path = Dir.filePath(QStringLiteral("scale-%1.docx").arg(Count));
    write_docx(Path, Count);
    try {
      Results.push_back(time_steps(Path));
    } catch (const Error& E) {
      std::fprintf(stderr, "%d paragraphs could not be imported: %s\n", Count, qPrintable(E.message()));
      return 1;
    }
    std::printf("%d paragraphs (%lld KB file, %zu blocks, %zu plan items, %lld KB of HTML)\n", Count,
                static_cast<long long>(QFileInfo(Path).size() / 1024), Results.back().Blocks, Results.back().Items,
                Results.back().HtmlKb);
  }
  std::printf("medians of %d runs, ms           %10d %10d   2N/N (linear: 2)\n", bench::RUNS, N, 2 * N);
  const auto Row = [&](const char* Name, std::vector<double> Steps::*Field) {
    const double A = bench::median(Results[0].*Field);
    const double B = bench::median(Results[1].*Field);
    std::printf("  %-30s %10.1f %10.1f   %5.2f\n", Name, A, B, A > 0.0 ? B / A : 0.0);
  };
  Row("read (file to blocks)", &Steps::Read);
  Row("analysis (outline, kind)", &Steps::Analysis);
  Row("plan", &Steps::Plan);
  Row("new document", &Steps::Build);
  Row("its checks", &Steps::Checks);
  Row("whole preparation", &Steps::Prepare);
  Row("all of the above", &Steps::Whole);
  Row("Call Intake: text", &Steps::IntakeText);
  Row("Call Intake: fields", &Steps::IntakeFields);

  const int Past = 5 * int(import_size::MAX_IMPORT_PARAGRAPHS);
  const QString PastPath = Dir.filePath(QStringLiteral("past-the-limit.docx"));
  write_docx(PastPath, Past);
  std::vector<double> Refusal;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    const auto Start = std::chrono::steady_clock::now();
    try {
      (void)import_proposal_document(PastPath);
      std::fprintf(stderr, "%d paragraphs were imported: the limit did not hold\n", Past);
      return 1;
    } catch (const ProposalImportError&) {
    }
    Refusal.push_back(bench::ms_since(Start));
  }
  std::printf("refusal of %d paragraphs (%lld KB file): median %.1f ms\n", Past,
              static_cast<long long>(QFileInfo(PastPath).size() / 1024), bench::median(Refusal));
  return 0;
}
