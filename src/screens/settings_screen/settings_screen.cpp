/*
 * Shows the Settings page as five cards and stores the choices made on it. The constructor
 * connects the AI manager, builds the empty cards once and then fills them; each later showing
 * fills them again from current values. A changed choice goes from the screen's record to the
 * locale service first and to disk second, so it takes effect even when the disk refuses it. A
 * refused save puts up a notice and starts a timer that repeats the save until one succeeds.
 * Replacements for the AI manager and the permission wizard come from one shared set of seams.
 */
#include "screens/settings_screen/settings_screen.h"

#include "constants.h"
#include "core/ai_model_manager.h"
#include "core/background_task.h"
#include "core/app_paths.h"
#include "core/font_manager.h"
#include "core/guarded.h"
#include "core/locale_service.h"
#include "core/qt_connect.h"
#include "core/registries.h"
#include "core/store_failure.h"
#include "core/crash_logger.h"
#include "errors.h"
#include "screens/ngo_profile/widgets_common.h"
#include "screens/settings_screen/settings_kit.h"
#include "widgets/plain_flow_layout.h"
#include "utils/html.h"
#include "widgets/permission_wizard.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

namespace qz::settings_screen {

namespace {
// Made at the first call and handed out by reference, so a replacement through set_seams is seen
// by every later reader.
Seams& seams() {
  static Seams Current;
  return Current;
}
}  // namespace

// Worked out once, at the first call, and fixed for the rest of the process.
const QString& APP_DATA_DIR() {
  static const QString Path = app_paths::data_dir_path();
  return Path;
}

// Replaces the whole set: a seam left empty in Replacement falls back to the real thing. The
// manager is read only while a screen is constructed, so it must be set before that; the two
// wizard seams are read at each use.
void set_seams(Seams Replacement) { seams() = std::move(Replacement); }

// The colour and size are read at the call and baked into the string, so a label keeps the look it
// was given until it is styled or built anew.
QString muted_style() {
  return QStringLiteral("color:%1; font-size:%2px;")
      .arg(widgets_common::PALETTE().at(QStringLiteral("muted")))
      .arg(font_manager::FONTS().at(QStringLiteral("small")));
}

QString text_style() {
  return QStringLiteral("color:%1; font-size:%2px;")
      .arg(widgets_common::PALETTE().at(QStringLiteral("text")))
      .arg(font_manager::FONTS().at(QStringLiteral("small")));
}

// The column belongs to the body, but the body has no owner until the caller hands it on, as the
// About cards do with set_body.
std::pair<QWidget*, QVBoxLayout*> new_body() {
  auto* Body = new QWidget();
  auto* Layout = new QVBoxLayout(Body);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(6);
  return {Body, Layout};
}

// Keeps plus signs and the digits 0 to 9 and drops spaces, brackets and dashes: "+1 (23) 45-6"
// gives "tel:+123456". A text without any of them gives a bare "tel:".
QString phone_link_target(const QString& Phone) {
  QString Target = QStringLiteral("tel:");
  for (const QChar C : Phone) {
    if (C == QLatin1Char('+') || (C >= QLatin1Char('0') && C <= QLatin1Char('9'))) Target += C;
  }
  return Target;
}

// For display only; the link itself keeps the full address. Every slash at the end goes, so
// "host/contact//" reads "host/contact", and a scheme other than https stays visible.
QString contact_page_text(const QString& Url) {
  QString Text = Url;
  Text.remove(QStringLiteral("https://"));
  while (Text.endsWith(QLatin1Char('/'))) Text.chop(1);
  return Text;
}

void register_screen() { registries::register_screen<SettingsScreen>(QStringLiteral("Settings")); }

}  // namespace qz::settings_screen

namespace qz {

using settings_screen::new_body;
using settings_screen::SAVE_RETRY_INTERVAL_MS;
using settings_screen::SETTINGS_CARD_MIN_WIDTH;
using settings_screen::text_style;
using widgets_common::PALETTE;

SettingsScreen::SettingsScreen(QWidget* Parent)
    : QWidget(Parent),
      ai_manager_(settings_screen::seams().Manager ? settings_screen::seams().Manager : AiModelManager::instance()),
      locale_service_(&LocaleService::instance()),
      config_(AppConfig::load()) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Both signals come from whichever thread does the work; the screen as context brings them to
  // the interface thread, and ends them with the screen.
  qz::connect(ai_manager_, &AiModelManager::StateChanged, this, [this] { on_ai_state_changed(); },
              QStringLiteral("settings_ai_state_changed"));
  qz::connect(ai_manager_, &AiModelManager::DownloadProgressChanged, this,
              [this](int Percent, double MbDone, double MbTotal, const QString& Phase) {
                on_ai_download_progress(Percent, MbDone, MbTotal, Phase);
              },
              QStringLiteral("settings_ai_download_progress"));
  // The order matters: refresh puts bodies into the cards that build_ui makes.
  build_ui();
  refresh();
  start_ai_readiness_check();
}

// A readiness check still running is cancelled (its requests end at once) and joined; a removal
// goes on to its end on its own, and its late result reaches nothing.
SettingsScreen::~SettingsScreen() { background::cancel_and_join(this); }

// Built from the outside in: each widget is made under the one that keeps it, so it is styled
// once. A finished part moved under a new parent would have every widget in it styled again.
void SettingsScreen::build_ui() {
  auto* Outer = new QVBoxLayout(this);
  Outer->setContentsMargins(16, 16, 16, 16);
  auto* Scroll = new QScrollArea(this);
  Scroll->setAccessibleName(QStringLiteral("Settings"));
  Scroll->setWidgetResizable(true);
  Scroll->setFrameShape(QFrame::NoFrame);
  Outer->addWidget(Scroll);
  auto* Content = new QWidget();
  Scroll->setWidget(Content);
  auto* ContentLayout = new QVBoxLayout(Content);
  ContentLayout->setSpacing(12);
  auto* Title = new QLabel(QStringLiteral("Settings"), Content);
  Title->setObjectName(QStringLiteral("SettingsTitle"));
  Title->setStyleSheet(
      QStringLiteral("font-size:%1px; font-weight:700;").arg(font_manager::FONTS().at(QStringLiteral("large"))));
  ContentLayout->addWidget(Title);
  save_notice_ = new QLabel(Content);
  save_notice_->setObjectName(QStringLiteral("SettingsSaveNotice"));
  // The notice carries a file path and a failure text, which must not be read as markup.
  save_notice_->setTextFormat(Qt::PlainText);
  save_notice_->setWordWrap(true);
  // text_style already sets a colour; the one added after it wins, as the later of two equal
  // declarations does in a style sheet.
  save_notice_->setStyleSheet(text_style() + QStringLiteral("color:%1;").arg(PALETTE().at(QStringLiteral("danger"))));
  save_notice_->hide();
  ContentLayout->addWidget(save_notice_);
  // Only prepared here: store_config starts it on a failed save and stops it on the next one that
  // succeeds.
  save_retry_timer_ = new QTimer(this);
  save_retry_timer_->setInterval(SAVE_RETRY_INTERVAL_MS);
  qz::connect(save_retry_timer_, &QTimer::timeout, this, [this] { store_config(); },
              QStringLiteral("settings_save_retry"));
  cards_container_ = new QWidget(Content);
  cards_flow_layout_ = new plain_flow::FlowLayout(cards_container_, 0, 10);
  ContentLayout->addWidget(cards_container_, 1);
  ContentLayout->addStretch(1);
  // The two arrays are matched by position, so a new card needs an entry at the same place in both
  // and a higher loop bound. The title also becomes the card's key.
  Card** Fields[] = {&ai_card_, &font_card_, &region_card_, &about_card_, &about_us_card_};
  const char* Titles[] = {"AI writing assistant", "Font", "Region and currency", "About and data", "About us"};
  for (int I = 0; I < 5; ++I) {
    *Fields[I] = new Card(QString::fromUtf8(Titles[I]), cards_container_);
    (*Fields[I])->setMinimumWidth(SETTINGS_CARD_MIN_WIDTH);
    cards_flow_layout_->addWidget(*Fields[I]);
  }
}

void SettingsScreen::refresh() {
  refresh_ai_card();
  refresh_font_card();
  refresh_region_card();
  refresh_about_card();
  refresh_about_us_card();
}

void SettingsScreen::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // Qt calls showEvent itself and does not support an exception leaving it, so the refresh runs
  // guarded.
  guarded(QStringLiteral("settings refresh"), [this] { refresh(); });
}

// Hands this screen's record to the locale service, which keeps a copy of its own, then saves it
// (only the fields it changed, so nothing saved elsewhere is undone).
void SettingsScreen::save_config() {
  // Comes before the save, so the choice already applies if the disk refuses it, as the notice of
  // store_config promises.
  locale_service_->reload(config_);
  store_config();
}

// Reached from save_config and from the retry timer. is_config_unsaved_ remembers a failure
// between calls: the first failure logs, shows the notice and starts the timer, further ones only
// restart the timer, and the first success clears all of it. An exception other than OsError
// passes through to the caller.
void SettingsScreen::store_config() {
  try {
    config_.save();
  } catch (const OsError& E) {
    // Said once: a retry or a later change that fails again adds nothing to what is shown.
    if (!is_config_unsaved_) {
      log_exception(QStringLiteral("settings save"), E);
      const QString File = QDir(app_paths::data_dir_path()).filePath(QStringLiteral("config.json"));
      // When a folder is found to be the cause, the notice gives its reason and remedy; otherwise
      // it falls back on the system's error number.
      const std::optional<store_failure::Explanation> Folder = store_failure::unwritable_folder(File);
      const QString Afterwards = QStringLiteral(
          "Your choices apply until Quillora closes, and are saved as soon as the folder can be written again.");
      save_notice_->setText(
          Folder ? store_failure::message(QStringLiteral("Quillora cannot save your settings to"),
                                          store_failure::Explanation{shown_path(File), Folder->Reason, Folder->Remedy},
                                          Afterwards)
                 : os_failure_message(QStringLiteral("Quillora cannot save your settings to"), File, E.error_number(),
                                      QStringLiteral("Check that the data folder can be written. ") + Afterwards));
      save_notice_->show();
    }
    is_config_unsaved_ = true;
    // Starting a running timer begins its interval again, so a new choice that also fails puts the
    // next retry a full interval away.
    save_retry_timer_->start();
    return;
  }
  // The usual case: nothing was waiting, so there is no notice to take down. After a failure,
  // either a retry or a later choice may get here, and both save the same record, so either one
  // ends the waiting.
  if (!is_config_unsaved_) return;
  is_config_unsaved_ = false;
  save_retry_timer_->stop();
  save_notice_->hide();
  save_notice_->clear();
}

// ---- About and data, About us ----

QLabel* SettingsScreen::info_label(const QString& Label, const QString& Value) {
  // The label is rich text for its bold name, so both parts are escaped; a folder name holding an
  // ampersand or an angle bracket then shows as it is.
  auto* InfoLabel =
      new QLabel(QStringLiteral("<b>") + html::escape(Label) + QStringLiteral(":</b> ") + html::escape(Value));
  InfoLabel->setTextFormat(Qt::RichText);
  InfoLabel->setWordWrap(true);
  InfoLabel->setStyleSheet(text_style());
  InfoLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return InfoLabel;
}

QLabel* SettingsScreen::link_label(const QString& Label, const QString& Href, const QString& Text,
                                   const QString& AccessibleName) {
  // Every part that goes into the markup is escaped, the address and the colour included, since a
  // quotation mark in either would end its attribute early.
  auto* Link = new QLabel(QStringLiteral("<b>") + html::escape(Label) + QStringLiteral(":</b> <a href=\"") +
                          html::escape(Href) + QStringLiteral("\" style=\"color:") +
                          html::escape(PALETTE().at(QStringLiteral("accent"))) + QStringLiteral(";\">") +
                          html::escape(Text) + QStringLiteral("</a>"));
  Link->setWordWrap(true);
  Link->setStyleSheet(text_style());
  Link->setTextFormat(Qt::RichText);
  // Qt opens the link itself, so no handler is connected.
  Link->setOpenExternalLinks(true);
  // The browser flags also let the keyboard reach and follow the link.
  Link->setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByMouse);
  // The visible text may be shortened or differ from the target, so the tooltip shows the full
  // one.
  Link->setToolTip(Href);
  Link->setAccessibleName(AccessibleName + QStringLiteral(": ") + Text);
  return Link;
}

void SettingsScreen::refresh_about_card() {
  auto [Body, Layout] = new_body();
  Layout->addWidget(info_label(QStringLiteral("Application"), QString::fromUtf8(constants::APP_NAME) +
                                                                  QStringLiteral(" v") +
                                                                  QString::fromUtf8(constants::APP_VERSION)));
  Layout->addWidget(info_label(QStringLiteral("Data folder"), QDir::toNativeSeparators(settings_screen::APP_DATA_DIR())));
  QPushButton* OpenFolderButton = widgets_common::make_button(QStringLiteral("Open Data Folder"), QStringLiteral("ghost"));
  // The connection ends with the button, which is deleted along with its body, so repeated
  // refreshes do not pile up handlers.
  qz::connect(OpenFolderButton, &QPushButton::clicked, this, [this] { on_open_data_folder_clicked(); },
              QStringLiteral("settings_open_data_folder"));
  Layout->addWidget(OpenFolderButton);
  // A seam that is set answers in place of the real check. The question is put at each refresh, so
  // the button comes and goes with the answer.
  const auto& IsApplicable = settings_screen::seams().IsWizardApplicable;
  if (IsApplicable ? IsApplicable() : permission_wizard::is_wizard_applicable()) {
    QPushButton* RerunWizardButton =
        widgets_common::make_button(QStringLiteral("Run Permission Setup Again"), QStringLiteral("ghost"));
    qz::connect(RerunWizardButton, &QPushButton::clicked, this, [this] { on_rerun_permission_wizard_clicked(); },
                QStringLiteral("settings_rerun_permission_wizard"));
    Layout->addWidget(RerunWizardButton);
  }
  // The card takes the body over and deletes the one from the previous refresh.
  about_card_->set_body({Body});
}

void SettingsScreen::refresh_about_us_card() {
  auto [Body, Layout] = new_body();
  auto* Intro = new QLabel(QString::fromUtf8(constants::APP_NAME) + QStringLiteral(" is made by ") +
                           QString::fromUtf8(constants::VENDOR_NAME) + QStringLiteral("."));
  Intro->setTextFormat(Qt::PlainText);
  Intro->setWordWrap(true);
  Intro->setStyleSheet(text_style());
  Layout->addWidget(Intro);
  const QString Phone = QString::fromUtf8(constants::SUPPORT_PHONE);
  const QString Page = QString::fromUtf8(constants::CONTACT_PAGE_URL);
  const QString Email = QString::fromUtf8(constants::SUPPORT_EMAIL);
  // The link target is the full page address; only its visible text is trimmed.
  Layout->addWidget(link_label(QStringLiteral("Website"), Page, settings_screen::contact_page_text(Page),
                               QStringLiteral("Open the contact page")));
  Layout->addWidget(link_label(QStringLiteral("Email"), QStringLiteral("mailto:") + Email, Email, QStringLiteral("Write an email")));
  Layout->addWidget(link_label(QStringLiteral("Phone"), settings_screen::phone_link_target(Phone), Phone, QStringLiteral("Call")));
  about_us_card_->set_body({Body});
}

void SettingsScreen::on_open_data_folder_clicked() {
  const QString& Folder = settings_screen::APP_DATA_DIR();
  std::error_code Failure;
  // The folder may have been removed since the program started, so it is made again before it is
  // opened. One that already exists is no error.
  std::filesystem::create_directories(std::filesystem::path(Folder.toStdString()), Failure);
  // The second test asks whether a folder really stands there, even when no error was reported; in
  // that case the exception carries the number 0.
  if (Failure || !QFileInfo(Folder).isDir()) {
    throw OsError(QStringLiteral("The data folder ") + QDir::toNativeSeparators(Folder) +
                      QStringLiteral(" could not be created: something that is not a folder stands in its way, or "
                                     "the folder above it cannot be written. Move that item away or check the "
                                     "permissions, then try again."),
                  Failure.value());
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::toNativeSeparators(Folder)));
}

void SettingsScreen::on_rerun_permission_wizard_clicked() {
  // A seam that is set takes the place of the dialog and gets this screen as its argument.
  if (const auto& Run = settings_screen::seams().RunWizard) {
    Run(this);
    return;
  }
  PermissionWizardDialog Wizard(this);
  // Blocks in an event loop of its own until the wizard is closed, so the dialog can live on the
  // stack.
  Wizard.exec();
}

}  // namespace qz
