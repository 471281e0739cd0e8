#pragma once

#include <QFrame>
#include <QList>
#include <QString>

#include <initializer_list>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace qz::settings_screen {

// The collapsible card frame the Settings page puts each group of preferences in: a header band
// with a fold button and the title, then the body. Folding lasts as long as the card. The body
// is replaced whole; the widgets it gives up are deleted once control is back in the event loop,
// so a button of the old body may replace the body from its own click handler.
class SettingsCard : public QFrame {
  Q_OBJECT
 public:
  explicit SettingsCard(const QString& Title, QWidget* Parent = nullptr);

  QString key() const { return Key; }
  bool is_collapsed() const { return IsCollapsed; }
  void toggle_collapsed();
  void set_body(std::initializer_list<QWidget*> Widgets);
  // The widgets of the current body, in order.
  QList<QWidget*> body_widgets() const { return Body; }

  bool eventFilter(QObject* Watched, QEvent* Event) override;

  QToolButton* collapse_button = nullptr;
  QLabel* title_label = nullptr;

 Q_SIGNALS:
  void CollapsedChanged(const QString& Key, bool IsCollapsed);

 private:
  QString Key;
  bool IsCollapsed = false;
  QFrame* Header = nullptr;
  QWidget* Content = nullptr;
  QVBoxLayout* BodyLayout = nullptr;
  QList<QWidget*> Body;
};

}  // namespace qz::settings_screen
