#pragma once

#include <QTabWidget>

namespace qz {

// A tab widget whose tab bar is a plain one for now; the bold-on-hover tab labels come with the
// interaction polish.
class HoverBoldTabWidget : public QTabWidget {
  Q_OBJECT
 public:
  explicit HoverBoldTabWidget(QWidget* Parent = nullptr);
};

}  // namespace qz
