/*
 * Decides whether the first-run set-up is due, builds its pages for the platform and runs them in
 * a modal dialog. A page with a request calls the function it was given and turns the returned
 * pair into a tick or cross with a message; that outcome never holds back the dialog's buttons.
 * Skipping and finishing end in the same step, which stores the completed flag that the entry
 * function checks before showing anything. The reachability check also consults a pair of
 * replaceable probes shared by the whole process.
 */
#include "widgets/permission_wizard.h"

#include "core/config.h"
#include "core/ai_model_manager.h"
#include "core/font_manager.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "core/theme.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qz::permission_wizard {
namespace {

// An empty function means that the real check is used for that half.
struct NetworkProbes {
  std::function<bool()> Internet;
  std::function<bool()> LocalServer;
};

// Hands out a reference to one static object, created empty on first use, so what the setter
// stores is what the next network check reads.
NetworkProbes& probe_overrides() {
  static NetworkProbes Probes;
  return Probes;
}

// A font size of 18, for example, would give "font-size:18px; font-weight:700;".
QString title_style() {
  return QStringLiteral("font-size:") + QString::number(font_manager::FONTS().at(QStringLiteral("large"))) +
         QStringLiteral("px; font-weight:700;");
}

QLabel* make_title(const QString& Title, QWidget* Parent) {
  auto* Label = new QLabel(Title, Parent);
  Label->setStyleSheet(title_style());
  return Label;
}

// Wrapping lets a long sentence grow downwards instead of forcing the dialog wider.
QLabel* make_wrapped(const QString& Text, QWidget* Parent) {
  auto* Label = new QLabel(Text, Parent);
  Label->setWordWrap(true);
  return Label;
}

}  // namespace

// The platform is fixed when the code is compiled; nothing is tested at run time.
WizardPlatform current_platform() {
#if defined(Q_OS_MACOS)
  return WizardPlatform::MacOS;
#elif defined(Q_OS_WIN)
  return WizardPlatform::Windows;
#else
  return WizardPlatform::Other;
#endif
}

bool is_wizard_applicable() { return current_platform() != WizardPlatform::Other; }

// The platform test comes first, so the preferences are not loaded where there is nothing to set
// up. The dialog can also be closed without either button, for instance with Escape; that rejects
// it without storing the flag, and the wizard appears again at the next call.
void maybe_run_permission_wizard(QWidget* parent) {
  if (!is_wizard_applicable()) return;
  if (AppConfig::load().has_completed_permission_setup) return;
  PermissionWizardDialog Dialog(parent);
  Dialog.exec();
}

// Each step runs only if the one before it succeeded, and a failure at any of them leads to the
// same denied message. mkpath also returns true when the folder already exists.
RequestResult request_files_and_folders_access() {
  const QString Documents = QDir(QDir::homePath()).filePath(QStringLiteral("Documents"));
  const QString Probe = QDir(Documents).filePath(QString::fromLatin1(PROBE_FILE_NAME));
  bool IsOk = QDir().mkpath(Documents);
  if (IsOk) {
    QFile File(Probe);
    // Truncate empties a file that already has this name, and the removal below then deletes it,
    // so PROBE_FILE_NAME must stay a name that no real document uses.
    IsOk = File.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           File.write(QByteArrayLiteral("Quillora permission probe -- safe to delete.")) >= 0;
    // Closed before the removal because Windows refuses to delete a file that is still open.
    // Closing a file that failed to open does nothing.
    File.close();
  }
  // A removal that fails still counts as success when the file is already gone; a probe left
  // behind counts as denied.
  if (IsOk) IsOk = QFile::remove(Probe) || !QFile::exists(Probe);
  if (IsOk) return {true, QStringLiteral("Access confirmed.")};
  return {false, QStringLiteral("Access denied. You can fix this later in System Settings > Privacy & Security > "
                                "Files and Folders > Quillora \u2014 until then, attaching/exporting documents from "
                                "your Documents folder may fail.")};
}

RequestResult request_notification_authorization() {
  // The UserNotifications framework is reached only through an Objective-C bridge, which this
  // build does not carry; without it the reminders fall back to the in-app banner.
  return {false, QStringLiteral("Couldn't reach macOS Notification Center \u2014 deadline reminders will use an "
                                "in-app banner instead.")};
}

// Neither finding is worded as an error. For (false, true) the line reads "Internet: not reachable
// right now (fine — the app works fully offline) · Local AI engine: detected".
QString network_reachability_message(bool HasInternet, bool HasOllama) {
  const QString Internet = HasInternet
                               ? QStringLiteral("Internet: reachable")
                               : QStringLiteral("Internet: not reachable right now (fine \u2014 the app works fully offline)");
  const QString Engine =
      HasOllama ? QStringLiteral("Local AI engine: detected")
                : QStringLiteral("Local AI engine: not running yet (fine \u2014 AI features fall back to offline drafting)");
  return Internet + QStringLiteral(" \u00B7 ") + Engine;
}

// The true only says that the check ran, so the page shows a tick even when neither side answers.
// The two checks run one after the other on the calling thread, and their waiting times add up.
RequestResult check_network_reachability() {
  const NetworkProbes& Probes = probe_overrides();
  const bool HasInternet = Probes.Internet ? Probes.Internet() : ai_model_manager::is_internet_reachable();
  const bool HasOllama = Probes.LocalServer ? Probes.LocalServer() : ai_model_manager::is_server_responding();
  return {true, network_reachability_message(HasInternet, HasOllama)};
}

// Both probes are replaced together, but each is judged on its own: passing one function and one
// empty one overrides the first check and restores the second.
void set_network_probes(std::function<bool()> Internet, std::function<bool()> LocalServer) {
  probe_overrides() = NetworkProbes{std::move(Internet), std::move(LocalServer)};
}

}  // namespace qz::permission_wizard

namespace qz {

using permission_wizard::WizardPlatform;
using permission_wizard::make_title;
using permission_wizard::make_wrapped;

// RequestFn must not be empty, because the click handler calls it without testing it. It runs only
// on a click, never while the page is being built.
PermissionPage::PermissionPage(const QString& Title, const QString& Explanation, permission_wizard::RequestFn RequestFn,
                               const QString& ButtonText, QWidget* parent)
    : QWidget(parent), request_(std::move(RequestFn)) {
  auto* Layout = new QVBoxLayout(this);
  Layout->setSpacing(10);
  Layout->addWidget(make_title(Title, this));
  Layout->addWidget(make_wrapped(Explanation, this));
  // "&" is a plain character in these captions, not a keyboard mnemonic.
  QString Caption = ButtonText;
  // "Allow Files & Folders Access" becomes "Allow Files && Folders Access", which the button draws
  // with a single ampersand.
  Caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
  request_button_ = new QPushButton(Caption, this);
  request_button_->setCursor(Qt::PointingHandCursor);
  Layout->addWidget(request_button_);
  // Created empty so that the result line has its place under the button before there is anything
  // to show.
  result_label_ = make_wrapped(QString(), this);
  Layout->addWidget(result_label_);
  // The stretch takes the spare height and keeps the contents together at the top.
  Layout->addStretch(1);
  qz::connect(request_button_, &QPushButton::clicked, this, [this] { on_request_clicked(); },
              QStringLiteral("Unhandled exception"));
}

void PermissionPage::on_request_clicked() {
  // Nothing here enables the button again, which is what limits the page to one request.
  request_button_->setEnabled(false);
  // The request runs synchronously, so the window does not react until it returns.
  const auto [WasGranted, Message] = request_();
  result_label_->setText((WasGranted ? QStringLiteral("\u2713") : QStringLiteral("\u2717")) + QLatin1Char(' ') + Message);
  result_label_->setStyleSheet(QStringLiteral("color:") +
                             theme::COLORS().at(WasGranted ? QStringLiteral("success") : QStringLiteral("danger")) +
                             QLatin1Char(';'));
}

RecapPage::RecapPage(const QString& Title, const QStringList& BulletPoints, QWidget* parent) : QWidget(parent) {
  auto* Layout = new QVBoxLayout(this);
  Layout->setSpacing(10);
  Layout->addWidget(make_title(Title, this));
  for (const QString& Point : BulletPoints) Layout->addWidget(make_wrapped(QStringLiteral("\u2022 ") + Point, this));
  Layout->addStretch(1);
}

// Delegates to the other constructor, so both build the dialog in the same way.
PermissionWizardDialog::PermissionWizardDialog(QWidget* parent)
    : PermissionWizardDialog(permission_wizard::current_platform(), parent) {}

PermissionWizardDialog::PermissionWizardDialog(WizardPlatform Platform, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Quillora Setup"));
  setMinimumSize(480, 360);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* Layout = new QVBoxLayout(this);
  stack_ = new QStackedWidget(this);
  Layout->addWidget(stack_, 1);
  // The pages arrive without a parent; addWidget makes the stack their owner. The first one added
  // becomes the current page.
  for (QWidget* Page : build_pages(Platform)) stack_->addWidget(Page);
  auto* Row = new QHBoxLayout();
  skip_button_ = new QPushButton(QStringLiteral("Skip Setup"), this);
  next_button_ = new QPushButton(QStringLiteral("Next"), this);
  Row->addWidget(skip_button_);
  Row->addStretch(1);
  Row->addWidget(next_button_);
  Layout->addLayout(Row);
  qz::connect(skip_button_, &QPushButton::clicked, this, [this] { finish(); }, QStringLiteral("Unhandled exception"));
  qz::connect(next_button_, &QPushButton::clicked, this, [this] { on_next_clicked(); },
              QStringLiteral("Unhandled exception"));
  // Must come after the pages are added and next_button_ exists, since it reads the stack and
  // writes the caption. With the single Windows page the button says "Finish" from the start.
  update_next_button_text();
}

// The order of the vector is the order in which the user sees the pages. The caller must take
// ownership of them; for WizardPlatform::Other the vector is empty.
std::vector<QWidget*> PermissionWizardDialog::build_pages(WizardPlatform Platform) {
  std::vector<QWidget*> Pages;
  if (Platform == WizardPlatform::MacOS) {
    Pages.push_back(new PermissionPage(
        QStringLiteral("Files & Folders"),
        QStringLiteral("Quillora reads grant call documents you attach (PDFs, DOCX) and writes exported proposals, "
                       "quotations, and reports back to your files \u2014 most often in your Documents folder. macOS "
                       "will ask you to confirm this the first time."),
        &permission_wizard::request_files_and_folders_access, QStringLiteral("Allow Files & Folders Access")));
    Pages.push_back(new PermissionPage(
        QStringLiteral("Notifications"),
        QStringLiteral("Quillora can remind you before a grant deadline passes. This uses macOS's native "
                       "Notification Center."),
        &permission_wizard::request_notification_authorization, QStringLiteral("Enable Deadline Notifications")));
    Pages.push_back(new PermissionPage(
        QStringLiteral("Network"),
        QStringLiteral("Quillora works fully offline. Network access is only used for: the one-time AI writing model "
                       "download (~400 MB) and the Grant Opportunity Tracker when you choose to use it. It also talks "
                       "to its local AI engine on this same computer at 127.0.0.1 \u2014 never to anyone else's "
                       "network."),
        &permission_wizard::check_network_reachability, QStringLiteral("Check Network")));
  } else if (Platform == WizardPlatform::Windows) {
    Pages.push_back(new RecapPage(
        QStringLiteral("Permissions & Access"),
        {QStringLiteral("Read/write your Quillora_Data folder (your organization profiles, proposals, and settings)."),
         QStringLiteral("Read documents you attach (grant calls, certificates, audit reports)."),
         QStringLiteral("Write exported DOCX/PDF files wherever you choose to save them."),
         QStringLiteral("Local network access to 127.0.0.1:11434 (the local AI service, Ollama) \u2014 if Windows "
                        "Firewall prompts the first time, click Allow."),
         QStringLiteral("Internet access for the optional AI model download and Grant Opportunity Tracker."),
         QStringLiteral("Local notifications for grant deadline reminders.")}));
  }
  return Pages;
}

// With three pages this is true at index 2. An empty stack has index -1 and count 0, so -1 equals
// -1 and the button finishes the wizard there too.
bool PermissionWizardDialog::is_last_page() const { return stack_->currentIndex() == stack_->count() - 1; }

void PermissionWizardDialog::update_next_button_text() {
  next_button_->setText(is_last_page() ? QStringLiteral("Finish") : QStringLiteral("Next"));
}

void PermissionWizardDialog::on_next_clicked() {
  if (is_last_page()) {
    finish();
    return;
  }
  // The last page has returned above, so the next index exists. The caption is refreshed after the
  // move because it depends on the new index.
  stack_->setCurrentIndex(stack_->currentIndex() + 1);
  update_next_button_text();
}

void PermissionWizardDialog::finish() {
  // Loading afresh keeps preferences that were stored while the wizard was open; saving a copy
  // taken earlier would overwrite them.
  AppConfig Config = AppConfig::load();
  Config.has_completed_permission_setup = true;
  Config.save();
  accept();
}

}  // namespace qz
