/*
 * Shows a wrapping row of chip buttons that ends in a line edit. The layout itself is the store:
 * there is no separate list, so values reads the chips back from it. Typed entries and set_values
 * both go through add_chip, which refuses duplicates and keeps the line edit last. Adding or
 * removing a chip ends in emit_values_changed, which is silent during a bulk update.
 */
#include "widgets/chip_field.h"

#include "core/qt_connect.h"
#include "core/theme.h"
#include "widgets/plain_flow_layout.h"
#include "utils/text.h"

#include <QLineEdit>
#include <QPushButton>

namespace qz {
namespace {

QString token(const char* Name) { return theme::COLORS().at(QLatin1String(Name)); }

}  // namespace

ChipField::ChipField(const QString& PlaceholderText, QWidget* parent) : QWidget(parent) {
  flow_layout_ = new plain_flow::FlowLayout(this, 0, 6);
  input_ = new QLineEdit();
  input_->setPlaceholderText(PlaceholderText);
  input_->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid ") + token("border") +
                       QStringLiteral("; border-radius:8px; padding:4px 8px;}"));
  qz::connect(input_, &QLineEdit::returnPressed, this, &ChipField::on_enter_pressed);
  flow_layout_->addWidget(input_);
}

void ChipField::on_enter_pressed() {
  const QString Text = text::strip(input_->text());
  if (!Text.isEmpty()) add_chip(Text);
  // The input is cleared even when it was blank or a duplicate and no chip was added.
  input_->clear();
}

void ChipField::add_chip(const QString& Text) {
  // The comparison is exact, so "Tea" and "tea" make two chips. Trimming happens only for typed
  // text, in on_enter_pressed.
  if (values().contains(Text)) return;
  auto* Chip = new QPushButton(Text + QStringLiteral("   \u00d7"), this);
  Chip->setProperty(chip_field::CHIP_TEXT_PROPERTY, Text);
  Chip->setCursor(Qt::PointingHandCursor);
  Chip->setStyleSheet(QStringLiteral("QPushButton{background-color:") + token("accent_soft") +
                      QStringLiteral("; color:") + token("accent") +
                      QStringLiteral("; border:1px solid transparent; border-radius:12px; padding:4px 10px;}"
                                     "QPushButton:hover{border-color:") +
                      token("accent") + QStringLiteral(";}"));
  qz::connect(Chip, &QPushButton::clicked, this, [this, Chip] { remove_chip_widget(Chip); });
  // The line edit stays the last item: take it out, append the chip, put it back.
  QLayoutItem* InputItem = flow_layout_->takeAt(flow_layout_->count() - 1);
  flow_layout_->addWidget(Chip);
  if (InputItem != nullptr) flow_layout_->addItem(InputItem);
  flow_layout_->update();
  emit_values_changed();
}

QStringList ChipField::values() const {
  QStringList Out;
  for (int I = 0; I < flow_layout_->count(); ++I) {
    // The cast gives null for the line edit, which keeps it out of the values.
    auto* Chip = qobject_cast<QPushButton*>(flow_layout_->itemAt(I)->widget());
    if (Chip != nullptr) Out << Chip->property(chip_field::CHIP_TEXT_PROPERTY).toString();
  }
  return Out;
}

void ChipField::remove_chip_widget(QPushButton* ChipButton) {
  for (int I = 0; I < flow_layout_->count(); ++I) {
    if (flow_layout_->itemAt(I)->widget() == ChipButton) {
      // Deleting the layout item does not delete the button. With the item gone, values no longer
      // reports this chip when the signal fires, although the button still exists.
      delete flow_layout_->takeAt(I);
      break;
    }
  }
  // Deferred: a click removal runs inside the button's own clicked notification.
  ChipButton->deleteLater();
  flow_layout_->update();
  emit_values_changed();
}

void ChipField::emit_values_changed() {
  if (!is_bulk_updating_) Q_EMIT ValuesChanged();
}

void ChipField::set_values(const QStringList& Values) {
  // The destructor clears the flag even if an exception leaves the block, so the signal cannot
  // stay muted.
  struct BulkScope {
    bool& Flag;
    explicit BulkScope(bool& F) : Flag(F) { Flag = true; }
    ~BulkScope() { Flag = false; }
  };
  {
    BulkScope Scope(is_bulk_updating_);
    QList<QWidget*> Widgets;
    // The widgets are collected first because remove_chip_widget takes items out of the layout and
    // shifts the indexes.
    for (int I = 0; I < flow_layout_->count(); ++I) Widgets << flow_layout_->itemAt(I)->widget();
    for (QWidget* W : Widgets) {
      if (auto* Chip = qobject_cast<QPushButton*>(W)) remove_chip_widget(Chip);
    }
    // Duplicates are dropped by add_chip: "a", "b", "a" gives the chips "a" and "b".
    for (const QString& Value : Values) add_chip(Value);
  }
  // Sent once the flag is cleared, even when the new values equal the old ones.
  Q_EMIT ValuesChanged();
}

}  // namespace qz
