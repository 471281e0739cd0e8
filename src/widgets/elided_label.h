#pragma once

#include <QLabel>
#include <QSize>
#include <QString>

class QPaintEvent;

// A one-line label that ends in "…" when its text is wider than the label. Only the painting is
// shortened: text() keeps the full text for screen readers and owners, and while the text is
// cut the full text is the tooltip. It never wraps and never asks for more width than it gets,
// so a row of these keeps one height at any window width.

namespace qz {

class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidedLabel(const QString& Text = {}, QWidget* Parent = nullptr);

  // The whole text on one line.
  QSize sizeHint() const override;
  // Width 0, the height of sizeHint().
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  // Shows the full text as the tooltip while the text is cut, and removes it again once the
  // text fits; a tooltip the owner set is never touched.
  void sync_tooltip(bool IsCut);

  bool is_own_tooltip_ = false;
};

}  // namespace qz
