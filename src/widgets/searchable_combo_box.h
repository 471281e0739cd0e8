#pragma once

#include <QComboBox>
#include <QString>
#include <QVariant>

class QFrame;
class QLineEdit;
class QListView;
class QModelIndex;
class QStandardItem;
class QStandardItemModel;

// A combo box for long lists whose dropdown is a popup of its own: a search field over the same
// rows, filtered case- and accent-insensitively as the user types. The closed box never filters
// and never becomes editable; its current row changes only when a popup row is picked.
namespace qz::searchable_combo_box {

// Data roles of every row; the display role holds the label.
inline constexpr int ROLE_VALUE = Qt::UserRole + 1;
inline constexpr int ROLE_SECONDARY_TEXT = Qt::UserRole + 2;
inline constexpr int ROLE_SEARCH_TEXT = Qt::UserRole + 3;

// The one comparison key of every match: compatibility decomposition, combining marks dropped,
// lower-cased (not case-folded: "ß" stays "ß"). Nothing is trimmed or collapsed.
QString normalize_for_search(const QString& Text);

}  // namespace qz::searchable_combo_box

namespace qz {

class SearchableComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit SearchableComboBox(const QString& NoMatchTemplate = QStringLiteral("No matches for '{}'"),
                              QWidget* Parent = nullptr);
  ~SearchableComboBox() override;

  // Appends one row. Value is opaque and compared by equality; the secondary text is drawn
  // greyed at the right; the extra search text is matched but never shown. Rows added through
  // QComboBox's own addItem carry no value and no search text.
  void add_item(const QString& Label, const QVariant& Value, const QString& SecondaryText = {},
                const QString& ExtraSearchText = {});

  // The current row's value; null when no row is current.
  QVariant current_value() const;
  // Makes the first row with an equal value current; false (and no change) when none has it.
  bool set_current_value(const QVariant& Value);

  void showPopup() override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 Q_SIGNALS:
  // Synchronously inside whatever changed the current row, with the new current value.
  void CurrentValueChanged(const QVariant& Value);

 private:
  class FilterProxyModel;
  class RowDelegate;

  void ensure_popup_built();
  void on_search_text_changed(const QString& Text);
  void sync_list_selection_to_current();
  void position_and_show_popup();
  void on_row_activated(const QModelIndex& ProxyIndex);
  void commit_proxy_index(const QModelIndex& ProxyIndex);
  void close_popup();
  bool is_no_match_row_shown() const;

  QString no_match_template_;
  QStandardItemModel* source_model_ = nullptr;
  QFrame* popup_ = nullptr;
  QLineEdit* search_edit_ = nullptr;
  FilterProxyModel* proxy_model_ = nullptr;
  RowDelegate* delegate_ = nullptr;
  QListView* list_view_ = nullptr;
  // Owned by the box; in the model only while a search matches nothing (and after that close).
  QStandardItem* no_match_item_ = nullptr;
};

}  // namespace qz
