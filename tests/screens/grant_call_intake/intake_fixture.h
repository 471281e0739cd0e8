/*
 * Gives the Call Intake tests a private database and scripted answers, so forms and screens run
 * without a person or the real date. SetUp puts both repositories on one database file and
 * installs a fixed day and the prompter as process-wide hooks, which TearDown takes out again. A
 * test scripts the prompter through Answers before it triggers an action, then reads back what was
 * asked, while a SignalLog attached beforehand keeps what was emitted.
 */
#pragma once

#include "core/qt_connect.h"
#include "models/ngo_profile.h"
#include "repositories/grant_call_repository.h"
#include "repositories/ngo_profile_repository.h"
#include "screens/grant_call_intake/form.h"
#include "support/temp_dir.h"
#include "widgets/prompter.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>

namespace qz::test {

// Records the arguments of every emission of one signal, as QVariants.
class SignalLog : public QObject {
 public:
  // Args is deduced from the signal's signature. Each value is copied into a QVariant, so a row
  // stays readable after the emission, and a signal without arguments still adds an empty row that
  // count() sees.
  template <class Sender, class... Args>
  SignalLog(Sender* From, void (Sender::*Signal)(Args...)) {
    qz::connect(From, Signal, this, [this](Args... Values) { Rows.append(QVariantList{QVariant::fromValue(Values)...}); });
  }
  int count() const { return int(Rows.size()); }
  // Needs at least one recorded emission, because QList::last() may not be called on an empty
  // list.
  const QVariantList& last() const { return Rows.last(); }
  const QVariantList& at(int I) const { return Rows.at(I); }
  QList<QVariantList> Rows;
};

// Answers every question as the test says and remembers what was asked.
class IntakePrompter : public Prompter {
 public:
  void information(QWidget*, const QString& Title, const QString& Text) override { Asked << Title + u'|' + Text; }
  QMessageBox::StandardButton warning(QWidget*, const QString& Title, const QString& Text,
                                      QMessageBox::StandardButtons) override {
    Asked << Title + u'|' + Text;
    return QMessageBox::Ok;
  }
  QMessageBox::StandardButton question(QWidget*, const QString& Title, const QString& Text,
                                       QMessageBox::StandardButtons) override {
    Asked << Title + u'|' + Text;
    return QuestionAnswer;
  }
  void critical(QWidget*, const QString& Title, const QString& Text, const QString&) override { Asked << Title + u'|' + Text; }
  QString get_open_file_name(QWidget*, const QString&, const QString& Directory, const QString&) override {
    OpenedIn << Directory;
    return OpenPath;
  }
  // The dialog is not run here: only its title is recorded, and OnDialog must work its buttons
  // itself. Without a handler the dialog counts as rejected.
  int exec_dialog(QDialog& Dialog) override {
    Asked << Dialog.windowTitle();
    if (OnDialog) return OnDialog(Dialog);
    return QDialog::Rejected;
  }

  QStringList Asked;
  QMessageBox::StandardButton QuestionAnswer = QMessageBox::Yes;
  QString OpenPath;
  // The folder each file dialog was opened in.
  QStringList OpenedIn;
  std::function<int(QDialog&)> OnDialog;
};

// A temporary database with a stored profile, a fixed today and the scripted prompter.
class IntakeTest : public TempDirTest {
 protected:
  void SetUp() override {
    Db = path(QStringLiteral("proposals.db"));
    Calls = std::make_shared<GrantCallRepository>(Db);
    Profiles = std::make_shared<NGOProfileRepository>(Db);
    NGOProfile Profile;
    Profile.NGOName = QStringLiteral("River Trust");
    Profiles->save(Profile);
    grant_call_form::set_today_source([] { return QDate(2026, 3, 1); });
    Answers = std::make_shared<IntakePrompter>();
    prompter::set_current(Answers);
  }
  void TearDown() override {
    // These hooks outlive the fixture object, so they are cleared even when the test never set
    // them; otherwise a reader or extractor from one test would serve the next.
    prompter::set_current(nullptr);
    grant_call_form::set_today_source(nullptr);
    grant_call_form::set_text_reader(nullptr);
    grant_call_form::set_field_extractor(nullptr);
  }
  std::unique_ptr<GrantCallForm> make_form() {
    return std::make_unique<GrantCallForm>(Calls, QString(), nullptr, Profiles);
  }
  GrantCall stored_call(const QString& Title, const QString& Organization = QStringLiteral("default")) {
    GrantCall Call;
    Call.Title = Title;
    Call.OrganizationId = Organization;
    Call.Id = Calls->save(Call);
    return Call;
  }
  // Runs the debounce at once, as its timeout would.
  static void fire_debounce(GrantCallForm& Form) {
    // Stopped first so that the pending timeout does not fire a second time later. QTimer::timeout
    // is a private signal that cannot be emitted from here, hence the call by name.
    Form.key_points_timer()->stop();
    QMetaObject::invokeMethod(Form.key_points_timer(), "timeout", Qt::DirectConnection);
  }

  QString Db;
  std::shared_ptr<GrantCallRepository> Calls;
  std::shared_ptr<NGOProfileRepository> Profiles;
  std::shared_ptr<IntakePrompter> Answers;
};

}  // namespace qz::test
