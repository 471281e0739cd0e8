#pragma once

#include "core/auth_service_fixture.h"
#include "screens/auth/widgets_common.h"
#include "support/account_server_stand_in.h"
#include "support/scoped_env.h"
#include "services/net/auth_api_client.h"
#include "widgets/prompter.h"
#include "core/qt_connect.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

namespace qz::test {

// Answers the sign-in screens' questions without a person and records them.
class ScriptedAuthPrompter : public Prompter {
 public:
  int ask(QWidget*, const Box& Question) override {
    Asked.push_back(Question);
    // Answers are used up in the order they were queued; with none left the question gets its own
    // EscapeIndex.
    return Answers.empty() ? Question.EscapeIndex : take();
  }
  QString get_save_file_name(QWidget*, const QString& Caption, const QString& Directory, const QString&) override {
    SaveCaptions << Caption;
    SaveDirectories << Directory;
    return SavePath;
  }
  int take() {
    const int Answer = Answers.front();
    Answers.erase(Answers.begin());
    return Answer;
  }
  std::vector<Box> Asked;
  std::vector<int> Answers;
  QString SavePath;
  QStringList SaveCaptions, SaveDirectories;
};

// The screens on an account service of their own (cheap bcrypt, temporary files) that talks to
// the account-server stand-in; modal dialogs are run by the test's own function.
class AuthScreensTest : public AuthServiceTest {
 protected:
  void SetUp() override {
    AuthServiceTest::SetUp();
    Env.set("QUILLORA_ACCOUNT_API_BASE_URL", Server.base_url());
    Env.set("TARNWELL_ACCOUNT_API_BASE_URL", std::nullopt);
    Env.set("QUILLORA_ACCOUNT_RECEIPT_PUBLIC_KEY", AccountServerStandIn::public_key_base64());
    Client.RequestOtp = [](const QString& E, const QString& P, const QString& O, const QString& C, const QString& M,
                           const QString& V) { return auth_api_client::request_otp(E, P, O, C, M, V); };
    Client.VerifyOtp = [](const QString& E, const QString& C, const QString& M, const QString& N) {
      return auth_api_client::verify_otp(E, C, M, N);
    };
    // The server reads Now through this function, so a test that moves the clock moves the
    // server's time with it.
    Server.set_clock([this] { return Now; });
    auth_widgets::set_account_service(&service());
    Prompts = std::make_shared<ScriptedAuthPrompter>();
    prompter::set_current(Prompts);
    auth_widgets::set_modal_runner([this](QDialog& Dialog) {
      ++ModalRuns;
      return OnModal ? OnModal(Dialog) : int(QDialog::Rejected);
    });
  }
  void TearDown() override {
    // A call still running may need the service, so it has to end before the pointer is cleared
    // and the base class tears down.
    auth_widgets::wait_for_running_calls(15000);
    auth_widgets::set_modal_runner({});
    auth_widgets::set_account_service(nullptr);
    prompter::set_current(nullptr);
    AuthServiceTest::TearDown();
  }

 public:
  // Lets queued results arrive until Done holds (or the time is up).
  static bool wait_until(const std::function<bool()>& Done, int TimeoutMs = 10000) {
    QDeadlineTimer Deadline(TimeoutMs);
    while (!Done() && !Deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(2);
    }
    return Done();
  }
  static bool settle() {
    // The count can reach zero while a result is still queued for this thread, so one more pass
    // over the events delivers it.
    return wait_until([] { return auth_widgets::running_calls() == 0; }) &&
           (QCoreApplication::processEvents(), true);
  }

 protected:
  AccountServerStandIn Server;
  ScopedEnv Env;
  std::shared_ptr<ScriptedAuthPrompter> Prompts;
  std::function<int(QDialog&)> OnModal;
  int ModalRuns = 0;
};

}  // namespace qz::test
