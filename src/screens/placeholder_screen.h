#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace qz {

// The common face of a content screen that has not been built yet: its heading and its
// purpose line, centred. Each screen's own issue replaces it.
class PlaceholderScreen : public QWidget {
  Q_OBJECT
 public:
  PlaceholderScreen(const QString& Heading, const QString& Purpose, QWidget* Parent = nullptr);

  QLabel* heading_label = nullptr;
  QLabel* purpose_label = nullptr;
};

}  // namespace qz
