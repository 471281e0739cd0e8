#pragma once

#include "models/proposal_template.h"

#include <QDialog>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollArea;
class QHBoxLayout;

namespace qz {

class Banner;
class ProposalTemplateRepository;

// For a template: each section's 1-based position, in order, and whether the open proposal
// already has that section.
using TemplatePlanFunction = std::function<QMap<int, bool>(const ProposalTemplate&)>;

namespace template_picker {

inline constexpr int MIN_DIALOG_WIDTH = 980;
inline constexpr int MIN_DIALOG_HEIGHT = 620;
inline constexpr int LIST_STRETCH = 42;
inline constexpr int DETAIL_STRETCH = 58;
inline constexpr int TEMPLATE_ID_ROLE = Qt::UserRole;
inline constexpr const char* ACTION_NEW = "new";
inline constexpr const char* ACTION_APPLY = "apply";
extern const char* const SEARCH_PLACEHOLDER;
extern const char* const FUNDER_FORMAT_LABEL;
extern const char* const BEST_PRACTICE_LABEL;
extern const char* const USE_BUTTON_LABEL;
extern const char* const NEW_PROPOSAL_LABEL;
extern const char* const APPLY_LABEL;
extern const char* const EMPTY_LIST_TEXT;
extern const char* const APPLY_NOTE;

// Visual kind key to the glyph the structure preview shows before its label; a kind not listed
// gets "◆".
const std::vector<std::pair<QString, QString>>& VISUAL_GLYPHS();

// A catalogue number of at least three digits: 7 gives "#007", 1234 "#1234".
QString number_text(int Number);
// An ISO date as "5 Mar 2025"; any other text unchanged.
QString readable_checked_on(const QString& CheckedOn);
// Whether a funder's source address may be opened: http or https with a host, nothing else.
bool is_openable_source_url(const QString& Address);

}  // namespace template_picker

// The modal "Templates" dialog: the catalogue as a searchable, filterable list and, beside it,
// what the chosen template builds (set against the open proposal when one is open). It changes
// nothing: it hands back the chosen template's Id and what to do with it. Building it reads the
// catalogue and throws TemplateCatalogueError when that cannot be read.
class TemplatePickerDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr const char* ACTION_NEW = template_picker::ACTION_NEW;
  static constexpr const char* ACTION_APPLY = template_picker::ACTION_APPLY;

  TemplatePickerDialog(const ProposalTemplateRepository& Repository, QWidget* Parent = nullptr,
                       TemplatePlanFunction PlanForCurrent = {}, QString CurrentTitle = {});

  // The results, read after an Accepted run: ACTION_NEW or ACTION_APPLY (ACTION_NEW until an
  // action is taken) and the chosen template's Id (empty until then).
  QString selected_action = QString::fromLatin1(ACTION_NEW);
  QString selected_template_id;

  // The structure preview of Template: cover, Contents, every section and the running header
  // and footer, with the kept / added marks when Present is given.
  static QString structure_html(const ProposalTemplate& Template,
                                const std::optional<QMap<int, bool>>& Present = std::nullopt);

  // The list's search and refill, the selection and the two actions; public so checks can
  // drive them as the widgets do.
  void reload();
  void on_selection_changed(QListWidgetItem* Current, QListWidgetItem* Previous = nullptr);
  void on_use_clicked();
  void on_primary_clicked();
  void show_template(const std::optional<ProposalTemplate>& Template);
  QString checked_on_text() const;
  const std::optional<ProposalTemplate>& current() const { return current_; }

  QLineEdit* search_field = nullptr;
  QComboBox* category_filter = nullptr;
  QCheckBox* funder_only_check = nullptr;
  QLabel* count_label = nullptr;
  QListWidget* template_list = nullptr;
  QLabel* empty_label = nullptr;
  QPushButton* new_button = nullptr;
  QPushButton* use_button = nullptr;
  QLabel* apply_summary_label = nullptr;
  QLabel* name_label = nullptr;
  QLabel* meta_label = nullptr;
  Banner* verify_banner = nullptr;
  QLabel* tip_label = nullptr;
  QLabel* structure_label = nullptr;
  QLabel* source_label = nullptr;

 private:
  void build_ui();
  QHBoxLayout* build_filter_row();
  QWidget* build_list_pane();
  QHBoxLayout* build_footer();
  QScrollArea* build_detail_pane();
  void on_source_link_activated(const QString& Address);

  TemplatePlanFunction plan_for_current_;
  // The open proposal's title, kept as it was handed over.
  QString current_title_;
  const ProposalTemplateRepository& repository_;
  QList<ProposalTemplate> templates_;
  std::optional<ProposalTemplate> current_;
  QString primary_label_;
};

}  // namespace qz
