#pragma once

#include "core/db.h"

#include <chrono>
#include <utility>

namespace qz::test {

// Another program holds the database for as long as it lives (as `sqlite3` with BEGIN EXCLUSIVE
// typed in does).
class HeldDatabase {
 public:
  explicit HeldDatabase(const QString& Path) : conn_(Path) { conn_.exec(QStringLiteral("BEGIN EXCLUSIVE")); }
  ~HeldDatabase() { release(); }
  HeldDatabase(const HeldDatabase&) = delete;
  HeldDatabase& operator=(const HeldDatabase&) = delete;
  void release() {
    if (conn_.in_transaction()) conn_.exec(QStringLiteral("ROLLBACK"));
  }

 private:
  db::Connection conn_;
};

// A moment for the interface thread, with room for a busy machine; the stores' own wait is five
// seconds.
inline constexpr auto A_MOMENT_AND_SOME = std::chrono::milliseconds(2500);

// How long Action took.
template <class Fn>
std::chrono::milliseconds time_of(Fn&& Action) {
  const auto Started = std::chrono::steady_clock::now();
  std::forward<Fn>(Action)();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Started);
}

}  // namespace qz::test
