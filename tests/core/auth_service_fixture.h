#pragma once

#include "core/auth_service.h"
#include "repositories/user_repository.h"
#include "support/temp_dir.h"

#include <chrono>
#include <memory>

namespace qz::test {

// An account service of its own: a database and state file in a temporary folder, a clock the
// test moves, its own installation secret and machine hash, and the cheapest bcrypt cost.
// restart() builds a new service on the same files, as a new start of the program would.
class AuthServiceTest : public TempDirTest {
 public:
  static constexpr const char* PASSWORD = "correct horse 1";

 protected:

  AuthService& service() {
    if (!Service) restart();
    return *Service;
  }
  void restart() { Service = std::make_unique<AuthService>(setup()); }
  AuthServiceSetup setup() {
    AuthServiceSetup Setup;
    Setup.DbPath = db_path();
    Setup.OpenStore = open_user_repository;
    Setup.State = state_file();
    Setup.Now = [this] { return Now; };
    Setup.BcryptCost = 4;
    Setup.Client = Client;
    return Setup;
  }
  auth_state::StateFile state_file() const { return {path(QStringLiteral("auth.state")), Secret, MachineHash}; }
  AuthState stored_state() const { return auth_state::load_state(state_file()); }
  QString db_path() const { return path(QStringLiteral("data/proposals.db")); }
  UserRepository repo() const { return UserRepository(db_path()); }

  AuthService::SignUpResult sign_up(const QString& Email, const QString& Password = QString::fromLatin1(PASSWORD)) {
    return service().sign_up(QStringLiteral(" Ana Lopez "), Email, QStringLiteral("+254 700 000000 "),
                             QStringLiteral("Kenya"), QStringLiteral(" Helping Hands"), Password);
  }

  std::chrono::system_clock::time_point Now =
      std::chrono::sys_days(std::chrono::year_month_day{std::chrono::year(2025), std::chrono::month(1),
                                                        std::chrono::day(31)}) +
      std::chrono::hours(9);
  QByteArray Secret = QByteArray(32, 's');
  QString MachineHash = QString(64, 'c');
  AccountServerClient Client;
  std::unique_ptr<AuthService> Service;
};

}  // namespace qz::test
