// Times the merge of repeated sections that every proposal load runs on the interface thread, on
// a generated document whose every page starts with a heading from a short cycle of section names,
// as an imported PDF does when the page's running head reads as a heading, and whose other
// headings are all different: almost every page's first section repeats an earlier one, after
// many sections that repeat none. Each run puts the document afresh into a shown editor (not timed) and,
// as a load does, merges at once: it times the merge (one undo step, the editor laying out what
// it must on the way) and the events that follow it.
// It prints the median of the runs and a fingerprint of the merged text, which must not change
// when the code under it is made faster.
//
//   build/bench/merge_sections [PAGES]      (PAGES defaults to 3000)
#include "bench_editor.h"
#include "bench_support.h"
#include "screens/proposal_maker/templates/apply.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QTextDocument>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace qz;

int main(int argc, char** argv) {
  const bench::PrivateHome Home;
  QApplication App(argc, argv);
  const int Pages = argc > 1 ? std::atoi(argv[1]) : 3000;
  const QString Html = bench::repeated_sections_html(Pages);
  std::vector<double> Merge, WithEvents;
  qsizetype MergedCount = 0;
  int Characters = 0;
  QByteArray Fingerprint;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    ProposalEditor Editor;
    bench::prepare_editor(Editor);
    // As a load does: the document goes into the editor and the merge follows at once.
    Editor.setHtml(Html);
    Characters = Editor.document()->characterCount();
    const auto Start = std::chrono::steady_clock::now();
    MergedCount = template_apply::merge_duplicate_sections(Editor).size();
    Merge.push_back(bench::ms_since(Start));
    QApplication::processEvents();
    WithEvents.push_back(bench::ms_since(Start));
    Fingerprint = QCryptographicHash::hash(Editor.document()->toPlainText().toUtf8(), QCryptographicHash::Sha1).toHex();
    std::printf("run %d: merge %.1f ms, with the events after it %.1f ms\n", Run + 1, Merge.back(), WithEvents.back());
    std::fflush(stdout);
  }
  std::printf("%d pages (%d characters), %lld sections merged, text %s\n", Pages, Characters,
              static_cast<long long>(MergedCount), Fingerprint.constData());
  std::printf("merge: median %.1f ms; with the events after it: median %.1f ms\n", bench::median(Merge),
              bench::median(WithEvents));
  return 0;
}
