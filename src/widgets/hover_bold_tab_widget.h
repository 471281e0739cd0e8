#pragma once

#include <QTabBar>
#include <QTabWidget>

#include <optional>
#include <utility>

namespace qz {

// A tab bar that reserves, for every tab, the extra width its label takes when the style sheet
// turns it bold on hover or selection (along the bar's length: the height on a vertical bar), so
// that a bold label neither elides nor shifts its neighbours and measurements of the bar already
// include that room.
class HoverBoldTabBar : public QTabBar {
  Q_OBJECT
 public:
  explicit HoverBoldTabBar(QWidget* Parent = nullptr);

  // sizeHint and minimumTabSizeHint need no override: the bar builds both from tabSizeHint, so
  // each already holds the reserve once (the minimum that of the label as elided).
  // The bold reserve of the tab at Index in the bar's font: bold text width minus regular.
  int bold_reserve(int Index) const;

 protected:
  QSize tabSizeHint(int Index) const override;

 private:
  QSize with_reserve(QSize Size, int Index) const;
};

// A tab widget whose tab bar is a HoverBoldTabBar. A page's content that asks for a new layout
// (a label in it changed its text) places nothing here: the bar, the pages and the corners are
// placed again, and the whole widget repainted, only when its size, the bar's size hint or the
// corner widgets changed. The request still passes on to the widget's own parent.
class HoverBoldTabWidget : public QTabWidget {
  Q_OBJECT
 public:
  explicit HoverBoldTabWidget(QWidget* Parent = nullptr);

 protected:
  bool event(QEvent* Event) override;
  void tabInserted(int Index) override;
  void tabRemoved(int Index) override;

 private:
  // What the placement of the bar, the pages and the corners is made from.
  struct Placement {
    QSize Size;
    QSize BarHint;
    bool IsBarShown = false;
    QTabWidget::TabPosition Position = QTabWidget::North;
    bool IsDocumentMode = false;
    QList<std::pair<const QWidget*, QSize>> Corners;
    bool operator==(const Placement&) const = default;
  };
  Placement placement() const;
  std::optional<Placement> placed_;
};

}  // namespace qz
