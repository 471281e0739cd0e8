#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <variant>

class QBoxLayout;
class QLabel;
class QResizeEvent;

// Two labelled fields on one row that stand one above the other once the row is narrower than
// a fixed width, so a narrow pane never squeezes both fields unreadably. Whatever sits under a
// field (its inline error, a hint) stays right under that field in either arrangement.

namespace qz::field_pair_row {

// Row width below which the two columns stack.
inline constexpr int STACK_BELOW_WIDTH_PX = 460;

}  // namespace qz::field_pair_row

namespace qz {

// One half of a row.
struct FieldColumn {
  // A text for a new label, or a ready label used unchanged (its owner may keep changing its
  // text). A null label counts as an empty text.
  std::variant<QString, QLabel*> Label;
  // The input; becomes the label's buddy.
  QWidget* Field = nullptr;
  // Widgets under the field, in order; null entries are skipped.
  QList<QWidget*> BelowWidgets{};
};

class FieldPairRow : public QWidget {
  Q_OBJECT

 public:
  FieldPairRow(const FieldColumn& Left, const FieldColumn& Right, QWidget* Parent = nullptr);

  // True while the columns stand one above the other; false before the first resize.
  bool is_stacked() const;

  QWidget* left_column;
  QWidget* right_column;

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  static QWidget* build_column(const FieldColumn& Column);
  void apply_width(int Width);

  QBoxLayout* layout_;
  bool is_stacked_ = false;
};

}  // namespace qz
