// Times one import after the file has been read: the analysis (short-line headings, source
// outline, classification) and the preparation (plan, new document, drop of the source text)
// of the 33-page corpus proposal. The PDF is read once, outside the timing; each run works on a
// fresh copy of the import result.
// Run by hand: build/bench/import_pipeline [FILE] [KIND].
#include "bench_support.h"
#include "services/import/writing/pipeline.h"

#include <QFileInfo>
#include "bench_import.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <vector>

using namespace qz;

int main(int argc, char** argv) {
  qz::bench::PrivateHome Home;
  QGuiApplication App(argc, argv);
  const QString Path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                : bench::default_import_path();
  const QString Kind = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("proposal");
  const std::optional<ImportedProposal> Loaded = bench::import_once(Path);
  if (!Loaded) return 1;
  const ImportedProposal& Read = *Loaded;
  NGOProfile Profile;
  Profile.NGOName = QStringLiteral("Asha Trust");
  Profile.Mission = QStringLiteral("Every child in our districts learns to read");
  const OrgOutline Org = build_org_outline(OrgContext{Profile});
  std::vector<double> Times;
  PreparedImport Prepared;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    ImportAnalysis Analysis;
    Analysis.Imported = Read;
    const auto Start = std::chrono::steady_clock::now();
    Analysis.IsShortLinesPromoted = import_template::promote_short_lines_to_headings(Analysis.Imported.Blocks);
    Analysis.Outline = import_outline::build_source_outline(Analysis.Imported);
    Analysis.Classification = import_template::classify_import_document(Analysis.Outline, Analysis.Imported.FormFields);
    Prepared = import_pipeline::prepare_import(Analysis, Kind, Org);
    Times.push_back(bench::ms_since(Start));
  }
  std::printf("import of %s (%zu blocks, %zu plan items, as %s): median %.1f ms over %d runs\n",
              qPrintable(QFileInfo(Path).fileName()), Read.Blocks.size(), Prepared.Plan.Items.size(), qPrintable(Kind),
              bench::median(Times), bench::RUNS);
  return 0;
}
