#pragma once

#include "core/db.h"

#include <QString>

#include <exception>
#include <optional>
#include <utility>

// What a user reads when the database store fails: what failed, on which file or folder (home
// shown as "~"), why, and what to do next, worded from SQLite's result code and never from its
// own English text, which goes to the log only. The store's counterpart of os_failure_message.
namespace qz::store_failure {

struct Explanation {
  // The database file, or its folder when the disk is the cause; home shown as "~".
  QString Place;
  // Why, in lower case without a full stop: "the disk is full".
  QString Reason;
  // What to do, as a whole sentence: "Free some space on that disk."
  QString Remedy;
};

// Why the folder of the file File takes no new file, as the system's errno (EACCES, EPERM,
// EROFS, ...), or 0 when it takes them. Asked of the system without writing anything, with the
// rights the program's own file operations have. SQLite keeps the -wal and -shm files of a
// database beside it, so a database in such a folder can be read, never changed.
int folder_write_refusal(const QString& File);

// While the folder of the existing file File takes no change (its permissions, a folder marked
// unchangeable, a read-only disk): the folder, why, and what to do; nothing while it takes them,
// or when the file or the folder is missing.
std::optional<Explanation> unwritable_folder(const QString& File);

// The explanation of Error. A DbError is worded from its result code (and the system's errno
// behind a file-level failure); any other error reads as an unexpected one. The place of an
// error that names no file is FallbackPath, else the data folder.
Explanation explain(const std::exception& Error, const QString& FallbackPath = {});

// "<WhatFailed> <Place>: <Reason>. <Remedy>", then Afterwards when given, as in
// "Quillora cannot save to ~/Quillora_Data: the disk is full. Free some space on that disk. Your
// text is still in the editor, and Quillora keeps trying to save it." A UserError already says
// what to do: its own message is the result.
QString message(const QString& WhatFailed, const std::exception& Error, const QString& Afterwards = {},
                const QString& FallbackPath = {});
// The same sentence of an explanation at hand.
QString message(const QString& WhatFailed, const Explanation& Why, const QString& Afterwards = {});

// Runs Work, a store's read or write on the interface thread, waiting only a moment
// (db::INTERFACE_BUSY_TIMEOUT_MS) for a database another program holds: it then fails as busy,
// and its caller says so with message(). The window never freezes for the stores' whole wait.
template <class Fn>
decltype(auto) briefly(Fn&& Work) {
  const db::BusyTimeoutLimit Brief(db::INTERFACE_BUSY_TIMEOUT_MS);
  return std::forward<Fn>(Work)();
}

}  // namespace qz::store_failure
