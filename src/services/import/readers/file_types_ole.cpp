/*
 * Loads the compound-file library at run time and uses it to list and read the top-level entries
 * of OLE2 files. load fills a table of function pointers, and library keeps one such table for the
 * whole process, which the other functions call through. root_names opens and releases a file
 * within one call, while a CompoundFile holds its file open until close or destruction. Library
 * objects are reference-counted by hand here, so each one obtained must be released on the failure
 * paths too.
 */
#include "services/import/readers/file_types_ole.h"

#include "services/import/readers/file_types.h"

#include <QFile>
#include <QFileInfo>

#include <gsf/gsf.h>

#include <dlfcn.h>

#include <mutex>

namespace qz::import_file_types::ole {
namespace {

// The compound-file library is loaded when the first legacy Word file is read, not when the
// program starts: a program that reads only PDFs and .docx files never maps it, nor the object
// system and I/O libraries it brings.
struct Library {
  // The headers serve for the types alone: decltype does not evaluate its operand, so these fields
  // create no link-time need for the library.
  decltype(&gsf_init) Init = nullptr;
  decltype(&gsf_input_stdio_new) OpenInput = nullptr;
  decltype(&gsf_infile_msole_new) OpenCompound = nullptr;
  decltype(&gsf_infile_num_children) ChildCount = nullptr;
  decltype(&gsf_infile_name_by_index) ChildName = nullptr;
  decltype(&gsf_infile_child_by_index) Child = nullptr;
  decltype(&gsf_input_size) Size = nullptr;
  decltype(&gsf_input_read) Read = nullptr;
  decltype(&g_object_unref) Release = nullptr;
  decltype(&g_error_free) FreeError = nullptr;
};

// The slot's own type decides the cast and nothing checks it against the symbol, so Name must be
// the function the slot was declared from.
template <typename Function>
bool bind(void* Handle, const char* Name, Function& Slot) {
  Slot = reinterpret_cast<Function>(::dlsym(Handle, Name));
  return Slot != nullptr;
}

// The library at SharedObject with every function the reader calls, or the loader's reason.
std::optional<Library> load(const char* SharedObject, QString& Why) {
  // RTLD_NOW resolves the functions the library needs at once, so a broken dependency fails here
  // with a reason and not later in the middle of a read.
  void* Handle = ::dlopen(SharedObject, RTLD_NOW | RTLD_LOCAL);
  if (Handle == nullptr) {
    const char* Reason = ::dlerror();
    Why = Reason != nullptr ? QString::fromLocal8Bit(Reason) : QStringLiteral("it could not be loaded");
    return std::nullopt;
  }
  Library L;
  // The last two names belong to the object system and its base library; dlsym finds them through
  // this handle because it also searches the dependencies loaded with it. The chain stops at the
  // first missing name.
  const bool IsComplete = bind(Handle, "gsf_init", L.Init) && bind(Handle, "gsf_input_stdio_new", L.OpenInput) &&
                          bind(Handle, "gsf_infile_msole_new", L.OpenCompound) &&
                          bind(Handle, "gsf_infile_num_children", L.ChildCount) &&
                          bind(Handle, "gsf_infile_name_by_index", L.ChildName) &&
                          bind(Handle, "gsf_infile_child_by_index", L.Child) && bind(Handle, "gsf_input_size", L.Size) &&
                          bind(Handle, "gsf_input_read", L.Read) && bind(Handle, "g_object_unref", L.Release) &&
                          bind(Handle, "g_error_free", L.FreeError);
  if (!IsComplete) {
    Why = QStringLiteral("it lacks functions the reader calls");
    ::dlclose(Handle);
    return std::nullopt;
  }
  // Loaded once and kept: the library's type system cannot be unloaded.
  L.Init();
  return L;
}

QString missing_message(const char* SharedObject, const QString& Why) {
  return QStringLiteral("Word 97-2003 files cannot be read on this computer: the library %1 that reads them is "
                        "missing or damaged (%2). Reinstall Quillora, or save the file as .docx in Word and import "
                        "that.")
      .arg(QString::fromLatin1(SharedObject), Why);
}

// The loaded library; raises ImportFileError saying what is missing when it cannot be loaded.
const Library& library() {
  static std::once_flag Once;
  static std::optional<Library> Loaded;
  static QString Why;
  // The load returns its failure instead of throwing, so a failure counts as done too: later calls
  // do not try again and report the same Why.
  std::call_once(Once, [] { Loaded = load(QZ_GSF_SHARED_OBJECT, Why); });
  if (!Loaded) throw ImportFileError(missing_message(QZ_GSF_SHARED_OBJECT, Why));
  return *Loaded;
}

// The compound file at Path, or null; Why (when given) gets the library's reason.
GsfInfile* open_infile(const Library& Gsf, const QString& Path, QString* Why) {
  GError* Error = nullptr;
  const QByteArray Encoded = QFile::encodeName(Path);
  GsfInput* Input = Gsf.OpenInput(Encoded.constData(), &Error);
  if (Input == nullptr) {
    if (Why != nullptr) *Why = Error != nullptr ? QString::fromUtf8(Error->message) : QStringLiteral("it cannot be read");
    // Freed only after its message has been copied into Why.
    if (Error != nullptr) Gsf.FreeError(Error);
    return nullptr;
  }
  GsfInfile* File = Gsf.OpenCompound(Input, &Error);
  // The compound file holds its own reference to the input, so ours is dropped whether or not the
  // opening succeeded.
  Gsf.Release(Input);
  if (File == nullptr) {
    if (Why != nullptr) *Why = QStringLiteral("it is not an OLE2 compound file");
    if (Error != nullptr) Gsf.FreeError(Error);
    return nullptr;
  }
  return File;
}

// Looks at direct children only and ignores case, so "worddocument" finds "WordDocument"; the
// first match wins, and -1 means none.
int child_index(const Library& Gsf, GsfInfile* File, const QString& Name) {
  const int Count = Gsf.ChildCount(File);
  for (int I = 0; I < Count; ++I) {
    const char* Child = Gsf.ChildName(File, I);
    if (Child != nullptr && QString::fromUtf8(Child).compare(Name, Qt::CaseInsensitive) == 0) return I;
  }
  return -1;
}

}  // namespace

// Runs a load of its own instead of asking library, so any SharedObject can be tried without
// touching the shared table.
std::optional<QString> library_missing_message(const char* SharedObject) {
  QString Why;
  if (load(SharedObject, Why)) return std::nullopt;
  return missing_message(SharedObject, Why);
}

// Nothing is returned for a file that cannot be opened as a compound file, but a library that
// cannot be loaded raises ImportFileError.
std::optional<QStringList> root_names(const QString& Path) {
  const Library& Gsf = library();
  GsfInfile* File = open_infile(Gsf, Path, nullptr);
  if (File == nullptr) return std::nullopt;
  QStringList Names;
  const int Count = Gsf.ChildCount(File);
  for (int I = 0; I < Count; ++I)
    if (const char* Child = Gsf.ChildName(File, I)) Names.append(QString::fromUtf8(Child));
  Gsf.Release(File);
  return Names;
}

struct CompoundFile::Impl {
  GsfInfile* File = nullptr;
  QString Shown;
  ~Impl() {
    // library can throw, but not here: a non-null File was opened through it, so it is already
    // loaded.
    if (File != nullptr) library().Release(File);
  }
};

CompoundFile::CompoundFile(std::unique_ptr<Impl> State) : impl_(std::move(State)) {}
// These are defaulted here, where Impl is complete, because the unique_ptr must be able to delete
// it.
CompoundFile::CompoundFile(CompoundFile&&) noexcept = default;
CompoundFile& CompoundFile::operator=(CompoundFile&&) noexcept = default;
CompoundFile::~CompoundFile() = default;

CompoundFile CompoundFile::open(const QString& Path) {
  const QString Shown = QFileInfo(Path).fileName();
  const Library* Gsf = nullptr;
  try {
    Gsf = &library();
  } catch (const ImportFileError& E) {
    // Turned into the error type that the other failures of open and read_stream have, with the
    // file's name added.
    throw Word97FormatError(QStringLiteral("\"%1\" could not be read: %2").arg(Shown, E.message()));
  }
  QString Why;
  GsfInfile* File = open_infile(*Gsf, Path, &Why);
  if (File == nullptr)
    throw Word97FormatError(QStringLiteral("\"%1\" could not be read as a Word 97-2003 document: %2.").arg(Shown, Why));
  auto State = std::make_unique<Impl>();
  State->File = File;
  State->Shown = Shown;
  return CompoundFile(std::move(State));
}

bool CompoundFile::has_stream(const QString& Name) const {
  return impl_->File != nullptr && child_index(library(), impl_->File, Name) >= 0;
}

QByteArray CompoundFile::read_stream(const QString& Name) const {
  const auto Missing = [&] {
    return Word97FormatError(
        QStringLiteral("\"%1\" could not be read as a Word 97-2003 document: its %2 stream is missing or damaged.")
            .arg(impl_->Shown, Name));
  };
  if (impl_->File == nullptr) throw Missing();
  const Library& Gsf = library();
  const int Index = child_index(Gsf, impl_->File, Name);
  if (Index < 0) throw Missing();
  GsfInput* Stream = Gsf.Child(impl_->File, Index);
  if (Stream == nullptr) throw Missing();
  const gsf_off_t Size = Gsf.Size(Stream);
  QByteArray Bytes;
  bool IsRead = Size >= 0;
  // An empty stream is valid and gives an empty array. The read is skipped for it because the
  // library answers a request for zero bytes with null, which would pass for damage.
  if (IsRead && Size > 0) {
    Bytes.resize(qsizetype(Size));
    IsRead = Gsf.Read(Stream, size_t(Size), reinterpret_cast<guint8*>(Bytes.data())) != nullptr;
  }
  // Released before the result is checked, so the throw below does not leak the stream.
  Gsf.Release(Stream);
  if (!IsRead) throw Missing();
  return Bytes;
}

void CompoundFile::close() {
  if (impl_->File != nullptr) library().Release(impl_->File);
  // Cleared so that a second close or the destructor does not release it again; from then on
  // has_stream answers false and read_stream throws.
  impl_->File = nullptr;
}

}  // namespace qz::import_file_types::ole
