#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QButtonGroup;
class QComboBox;
class QRadioButton;
class QVBoxLayout;

// The one-of-N control for a fixed set of exclusive values. Up to CAPSULE_MAX_OPTIONS entries
// are shown all at once as a segmented capsule (real radio buttons with their indicator
// hidden); longer sets, or a caller that forces it for a dense grid, get a dropdown. Both
// shapes answer the same slice of the QComboBox interface, so callers never ask which they got.
// Entries are selected and reported by value; labels are only what the user reads.
namespace qz::choice_field {

// Largest number of entries, the inherit entry included, shown as a capsule.
inline constexpr int CAPSULE_MAX_OPTIONS = 5;
// Largest total length in code points of all labels of a capsule laid out in one row.
inline constexpr int HORIZONTAL_CHAR_BUDGET = 52;

// The capsule's style sheet, from the colour tokens and the "small" text size current now.
QString capsule_stylesheet();

}  // namespace qz::choice_field

namespace qz {

class ChoiceField : public QWidget {
  Q_OBJECT

 public:
  // Options are the stored values in display order. Labels maps a value to the text the user
  // reads (a value without an entry reads as itself). A non-empty InheritLabel adds a leading
  // entry with the empty value, which counts towards the capsule threshold. Current is selected
  // when it is a value, else the first entry.
  explicit ChoiceField(const QStringList& Options, const QString& Current = {}, QWidget* parent = nullptr,
                       const QHash<QString, QString>& Labels = {}, const QString& InheritLabel = {},
                       bool ForceDropdown = false);

  // The selected value (never its label); empty when nothing is selected.
  QString currentText() const;
  QString currentData() const { return currentText(); }
  // Position of the selected value among the entries; -1 when there is none.
  int currentIndex() const;
  // Selects the entry whose value is Text; a text that is no value changes nothing.
  void setCurrentText(const QString& Text);
  void setCurrentData(const QString& Text) { setCurrentText(Text); }
  // Out-of-range indices change nothing.
  void setCurrentIndex(int Index);
  int count() const;
  // Throw std::out_of_range for an index outside 0 to count() - 1.
  QString itemText(int Index) const;
  QString itemData(int Index) const;
  // Relabels an entry in place; the shape, orientation and style stay as built.
  void setItemText(int Index, const QString& Text);

  bool is_capsule() const { return button_group_ != nullptr; }
  bool is_vertical() const { return is_vertical_; }
  // The capsule's segments in entry order; empty for a dropdown.
  QList<QRadioButton*> buttons() const;
  // The dropdown's combo box; null for a capsule.
  QComboBox* combo_box() const { return combo_; }

 Q_SIGNALS:
  // Once per change of the selected entry, after the new entry is reported as current.
  void Changed();

 private:
  QString label_for(const QString& Value) const;
  void build_dropdown(QVBoxLayout* Layout, const QString& Current);
  void build_capsule(QVBoxLayout* Layout, const QString& Current);
  void on_toggled(int Id, bool IsChecked);
  QRadioButton* segment_for(const QString& Value) const;

  QHash<QString, QString> labels_;
  QStringList values_;
  QComboBox* combo_ = nullptr;
  QButtonGroup* button_group_ = nullptr;
  // Value to segment, in entry order; a repeated value keeps its later segment.
  std::vector<std::pair<QString, QRadioButton*>> segments_;
  bool is_vertical_ = false;
};

namespace choice_field {

// Builds every fixed option set of the screens, so the capsule threshold lives in one place.
// The field has no parent until a layout adopts it.
ChoiceField* make_choice_field(const QStringList& Options, const QString& Current = {},
                               const QHash<QString, QString>& Labels = {}, const QString& InheritLabel = {},
                               bool ForceDropdown = false);

}  // namespace choice_field

}  // namespace qz
