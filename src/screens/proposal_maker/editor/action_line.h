#pragma once

#include <QObject>
#include <QLabel>
#include <QPointer>
#include <QString>

#include "screens/proposal_maker/proposal_maker_texts.h"

class QLabel;
class QTimer;

namespace qz {

// The status band's line that says what an action did or is doing (a draft written, a section
// being imported). A message may hold the line for a while: one held as a warning is not
// overwritten by a progress line, which waits until the warning's time is up.
class ActionLine : public QObject {
  Q_OBJECT
 public:
  explicit ActionLine(QObject* Parent = nullptr);

  // The label it writes on, once the status band is built; nothing shows before.
  void attach(QLabel* Label);

  // Shows Message; with HoldMs above 0 it goes again after that time.
  void show(const QString& Message, int HoldMs = proposal_maker_screen::AI_ACTION_MESSAGE_MS);
  // Shows Message as a warning that holds the line for HoldMs.
  void show_warning(const QString& Message, int HoldMs);
  // Shows Message unless a warning holds the line; then it shows once the warning's time is up.
  void show_progress(const QString& Message);
  // Empties the line (or shows the progress line that waited for a warning).
  void clear();
  // Whether the line shows Message now.
  bool is_showing(const QString& Message) const { return !label_.isNull() && label_->text() == Message; }

 private:
  QPointer<QLabel> label_;
  // Ends a held message; named, so that what follows the line can tell a message holds it.
  QTimer* timer_ = nullptr;
  QString held_warning_;
  QString waiting_progress_;
};

}  // namespace qz
