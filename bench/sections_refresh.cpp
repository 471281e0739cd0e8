// Times the Sections refresh that runs 120 ms after every pause in typing or caret move, on a
// proposal of about 100 printed pages: reading the sections from the document, the caret's
// section, the movable sections, redrawing every checklist row, then the Donor Reqs tab
// (keyword and budget-cap check over the whole text) and the Answers tab.
//
//   build/bench/sections_refresh
//
// Aim: under 50 ms.
#include <nlohmann/json.hpp>

#include <QApplication>
#include <QFontDatabase>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_support.h"
#include "models/proposal.h"
#include "repositories/grant_call_repository.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/editor.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/side_panels.h"

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication App(argc, argv);
  QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  qz::proposal_maker_screen::register_screen();

  // The standard sections, then custom ones, each of twelve paragraphs and a cost table.
  QStringList Names;
  for (const qz::SectionDefinition& S : qz::proposal::STANDARD_SECTIONS()) Names << S.Name;
  QStringList Custom;
  for (int I = 1; Names.size() + Custom.size() < 34; ++I) Custom << QStringLiteral("Field Note %1").arg(QChar('A' + I));
  QString Html = QStringLiteral("<h1>Clean Water for Every School</h1><p style='page-break-after:always'>Asha Trust</p>");
  int Seed = 0;
  int Number = 0;
  for (const QString& Name : Names + Custom) {
    Html += QStringLiteral("<h1 style='page-break-before:always'>%1. %2</h1>").arg(++Number).arg(Name);
    for (int P = 0; P < 12; ++P) Html += qz::bench::paragraph_html(qz::bench::paragraph_words(++Seed));
    Html += qz::bench::cost_table_html();
  }

  qz::GrantCall Call;
  Call.Title = QStringLiteral("Water call");
  for (int I = 0; I < 12; ++I)
    Call.Checklist.push_back({{"Category", "Narrative"}, {"Text", "Describe how community health workers train villages"}});
  Call.Checklist.push_back({{"Category", "Budget"}, {"Text", "Admin cost cap 10%"}});
  qz::Proposal Record;
  Record.Title = QStringLiteral("Bench");
  Record.ContentHtml = Html;
  Record.CustomSectionNames = Custom;
  Record.GrantCallId = qz::GrantCallRepository().save(Call);
  const std::int64_t Id = qz::ProposalRepository().save(Record);

  qz::ZozozuviVazazScreen Screen;
  Screen.resize(1400, 900);
  Screen.show();
  Screen.open_saved_proposal(int(Id));
  QApplication::processEvents();
  QTextDocument& Document = *Screen.editor->document();
  std::printf("document: %d blocks, %d pages, %d checklist rows\n", Document.blockCount(), Screen.editor->page_count(),
              Screen.sections_panel->list_widget->count());

  std::vector<double> Times;
  for (int Run = 0; Run < qz::bench::RUNS; ++Run) {
    QTextCursor Caret(Document.findBlockByNumber(Document.blockCount() * (Run + 1) / (qz::bench::RUNS + 1)));
    Screen.editor->setTextCursor(Caret);
    const auto Start = std::chrono::steady_clock::now();
    Screen.refresh_sections_panel();
    Times.push_back(qz::bench::ms_since(Start));
    QApplication::processEvents();
  }
  for (double T : Times) std::printf("sections refresh: %.1f ms\n", T);
  std::printf("median of %d: %.1f ms (aim: under 50 ms)\n", qz::bench::RUNS, qz::bench::median(Times));
  return 0;
}
