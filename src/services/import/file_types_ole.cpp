/*
 * Reads OLE2 compound files through libgsf, listing the names at the root and loading named
 * streams into memory. Both ways in share one helper that initialises the library and hands back
 * an open file. root_names reports failure as an empty optional and releases the file itself,
 * while CompoundFile throws a Word97FormatError and holds the file until it is closed or
 * destroyed.
 */
#include "services/import/file_types_ole.h"

#include "services/import/file_types.h"

#include <QFile>
#include <QFileInfo>

#include <gsf/gsf.h>

#include <mutex>

namespace qz::import_file_types::ole {
namespace {

void init_library() {
  static std::once_flag Once;
  std::call_once(Once, [] { gsf_init(); });
}

// The compound file at Path, or null; Why (when given) gets the library's reason.
GsfInfile* open_infile(const QString& Path, QString* Why) {
  init_library();
  GError* Error = nullptr;
  const QByteArray Encoded = QFile::encodeName(Path);
  GsfInput* Input = gsf_input_stdio_new(Encoded.constData(), &Error);
  if (Input == nullptr) {
    if (Why != nullptr) *Why = Error != nullptr ? QString::fromUtf8(Error->message) : QStringLiteral("it cannot be read");
    if (Error != nullptr) g_error_free(Error);
    return nullptr;
  }
  GsfInfile* File = gsf_infile_msole_new(Input, &Error);
  // The compound file holds its own reference to the input, so this one is dropped whether or not
  // the opening succeeded.
  g_object_unref(Input);
  if (File == nullptr) {
    if (Why != nullptr) *Why = QStringLiteral("it is not an OLE2 compound file");
    if (Error != nullptr) g_error_free(Error);
    return nullptr;
  }
  // The caller owns this reference and has to release it with g_object_unref.
  return File;
}

// Looks through the direct children only, ignoring case, and gives -1 when none matches.
int child_index(GsfInfile* File, const QString& Name) {
  const int Count = gsf_infile_num_children(File);
  for (int I = 0; I < Count; ++I) {
    const char* Child = gsf_infile_name_by_index(File, I);
    if (Child != nullptr && QString::fromUtf8(Child).compare(Name, Qt::CaseInsensitive) == 0) return I;
  }
  return -1;
}

}  // namespace

std::optional<QStringList> root_names(const QString& Path) {
  GsfInfile* File = open_infile(Path, nullptr);
  if (File == nullptr) return std::nullopt;
  QStringList Names;
  const int Count = gsf_infile_num_children(File);
  for (int I = 0; I < Count; ++I)
    if (const char* Child = gsf_infile_name_by_index(File, I)) Names.append(QString::fromUtf8(Child));
  g_object_unref(File);
  return Names;
}

struct CompoundFile::Impl {
  GsfInfile* File = nullptr;
  QString Shown;
  ~Impl() {
    if (File != nullptr) g_object_unref(File);
  }
};

CompoundFile::CompoundFile(std::unique_ptr<Impl> State) : impl_(std::move(State)) {}
// Moving leaves the source with a null impl_, which the methods dereference untested, so a
// moved-from object may only be destroyed or assigned to.
CompoundFile::CompoundFile(CompoundFile&&) noexcept = default;
CompoundFile& CompoundFile::operator=(CompoundFile&&) noexcept = default;
CompoundFile::~CompoundFile() = default;

CompoundFile CompoundFile::open(const QString& Path) {
  QString Why;
  GsfInfile* File = open_infile(Path, &Why);
  const QString Shown = QFileInfo(Path).fileName();
  if (File == nullptr)
    throw Word97FormatError(QStringLiteral("\"%1\" could not be read as a Word 97-2003 document: %2.").arg(Shown, Why));
  auto State = std::make_unique<Impl>();
  State->File = File;
  State->Shown = Shown;
  return CompoundFile(std::move(State));
}

bool CompoundFile::has_stream(const QString& Name) const {
  return impl_->File != nullptr && child_index(impl_->File, Name) >= 0;
}

QByteArray CompoundFile::read_stream(const QString& Name) const {
  const auto Missing = [&] {
    return Word97FormatError(
        QStringLiteral("\"%1\" could not be read as a Word 97-2003 document: its %2 stream is missing or damaged.")
            .arg(impl_->Shown, Name));
  };
  // After close() a read fails with the same error as a missing stream.
  if (impl_->File == nullptr) throw Missing();
  const int Index = child_index(impl_->File, Name);
  if (Index < 0) throw Missing();
  GsfInput* Stream = gsf_infile_child_by_index(impl_->File, Index);
  if (Stream == nullptr) throw Missing();
  const gsf_off_t Size = gsf_input_size(Stream);
  QByteArray Bytes;
  // An empty stream is valid and gives empty bytes; only a negative size or a failed read counts
  // as damage.
  bool IsRead = Size >= 0;
  if (IsRead && Size > 0) {
    Bytes.resize(qsizetype(Size));
    IsRead = gsf_input_read(Stream, size_t(Size), reinterpret_cast<guint8*>(Bytes.data())) != nullptr;
  }
  // Released before the throw below, so the stream is not leaked on failure.
  g_object_unref(Stream);
  if (!IsRead) throw Missing();
  return Bytes;
}

void CompoundFile::close() {
  if (impl_->File != nullptr) g_object_unref(impl_->File);
  // Clearing the pointer lets close() be called again and keeps the destructor from releasing the
  // file twice.
  impl_->File = nullptr;
}

}  // namespace qz::import_file_types::ole
