#pragma once

#include <QPointer>

class QLabel;
class QTabWidget;

namespace qz {

class AnswerPanel;
class BudgetPanel;
class DonorReqsPanel;
class ProposalEditor;
class SectionsPanel;

// The widgets the side panel actions drive, built by the screen after the part and filled in by
// that build: the four tabs' panels, the status band's donor requirements warning and the editor
// whose document they read and write.
struct SidePanelWidgets {
  ProposalEditor* editor = nullptr;
  SectionsPanel* sections_panel = nullptr;
  DonorReqsPanel* donor_reqs_panel = nullptr;
  BudgetPanel* budget_panel = nullptr;
  // Held weakly: a late refresh while the screen is torn down finds it gone.
  QPointer<AnswerPanel> answer_panel;
  int donor_reqs_tab_index = -1;
  int budget_tab_index = -1;
  int answers_tab_index = -1;
  QLabel* donor_reqs_warning_label = nullptr;
  // The tabs the panels sit in, laid out by the right panel; only read: which tab is in front.
  const QTabWidget* right_tabs = nullptr;
};

}  // namespace qz
