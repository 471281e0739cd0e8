#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace qz::plain_flow {
class FlowLayout;
}

// Short free-text lists entered one item at a time: Return or Enter turns the typed text into a
// chip before the line edit, a click on a chip removes it. Chips and the line edit wrap onto new
// rows as the field narrows. The value is the ordered list of chip texts, without duplicates.
namespace qz::chip_field {

// Dynamic property on each chip button holding its value (the caption also carries the cross).
inline constexpr auto CHIP_TEXT_PROPERTY = "ChipText";

}  // namespace qz::chip_field

namespace qz {

class ChipField : public QWidget {
  Q_OBJECT

 public:
  explicit ChipField(const QString& PlaceholderText = QStringLiteral("Type and press Enter to add"),
                     QWidget* parent = nullptr);

  // Appends a chip for Text exactly as given, unless a chip already holds it.
  void add_chip(const QString& Text);
  // The chip values in layout order; typed but unconfirmed text is not part of it.
  QStringList values() const;
  // Replaces every chip, one per distinct value in order, and then signals once.
  void set_values(const QStringList& Values);

 Q_SIGNALS:
  void ValuesChanged();

 private:
  void on_enter_pressed();
  void remove_chip_widget(QPushButton* ChipButton);
  void emit_values_changed();

  bool is_bulk_updating_ = false;
  plain_flow::FlowLayout* flow_layout_ = nullptr;
  QLineEdit* input_ = nullptr;
};

}  // namespace qz
