#pragma once

#include <sqlite3.h>

#include <QString>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace qz::test {

// While it lives, every database connection the process opens records each statement it runs
// whose text starts with Prefix (or one of Prefixes), with its bound values written in, and the
// thread that ran it, in the order they ran. Connections opened before it record nothing. One at
// a time.
class StatementLog {
 public:
  struct Entry {
    QString Sql;
    QThread* Thread = nullptr;
  };

  explicit StatementLog(QString Prefix) : StatementLog(QStringList{std::move(Prefix)}) {}
  // With Witness, each statement recorded is handed to it first, on the thread that runs it, as
  // the statement starts: what stands then (a file written or not yet) can be looked at there.
  explicit StatementLog(QStringList Prefixes, std::function<void(const QString& Sql)> Witness = {})
      : prefixes_(std::move(Prefixes)), witness_(std::move(Witness)) {
    current().store(this);
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&attach));
  }
  ~StatementLog() {
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&attach));
    current().store(nullptr);
  }
  StatementLog(const StatementLog&) = delete;
  StatementLog& operator=(const StatementLog&) = delete;

  std::vector<Entry> entries() const {
    const std::lock_guard<std::mutex> Lock(mutex_);
    return entries_;
  }

 private:
  static std::atomic<StatementLog*>& current() {
    static std::atomic<StatementLog*> Log{nullptr};
    return Log;
  }
  static int attach(sqlite3* Db, char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(Db, SQLITE_TRACE_STMT, &record, nullptr);
    return SQLITE_OK;
  }
  static int record(unsigned, void*, void* Statement, void*) {
    StatementLog* Log = current().load();
    if (Log == nullptr) return 0;
    char* Expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(Statement));
    const QString Sql = QString::fromUtf8(Expanded != nullptr ? Expanded : "");
    sqlite3_free(Expanded);
    if (std::none_of(Log->prefixes_.begin(), Log->prefixes_.end(), [&Sql](const QString& P) { return Sql.startsWith(P); }))
      return 0;
    if (Log->witness_) Log->witness_(Sql);
    const std::lock_guard<std::mutex> Lock(Log->mutex_);
    Log->entries_.push_back({Sql, QThread::currentThread()});
    return 0;
  }

  const QStringList prefixes_;
  const std::function<void(const QString& Sql)> witness_;
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace qz::test
