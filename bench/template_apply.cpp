// Times applying a catalogue template to a long proposal, on a generated document whose every
// page starts with a heading from a short cycle of section names (most repeat an earlier one and
// merge) and whose other headings are all different. The screen applies the template to a copy
// on a worker and takes the finished text into the editor; it prints what that costs the
// interface thread (the copy, then the text taken in and the editor laying it out) beside the
// worker's time, and, as the floors, the whole application made on the editor's own document and
// a plain load of the same document (the editor laying the whole text out once).
//
//   build/bench/template_apply [PAGES]      (PAGES defaults to 600)
#include "bench_editor.h"
#include "bench_support.h"
#include "models/ngo_profile.h"
#include "models/proposal.h"
#include "repositories/proposal_template_repository.h"
#include "screens/proposal_maker/templates/apply.h"
#include "services/document/clone.h"
#include "services/visuals/store.h"

#include <QApplication>
#include <QDir>
#include <QTextDocument>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace qz;

int main(int argc, char** argv) {
  const bench::PrivateHome Home;
  QApplication App(argc, argv);
  const int Pages = argc > 1 ? std::atoi(argv[1]) : 600;
  const QString Html = bench::repeated_sections_html(Pages);
  const ProposalTemplate Template = *ProposalTemplateRepository().get_by_id(QStringLiteral("T061"));
  const NGOProfile Profile;
  const ThemeDefinition& Theme = proposal::lookup_theme(Template.Theme);
  const VisualStore Store(QDir::temp().filePath(QStringLiteral("quillora_bench_visuals")));
  const QSizeF PageSize(600, 800);
  std::vector<double> Copying, TakingIn, Worker, InPlace, Load;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    ProposalEditor Editor;
    bench::prepare_editor(Editor);
    auto Start = std::chrono::steady_clock::now();
    Editor.setHtml(Html);
    QApplication::processEvents();
    Load.push_back(bench::ms_since(Start));

    // As the screen does it.
    Start = std::chrono::steady_clock::now();
    std::unique_ptr<QTextDocument> Copy(document_clone::clone_for_worker(*Editor.document()));
    Copy->moveToThread(nullptr);
    Copying.push_back(bench::ms_since(Start));
    QThread* const Gui = QThread::currentThread();
    std::unique_ptr<QThread> Work(QThread::create([&] {
      const auto Begun = std::chrono::steady_clock::now();
      Copy->moveToThread(QThread::currentThread());
      template_apply::apply_template(*Copy, Editor.writing_rules(), Template, Profile, nullptr, Theme,
                                     QStringLiteral("Bench"), &Store, PageSize);
      Copy->moveToThread(Gui);
      Worker.push_back(bench::ms_since(Begun));
    }));
    Work->start();
    Work->wait();
    Start = std::chrono::steady_clock::now();
    Editor.take_text_of(*Copy);
    QApplication::processEvents();
    TakingIn.push_back(bench::ms_since(Start));

    // The whole application on the editor's own document.
    Editor.setHtml(Html);
    QApplication::processEvents();
    Start = std::chrono::steady_clock::now();
    template_apply::apply_template(Editor, Template, Profile, nullptr, Theme, QStringLiteral("Bench"), &Store, PageSize);
    QApplication::processEvents();
    InPlace.push_back(bench::ms_since(Start));
    std::printf("run %d: interface thread %.1f + %.1f ms, worker %.1f ms; in place %.1f ms; load %.1f ms\n", Run + 1,
                Copying.back(), TakingIn.back(), Worker.back(), InPlace.back(), Load.back());
    std::fflush(stdout);
  }
  std::printf("%d pages: interface thread median %.1f ms (copy %.1f, text taken in %.1f), worker %.1f ms\n", Pages,
              bench::median(Copying) + bench::median(TakingIn), bench::median(Copying), bench::median(TakingIn),
              bench::median(Worker));
  std::printf("floors: the application in place %.1f ms; a load of the same text %.1f ms\n", bench::median(InPlace),
              bench::median(Load));
  return 0;
}
