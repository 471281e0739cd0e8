#pragma once

// The editor of the organisation's AI writing preferences: a rail of eight panes beside a stack
// of scrolling pages, a footer with a token meter, and a live preview of what generation would
// send. The dialog starts from the profile it is given and never changes it; get_values() hands
// back the preferences its panes show.

#include "core/qt_connect.h"
#include "models/ngo_profile.h"
#include "screens/ngo_profile/dialogs.h"

#include <QDialog>
#include <QMap>
#include <QMetaObject>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTextEdit;
class QTimer;
class QVBoxLayout;

namespace qz {

class ChipField;
class ChoiceField;
class DynamicRowsTable;

// One notification that restarts the preview: who sends it, and how to connect a slot to it
// (always through the guarded connect, with the given context).
struct ChangeSignal {
  QObject* Sender = nullptr;
  std::function<QMetaObject::Connection(QObject* Context, std::function<void()> Slot)> Connect;
};

// ---- the form kit of the preference panes ----
namespace ngo_profile_dialogs {

template <class Sender, class Signal>
ChangeSignal change_signal(Sender* From, Signal Emitted) {
  return {From, [From, Emitted](QObject* Context, std::function<void()> Slot) {
            return qz::connect(From, Emitted, Context, [Slot = std::move(Slot)] { Slot(); },
                               QStringLiteral("AIPreferencesDialog.preview_change"));
          }};
}

// Always a dropdown; a non-empty InheritLabel adds a leading entry with the empty value.
ChoiceField* combo(const QStringList& Options, const QString& Current, const QString& InheritLabel = {});
// Range first, then step and the text shown at the minimum, then the value (pulled into range).
QSpinBox* spin(int Minimum, int Maximum, int Value, int Step = 1, const QString& SpecialZero = {});
// A pane's scroll area and its fields layout, which already holds the heading and, when
// Description is not empty, the caption.
std::pair<QScrollArea*, QVBoxLayout*> pane(const QString& Title, const QString& Description);
// A setting the user sees and cannot change, behind a lock.
QLabel* locked_note(const QString& Text);
// Widgets side by side, sharing the width equally.
QWidget* row(std::initializer_list<QWidget*> Widgets);
// Widgets one below the other, 4 px apart.
QWidget* stacked(std::initializer_list<QWidget*> Widgets);
QTextEdit* readonly_monospace();

// The names of the per-section rule rows: each standard section, or its sub-sections in its place.
QStringList section_names_for_rules();

}  // namespace ngo_profile_dialogs

// ---- row widgets of the repeating lists ----

class BannedTermRowWidget : public QWidget {
  Q_OBJECT
 public:
  explicit BannedTermRowWidget(const BannedTerm& Banned, QWidget* Parent = nullptr);
  BannedTerm to_model() const;
  QLineEdit* phrase_input = nullptr;
  QLineEdit* replacement_input = nullptr;
};

class GlossaryRowWidget : public QWidget {
  Q_OBJECT
 public:
  explicit GlossaryRowWidget(const GlossaryEntry& Entry, QWidget* Parent = nullptr);
  GlossaryEntry to_model() const;
  QLineEdit* acronym_input = nullptr;
  QLineEdit* expansion_input = nullptr;
};

class ProgrammeRowWidget : public QWidget {
  Q_OBJECT
 public:
  explicit ProgrammeRowWidget(const FlagshipProgramme& Programme, QWidget* Parent = nullptr);
  FlagshipProgramme to_model() const;
  QLineEdit* name_input = nullptr;
  QLineEdit* description_input = nullptr;
};

class ProofPointRowWidget : public QWidget {
  Q_OBJECT
 public:
  explicit ProofPointRowWidget(const ProofPoint& Point, QWidget* Parent = nullptr);
  ProofPoint to_model() const;
  QLineEdit* claim_input = nullptr;
  QLineEdit* figure_input = nullptr;
};

// The per-section overrides: one row per section, every cell starting on "(default)". Only rows
// with at least one set cell become rules, so an untouched matrix stores nothing.
class SectionRuleMatrix : public QWidget {
  Q_OBJECT
 public:
  struct Row {
    QString Name;
    ChoiceField* ShapeCombo = nullptr;
    QSpinBox* MinWordsSpin = nullptr;
    ChoiceField* ToneCombo = nullptr;
    ChoiceField* CreativityCombo = nullptr;
  };

  explicit SectionRuleMatrix(const AIWritingPreferences& Preferences, QWidget* Parent = nullptr);
  QList<SectionRule> to_model() const;
  // Four per row, in row order: shape, minimum words, tone, creativity.
  std::vector<ChangeSignal> change_signals() const;
  const QList<Row>& rows() const { return rows_; }

 private:
  QList<Row> rows_;
};

class AIPreferencesDialog : public QDialog, public CardDialogValues {
  Q_OBJECT
 public:
  static constexpr int RAIL_COLLAPSE_WIDTH = 900;
  // The least width of the expanded rail; it is wider when its widest row needs more.
  static constexpr int RAIL_EXPANDED_WIDTH = 150;
  static constexpr int RAIL_COLLAPSED_WIDTH = 46;
  static constexpr int PREVIEW_DEBOUNCE_MS = 250;

  struct PaneRow {
    const char16_t* Key;
    const char16_t* Icon;
    const char16_t* Label;
    const char16_t* Title;
    const char16_t* Description;
  };
  static const std::array<PaneRow, 8>& PANES();

  explicit AIPreferencesDialog(const NGOProfile& Profile, QWidget* Parent = nullptr);

  // {"AIPreferences": the preferences the panes show}; validates nothing.
  json_text::Json get_values() const override;
  // The first problem found, or none.
  std::optional<QString> validate() const;

  QListWidget* rail = nullptr;
  // The width of the expanded rail: what its widest row, with the widest annotation that row
  // can carry, takes on one line in the selected row's weight; never below RAIL_EXPANDED_WIDTH.
  int expanded_rail_width() const { return expanded_rail_width_; }
  QStackedWidget* stack = nullptr;
  QLabel* token_meter_label = nullptr;
  QPushButton* cancel_button = nullptr;
  QPushButton* save_button = nullptr;

  // voice and language
  ChoiceField* reader_choice = nullptr;
  ChoiceField* tone_choice = nullptr;
  ChoiceField* claim_strength_choice = nullptr;
  ChoiceField* narrative_voice_choice = nullptr;
  ChoiceField* sentence_length_choice = nullptr;
  ChoiceField* jargon_choice = nullptr;
  QLabel* voice_effect_label = nullptr;
  QLineEdit* language_input = nullptr;
  ChoiceField* english_variant_choice = nullptr;
  ChoiceField* spelling_choice = nullptr;
  ChoiceField* number_format_choice = nullptr;
  ChoiceField* date_format_choice = nullptr;
  ChoiceField* currency_style_choice = nullptr;
  // structure
  QSpinBox* min_words_spin = nullptr;
  QSpinBox* target_words_spin = nullptr;
  QSpinBox* min_paragraphs_spin = nullptr;
  QSpinBox* max_paragraphs_spin = nullptr;
  QSpinBox* min_sentences_spin = nullptr;
  QSpinBox* max_sentences_spin = nullptr;
  ChoiceField* list_marker_choice = nullptr;
  QCheckBox* heading_echo_checkbox = nullptr;
  SectionRuleMatrix* section_rule_matrix = nullptr;
  // vocabulary
  ChipField* preferred_terms_chip_field = nullptr;
  DynamicRowsTable* banned_terms_table = nullptr;
  QPushButton* add_banned_term_button = nullptr;
  DynamicRowsTable* glossary_table = nullptr;
  QPushButton* add_glossary_button = nullptr;
  // facts
  DynamicRowsTable* programmes_table = nullptr;
  QPushButton* add_programme_button = nullptr;
  DynamicRowsTable* proof_points_table = nullptr;
  QPushButton* add_proof_point_button = nullptr;
  ChipField* approved_figures_chip_field = nullptr;
  ChipField* nameable_partners_chip_field = nullptr;
  ChipField* do_not_mention_chip_field = nullptr;
  QTextEdit* extra_facts_edit = nullptr;
  QTextEdit* style_exemplar_edit = nullptr;
  // guardrails and model
  QCheckBox* dignity_checkbox = nullptr;
  QCheckBox* child_health_checkbox = nullptr;
  ChoiceField* creativity_choice = nullptr;
  ChoiceField* on_failure_choice = nullptr;
  QSpinBox* token_budget_spin = nullptr;
  QCheckBox* lock_seed_checkbox = nullptr;
  QSpinBox* seed_spin = nullptr;
  // preview
  QTabWidget* preview_tabs = nullptr;
  QTextEdit* system_prompt_preview = nullptr;
  QComboBox* preview_section_combo = nullptr;
  QTextEdit* user_prompt_preview = nullptr;
  QTextEdit* request_json_preview = nullptr;
  QLabel* trim_report_label = nullptr;

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  friend struct AIPreferencesDialogProbe;

  QVBoxLayout* add_pane(const QString& Key, const std::function<void(QVBoxLayout*)>& BuildFields,
                        bool AddStretch = true);
  void build_voice_pane(const AIWritingPreferences& Preferences);
  void build_language_pane(const AIWritingPreferences& Preferences);
  void build_structure_pane(const AIWritingPreferences& Preferences);
  void build_vocabulary_pane(const AIWritingPreferences& Preferences);
  void build_facts_pane(const AIWritingPreferences& Preferences);
  void build_guardrails_pane(const AIWritingPreferences& Preferences);
  void build_model_pane(const AIWritingPreferences& Preferences);
  void build_preview_pane();

  std::vector<ChangeSignal> change_signals() const;
  QMap<QString, QString> rail_annotations(const AIWritingPreferences& Preferences) const;
  void relabel_rail(const QMap<QString, QString>& Annotations);
  AIWritingPreferences draft_preferences() const;
  // Throws what the compilation throws.
  void refresh_preview();
  // The refresh of the timer and the section choice: a failure is logged and the preview keeps
  // what it showed; the next change refreshes again.
  void refresh_preview_logged();
  QString request_json(const AIWritingPreferences& Preferences, const QString& SectionName) const;
  void on_save_clicked();

  NGOProfile profile_;
  QTimer* preview_timer_ = nullptr;
  int expanded_rail_width_ = RAIL_EXPANDED_WIDTH;
};

}  // namespace qz
