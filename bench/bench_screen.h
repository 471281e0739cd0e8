#pragma once

#include <QApplication>
#include <QObject>
#include <QTextDocument>

#include <chrono>
#include <cstdio>

#include "bench_support.h"
#include "core/qt_connect.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/generation/ai_writing.h"
#include "services/ai/text_provider.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/panels/side_panels.h"
#include "screens/proposal_maker/proposal_maker_screen.h"

namespace qz::bench {

// The screen's editor and checklist, found by the names they are built with, as a user's tools
// would find them.
inline ProposalEditor* editor_of(ZozozuviVazazScreen& Screen) {
  return Screen.findChild<ProposalEditor*>(QStringLiteral("ProposalEditor"));
}
inline SectionsPanel* sections_of(ZozozuviVazazScreen& Screen) {
  return Screen.findChild<SectionsPanel*>(QStringLiteral("ProposalSectionsPanel"));
}

// Lets the screen's timers run out after a batch (the page rules, the placeholder refresh, the
// autosave): returns once the document has not changed for QuietMs and no save is pending, or
// after LimitMs.
inline void settle(ZozozuviVazazScreen& Screen, int QuietMs, int LimitMs, int PollMs) {
  int Changes = 0;
  QObject Counter;
  qz::connect(editor_of(Screen)->document(), &QTextDocument::contentsChange, &Counter, [&Changes] { ++Changes; });
  int Seen = Changes;
  auto QuietSince = std::chrono::steady_clock::now();
  const auto Start = QuietSince;
  while (ms_since(Start) < LimitMs) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, PollMs);
    if (Changes != Seen || Screen.open_proposal().has_unsaved_changes()) {
      Seen = Changes;
      QuietSince = std::chrono::steady_clock::now();
    } else if (ms_since(QuietSince) >= QuietMs) {
      return;
    }
  }
  std::printf("the screen did not settle within %d s\n", LimitMs / 1000);
}

// The organisation the drafting benches write for: enough of a profile for every section.
inline void save_batch_profile() {
  NGOProfileRepository Profiles;
  NGOProfile P = Profiles.get_or_create();
  P.NGOName = QStringLiteral("River Valley Trust");
  P.State = QStringLiteral("Jharkhand");
  P.Districts = {QStringLiteral("Ranchi"), QStringLiteral("Khunti")};
  P.Mission = QStringLiteral("To keep every girl in the river valley in school until she finishes class twelve.");
  P.FocusAreas = {QStringLiteral("Education"), QStringLiteral("Health")};
  P.AnnualBudget = QStringLiteral("\u20B91.2 crore");
  P.ImpactMetrics = {ImpactMetric{QStringLiteral("girls enrolled"), QStringLiteral("4,200")},
                     ImpactMetric{QStringLiteral("villages"), QStringLiteral("36")}};
  P.TeamMembers = {TeamMember{QStringLiteral("Asha Devi"), QStringLiteral("Director")}};
  P.Milestones = {Milestone{QStringLiteral("2004"), QStringLiteral("Founded")},
                  Milestone{QStringLiteral("2019"), QStringLiteral("State award")}};
  Profiles.save(P);
}

// The nine sections a drafting bench writes in one batch.
inline QStringList batch_sections() {
  return {QStringLiteral("Executive Summary"), QStringLiteral("Project Overview"), QStringLiteral("Problem Statement"),
          QStringLiteral("Objectives"),        QStringLiteral("Beneficiaries"),    QStringLiteral("Methodology"),
          QStringLiteral("Timeline"),          QStringLiteral("Budget"),           QStringLiteral("M&E")};
}

// A new stored proposal "Batch <Run>" open on Screen (shown at 1400 x 900, drafting offline) with
// the batch's sections ticked, ready for the click on Generate.
inline void open_batch_proposal(ZozozuviVazazScreen& Screen, int Run) {
  Proposal Record;
  Record.Title = QStringLiteral("Batch %1").arg(Run);
  const std::int64_t Id = ProposalRepository().save(Record);
  Screen.ai_writing().set_provider_source([] { return std::make_shared<OfflineTextProvider>(); });
  Screen.resize(1400, 900);
  Screen.show();
  Screen.open_saved_proposal(int(Id));
  QApplication::processEvents();
  sections_of(Screen)->select_sections(batch_sections());
}

}  // namespace qz::bench
