#include "views/main_window_network.h"

#include "constants.h"
#include "core/account_api.h"
#include "core/background_task.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "services/net/connectivity_monitor.h"
#include "widgets/connectivity_indicator.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qz::main_window_network {
namespace {

QString color(const char* Token) { return theme::COLORS().at(QString::fromLatin1(Token)); }

// The answer's value as banner text: a text as it is, a number as written, anything else empty.
QString text_of(const update_check::Json& Answer, const char* Key) {
  const auto Found = Answer.find(Key);
  if (Found == Answer.end()) return QString();
  if (Found->is_string()) return QString::fromStdString(Found->get<std::string>());
  if (Found->is_number()) return QString::fromStdString(json_text::dumps(*Found));
  return QString();
}

}  // namespace

QString search_field_stylesheet() {
  return QStringLiteral("QLineEdit{padding-left:20px; border:1px solid ") + color("border") +
         QStringLiteral("; border-radius:10px; background-color:") + color("surface") +
         QStringLiteral(";}QLineEdit:hover{border-color:") + color("border_strong") +
         QStringLiteral(";}QLineEdit:focus{border:2px solid ") + color("focus_ring") + QStringLiteral("; padding-left:19px;}");
}

void prepare_search_field(QLineEdit* SearchField) {
  SearchField->setMinimumWidth(TOP_PANEL_SEARCH_MIN_WIDTH);
  SearchField->setVisible(false);
  SearchField->setStyleSheet(search_field_stylesheet());
}

ConnectivityIndicatorWidget* setup_connectivity_indicator(QWidget* TopPanel, QWidget* ExistingContent,
                                                          QLineEdit* SearchField, ConnectivityMonitor* Monitor) {
  prepare_search_field(SearchField);
  ConnectivityIndicatorWidget* Indicator = ConnectivityIndicatorFactory::attach_to_top_panel(TopPanel, ExistingContent, Monitor);
  // The application-start trigger of the connectivity check; nothing else starts the monitor.
  Monitor->start();
  return Indicator;
}

bool is_openable_download_url(const QString& Url) {
  if (Url.isEmpty()) return false;
  const QUrl Parsed(Url, QUrl::StrictMode);
  if (!Parsed.isValid() || Parsed.isRelative() || Parsed.host().isEmpty()) return false;
  if (!Parsed.userInfo().isEmpty() || Url.contains(QLatin1Char('@'))) return false;
  if (Parsed.scheme() == QLatin1String("https")) return true;
  // Plain http only to this machine, under the same rule as every account-server address.
  return account_api::is_allowed_base_url(Url);
}

UpdateBanner* setup_update_banner(QBoxLayout* VerticalLayout, UpdateCheck Check) {
  auto* Banner = new UpdateBanner();
  VerticalLayout->insertWidget(1, Banner);
  // The banner is the receiver: once it is gone with its window, a late result goes nowhere. A
  // check that fails in an unforeseen way is logged and reads as no answer.
  Banner->set_update_check_thread(background::run<UpdateAnswer>(
      Banner, QStringLiteral("update_check_result"),
      [Fn = std::move(Check)] {
        UpdateAnswer Answer;
        guarded(QStringLiteral("update_check"), [&] { Answer = Fn ? Fn() : update_check::check_for_update(); });
        return Answer;
      },
      [Banner](UpdateAnswer Answer) { Banner->on_update_check_result(Answer); }, {},
      background::Lifetime::APPLICATION));
  return Banner;
}

}  // namespace qz::main_window_network

namespace qz {

using namespace main_window_network;

UpdateBanner::UpdateBanner(QWidget* Parent) : QWidget(Parent) {
  setObjectName(QStringLiteral("UpdateBanner"));
  setAttribute(Qt::WA_StyledBackground, true);
  auto* Layout = new QHBoxLayout(this);
  Layout->setContentsMargins(16, 8, 16, 8);
  Layout->setSpacing(8);

  label_ = new QLabel(this);
  // The version is the server's own text: as markup it could show a link no one vetted, which
  // the banner keeps to its download button.
  label_->setTextFormat(Qt::PlainText);
  label_->setWordWrap(true);
  Layout->addWidget(label_, 1);

  download_button_ = new QPushButton(QStringLiteral("Download\u2026"), this);
  download_button_->setCursor(Qt::PointingHandCursor);
  qz::connect(download_button_, &QPushButton::clicked, this, &UpdateBanner::on_update_download_clicked,
              QStringLiteral("update_download"));
  Layout->addWidget(download_button_);

  dismiss_button_ = new QPushButton(QStringLiteral("Dismiss"), this);
  dismiss_button_->setCursor(Qt::PointingHandCursor);
  qz::connect(dismiss_button_, &QPushButton::clicked, this, [this] { hide(); });
  Layout->addWidget(dismiss_button_);

  setStyleSheet(QStringLiteral("#UpdateBanner{background-color:") + theme::COLORS().at(QStringLiteral("accent_soft")) +
                QStringLiteral("; border-bottom:1px solid ") + theme::COLORS().at(QStringLiteral("border")) +
                QStringLiteral(";}"));
  hide();
  opener_ = [](const QUrl& Url) { return QDesktopServices::openUrl(Url); };
}

void UpdateBanner::on_update_check_result(const UpdateAnswer& Answer) {
  if (!Answer || !Answer->is_object() || Answer->empty()) return;
  const auto Available = Answer->find("update_available");
  if (Available == Answer->end() || !Available->is_boolean() || !Available->get<bool>()) return;

  const QString Offered = text_of(*Answer, "download_url");
  download_url_ = is_openable_download_url(Offered) ? Offered : QString();
  label_->setText(QString::fromUtf8(constants::APP_DISPLAY_NAME) + QLatin1Char(' ') + text_of(*Answer, "latest_version") +
                 QStringLiteral(" is available."));
  download_button_->setEnabled(!download_url_.isEmpty());
  show();
}

void UpdateBanner::on_update_download_clicked() {
  if (download_url_.isEmpty() || !opener_) return;
  // The browser downloads; this program never does. Whether it opened is not checked.
  opener_(QUrl(download_url_, QUrl::StrictMode));
}

}  // namespace qz
