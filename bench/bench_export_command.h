#pragma once

// The export command as a user gives it, on the proposal maker screen: the stored proposal is
// opened (its text read and laid out in the editor), then its Export button is clicked, the
// format chosen, the file named and every question answered with "export anyway", RUNS times.
// Each run is timed from the click until the command is there again (its button enabled, the
// toast shown), with the longest time the window went without answering meanwhile: the click's
// own turn and each turn of the event loop after it.

#include <QApplication>
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench_screen.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "widgets/prompter.h"

namespace qz::bench {

// Chooses the menu entry that starts with Entry, names the file Path and exports anyway.
class ExportCommandPrompter : public Prompter {
 public:
  ExportCommandPrompter(QString Entry, QString Path) : entry_(std::move(Entry)), path_(std::move(Path)) {}
  QAction* exec_menu(QMenu* Menu, const QPoint&) override {
    for (QAction* Each : Menu->actions())
      if (Each->text().startsWith(entry_)) return Each;
    return nullptr;
  }
  QString get_save_file_name(QWidget*, const QString&, const QString&, const QString&) override { return path_; }
  QMessageBox::StandardButton warning(QWidget*, const QString& Title, const QString&,
                                      QMessageBox::StandardButtons) override {
    std::printf("asked \"%s\": exported anyway\n", qPrintable(Title));
    return QMessageBox::Yes;
  }
  // "Export anyway" over "Review".
  int choose(QWidget*, QMessageBox::Icon, const QString&, const QString&,
             const std::vector<std::pair<QString, QMessageBox::ButtonRole>>&) override {
    return 1;
  }
  void information(QWidget*, const QString& Title, const QString& Text) override {
    std::printf("the export did not start: %s (%s)\n", qPrintable(Title), qPrintable(Text));
  }
  void critical(QWidget*, const QString&, const QString& Text, const QString& Detail) override {
    std::printf("the export failed: %s (%s)\n", qPrintable(Text), qPrintable(Detail));
  }

 private:
  QString entry_;
  QString path_;
};

struct CommandTiming {
  double Ms = 0;
  double LongestTurnMs = 0;
  // The click's own turn: the checks and the version, on the interface thread.
  double ClickMs = 0;
};

// The medians of RUNS export commands of Record as the menu entry that starts with Entry, into
// Path, on a screen of 1400 x 900.
inline CommandTiming time_export_command(const Proposal& Record, const QString& Entry, const QString& Path) {
  proposal_maker_screen::register_screen();
  save_batch_profile();
  const std::int64_t Id = ProposalRepository().save(Record);
  prompter::set_current(std::make_shared<ExportCommandPrompter>(Entry, Path));
  std::vector<double> Whole;
  std::vector<double> Longest;
  std::vector<double> Click;
  {
    ZozozuviVazazScreen Screen;
    Screen.resize(1400, 900);
    Screen.show();
    Screen.open_saved_proposal(int(Id));
    while (Screen.is_reading_text()) QApplication::processEvents();
    settle(Screen, 800, 120000, 50);
    auto* Button = Screen.findChild<QPushButton*>(QStringLiteral("ProposalExportButton"));
    for (int Run = 0; Run < RUNS; ++Run) {
      const auto Start = std::chrono::steady_clock::now();
      Button->click();
      Click.push_back(ms_since(Start));
      double LongestMs = Click.back();
      while (!Button->isEnabled()) {
        const auto Turn = std::chrono::steady_clock::now();
        QApplication::processEvents();
        LongestMs = std::max(LongestMs, ms_since(Turn));
      }
      Whole.push_back(ms_since(Start));
      Longest.push_back(LongestMs);
      settle(Screen, 300, 60000, 20);
    }
  }
  prompter::set_current(nullptr);
  return {median(Whole), median(Longest), median(Click)};
}

}  // namespace qz::bench
