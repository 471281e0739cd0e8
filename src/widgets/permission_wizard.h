#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;

// The first-run permission set-up, shown after the sign-in gate until it has once been
// completed ("Finish" or "Skip Setup"). macOS gets one page per kind of access with a button
// that makes the system ask now (or reports what it finds); Windows gets one recap page; other
// systems have nothing to set up. No answer ever blocks the user.
namespace qz::permission_wizard {

inline constexpr const char* PROBE_FILE_NAME = ".quillora_permission_probe";
inline constexpr int NOTIFICATION_REQUEST_TIMEOUT_MS = 5000;

enum class WizardPlatform { MacOS, Windows, Other };
WizardPlatform current_platform();

// (WasGranted, one sentence for the user).
using RequestResult = std::pair<bool, QString>;
using RequestFn = std::function<RequestResult()>;

// True on macOS and Windows only.
bool is_wizard_applicable();

// Shows the wizard modally when it applies and the stored preferences say the set-up was never
// completed; returns when it has closed, however it was closed.
void maybe_run_permission_wizard(QWidget* parent = nullptr);

// Writes and deletes PROBE_FILE_NAME in ~/Documents (created when missing), which is what makes
// macOS ask for access to the folder.
RequestResult request_files_and_folders_access();
// Asks the system for notification permission. Without a bridge to the macOS notification
// framework (this build has none) the answer is that it is out of reach.
RequestResult request_notification_authorization();
// Reports whether the internet and the local AI engine answer; always "granted". Blocks for up
// to about 6 s (4 s, then 2 s).
RequestResult check_network_reachability();
// "Internet: ... · Local AI engine: ..." for the two findings.
QString network_reachability_message(bool HasInternet, bool HasOllama);

// Replaces the two reachability checks; empty functions restore them. Read on the GUI thread
// only (the network page's button), so set them there.
void set_network_probes(std::function<bool()> Internet, std::function<bool()> LocalServer);

}  // namespace qz::permission_wizard

namespace qz {

// A page with one request: title, explanation, request button, result line.
class PermissionPage : public QWidget {
 public:
  PermissionPage(const QString& Title, const QString& Explanation, permission_wizard::RequestFn RequestFn,
                 const QString& ButtonText, QWidget* parent = nullptr);

  QPushButton* request_button() const { return request_button_; }
  QLabel* result_label() const { return result_label_; }

 private:
  // Runs the request once per showing of the wizard and shows its tick or cross.
  void on_request_clicked();

  permission_wizard::RequestFn request_;
  QPushButton* request_button_ = nullptr;
  QLabel* result_label_ = nullptr;
};

// A page without a request: a title and a list of bullet points.
class RecapPage : public QWidget {
 public:
  RecapPage(const QString& Title, const QStringList& BulletPoints, QWidget* parent = nullptr);
};

class PermissionWizardDialog : public QDialog {
 public:
  // The pages of the running system.
  explicit PermissionWizardDialog(QWidget* parent = nullptr);
  // The pages of Platform, so every variant can be built and looked at anywhere.
  explicit PermissionWizardDialog(permission_wizard::WizardPlatform Platform, QWidget* parent = nullptr);

  QStackedWidget* stack() const { return stack_; }
  QPushButton* skip_button() const { return skip_button_; }
  QPushButton* next_button() const { return next_button_; }

 private:
  std::vector<QWidget*> build_pages(permission_wizard::WizardPlatform Platform);
  bool is_last_page() const;
  void update_next_button_text();
  void on_next_clicked();
  // Stores that the set-up was completed (re-reading the preferences first) and accepts.
  void finish();

  QStackedWidget* stack_ = nullptr;
  QPushButton* skip_button_ = nullptr;
  QPushButton* next_button_ = nullptr;
};

}  // namespace qz
