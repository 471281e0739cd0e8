#pragma once

#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "core/unsaved_work.h"
#include "models/budget.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPoint;
class QPushButton;
class QTableWidget;

namespace qz {

class BudgetRepository;

namespace budget_templates {
inline constexpr int TEMPLATE_ID_ROLE = Qt::UserRole;
inline constexpr int COLUMN_CATEGORY = 0;
inline constexpr int COLUMN_PERCENT = 1;
inline constexpr int COLUMN_LOCK = 2;
inline constexpr int LIST_MIN_WIDTH = 240;
inline constexpr int LIST_MAX_WIDTH = 320;
inline constexpr int CATEGORY_ROW_HEIGHT_PX = 40;
inline constexpr int PERCENT_COLUMN_DEFAULT_WIDTH = 150;
inline constexpr int LOCK_COLUMN_DEFAULT_WIDTH = 64;
inline constexpr int COLUMN_MIN_WIDTH = 48;
inline constexpr const char* TOTAL_ROOM = "room";
inline constexpr const char* TOTAL_FULL = "full";
inline constexpr const char* TOTAL_OVER = "over";
inline constexpr double TOTAL_TOLERANCE = 0.05;
const QStringList& COLUMN_HEADERS();

// "room" below 100 − 0.05, "full" up to 100 + 0.05, "over" above.
QString total_percent_state(double Total);
// The selected row in the accent colours, whether or not the view has focus.
QString selected_row_stylesheet(const QString& Selector);
}  // namespace budget_templates

// Page 4: the organisation's library of budget templates (categories with default shares and
// locks, never amounts). A list of templates on the left, the open template's category table on
// the right. Edits live in the table until saved; leaving the template saves them first.
class BudgetTemplatesScreen : public QWidget, public SavesPendingWork {
  Q_OBJECT
 public:
  // What the user can change in a category list: name, share to 4 places, lock.
  using Signature = std::vector<std::tuple<QString, double, bool>>;

  explicit BudgetTemplatesScreen(QWidget* Parent = nullptr);
  ~BudgetTemplatesScreen() override;

  // Re-reads the templates; the first becomes the open one, or the empty state shows.
  virtual void refresh();
  // Saves the open template's table when it differs from the stored categories; the name of the
  // template when the save was refused.
  QStringList save_pending_changes() override;
  // "budget template “<name>” in Budget", or "changes in Budget" with no template open.
  QString unsaved_work_name() const override;

  static QString list_label(const BudgetTemplate& Template);
  static Signature category_signature(const std::vector<BudgetTemplateCategory>& Categories);
  // (Category, Default %) widths for a viewport Available px wide; reads only the stored shares.
  std::pair<int, int> column_widths_for(int Available) const;
  void reset_category_column_widths();
  void apply_column_layout();
  int max_column_width(int LogicalIndex) const;
  void select_template(std::optional<std::int64_t> TemplateId);
  std::vector<BudgetTemplateCategory> collect_categories() const;
  double total_percent() const;
  double percent_at(int Row) const;
  const std::optional<BudgetTemplate>& open_template() const { return template_; }
  std::optional<std::pair<double, double>> column_fractions_;

  void on_new_template();
  void on_duplicate_template();
  void on_rename_template();
  void on_delete_template();
  void on_save_template();
  void on_add_category();
  void on_remove_category();
  void on_category_column_resized(int LogicalIndex, int OldSize, int NewSize);
  void show_column_menu(QWidget* Source, const QPoint& Position);

  QListWidget* template_list = nullptr;
  QPushButton* new_button = nullptr;
  QPushButton* duplicate_button = nullptr;
  QPushButton* rename_button = nullptr;
  QPushButton* delete_button = nullptr;
  QLabel* editor_title_label = nullptr;
  QTableWidget* category_table = nullptr;
  QLabel* total_label = nullptr;
  QPushButton* add_category_button = nullptr;
  QPushButton* remove_category_button = nullptr;
  QPushButton* save_button = nullptr;
  QLabel* empty_label = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  QWidget* build_list_pane();
  QWidget* build_editor_pane();
  void on_template_selected(QListWidgetItem* Current, QListWidgetItem* Previous);
  void show_template(const std::optional<BudgetTemplate>& Template);
  void render_categories(const std::vector<BudgetTemplateCategory>& Categories);
  void append_category_row(const BudgetTemplateCategory& Category);
  void refresh_total_label();
  // Stores the open template with Categories (and Name); false, with the warning toast, when the
  // name is taken. The open template keeps its stored state on failure.
  bool save_open_template(const QString& Name, const std::vector<BudgetTemplateCategory>& Categories);
  // Before the user leaves the open template: its unsaved table is saved; false when refused.
  bool save_before_leaving();

  std::unique_ptr<BudgetRepository> repository_;
  QString organization_id_;
  std::optional<BudgetTemplate> template_;
  bool is_fitting_columns_ = false;
  bool is_reloading_ = false;
};

}  // namespace qz

namespace qz::budget_templates_screen {
// Registers the screen under "BudgetTemplates".
void register_screen();
}  // namespace qz::budget_templates_screen
