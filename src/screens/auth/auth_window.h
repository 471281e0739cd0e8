#pragma once

#include <QDialog>
#include <QRect>
#include <QVariantMap>

class QKeyEvent;
class QPushButton;
class QStackedWidget;

namespace qz::auth_window {

inline constexpr int WINDOW_WIDTH = 960;
inline constexpr int WINDOW_HEIGHT = 700;
inline constexpr int MIN_WIDTH = 720;
inline constexpr int MIN_HEIGHT = 520;

// Registers the two pages with the screen factory (once; later calls do nothing).
void register_pages();
// Where the window goes on an available area: the size fitted between the minimum and the
// area, centred on the area's centre point.
QRect fitted_geometry(const QSize& Current, const QRect& Area);

}  // namespace qz::auth_window

namespace qz {

class LoginScreen;
class SignUpScreen;

// The modal sign-in window shown before the main window: a brand panel and a stack of the
// sign-up and login pages. It accepts when a page signed an account in or up; Escape asks
// before it rejects. It never opens the main window itself: start-up reads only its result.
class AuthWindow : public QDialog {
  Q_OBJECT
 public:
  explicit AuthWindow(QWidget* Parent = nullptr);

  // The session captured when the window accepted; empty before, after a rejection, or when
  // there is none.
  QVariantMap current_session() const { return session_; }
  SignUpScreen* signup_screen() const { return signup_page_; }
  LoginScreen* login_screen() const { return login_page_; }
  QStackedWidget* stack() const { return stack_; }

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  // The "Quit Quillora?" question; true when the user chose Quit.
  virtual bool is_quit_confirmed();
  QString quit_consequence() const;

 private:
  void on_authenticated();
  void show_signup();
  void show_login();
  void show_initial_page();
  void center_on_screen();

  QVariantMap session_;
  QStackedWidget* stack_ = nullptr;
  SignUpScreen* signup_page_ = nullptr;
  LoginScreen* login_page_ = nullptr;
};

}  // namespace qz
