#pragma once

#include <sqlite3.h>

#include <atomic>

namespace qz::test {

// While it lives, every database connection the process opens fails its writes the way a real
// store would, through SQLite's own limits applied to each new connection:
// - Full: the file may not grow by one page (PRAGMA max_page_count), so a write that needs a
//   new page fails with SQLITE_FULL, as on a full disk;
// - ReadOnly: the connection may not change the file (PRAGMA query_only), so a write fails
//   with SQLITE_READONLY, as for a file that cannot be written.
// Tests run as root, for whom file permissions stop nothing; these stop root as well. Reads go
// on working. Connections opened before it keep their behaviour.
class StoreFault {
 public:
  enum class Kind { Full, ReadOnly };

  explicit StoreFault(Kind K) {
    current().store(K == Kind::Full ? "PRAGMA max_page_count = 1" : "PRAGMA query_only = 1");
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&apply));
  }
  ~StoreFault() {
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&apply));
    current().store(nullptr);
  }
  StoreFault(const StoreFault&) = delete;
  StoreFault& operator=(const StoreFault&) = delete;

 private:
  static std::atomic<const char*>& current() {
    static std::atomic<const char*> Pragma{nullptr};
    return Pragma;
  }
  static int apply(sqlite3* Db, char**, const sqlite3_api_routines*) {
    if (const char* Pragma = current().load()) sqlite3_exec(Db, Pragma, nullptr, nullptr, nullptr);
    return SQLITE_OK;
  }
};

}  // namespace qz::test
