// The "AI writing assistant" card: the switch, the readiness line with its diagnosis, Retry,
// the writing-model choice, the download with its progress and the removal.
#include "screens/settings_screen/settings_screen.h"

#include "core/ai_model_manager.h"
#include "core/background_task.h"
#include "core/font_manager.h"
#include "widgets/font_manager_widgets.h"
#include "core/qt_connect.h"
#include "screens/ngo_profile/widgets_common.h"
#include "screens/settings_screen/settings_kit.h"
#include "utils/numbers.h"
#include "widgets/choice_field.h"
#include "widgets/prompter.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace qz {

using namespace ai_model_manager;
using widgets_common::make_button;
using settings_screen::muted_style;

namespace {

// on_ai_retry_clicked copies this into ai_busy_text_. While that member is not empty,
// refresh_ai_card shows it in place of the state and leaves out the action buttons.
const QString BUSY_TEXT = QStringLiteral("Checking Ollama, memory, connection and disk space\u2026");

// The literals hold characters such as the ellipsis and the dash, so they are decoded as UTF-8 and
// not as Latin-1.
QString qs(const char* Text) { return QString::fromUtf8(Text); }

}  // namespace

namespace settings_screen {
// The readiness line of each state when the diagnosis has no headline. Two name the current
// model and are completed when the card is built.
QString ai_state_message(AiModelState State, const AiModelManager& Manager) {
  // The switch has no default branch, so a compiler that warns about unhandled enumerators can
  // point at a newly added state. A value that matches no case ends in the empty string after the
  // switch.
  switch (State) {
    case AiModelState::NOT_CHECKED: return qs("Checking AI availability\u2026");
    case AiModelState::OLLAMA_NOT_INSTALLED: return qs("Ollama is not installed. Install it to enable AI-assisted writing.");
    case AiModelState::UNAVAILABLE:
      return qs("The local AI service didn't respond \u2014 offline drafting is used instead.");
    case AiModelState::LOW_MEMORY:
      return qs("AI paused \u2014 not enough free memory right now. Offline drafting is used instead.");
    case AiModelState::DOWNLOAD_AVAILABLE: return qs("AI model not downloaded yet.");
    case AiModelState::NEEDS_INTERNET_FOR_FIRST_DOWNLOAD:
      return qs("Connect to the internet once to download the AI model (~") +
             QString::number(Manager.profile().DownloadMb) + qs(" MB).");
    case AiModelState::INSUFFICIENT_DISK:
      return qs("Not enough free disk space to download the AI model (~1.5 GB needed).");
    case AiModelState::DOWNLOADING: return qs("Downloading AI model\u2026");
    case AiModelState::READY: return qs("AI model ready (") + public_model_name(Manager.model_tag()) + qs(").");
  }
  return {};
}

// "420 / 1000 MB (42%) — phase", or the phase alone (else "Starting…") before any size is known.
QString progress_text(int Percent, double MbDone, double MbTotal, const QString& Phase) {
  // Percent is printed as reported, not worked out from the two sizes. With 42, 419.6, 1000 and an
  // empty phase the text is "420 / 1000 MB (42%)".
  if (MbTotal > 0) {
    QString Text = QString::number(numbers::round_to_int(MbDone)) + qs(" / ") +
                   QString::number(numbers::round_to_int(MbTotal)) + qs(" MB (") + QString::number(Percent) + qs("%)");
    if (!Phase.isEmpty()) Text += qs(" \u2014 ") + Phase;
    return Text;
  }
  return Phase.isEmpty() ? qs("Starting\u2026") : Phase;
}

// The memory of the large-model tooltip: whole gigabytes, an exact half to the even number.
QString ram_amount_text(std::optional<qint64> TotalMb) {
  // An unknown amount and a reported 0 are treated alike, since neither is a figure worth showing.
  if (!TotalMb || *TotalMb == 0) return qs("less than 6 GB");
  // 2560 MB is 2.5 and gives "2 GB"; 3584 MB is 3.5 and gives "4 GB".
  return QString::number(numbers::round_to_int(double(*TotalMb) / 1024.0)) + qs(" GB");
}
}  // namespace settings_screen

// Builds the whole card anew from config_, the manager's state and diagnosis, ai_busy_text_,
// ai_progress_ and is_removal_running_. Nothing is carried over from the old widgets, so a handler
// changes those values first and then calls this. The widget members point at the new widgets
// afterwards; a pointer taken before the call must not be used after it.
void SettingsScreen::refresh_ai_card() {
  const auto [Body, Layout] = settings_screen::new_body();

  ai_enable_checkbox_ = new QCheckBox(qs("Enable AI-assisted writing (") + public_model_name(ai_manager_->model_tag()) +
                                      qs(", runs on this computer)"));
  // Set before the signal is connected, so building the card with a ticked box does not run
  // on_enable_ai_toggled and write the settings.
  ai_enable_checkbox_->setChecked(config_.use_slm);
  qz::connect(ai_enable_checkbox_.data(), &QCheckBox::toggled, this, [this](bool IsChecked) { on_enable_ai_toggled(IsChecked); },
              qs("settings_enable_ai"));
  Layout->addWidget(ai_enable_checkbox_);
  Layout->addWidget(build_model_choice_row());

  // State and diagnosis are read once here, so the headline, the bar and the buttons of one build
  // agree with each other.
  const AiModelState State = ai_manager_->state();
  const AiDiagnosis Diagnosis = ai_manager_->diagnosis();
  const bool IsBusy = !ai_busy_text_.isEmpty();
  const bool IsDownloading = State == AiModelState::DOWNLOADING;
  // The busy text wins over everything, then the diagnosis headline; the fixed text of the state
  // is the last resort.
  const QString Headline = IsBusy                         ? ai_busy_text_
                           : !Diagnosis.Headline.isEmpty() ? Diagnosis.Headline
                                                           : settings_screen::ai_state_message(State, *ai_manager_);

  ai_status_label_ = new QLabel(Headline);
  // Plain text keeps a headline with "<" or "&" in it from being read as markup.
  ai_status_label_->setTextFormat(Qt::PlainText);
  ai_status_label_->setWordWrap(true);
  ai_status_label_->setStyleSheet(muted_style());
  Layout->addWidget(ai_status_label_);

  ai_progress_bar_ = new QProgressBar();
  font_manager::apply_tabular_figures(ai_progress_bar_);
  // A range of 0 to 0 turns the bar into Qt's moving busy indicator, as a check has no percentage.
  // A running download takes the 0 to 100 range even while a check is busy.
  if (IsBusy && !IsDownloading) {
    ai_progress_bar_->setRange(0, 0);
    ai_progress_bar_->setFormat(QString());
  } else {
    ai_progress_bar_->setRange(0, 100);
    ai_progress_bar_->setFormat(qs("Starting\u2026"));
  }
  ai_progress_bar_->setVisible(IsBusy || IsDownloading);
  Layout->addWidget(ai_progress_bar_);
  // Replays the last report on the new bar. Without it, a rebuild in the middle of a download
  // would show "Starting…" until the next report came in.
  if (IsDownloading && ai_progress_) apply_ai_progress(*ai_progress_);

  // Decides both the detail block here and the "Copy details" button below, so the two appear and
  // vanish together.
  const bool ShowDiagnosis = !IsBusy && !IsDownloading && State != AiModelState::READY && Diagnosis.IsProblem();
  if (ShowDiagnosis) Layout->addWidget(ai_detail_label(Diagnosis));

  auto* Buttons = new QHBoxLayout();
  // The helper captures by reference because it runs only inside this call. The click handler
  // inside it lives as long as the button and therefore captures nothing but the screen.
  const auto add_retry = [&](bool WithTip) {
    QPushButton* Retry = make_button(qs("Retry"), qs("ghost"));
    if (WithTip) Retry->setToolTip(qs("Check again and, if everything is in order, download the model."));
    qz::connect(Retry, &QPushButton::clicked, this, [this] { on_ai_retry_clicked(); }, qs("settings_ai_retry"));
    Buttons->addWidget(Retry);
  };
  // Only the READY branch sets this again, so in the other states the member is null and does not
  // point at the button of the previous body.
  remove_model_button_ = nullptr;
  if (!IsBusy) {
    if (State == AiModelState::OLLAMA_NOT_INSTALLED) {
      QPushButton* Install = make_button(qs("Install Ollama\u2026"), qs("secondary"));
      qz::connect(Install, &QPushButton::clicked, this,
                  [] { QDesktopServices::openUrl(QUrl(QString::fromUtf8(OLLAMA_INSTALL_URL))); },
                  qs("settings_install_ollama"));
      Buttons->addWidget(Install);
      add_retry(false);
    } else if (State == AiModelState::DOWNLOAD_AVAILABLE) {
      QPushButton* Download = make_button(
          qs("Download AI Model (~") + QString::number(ai_manager_->profile().DownloadMb) + qs(" MB)"), qs("primary"));
      qz::connect(Download, &QPushButton::clicked, this, [this] { on_download_model_clicked(); },
                  qs("settings_download_model"));
      Buttons->addWidget(Download);
    } else if (IsDownloading) {
      QPushButton* Cancel = make_button(qs("Cancel Download"), qs("ghost"));
      qz::connect(Cancel, &QPushButton::clicked, this, [this] { ai_manager_->cancel_download(); },
                  qs("settings_cancel_download"));
      Buttons->addWidget(Cancel);
    } else if (State == AiModelState::READY) {
      remove_model_button_ = make_button(qs("Remove AI Model"), qs("danger"));
      // The card can be rebuilt while the removal worker runs; the new button must then start out
      // disabled like the one it replaces.
      remove_model_button_->setEnabled(!is_removal_running_);
      qz::connect(remove_model_button_.data(), &QPushButton::clicked, this, [this] { on_remove_model_clicked(); },
                  qs("settings_remove_model"));
      Buttons->addWidget(remove_model_button_);
    } else if (State == AiModelState::UNAVAILABLE || State == AiModelState::LOW_MEMORY ||
               State == AiModelState::NEEDS_INTERNET_FOR_FIRST_DOWNLOAD || State == AiModelState::INSUFFICIENT_DISK) {
      add_retry(true);
    }
  }
  if (ShowDiagnosis) {
    QPushButton* Copy = make_button(qs("Copy details"), qs("ghost"));
    Copy->setToolTip(qs("Copy what was checked, so you can send it to support."));
    qz::connect(Copy, &QPushButton::clicked, this, [this] { on_copy_ai_details_clicked(); }, qs("settings_copy_ai_details"));
    Buttons->addWidget(Copy);
  }
  Buttons->addStretch(1);
  Layout->addLayout(Buttons);
  // The body is handed over last, once it is complete, and takes the place of the previous one.
  ai_card_->set_body({Body});
}

// Empty parts leave no blank line. A detail "A" with causes "x" and "y" and no next step gives
// four lines: "A", "Likely causes:" and the two bullets.
QLabel* SettingsScreen::ai_detail_label(const AiDiagnosis& Diagnosis) {
  QStringList Lines;
  if (!Diagnosis.Detail.isEmpty()) Lines << Diagnosis.Detail;
  if (!Diagnosis.Causes.isEmpty()) {
    Lines << qs("Likely causes:");
    for (const QString& Cause : Diagnosis.Causes) Lines << qs("  \u2022 ") + Cause;
  }
  if (!Diagnosis.NextStep.isEmpty()) Lines << Diagnosis.NextStep;
  auto* Label = new QLabel(Lines.join(QLatin1Char('\n')));
  Label->setObjectName(qs("AiDiagnosisDetail"));
  Label->setTextFormat(Qt::PlainText);
  Label->setWordWrap(true);
  Label->setTextInteractionFlags(Qt::TextBrowserInteraction);
  Label->setStyleSheet(muted_style());
  return Label;
}

// Reads the diagnosis again at the click, so the copied text is the manager's current one even if
// the card was drawn earlier. The log path is added on a line of its own.
void SettingsScreen::on_copy_ai_details_clicked() {
  const AiDiagnosis Diagnosis = ai_manager_->diagnosis();
  QClipboard* Clipboard = QGuiApplication::clipboard();
  if (Clipboard == nullptr) return;
  Clipboard->setText(Diagnosis.as_text() + qs("\nLog: ") + LOG_FILE());
}

// Checks again and then downloads if the check finds the model ready to fetch. It also serves
// on_model_choice_changed after a switch. While a check is running it returns before touching the
// download flag or the busy text.
void SettingsScreen::on_ai_retry_clicked() {
  if (is_check_running_) return;
  ai_download_after_check_ = true;
  ai_busy_text_ = BUSY_TEXT;
  // Redrawn after the busy text is set and before the worker starts, so the card shows the check
  // from its beginning.
  refresh_ai_card();
  start_ai_readiness_check();
}

// Only stores the switch: this handler neither rebuilds the card nor starts or stops a check or a
// download.
void SettingsScreen::on_enable_ai_toggled(bool IsChecked) {
  config_.use_slm = IsChecked;
  save_config();
}

// On its own this only checks. A download follows only if ai_download_after_check_ was set
// beforehand, as on_ai_retry_clicked does.
void SettingsScreen::start_ai_readiness_check() {
  if (is_check_running_) return;
  is_check_running_ = true;
  // The worker gets a copy of the manager pointer and not the screen, so it reads no member of
  // this widget from another thread.
  AiModelManager* Manager = ai_manager_;
  // Always ends in on_ai_readiness_finished, also after an error the check logged.
  ai_readiness_thread_ = background::run<bool>(
      this, qs("settings_ai_readiness_finished"),
      [Manager] { return guarded(qs("settings readiness check"), [Manager] { Manager->ensure_ready(); }); },
      [this](bool) { on_ai_readiness_finished(); });
}

// The worker's result is ignored; what happens next depends on the manager's state. The running
// flag and busy text are cleared first, or the redraw below would still show a check in progress.
void SettingsScreen::on_ai_readiness_finished() {
  is_check_running_ = false;
  ai_busy_text_.clear();
  // Taken and cleared in one go, so one Retry allows one download and a later plain check does not
  // start another.
  const bool ShouldDownload = ai_download_after_check_;
  ai_download_after_check_ = false;
  if (ShouldDownload && ai_manager_->state() == AiModelState::DOWNLOAD_AVAILABLE) {
    // Drops the last report of an earlier download, which refresh_ai_card would otherwise replay
    // on the new bar.
    ai_progress_.reset();
    ai_manager_->start_download();
    return;
  }
  refresh_ai_card();
}

void SettingsScreen::on_ai_state_changed() { refresh_ai_card(); }

// ---- The writing-model row, the download and the removal ----

QWidget* SettingsScreen::build_model_choice_row() {
  // Created without a parent; the row belongs to the card body once refresh_ai_card adds it to its
  // layout.
  auto* Row = new QWidget();
  auto* Layout = new QVBoxLayout(Row);
  Layout->setContentsMargins(0, 4, 0, 4);
  Layout->setSpacing(4);
  Layout->addWidget(new QLabel(qs("Writing model")));
  // One reading serves the resolved tag, the test for the large model and the tooltip, so they
  // cannot contradict each other.
  const std::optional<qint64> TotalMb = total_ram_mb();
  const QString Stored = config_.ai_model_choice;
  QString Tag = resolve_model_tag(Stored, TotalMb);
  // On "auto" the manager moves to the installed smaller model when the larger one is missing
  // (removed here, say); the row shows the model in use, which the status above names too.
  if (Stored == qs(MODEL_CHOICE_AUTO) && ai_manager_->model_tag() == qs(MODEL_TAG_SMALL)) Tag = qs(MODEL_TAG_SMALL);
  // The field offers two choices and "auto" is not one of them, so a stored "auto" appears as the
  // model it resolves to. Any tag but the large one counts as the smaller model.
  const QString Selected = Tag == qs(MODEL_TAG_LARGE) ? qs(MODEL_CHOICE_LARGE) : qs(MODEL_CHOICE_SMALL);
  model_choice_field_ = choice_field::make_choice_field(
      {qs(MODEL_CHOICE_LARGE), qs(MODEL_CHOICE_SMALL)}, Selected,
      {{qs(MODEL_CHOICE_LARGE), model_profile(qs(MODEL_TAG_LARGE)).Label},
       {qs(MODEL_CHOICE_SMALL), model_profile(qs(MODEL_TAG_SMALL)).Label}});
  // Too little memory is tested first, so its tooltip explains the disabled field even while a
  // download is running.
  if (!can_run_large_model(TotalMb)) {
    model_choice_field_->setEnabled(false);
    model_choice_field_->setToolTip(qs("Better quality needs 6 GB of RAM \u2014 this computer has ") +
                                    settings_screen::ram_amount_text(TotalMb) + qs("."));
  } else if (ai_manager_->state() == AiModelState::DOWNLOADING) {
    // A switch now would leave the running download fetching the model no longer chosen.
    model_choice_field_->setEnabled(false);
  }
  // Connected after the initial selection is in place, so building the row does not run
  // on_model_choice_changed.
  qz::connect(model_choice_field_.data(), &ChoiceField::Changed, this, [this] { on_model_choice_changed(); },
              qs("settings_model_choice"));
  Layout->addWidget(model_choice_field_);
  auto* Hint = new QLabel(qs("Better quality writes noticeably better proposals and is about 3\u00D7 slower; the lighter "
                             "model suits computers with little memory. Both stay on this computer."));
  Hint->setWordWrap(true);
  Hint->setStyleSheet(muted_style());
  Layout->addWidget(Hint);
  return Row;
}

// A choice that means another model passes through a question, the stored setting, the manager's
// tag and a new check, in that order. Value and NewTag are kept as locals because the question can
// outlast the field they came from.
void SettingsScreen::on_model_choice_changed() {
  if (!model_choice_field_) return;
  const QString Value = model_choice_field_->currentData();
  if (Value.isEmpty() || Value == config_.ai_model_choice) return;
  const QString NewTag = resolve_model_tag(Value, total_ram_mb());
  // The choice resolves to the model already in use, so there is nothing to ask, check or download
  // and only the stored value changes.
  if (NewTag == ai_manager_->model_tag()) {
    config_.ai_model_choice = Value;
    save_config();
    return;
  }
  const ModelProfile Profile = model_profile(NewTag);
  const auto Answer = prompter::current().question(
      this, qs("Change writing model"),
      qs("Switch to ") + Profile.Label + qs("? It is a one-time download of about ") + QString::number(Profile.DownloadMb) +
          qs(" MB if it is not on this computer yet. The model you use now stays installed until you remove it."),
      QMessageBox::Yes | QMessageBox::No);
  // The field already shows the refused choice. Rebuilding the card from the unchanged config_
  // puts the former one back.
  if (Answer != QMessageBox::Yes) {
    refresh_ai_card();
    return;
  }
  config_.ai_model_choice = Value;
  save_config();
  // The tag must change before the check starts, since the check asks the manager, and config_ is
  // already updated, so a redraw from here on shows the new choice.
  ai_manager_->set_model_tag(NewTag);
  on_ai_retry_clicked();
}

// The old report is dropped before the start, and the card is redrawn after it, so that it reads
// the state the start left behind.
void SettingsScreen::on_download_model_clicked() {
  ai_progress_.reset();
  ai_manager_->start_download();
  refresh_ai_card();
}

void SettingsScreen::on_ai_download_progress(int Percent, double MbDone, double MbTotal, const QString& Phase) {
  // Kept as well as shown: a rebuild replaces the bar, and refresh_ai_card then restores this
  // report. If there is no bar yet, the report still waits here.
  ai_progress_ = Progress{Percent, MbDone, MbTotal, Phase};
  apply_ai_progress(*ai_progress_);
}

void SettingsScreen::apply_ai_progress(const Progress& Report) {
  if (!ai_progress_bar_) return;
  ai_progress_bar_->setVisible(true);
  // The bar may still be in its 0 to 0 busy mode, so the range is set before the value.
  ai_progress_bar_->setRange(0, 100);
  ai_progress_bar_->setValue(Report.Percent);
  // QProgressBar replaces %p, %v and %m in a format; the "%)" of this text is none of them and
  // stays as written.
  ai_progress_bar_->setFormat(
      settings_screen::progress_text(Report.Percent, Report.MbDone, Report.MbTotal, Report.Phase));
}

void SettingsScreen::on_remove_model_clicked() {
  if (is_removal_running_) return;
  const auto Answer = prompter::current().question(
      this, qs("Remove AI Model"),
      qs("This deletes the downloaded ") + public_model_name(ai_manager_->model_tag()) + qs(" model (~") +
          QString::number(ai_manager_->profile().DownloadMb) + qs(" MB) from disk. You can download it again later. Continue?"),
      QMessageBox::Yes | QMessageBox::No);
  // The question runs its own event loop, so the flag tested at the top is tested again before
  // anything is deleted.
  if (Answer != QMessageBox::Yes || is_removal_running_) return;
  // The card may have been rebuilt during the question, possibly without this button. No redraw
  // follows here, so the button is disabled by hand.
  if (remove_model_button_) remove_model_button_->setEnabled(false);
  is_removal_running_ = true;
  // This worker may outlive the screen, so it must hold the manager alone and never the screen
  // itself.
  AiModelManager* Manager = ai_manager_;
  // A removal is not cut short by the screen's end; the quit joins it.
  ai_remove_model_thread_ = background::run<bool>(
      this, qs("settings_ai_removal_finished"),
      [Manager] { return guarded(qs("settings model removal"), [Manager] { Manager->remove_model(); }); },
      [this](bool) { on_ai_removal_finished(); }, {}, background::Lifetime::APPLICATION);
}

// The flag is cleared before the redraw, or a Remove button drawn now would stay disabled. The
// outcome is not passed on: the card shows whatever state the manager reports, also after a failed
// removal.
void SettingsScreen::on_ai_removal_finished() {
  is_removal_running_ = false;
  refresh_ai_card();
}

}  // namespace qz
