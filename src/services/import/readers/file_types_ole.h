#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The OLE2 compound-file reader behind the legacy Word reading (libgsf stays inside the .cpp, and
// is loaded when the first compound file is read).
namespace qz::import_file_types::ole {

// What a user reads when the compound-file library at SharedObject cannot be loaded; none when it
// loads with every function the reader calls.
std::optional<QString> library_missing_message(const char* SharedObject);

// The names of the streams and storages at the root of the compound file; none when the file
// cannot be opened as one. Raises ImportFileError saying so when the library cannot be loaded.
std::optional<QStringList> root_names(const QString& Path);

// An open compound file. `open` raises Word97FormatError naming the file when it is not one, or
// when the library cannot be loaded.
class CompoundFile {
 public:
  static CompoundFile open(const QString& Path);
  CompoundFile(CompoundFile&&) noexcept;
  CompoundFile& operator=(CompoundFile&&) noexcept;
  ~CompoundFile();

  // Root streams are found by name without regard to letter case.
  bool has_stream(const QString& Name) const;
  // The whole stream; raises Word97FormatError when it is missing or cannot be read.
  QByteArray read_stream(const QString& Name) const;
  void close();

 private:
  struct Impl;
  explicit CompoundFile(std::unique_ptr<Impl> State);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qz::import_file_types::ole
