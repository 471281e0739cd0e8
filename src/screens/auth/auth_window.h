#pragma once

#include <QDialog>
#include <QVariantMap>

class QKeyEvent;
class QPushButton;

namespace qz::auth_window {

inline constexpr int WINDOW_WIDTH = 960;
inline constexpr int WINDOW_HEIGHT = 700;
inline constexpr int MIN_WIDTH = 720;
inline constexpr int MIN_HEIGHT = 520;

}  // namespace qz::auth_window

namespace qz {

// The modal sign-in window shown before the main window. Until local accounts exist it holds
// one welcome page whose Continue accepts; Escape asks before it rejects. It never opens the
// main window itself: start-up reads only the dialog's result.
class AuthWindow : public QDialog {
  Q_OBJECT
 public:
  explicit AuthWindow(QWidget* Parent = nullptr);

  // The session captured when the window accepted; empty before, after a rejection, or when
  // there is none.
  QVariantMap current_session() const { return Session; }
  QPushButton* continue_button() const { return ContinueButton; }

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  // The "Quit Quillora?" question; true when the user chose Quit.
  virtual bool is_quit_confirmed();
  QString quit_consequence() const;

 private:
  void on_authenticated();
  void center_on_screen();

  QVariantMap Session;
  QPushButton* ContinueButton = nullptr;
};

}  // namespace qz
