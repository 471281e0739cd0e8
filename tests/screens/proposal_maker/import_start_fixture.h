#pragma once

// A proposal maker screen with a named organisation and a prompter that answers the import's
// file dialog, for the tests of starting an import and building its proposal.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QThread>

#include <algorithm>
#include <deque>

#include "core/background_task.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/maker_fixtures.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "support/proposal_maker_probe.h"
#include "support/saves_settle.h"
#include "support/temp_dir.h"
#include "widgets/event_wait.h"
#include "widgets/prompter.h"

namespace qz::test {


// Answers the file dialog with the next queued path and records every box it is asked to show.
class ImportPrompter : public Prompter {
 public:
  QString get_open_file_name(QWidget*, const QString& Caption, const QString& Directory,
                             const QString& Filter) override {
    Dialogs << Caption + "|" + Directory + "|" + Filter;
    if (Paths.empty()) return {};
    const QString Path = Paths.front();
    Paths.pop_front();
    return Path;
  }
  int ask(QWidget*, const Box& Question) override {
    // A box is shown by the interface thread alone, whichever thread met what it says.
    EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread()) << Question.Text.toStdString();
    Boxes << Question.Title + "|" + Question.Text;
    EXPECT_TRUE(Question.IsPlainText);
    EXPECT_EQ(Question.Icon, QMessageBox::Warning);
    return 0;
  }
  QMessageBox::StandardButton warning(QWidget*, const QString& Title, const QString& Text,
                                      QMessageBox::StandardButtons) override {
    Boxes << Title + "|" + Text;
    return QMessageBox::Ok;
  }
  std::deque<QString> Paths;
  QStringList Dialogs;
  QStringList Boxes;
};

class ImportStartTest : public TempDirTest {
 protected:
  void SetUp() override {
    proposal_maker_screen::register_screen();
    QSettings().clear();
    Proposals.delete_for_organization();
    save_organisation_name(QStringLiteral("Riverbank Trust"));
    Ask = std::make_shared<ImportPrompter>();
    prompter::set_current(Ask);
    Screen = std::make_unique<ZozozuviVazazScreen>();
    Screen->resize(1400, 900);
  }
  void TearDown() override {
    if (Screen && Screen->import_workflow().import_worker()) Screen->import_workflow().import_worker()->wait();
    Screen.reset();
    prompter::set_current(nullptr);
  }
  // Starts the import of Path and waits until the reading has been handled, a pass with nothing to
  // write has ended, and what it saved on the save's worker is written. A failure says which of
  // these did not come, and what the screen held then.
  testing::AssertionResult import(const QString& Path) {
    Ask->Paths.push_back(Path);
    if (!Screen->import_existing_proposal())
      return testing::AssertionFailure() << "the import did not start: "
                                         << (Screen->is_importing() ? "another import is under way" : "no import is under way")
                                         << ", the file dialog " << (Ask->Paths.empty() ? "was" : "was not") << " asked"
                                         << ", boxes shown: [" << Ask->Boxes.join(QStringLiteral(" / ")).toStdString() << "]";
    const ImportWorkflow& Import = Screen->import_workflow();
    if (!wait_until([&Import] {
          return Import.import_worker() == nullptr && !Import.is_handing_over() && !Import.is_finish_queued();
        }, 120000))
      return testing::AssertionFailure() << "the import did not end: its worker " << (Import.import_worker() ? "runs" : "ended")
                                         << ", " << (Import.is_handing_over() ? "handing over" : "not handing over") << ", "
                                         << (Import.is_finish_queued() ? "its finish queued" : "no finish queued");
    if (!saves_settle(Screen->open_proposal()))
      return testing::AssertionFailure() << "the import's saves did not settle: "
                                         << background::running_count(&Screen->open_proposal()) << " running, "
                                         << (Screen->open_proposal().has_unsaved_changes() ? "changes unsaved" : "nothing unsaved");
    return testing::AssertionSuccess();
  }
  // Waits until an import under way, or a reading asked for again (the editor's "Read as"
  // entries), has been handed over, the pass that follows it has ended, its tidy too, and what
  // they saved is written: the tidy runs on turns of its own after the buttons are enabled again,
  // and edits and saves the text.
  bool import_settles() {
    return wait_until(
               [this] {
                 return buttons_enabled() && !Screen->is_importing() && !Screen->import_workflow().is_finish_queued();
               },
               120000) &&
           saves_settle(Screen->open_proposal());
  }
  QString status() const { return probe(*Screen).ai_action_label()->text(); }
  QStringList version_labels(std::int64_t Id) const {
    std::vector<ProposalVersion> Versions = Proposals.list_versions(Id);
    std::sort(Versions.begin(), Versions.end(),
              [](const ProposalVersion& A, const ProposalVersion& B) { return A.VersionNumber < B.VersionNumber; });
    QStringList Labels;
    for (const ProposalVersion& V : Versions) Labels << V.Label;
    return Labels;
  }
  bool buttons_enabled() const {
    return probe(*Screen).import_button()->isEnabled() && probe(*Screen).empty_state_import_button()->isEnabled();
  }

  ProposalRepository Proposals;
  NGOProfileRepository Profiles;
  std::shared_ptr<ImportPrompter> Ask;
  std::unique_ptr<ZozozuviVazazScreen> Screen;
};

}  // namespace qz::test
