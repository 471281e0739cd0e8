// Times what Call Intake does while the window waits: reading a call document, filling the form
// from it and judging its checklist, for the NOFO Word document and the largest corpus PDF; and
// one refresh of a 100-line checklist after one of its points changed, as after a pause in typing.
//
//   build/bench/call_intake
//
// Aims: a document under 300 ms; the 100-line refresh under 50 ms.
#include "bench_support.h"
#include "repositories/grant_call_repository.h"
#include "repositories/ngo_profile_repository.h"
#include "screens/grant_call_intake/form.h"
#include "services/import/readers/text_extractor.h"
#include "screens/grant_call_intake/requirement_card.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>
#include "utils/build_paths.h"

namespace {
using qz::bench::median;
using qz::bench::ms_since;

// The debounce's timeout, run at once: checklist, goal suggestion, unsaved check.
void run_refresh(qz::GrantCallForm& Form) {
  Form.key_points_timer()->stop();
  QMetaObject::invokeMethod(Form.key_points_timer(), "timeout", Qt::DirectConnection);
}
}  // namespace

int main(int argc, char** argv) {
  qz::bench::PrivateHome Home;
  QApplication App(argc, argv);
  const QString Db = Home.file_path(QStringLiteral("proposals.db"));
  auto Calls = std::make_shared<qz::GrantCallRepository>(Db);
  auto Profiles = std::make_shared<qz::NGOProfileRepository>(Db);
  qz::GrantCallForm Form(Calls, QString(), nullptr, Profiles);
  Form.resize(1200, 900);
  Form.show();
  QCoreApplication::processEvents();

  const QString Corpus = QString::fromUtf8(qz::build_paths::source_dir()) + QStringLiteral("/tests/corpus/");
  for (const char* File : {"docx/hhs-nofo_lists.docx", "pdf/ogrants_reisinger_alexander_2022_nsf.pdf"}) {
    std::vector<double> Read, Fill, Total;
    for (int Run = 0; Run < qz::bench::RUNS; ++Run) {
      const auto Start = std::chrono::steady_clock::now();
      const QString Text = qz::document_text_extractor::extract_text(Corpus + QString::fromLatin1(File));
      Read.push_back(ms_since(Start));
      const auto FillStart = std::chrono::steady_clock::now();
      Form.apply_extraction(Text);
      run_refresh(Form);
      Fill.push_back(ms_since(FillStart));
      Total.push_back(ms_since(Start));
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
    std::printf("%-48s read %7.1f ms  fill+checklist %7.1f ms  total %7.1f ms  (%zu points)\n", File, median(Read),
                median(Fill), median(Total), Form.checklist_items().size());
  }

  QStringList Lines;
  const QStringList Kinds{QStringLiteral("Submit audited accounts for the last %1 years"),
                          QStringLiteral("The organisation must be registered for at least %1 years"),
                          QStringLiteral("Budget must not exceed %1 lakh"),
                          QStringLiteral("Apply before the deadline, item %1"),
                          QStringLiteral("Share a safeguarding policy, annex %1")};
  for (int I = 0; I < 100; ++I) Lines << Kinds[I % Kinds.size()].arg(I + 1);
  Form.key_points_text_edit->setPlainText(Lines.join(u'\n'));
  std::vector<double> Refresh;
  run_refresh(Form);  // the first showing builds every card
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  for (int Run = 0; Run < qz::bench::RUNS; ++Run) {
    // As after a pause in typing: one point changed since the last refresh.
    Lines[Run * 7] += QStringLiteral(" now");
    Form.key_points_text_edit->setPlainText(Lines.join(u'\n'));
    const auto Start = std::chrono::steady_clock::now();
    run_refresh(Form);
    Refresh.push_back(ms_since(Start));
    // The replaced cards go when control returns to the event loop, as in the program.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  std::vector<double> Judge;
  for (int Run = 0; Run < qz::bench::RUNS; ++Run) {
    const auto Start = std::chrono::steady_clock::now();
    const qz::EligibilityContext Context = Form.eligibility_context();
    for (const QString& Line : Lines) qz::eligibility_check::evaluate_requirement(Line, Context);
    Judge.push_back(ms_since(Start));
  }
  std::vector<double> Bare;
  for (int Run = 0; Run < qz::bench::RUNS; ++Run) {
    const auto Start = std::chrono::steady_clock::now();
    std::vector<qz::RequirementCard*> Made;
    for (const QString& Line : Lines)
      Made.push_back(new qz::RequirementCard(Line, Line, QStringLiteral("Budget"), QStringLiteral("#777"),
                                             QStringLiteral("unknown"), QStringLiteral("Why."), false));
    Bare.push_back(ms_since(Start));
    for (auto* Card : Made) delete Card;
  }
  std::printf("  100 cards built unparented: %.1f ms\n", median(Bare));
  std::printf("  of which judging 100 points: %.1f ms\n", median(Judge));
  std::printf("100-line checklist refresh: %.1f ms (%zu cards)\n", median(Refresh), Form.checklist_items().size());
  return 0;
}
