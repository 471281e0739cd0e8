/*
 * Runs the settings screen against local replacements for what it would otherwise reach: the model
 * server, the registry, the machine readings, the question boxes and the error box. SetUp installs
 * them through process-wide setters before a screen exists, and TearDown destroys the screen
 * before clearing those setters. A test that builds a screen itself should therefore keep it in
 * Screen. Input reaches the screen through Script and IsWizardApplicable, and results come back
 * through Asked, Errors and the config file on disk. Waiting pumps the event loop, because the
 * readiness check ends asynchronously.
 */
#pragma once

#include "core/config.h"
#include "core/ai_model_manager.h"
#include "core/app_paths.h"
#include "core/font_manager.h"
#include "core/guarded.h"
#include "core/locale_service.h"
#include "screens/ngo_profile/widgets_common.h"
#include "screens/settings_screen/settings_screen.h"
#include "widgets/prompter.h"

#include "support/http_stand_in.h"
#include "support/model_server_stand_in.h"
#include "widgets/qt_print.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QTextBrowser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QThread>

#include <deque>
#include <functional>
#include <memory>

namespace qz::settings_test {

inline QString u8(const char* Text) { return QString::fromUtf8(Text); }

// Receives what the desktop would open (QTextBrowser's setSource is a slot taking one QUrl).
class UrlRecorder : public QTextBrowser {
 public:
  UrlRecorder() {
    // The slot is looked up by name and is inherited from QTextBrowser, so this class needs no
    // Q_OBJECT of its own.
    for (const char* Scheme : {"file", "https", "mailto", "tel"}) QDesktopServices::setUrlHandler(u8(Scheme), this, "setSource");
  }
  // Handlers are registered for the whole process, so they are removed here to give later tests
  // the default behaviour back.
  ~UrlRecorder() override {
    for (const char* Scheme : {"file", "https", "mailto", "tel"}) QDesktopServices::unsetUrlHandler(u8(Scheme));
  }
  std::vector<QUrl> Urls;

 protected:
  // The base version is not called, so the address is noted but no document is loaded.
  void doSetSource(const QUrl& Url, QTextDocument::ResourceType) override { Urls.push_back(Url); }
};

// Answers the screen's questions from a queue (No once it is empty) and keeps what was asked.
class QuestionScript : public Prompter {
 public:
  // The question is recorded first, then OnAsk runs, then the queue is read, so OnAsk can still
  // add the answer to the very question being asked. The offered buttons are ignored.
  QMessageBox::StandardButton question(QWidget*, const QString& Title, const QString& Text,
                                       QMessageBox::StandardButtons) override {
    Asked.push_back(Title + u8(" | ") + Text);
    if (OnAsk) OnAsk();
    if (Answers.empty()) return QMessageBox::No;
    const auto Answer = Answers.front();
    Answers.pop_front();
    return Answer;
  }
  std::deque<QMessageBox::StandardButton> Answers;
  std::vector<QString> Asked;
  std::function<void()> OnAsk;
};

// A Settings screen over a model manager of its own: the "ollama" stand-in on PATH, a scripted
// local server whose model list is the stand-in's (so "rm" removes from it), a registry that
// answers, and a machine of 16 GB with room to spare. Each test starts from default preferences.
class SettingsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    using namespace ai_model_manager;
    // The file goes before the reload, otherwise the locale service would pick up the previous
    // test's preferences.
    QFile::remove(QDir(app_paths::data_dir()).filePath(u8("config.json")));
    LocaleService::instance().reload();
    Server.route("GET", "/", test::StandInReply::text("Ollama is running"));
    // The list is built anew for each request, so a model removed in mid-test is gone from the
    // next reply. Tags a and b give {"models":[{"name":"a"},{"name":"b"}]}.
    Server.route("GET", "/api/tags", [this](const test::RecordedRequest&) {
      std::string Body = "{\"models\":[";
      bool First = true;
      for (const QString& Tag : installed()) {
        Body += std::string(First ? "" : ",") + "{\"name\":\"" + Tag.toStdString() + "\"}";
        First = false;
      }
      return test::StandInReply::json(Body + "]}");
    });
    Registry.route("GET", "/", test::StandInReply::text("registry"));
    const QString RegistryUrl = QString::fromStdString(Registry.base_url() + "/");
    set_check_hosts({RegistryUrl, RegistryUrl});
    set_server_settings({QString::fromStdString(Server.base_url()), 1, 0.05, 2});
    machine(16384, 8000, 50000);
    StandIn.set_models({});
    Manager = std::make_unique<AiModelManager>(u8(MODEL_TAG_LARGE));
    // The lambda reads IsWizardApplicable when called, so a test can still change it after SetUp.
    settings_screen::set_seams({Manager.get(), [this] { return IsWizardApplicable; }, {}});
    Script = std::make_shared<QuestionScript>();
    Errors.clear();
    prompter::set_current(Script);
    set_unexpected_error_handler([this](const QString& Context, const QString& Description) {
      Errors.push_back(Context + u8(": ") + Description);
    });
  }

  void TearDown() override {
    Screen.reset();
    // Widgets released with deleteLater are destroyed now, while the manager still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Manager->shutdown();
    settings_screen::set_seams({});
    prompter::set_current(nullptr);
    set_unexpected_error_handler({});
    ai_model_manager::set_check_hosts({});
    ai_model_manager::set_server_settings({});
    ai_model_manager::set_machine_readings({});
    font_manager::reset_to_fresh_state();
    LocaleService::instance().reload();
  }

  // Only the total can be absent: passing nullopt imitates a machine whose memory cannot be read.
  static void machine(std::optional<qint64> TotalMb, qint64 FreeMb, qint64 DiskMb) {
    ai_model_manager::set_machine_readings({[TotalMb] { return TotalMb; }, [FreeMb] { return std::optional<qint64>(FreeMb); },
                                            [DiskMb] { return std::optional<qint64>(DiskMb); }});
  }

  QStringList installed() const {
    QStringList Tags;
    // Splitting "a\nb\n" gives a, b and an empty piece, and an empty record gives one empty piece,
    // hence the check below.
    for (const QString& Line : StandIn.record(u8("models")).split(u8("\n"))) {
      if (!Line.isEmpty()) Tags << Line;
    }
    return Tags;
  }

  // A new screen whose first readiness check has ended and been shown.
  SettingsScreen& open_screen() {
    Screen = std::make_unique<SettingsScreen>();
    wait_until([this] { return !Screen->is_ai_check_running(); });
    return *Screen;
  }

  // Done is tested before the clock, so a condition that already holds succeeds with any timeout.
  // The last processEvents delivers what was queued by the step that made it true.
  static bool wait_until(const std::function<bool()>& Done, int TimeoutMs = 8000) {
    QElapsedTimer Clock;
    Clock.start();
    while (!Done()) {
      if (Clock.elapsed() > TimeoutMs) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
    }
    QCoreApplication::processEvents();
    return true;
  }

  // The texts of a card's push buttons, in layout order (left to right).
  static QStringList buttons(ProfileCard* Card) {
    QStringList Texts;
    for (QWidget* Body : Card->body_widgets()) {
      for (QPushButton* Button : Body->findChildren<QPushButton*>()) Texts << Button->text();
    }
    return Texts;
  }
  // Needs the exact text and gives null when no button has it.
  static QPushButton* button(ProfileCard* Card, const QString& Text) {
    for (QWidget* Body : Card->body_widgets()) {
      for (QPushButton* Button : Body->findChildren<QPushButton*>()) {
        if (Button->text() == Text) return Button;
      }
    }
    return nullptr;
  }
  template <class T>
  static T* child(ProfileCard* Card, const QString& Name = {}) {
    for (QWidget* Body : Card->body_widgets()) {
      if (T* Found = Body->findChild<T*>(Name)) return Found;
    }
    return nullptr;
  }

  // A missing file and an empty one both read as an empty string.
  static QString config_text() {
    QFile File(QDir(app_paths::data_dir()).filePath(u8("config.json")));
    return File.open(QIODevice::ReadOnly) ? QString::fromUtf8(File.readAll()) : QString();
  }

  // Counts from 0 in screen order, so 1 is the font card and 3 is "About and data". Screen must be
  // set.
  ProfileCard* card(int Index) const { return Screen->cards().at(Index); }

 public:
  test::OllamaStandIn StandIn;
  test::StandInServer Server;
  test::StandInServer Registry;
  std::unique_ptr<AiModelManager> Manager;
  std::shared_ptr<QuestionScript> Script = std::make_shared<QuestionScript>();
  std::vector<QString> Errors;
  bool IsWizardApplicable = false;
  // Declared last so that it is destroyed first, before the manager it works with and the servers
  // behind that.
  std::unique_ptr<SettingsScreen> Screen;
};

}  // namespace qz::settings_test
