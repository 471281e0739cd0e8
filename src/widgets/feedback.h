#pragma once

#include "errors.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QEvent;
class QPushButton;
class QTimer;

// Non-blocking feedback: timed toasts over a widget's corner, persistent banners, inline
// field errors and the fixed three-part text of the few remaining message boxes.
//
// Feedback kinds are "success", "error", "warning" and "info"; any other kind text is shown as
// "info". Every colour comes from the theme tokens, and every label that shows a caller's text
// shows it as plain text (file names and call titles are outside text).
namespace qz::feedback {

// Default life of a toast, from its creation to the start of its departure.
inline constexpr int TOAST_DURATION_MS = 5000;

}  // namespace qz::feedback

namespace qz {

class Toast;

// show_toast was called without a widget to lay the toast over.
QZ_DECLARE_ERROR(ToastParentMissingError, Error);

namespace feedback {

// Shows a toast over Parent's bottom-right corner and returns it; the toast deletes itself
// after its departure, so a caller that keeps the result holds it through a QPointer.
// ActionText and OnAction together make an action button; DurationMs <= 0 means the toast
// stays until dismiss() is called. Throws ToastParentMissingError for a null Parent.
Toast* show_toast(QWidget* Parent, const QString& Message, const QString& Kind = QStringLiteral("info"),
                  const QString& ActionText = {}, std::function<void()> OnAction = {},
                  int DurationMs = TOAST_DURATION_MS);

// The body of a message box in its fixed order (what happened, why, what to do next), each
// part stripped and separated by a blank line. The summary always comes first, even when
// blank; a blank cause or next step is left out.
QString build_error_details(const QString& Summary, const QString& Cause = {}, const QString& NextStep = {});

}  // namespace feedback

// A transient confirmation laid over a widget's corner. It never takes the focus, follows its
// parent's resizes, and leaves by itself after its duration. Built through show_toast only.
// Toasts over one widget stack upwards from the corner without covering each other, and each
// rises above the buttons and input boxes it would otherwise hide.
class Toast : public QFrame {
  Q_OBJECT
 public:
  // Starts the departure; only the first call acts.
  void dismiss();

  bool eventFilter(QObject* Watched, QEvent* Event) override;

 Q_SIGNALS:
  // Once per toast, when its departure starts.
  void Dismissed();

 private:
  friend Toast* feedback::show_toast(QWidget*, const QString&, const QString&, const QString&,
                                     std::function<void()>, int);
  Toast(QWidget* Parent, const QString& Message, const QString& Kind, const QString& ActionText,
        std::function<void()> OnAction, int DurationMs);

  void reposition();
  // Places every toast over Parent: a leaving one stays where it is, the others take the corner
  // and the places above it in the order they were shown.
  static void lay_out_toasts(QWidget* Parent);

  QLabel* message_label_ = nullptr;
  QTimer* timer_ = nullptr;
  bool is_dismissing_ = false;
  // Faded out and waiting for its deletion: it no longer takes a place.
  bool is_gone_ = false;
};

// A persistent condition bar, placed in a layout by its owner and shown or hidden as the
// condition comes and goes. The dismiss button hides it; it is never deleted by itself.
class Banner : public QFrame {
  Q_OBJECT
 public:
  explicit Banner(QWidget* Parent = nullptr, const QString& Message = {}, const QString& Kind = QStringLiteral("info"),
                  const QString& ActionText = {}, bool IsDismissible = true);

  // Replaces the message; kind, colours and buttons stay as built. Does not show the banner.
  void set_message(const QString& Message);

 Q_SIGNALS:
  // On each press of the action button; the banner stays visible.
  void ActionTriggered();
  // After the user's dismissal has hidden the banner.
  void Dismissed();

 private:
  void on_dismiss();

  QLabel* message_label_ = nullptr;
  QPushButton* action_button_ = nullptr;
};

// The validation message under one input. Built once beside its field and left hidden;
// show_for marks the field, shows the message and (by default) focuses the field.
class FieldError : public QLabel {
  Q_OBJECT
 public:
  explicit FieldError(QWidget* Field = nullptr, QWidget* Parent = nullptr);

  void show_for(const QString& Message, bool MoveFocus = true);
  void clear_error();

 private:
  // Not owned; a field destroyed meanwhile counts as none.
  QPointer<QWidget> field_;
  // The field's own style sheet from before it was marked, given back when it is cleared.
  std::optional<QString> field_own_style_sheet_;
};

}  // namespace qz
