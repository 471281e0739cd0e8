#pragma once

#include "services/net/update_check.h"

#include <QPointer>
#include <QString>
#include <QThread>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qz {
class ConnectivityMonitor;
class ConnectivityIndicatorWidget;
}  // namespace qz

// The two pieces of the main window's chrome that face the network: the connectivity globe in
// the top panel and the notify-only update banner below it. The window's set-up steps call
// setup_connectivity_indicator and setup_update_banner; everything else is theirs.
namespace qz::main_window_network {

// The least width of the top panel's search field, which stays hidden: the window offers no search.
inline constexpr int TOP_PANEL_SEARCH_MIN_WIDTH = 220;

// The update answer, or nothing when the check failed.
using UpdateAnswer = std::optional<update_check::Json>;

QString search_field_stylesheet();
// Minimum width, the theme's field sheet, and hidden for good.
void prepare_search_field(QLineEdit* SearchField);

// Hides and restyles SearchField, attaches the indicator to TopPanel beside ExistingContent,
// then starts Monitor: the indicator is connected before the first StateChanged. Returns the
// indicator, which follows the monitor by itself from then on.
ConnectivityIndicatorWidget* setup_connectivity_indicator(QWidget* TopPanel, QWidget* ExistingContent,
                                                          QLineEdit* SearchField, ConnectivityMonitor* Monitor);

// Whether the server's download address may be handed to the browser: a valid https address
// with a host and no user info, or an account-server address on this machine (the stand-in).
// Anything else (another scheme, a file or javascript address, http to another host) is refused,
// since the answer comes from the network.
bool is_openable_download_url(const QString& Url);

// The blocking update check, run once off the GUI thread; it touches no widget. Empty:
// update_check::check_for_update with its 3 s time-out.
using UpdateCheck = std::function<UpdateAnswer()>;

}  // namespace qz::main_window_network

namespace qz {

// The banner between the top panel and the content area: hidden until an answer reports an
// update, then "Quillora <version> is available." with Download… and Dismiss. It never blocks,
// asks or updates anything itself.
class UpdateBanner : public QWidget {
  Q_OBJECT
 public:
  using Opener = std::function<bool(const QUrl&)>;

  explicit UpdateBanner(QWidget* Parent = nullptr);

  QLabel* label() const { return label_; }
  QPushButton* download_button() const { return download_button_; }
  QPushButton* dismiss_button() const { return dismiss_button_; }
  // The accepted download address; "" until an answer names one.
  const QString& download_url() const { return download_url_; }
  // The running check's thread while it exists; never used to control it.
  QThread* update_check_thread() const { return check_thread_.data(); }
  void set_update_check_thread(QThread* Thread) { check_thread_ = Thread; }
  // What opens the download page; QDesktopServices::openUrl unless replaced.
  void set_opener(Opener Fn) { opener_ = std::move(Fn); }

  void on_update_check_result(const main_window_network::UpdateAnswer& Answer);
  void on_update_download_clicked();

 private:
  QLabel* label_ = nullptr;
  QPushButton* download_button_ = nullptr;
  QPushButton* dismiss_button_ = nullptr;
  QString download_url_;
  QPointer<QThread> check_thread_;
  Opener opener_;
};

namespace main_window_network {

// Builds the hidden banner, inserts it into VerticalLayout at index 1 (below the top panel,
// above the content area) and starts the once-per-launch check on a worker that belongs to the
// application, not to the window: closing the window neither waits for it nor destroys it while
// it runs, and the quit cancels and joins it (its request ends within a fraction of a second).
// A result that arrives after the banner is gone is dropped.
UpdateBanner* setup_update_banner(QBoxLayout* VerticalLayout, UpdateCheck Check = {});

}  // namespace main_window_network

}  // namespace qz
