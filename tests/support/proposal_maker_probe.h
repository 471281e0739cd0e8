#pragma once

// Finds the proposal maker's widgets as a user would see them: by the name each one is given where
// it is built, not through the screen's own members. A test that reaches a widget this way keeps
// working however the screen holds it.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QWidget>

#include <source_location>
#include <stdexcept>
#include <string>

#include "screens/proposal_maker/answers/panel.h"
#include "screens/proposal_maker/budget/panel.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/panels/right_panel_rail.h"
#include "screens/proposal_maker/panels/sections_checklist.h"
#include "support/wait.h"
#include "widgets/feedback.h"
#include "widgets/hover_bold_tab_widget.h"

namespace qz::test {

// The one widget of type W named ObjectName under Root. None or more than one fails the test with
// the name that was looked for (and ends it: the caller has nothing to work on).
template <class W>
W& part(const QWidget& Root, const char* ObjectName) {
  const QList<W*> Found = Root.findChildren<W*>(QString::fromLatin1(ObjectName));
  if (Found.size() == 1) return *Found.front();
  const std::string Message = (Found.isEmpty() ? std::string("no widget named \"") : std::string("several widgets named \"")) +
                              ObjectName + "\" of the expected type under \"" +
                              Root.objectName().toStdString() + "\"";
  ADD_FAILURE() << Message;
  throw std::runtime_error(Message);
}

// The proposal maker's widgets that tests look at or use, each found afresh on every call.
class ProposalMakerProbe {
 public:
  explicit ProposalMakerProbe(const QWidget& Screen) : screen_(Screen) {}

  // Header bar.
  QFrame* header_bar() const { return find<QFrame>("ProposalHeaderBar"); }
  QWidget* header_identity_group() const { return find<QWidget>("ProposalHeaderIdentityGroup"); }
  QWidget* header_open_group() const { return find<QWidget>("ProposalHeaderOpenGroup"); }
  QLineEdit* title_input() const { return find<QLineEdit>("ProposalTitleField"); }
  QComboBox* grant_call_combo() const { return find<QComboBox>("ProposalGrantCallCombo"); }
  QComboBox* ngo_profile_combo() const { return find<QComboBox>("ProposalProfileCombo"); }
  QComboBox* open_proposal_combo() const { return find<QComboBox>("ProposalOpenCombo"); }
  QPushButton* new_blank_button() const { return find<QPushButton>("ProposalNewBlankButton"); }
  QPushButton* templates_button() const { return find<QPushButton>("ProposalTemplatesButton"); }
  QPushButton* import_button() const { return find<QPushButton>("ProposalImportButton"); }

  // Ribbon.
  QComboBox* font_family_combo() const { return find<QComboBox>("ProposalFontFamilyCombo"); }
  QComboBox* font_size_combo() const { return find<QComboBox>("ProposalFontSizeCombo"); }
  QPushButton* bold_button() const { return find<QPushButton>("ProposalBoldButton"); }
  QPushButton* italic_button() const { return find<QPushButton>("ProposalItalicButton"); }
  QPushButton* underline_button() const { return find<QPushButton>("ProposalUnderlineButton"); }
  QPushButton* insert_page_button() const { return find<QPushButton>("ProposalInsertPageButton"); }
  QLabel* ai_status_chip() const { return find<QLabel>("ProposalAiStatusChip"); }
  QPushButton* ai_polish_all_button() const { return find<QPushButton>("ProposalAiPolishAllButton"); }
  QPushButton* clear_ai_labels_button() const { return find<QPushButton>("ProposalClearAiLabelsButton"); }
  QPushButton* header_footer_button() const { return find<QPushButton>("ProposalHeaderFooterButton"); }
  QPushButton* theme_button() const { return find<QPushButton>("ProposalThemeButton"); }
  QPushButton* preview_button() const { return find<QPushButton>("ProposalPreviewButton"); }
  QPushButton* save_version_button() const { return find<QPushButton>("ProposalSaveVersionButton"); }
  QPushButton* history_button() const { return find<QPushButton>("ProposalHistoryButton"); }
  QPushButton* export_button() const { return find<QPushButton>("ProposalExportButton"); }
  // Whether an export's file is being written: the export command waits for it, its button
  // disabled, until what the export says is shown.
  bool is_exporting() const { return !export_button()->isEnabled(); }

  // The card shown while no proposal is open.
  QWidget* empty_state_widget() const { return find<QWidget>("ProposalEmptyState"); }
  QLabel* empty_state_title_label() const { return find<QLabel>("ProposalEmptyTitle"); }
  QLabel* empty_state_text_label() const { return find<QLabel>("ProposalEmptyText"); }
  QPushButton* empty_state_new_button() const { return find<QPushButton>("ProposalEmptyNewButton"); }
  QPushButton* empty_state_templates_button() const { return find<QPushButton>("ProposalEmptyTemplatesButton"); }
  QPushButton* empty_state_import_button() const { return find<QPushButton>("ProposalEmptyImportButton"); }

  // The editor and the side panel beside it.
  QSplitter* editor_splitter() const { return find<QSplitter>("ProposalEditorSplitter"); }
  ProposalEditor* editor() const { return find<ProposalEditor>("ProposalEditor"); }
  QFrame* right_panel_frame() const { return find<QFrame>("ProposalSidePanel"); }
  QPushButton* collapse_panel_button() const { return find<QPushButton>("ProposalCollapsePanelButton"); }
  HoverBoldTabWidget* right_tabs() const { return find<HoverBoldTabWidget>("ProposalRightTabs"); }
  SectionsPanel* sections_panel() const { return find<SectionsPanel>("ProposalSectionsPanel"); }
  DonorReqsPanel* donor_reqs_panel() const { return find<DonorReqsPanel>("ProposalDonorReqsPanel"); }
  BudgetPanel* budget_panel() const { return find<BudgetPanel>("ProposalBudgetPanel"); }
  AnswerPanel* answer_panel() const { return find<AnswerPanel>("ProposalAnswerPanel"); }
  // Where each page sits among the side panel's tabs.
  int donor_reqs_tab_index() const { return right_tabs()->indexOf(donor_reqs_panel()); }
  int budget_tab_index() const { return right_tabs()->indexOf(budget_panel()); }
  int answers_tab_index() const { return right_tabs()->indexOf(answer_panel()); }
  // Whether the Sections list lets its rows be dragged: off while a writer holds the order.
  bool is_section_drag_enabled() const { return sections_panel()->list_widget->dragEnabled(); }
  // The badge each row of the Sections list shows while a batch writes, by section name; rows
  // without one are left out.
  QMap<QString, QString> shown_generation_badges() const {
    QMap<QString, QString> Badges;
    const SectionsListWidget& List = *sections_panel()->list_widget;
    for (int I = 0; I < List.count(); ++I) {
      const auto* Row = qobject_cast<const SectionRowWidget*>(List.itemWidget(List.item(I)));
      if (Row == nullptr) continue;
      const QString Badge = sections_panel()->badge_of(Row->Name);
      if (!Badge.isEmpty()) Badges.insert(Row->Name, Badge);
    }
    return Badges;
  }

  // The rail shown in place of the collapsed side panel.
  QWidget* right_rail_column() const { return find<QWidget>("ProposalRightRailColumn"); }
  RightPanelRail* right_panel_rail() const { return find<RightPanelRail>("ProposalRightPanelRail"); }
  QPushButton* expand_panel_button() const { return find<QPushButton>("ProposalExpandPanelButton"); }

  // Status band.
  QLabel* autosave_label() const { return find<QLabel>("AutosaveLabel"); }
  QLabel* word_count_label() const { return find<QLabel>("ProposalWordCountLabel"); }
  QLabel* tone_label() const { return find<QLabel>("ProposalToneLabel"); }
  QPushButton* ghost_toggle_button() const { return find<QPushButton>("ProposalGhostToggleButton"); }
  QLabel* ai_action_label() const { return find<QLabel>("ProposalActionLabel"); }
  QLabel* donor_reqs_warning_label() const { return find<QLabel>("ProposalDonorReqsWarningLabel"); }
  QSlider* zoom_slider() const { return find<QSlider>("ProposalZoomSlider"); }
  QPushButton* zoom_reset_button() const { return find<QPushButton>("ProposalZoomResetButton"); }
  // The screen's one banner: it says why the open proposal could not be saved.
  Banner* save_failure_banner() const { return find<Banner>("Banner"); }

 private:
  template <class W>
  W* find(const char* ObjectName) const {
    return &part<W>(screen_, ObjectName);
  }

  const QWidget& screen_;
};

inline ProposalMakerProbe probe(const QWidget& Screen) { return ProposalMakerProbe(Screen); }

// Waits until no export of Screen is being written: its file is written or its failure is said,
// and what the export says (the toast, the box) is shown. An export that never started ends at
// once.
inline bool export_ends(const QWidget& Screen, int TimeoutMs = GENEROUS_WAIT_MS,
                        const std::source_location& Where = std::source_location::current()) {
  return wait_until([&Screen] { return !probe(Screen).is_exporting(); }, TimeoutMs, "the export to end", Where);
}

}  // namespace qz::test
