// Times the source outline of one imported document: build_source_outline (cover, heading tree,
// block descriptions, masking, paragraph patterns, names and topics) and the drop of its text;
// the import itself is done once, outside the timing.
// Run by hand: build/bench/import_outline [FILE]; the default is the 33-page corpus proposal.
#include "bench_support.h"
#include "services/import/plan/outline.h"
#include "services/import/readers/proposal_import.h"

#include <QFileInfo>
#include "bench_import.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

using namespace qz;

int main(int argc, char** argv) {
  qz::bench::PrivateHome Home;
  QGuiApplication App(argc, argv);
  const QString Path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                : bench::default_import_path();
  const std::optional<ImportedProposal> Loaded = bench::import_once(Path);
  if (!Loaded) return 1;
  const ImportedProposal& Imported = *Loaded;
  std::vector<double> Times;
  SourceOutline Outline;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    const auto Start = std::chrono::steady_clock::now();
    Outline = import_outline::build_source_outline(Imported);
    import_outline::drop_source_text(Outline);
    Times.push_back(bench::ms_since(Start));
  }
  std::printf("outline of %s (%d pages, %zu blocks, %zu sections): median %.1f ms over %d runs\n",
              qPrintable(QFileInfo(Path).fileName()), Outline.Page.Count, Imported.Blocks.size(),
              import_outline::walk(std::as_const(Outline.Sections)).size(), bench::median(Times), bench::RUNS);
  return 0;
}
