#include "services/import/readers/file_types.h"
#include "core/background_task.h"
#include "core/crash_logger.h"
#include "core/temp_work_folder.h"

#include "services/docx/document.h"
#include "utils/text.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <system_error>

#ifdef Q_OS_UNIX
#include <csignal>
#include <cstdlib>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

// The chain of converters that turns a legacy Word file into a .docx: Microsoft Word through the
// script host, textutil on macOS, LibreOffice, and always last the built-in reader. A result is
// accepted only when its word count stays within 10 % of the source's own.
namespace qz::import_file_types {
namespace {

// The longest wait for an outside program between two looks at the worker's stop.
constexpr int RUN_POLL_MS = 50;
// The office suite's profile of one conversion, in the converter's attempt folder: no output of
// the conversion has its name, which ends in ".docx".
constexpr const char* OFFICE_PROFILE_FOLDER = "office-profile";

std::mutex& platform_mutex() {
  static std::mutex M;
  return M;
}
std::optional<Platform>& platform_override() {
  static std::optional<Platform> P;
  return P;
}

QString absolute(const QString& Path) { return QFileInfo(Path).absoluteFilePath(); }

QString output_path(const QString& SourcePath, const QString& OutputDir) {
  return QDir(OutputDir).filePath(detail::file_stem(SourcePath) + QStringLiteral(".docx"));
}

QString error_text(const std::exception& E) {
  if (const auto* Ours = dynamic_cast<const Error*>(&E)) return Ours->message();
  return QString::fromUtf8(E.what());
}

void make_folder(const QString& Path) {
  std::error_code Error;
  std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(Path).toStdString()), Error);
  if (Error)
    throw OsError(os_failure_message(QStringLiteral("Could not create the folder"), Path, Error.value(),
                                     QStringLiteral("Then try the import again.")),
                  Error.value());
}

// A new folder only this user can enter, in the system's temporary folder.
std::unique_ptr<temp_work_folder::WorkFolder> make_private_work_folder() {
  return temp_work_folder::WorkFolder::make(temp_work_folder::DOC_CONVERSION_PREFIX,
                                            QStringLiteral("Then try the import again."));
}

#ifdef Q_OS_LINUX
// The guard of a converter's process group, run by the system's shell as "sh -c GUARD name
// program arguments...": it starts the converter in its own group, waits for it and ends with its
// exit status. Told that the program ended (SIGTERM, the death signal the program's child asks for
// before it becomes the shell), it kills the whole group, itself and whatever the converter
// started in it: the office suite's starter hands the work to a process of its own, which a death
// signal on the starter alone would leave running.
constexpr const char* CONVERTER_GUARD_SCRIPT =
    "trap 'kill -KILL 0' TERM\n"
    "\"$@\" &\n"
    "wait $!\n";

// The program to run, as the system would find it; empty when there is none it may run.
QString runnable(const QString& Program) {
  const QString Found = QFileInfo(Program).isAbsolute() ? Program : QStandardPaths::findExecutable(Program);
  const QFileInfo Info(Found);
  return !Found.isEmpty() && Info.isFile() && Info.isExecutable() ? Found : QString();
}
#endif

QByteArray read_all(const QString& Path) {
  QFile File(Path);
  if (!File.open(QIODevice::ReadOnly))
    throw OsError(os_failure_message(QStringLiteral("Could not read"), Path, 0, QStringLiteral("Check the file still exists.")));
  return File.readAll();
}

}  // namespace

Platform system_platform() {
  Platform P;
#if defined(Q_OS_WIN)
  P.OsName = QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
  P.OsName = QStringLiteral("Darwin");
#else
  P.OsName = QStringLiteral("Linux");
#endif
  P.FindProgram = [](const QString& Name) { return QStandardPaths::findExecutable(Name); };
  P.RegistryKeyExists = [](const QString& Key) {
#ifdef Q_OS_WIN
    HKEY Handle = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, reinterpret_cast<LPCWSTR>(Key.utf16()), 0, KEY_READ, &Handle) != ERROR_SUCCESS)
      return false;
    RegCloseKey(Handle);
    return true;
#else
    return false;
#endif
  };
  P.PathExists = [](const QString& Path) { return QFileInfo::exists(Path); };
  return P;
}

Platform platform() {
  const std::lock_guard<std::mutex> Lock(platform_mutex());
  return platform_override() ? *platform_override() : system_platform();
}

void set_platform(std::optional<Platform> Replacement) {
  const std::lock_guard<std::mutex> Lock(platform_mutex());
  platform_override() = std::move(Replacement);
}

namespace detail {

QStringList word_script_lines() {
  return {QString(),
          QStringLiteral("On Error Resume Next"),
          QStringLiteral("Dim Word, Doc"),
          QStringLiteral("Set Word = CreateObject(\"Word.Application\")"),
          QStringLiteral("If Err.Number <> 0 Then WScript.Quit 2"),
          QStringLiteral("Word.Visible = False"),
          QStringLiteral("Word.DisplayAlerts = 0"),
          // A document from the network may carry macros: Word opens it with them disabled.
          QStringLiteral("Word.AutomationSecurity = 3"),
          QStringLiteral("Set Doc = Word.Documents.Open(WScript.Arguments(0), False, True)"),
          QStringLiteral("If Err.Number <> 0 Then"),
          QStringLiteral("  Word.Quit"),
          QStringLiteral("  WScript.Quit 3"),
          QStringLiteral("End If"),
          QStringLiteral("Doc.SaveAs2 WScript.Arguments(1), 16"),
          QStringLiteral("Doc.Close False"),
          QStringLiteral("Word.Quit"),
          QStringLiteral("If Err.Number <> 0 Then WScript.Quit 4"),
          QStringLiteral("WScript.Quit 0")};
}

QString attempt_folder_name(const QString& ConverterName) {
  const QStringList Words = text::split(ConverterName);
  return Words.isEmpty() ? QString() : QString(Words.first()).remove(QChar(u'(')).toLower();
}

QString file_stem(const QString& Path) {
  const QString Name = QFileInfo(Path).fileName();
  const qsizetype Dot = Name.lastIndexOf(QChar(u'.'));
  return Dot > 0 && Dot < Name.size() - 1 ? Name.left(Dot) : Name;
}

QString find_libreoffice() {
  const Platform P = platform();
  for (const QString& Name : {QStringLiteral("soffice"), QStringLiteral("libreoffice")}) {
    const QString Found = P.FindProgram ? P.FindProgram(Name) : QString();
    if (!Found.isEmpty()) return Found;
  }
  for (const QString& Path : {QStringLiteral("/Applications/LibreOffice.app/Contents/MacOS/soffice"),
                              QStringLiteral("C:\\Program Files\\LibreOffice\\program\\soffice.exe"),
                              QStringLiteral("C:\\Program Files (x86)\\LibreOffice\\program\\soffice.exe")})
    if (P.PathExists && P.PathExists(Path)) return Path;
  return {};
}

void run(const QStringList& Command, int TimeoutS) {
  if (Command.isEmpty()) throw ConverterRunError(QStringLiteral("no program to run"));
  background::throw_if_cancel_requested();
  const auto not_started = [&Command] {
    return ConverterRunError(
        QStringLiteral("%1 could not be started; check that it is installed and allowed to run").arg(Command.first()));
  };
  QProcess Process;
#ifdef Q_OS_LINUX
  // The shell that guards the converter starts even when the converter is not there: that is
  // found out here, as the converter's own start would find it.
  if (runnable(Command.first()).isEmpty()) throw not_started();
  Process.setProgram(QStringLiteral("/bin/sh"));
  Process.setArguments(QStringList{QStringLiteral("-c"), QString::fromLatin1(CONVERTER_GUARD_SCRIPT),
                                   QStringLiteral("quillora-converter")} +
                       Command);
#else
  Process.setProgram(Command.first());
  Process.setArguments(Command.mid(1));
#endif
  Process.setStandardInputFile(QProcess::nullDevice());
  Process.setStandardOutputFile(QProcess::nullDevice());
  Process.setStandardErrorFile(QProcess::nullDevice());
#if defined(Q_OS_LINUX)
  // Its own process group, so that a time-out or a stop ends whatever the program started too,
  // and a guard that the system tells when this program ends, however it ends. The child may
  // share this process's memory until its exec: system calls only, on its own signal state.
  const pid_t Program = ::getpid();
  Process.setChildProcessModifier([Program] {
    ::setsid();
    struct sigaction Default {};
    Default.sa_handler = SIG_DFL;
    ::sigemptyset(&Default.sa_mask);
    ::sigaction(SIGTERM, &Default, nullptr);
    sigset_t Term;
    ::sigemptyset(&Term);
    ::sigaddset(&Term, SIGTERM);
    ::sigprocmask(SIG_UNBLOCK, &Term, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The program may have ended before the notice was asked for.
    if (::getppid() != Program) ::_exit(127);
  });
#elif defined(Q_OS_UNIX)
  // Its own process group, so that a time-out or a stop ends whatever the program started too.
  Process.setChildProcessModifier([] { ::setsid(); });
#endif
  const auto stop = [&Process] {
#ifdef Q_OS_UNIX
    const qint64 Pid = Process.processId();
    if (Pid > 0) ::kill(-pid_t(Pid), SIGKILL);
#endif
    Process.kill();
    Process.waitForFinished(5000);
  };
  Process.start();
  if (!Process.waitForStarted(30000)) throw not_started();
  // Waited for in short steps, so that a stop of the worker (the window closing, the quit) ends
  // the program within a fraction of a second instead of after its whole time limit.
  QDeadlineTimer Deadline(std::chrono::seconds(std::max(TimeoutS, 0)));
  while (Process.state() != QProcess::NotRunning) {
    if (background::is_cancel_requested()) {
      stop();
      throw background::CancelledError(QStringLiteral("%1 stopped: the import was cancelled").arg(Command.first()));
    }
    if (Deadline.hasExpired()) {
      stop();
      throw ConverterTimeoutError(QStringLiteral("%1 timed out after %2 seconds").arg(Command.first()).arg(TimeoutS));
    }
    Process.waitForFinished(int(std::min<qint64>(RUN_POLL_MS, std::max<qint64>(Deadline.remainingTime(), 1))));
  }
  if (Process.exitStatus() != QProcess::NormalExit)
    throw ConverterRunError(QStringLiteral("%1 stopped unexpectedly").arg(Command.join(QChar(u' '))));
  if (Process.exitCode() != 0)
    throw ConverterRunError(
        QStringLiteral("%1 exited with code %2").arg(Command.join(QChar(u' '))).arg(Process.exitCode()));
}

ReferenceReading reference_reading(const QString& SourcePath) {
  try {
    const QString Kind = detect_file_kind(SourcePath);
    if (Kind == KIND_DOC) return {items_word_count(read_word97_items(SourcePath)), false};
    if (Kind == KIND_RTF) {
      ReadItems Items;
      for (const QString& P : rtf_paragraphs(read_all(SourcePath))) Items.push_back(ReadItem::paragraph(P));
      return {items_word_count(Items), false};
    }
    if (Kind == KIND_HTML) {
      bool IsCut = false;
      qint64 TextWords = 0;
      const ReadItems Items = html_items(read_all(SourcePath), &IsCut, &TextWords);
      const qint64 Count = items_word_count(Items);
      return {Count, IsCut, IsCut || Count < TextWords};
    }
    return {};
  } catch (const background::CancelledError&) {
    throw;
  } catch (const std::exception&) {
    log_current_exception(QStringLiteral("import_file_types_convert: raw_word_count"));
    return {};
  }
}

QString office_profile_url(const QString& Folder) {
  QString Path = QDir::fromNativeSeparators(absolute(Folder));
  // A drive letter ("C:/...") starts the path part of the URL after a slash of its own.
  if (!Path.startsWith(QChar(u'/'))) Path.prepend(QChar(u'/'));
  return QStringLiteral("file://") + QString::fromLatin1(QUrl::toPercentEncoding(Path, "/:"));
}

QString kind_label(const QString& Kind) {
  // An HTML page is no Word file, whatever its name; Word 97 and RTF files are what Word hands
  // out under a .doc name.
  return Kind == KIND_HTML ? QStringLiteral("HTML") : QStringLiteral(".doc");
}

}  // namespace detail

}  // namespace qz::import_file_types

namespace qz {

TemporaryWorkFolder::TemporaryWorkFolder(std::unique_ptr<temp_work_folder::WorkFolder> Folder)
    : folder_(std::move(Folder)) {}

// The work folder removes itself, and says so in the log when it cannot.
TemporaryWorkFolder::~TemporaryWorkFolder() = default;

const QString& TemporaryWorkFolder::path() const { return folder_->path(); }

}  // namespace qz

namespace qz::import_file_types {

bool WordCscriptConverter::is_available() const {
  const Platform P = platform();
  if (P.OsName != u"Windows" || !P.FindProgram || P.FindProgram(QStringLiteral("cscript")).isEmpty()) return false;
  return P.RegistryKeyExists && P.RegistryKeyExists(QStringLiteral("Word.Application"));
}

QString WordCscriptConverter::convert(const QString& SourcePath, const QString& OutputDir) const {
  const Platform P = platform();
  const QString Script = QDir(OutputDir).filePath(QStringLiteral("qz_doc2docx.vbs"));
  {
    QFile File(Script);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw OsError(os_failure_message(QStringLiteral("Could not write the conversion script"), Script, 0));
    const QString LineEnd = P.OsName == u"Windows" ? QStringLiteral("\r\n") : QStringLiteral("\n");
    File.write((detail::word_script_lines().join(LineEnd) + LineEnd).toUtf8());
  }
  const QString Program = P.FindProgram ? P.FindProgram(QStringLiteral("cscript")) : QString();
  const QString Output = output_path(SourcePath, OutputDir);
  detail::run({Program.isEmpty() ? QStringLiteral("cscript") : Program, QStringLiteral("//nologo"), QStringLiteral("//B"),
               absolute(Script), absolute(SourcePath), absolute(Output)},
              P.TimeoutS);
  return Output;
}

bool TextutilConverter::is_available() const {
  const Platform P = platform();
  return P.OsName == u"Darwin" && P.FindProgram && !P.FindProgram(QStringLiteral("textutil")).isEmpty();
}

QString TextutilConverter::convert(const QString& SourcePath, const QString& OutputDir) const {
  const Platform P = platform();
  const QString Program = P.FindProgram ? P.FindProgram(QStringLiteral("textutil")) : QString();
  const QString Output = output_path(SourcePath, OutputDir);
  detail::run({Program.isEmpty() ? QStringLiteral("textutil") : Program, QStringLiteral("-convert"), QStringLiteral("docx"),
               QStringLiteral("-output"), absolute(Output), absolute(SourcePath)},
              P.TimeoutS);
  return Output;
}

bool LibreOfficeConverter::is_available() const { return !detail::find_libreoffice().isEmpty(); }

QString LibreOfficeConverter::convert(const QString& SourcePath, const QString& OutputDir) const {
  const QString Program = detail::find_libreoffice();
  if (Program.isEmpty()) throw ConverterRunError(QStringLiteral("LibreOffice not found"));
  const QString Target =
      detect_file_kind(SourcePath) == KIND_HTML ? LIBREOFFICE_HTML_TARGET.toString() : QStringLiteral("docx");
  // On the user's own profile the office suite would hand the work to the copy of it the user
  // has open, which ends that copy once it is done, and a conversion that crashes would leave the
  // user's profile locked. Each conversion runs on a profile of its own in its attempt folder
  // instead, which goes with the conversion's folder.
  const QString Profile = QDir(OutputDir).filePath(QString::fromLatin1(OFFICE_PROFILE_FOLDER));
  detail::run({Program, QStringLiteral("-env:UserInstallation=") + detail::office_profile_url(Profile),
               QStringLiteral("--headless"), QStringLiteral("--convert-to"), Target, QStringLiteral("--outdir"),
               absolute(OutputDir), absolute(SourcePath)},
              platform().TimeoutS);
  return output_path(SourcePath, OutputDir);
}

QString BuiltInDocReader::convert(const QString& SourcePath, const QString& OutputDir) const {
  const QString Kind = detect_file_kind(SourcePath);
  ReadItems Items;
  if (Kind == KIND_RTF) {
    for (const QString& Paragraph : detail::rtf_paragraphs(read_all(SourcePath))) Items.push_back(ReadItem::paragraph(Paragraph));
  } else if (Kind == KIND_HTML) {
    Items = detail::html_items(read_all(SourcePath));
  } else {
    Items = read_word97_items(SourcePath);
  }
  const QString Output = output_path(SourcePath, OutputDir);
  write_items_as_docx(Items, Output);
  return Output;
}

DocConverterList DocConverterFactory::chain() {
  DocConverterList Candidates;
  if (platform().OsName == u"Windows") {
    Candidates = {std::make_shared<WordCscriptConverter>(), std::make_shared<LibreOfficeConverter>()};
  } else {
    Candidates = {std::make_shared<TextutilConverter>(), std::make_shared<LibreOfficeConverter>()};
  }
  DocConverterList Chain;
  for (const auto& C : Candidates)
    if (C->is_available()) Chain.push_back(C);
  Chain.push_back(std::make_shared<BuiltInDocReader>());
  return Chain;
}

std::shared_ptr<const DocConverter> DocConverterFactory::create() { return chain().front(); }

qint64 items_word_count(const ReadItems& Items) {
  qint64 Count = 0;
  for (const ReadItem& Item : Items) {
    if (Item.Kind == u"table") {
      for (const QStringList& Row : Item.Rows)
        for (const QString& Cell : Row) Count += text::split(Cell).size();
    } else if (Item.Kind == u"p" || Item.Kind == u"h") {
      Count += text::split(Item.Text).size();
    }
  }
  return Count;
}

qint64 raw_word_count(const QString& SourcePath) { return detail::reference_reading(SourcePath).Count; }

qint64 docx_word_count(const QString& DocxPath) {
  const docx::Document Document = docx::Document::open(DocxPath);
  qint64 Count = 0;
  for (const docx::Paragraph& P : Document.paragraphs()) Count += text::split(P.text()).size();
  // A merged cell counts once, as the built-in readers count it: the grid lists it at every
  // column it spans and on every row a vertical merge continues it.
  for (const docx::Table& T : Document.tables()) {
    std::vector<docx::Cell> Counted;
    for (const std::vector<docx::Cell>& Row : T.grid())
      for (const docx::Cell& Cell : Row) {
        if (std::find(Counted.cbegin(), Counted.cend(), Cell) != Counted.cend()) continue;
        Counted.push_back(Cell);
        Count += text::split(Cell.text()).size();
      }
  }
  return Count;
}

ConversionResult convert_doc_to_docx(const QString& SourcePath, const std::optional<DocConverterList>& Chain,
                                     const QString& WorkDir) {
  const DocConverterList Converters = Chain ? *Chain : DocConverterFactory::chain();
  // A folder of our own goes with this holder: at once on a failure or a stop, with the result's
  // last holder otherwise.
  const std::shared_ptr<const TemporaryWorkFolder> Owned =
      WorkDir.isEmpty() ? std::make_shared<const TemporaryWorkFolder>(make_private_work_folder()) : nullptr;
  const QString Work = Owned ? Owned->path() : absolute(WorkDir);
  const QString Kind = detect_file_kind(SourcePath);
  const detail::ReferenceReading Reference = detail::reference_reading(SourcePath);
  QStringList Failures;
  for (const auto& Converter : Converters) {
    background::throw_if_cancel_requested();
    const QString Attempt = QDir(Work).filePath(detail::attempt_folder_name(Converter->name()));
    make_folder(Attempt);
    try {
      const QString Output = Converter->convert(SourcePath, Attempt);
      if (!QFileInfo::exists(Output)) throw ConverterRunError(QStringLiteral("no output written"));
      const qint64 Converted = docx_word_count(Output);
      // A reference reading that missed text (it stopped early, or ran words together) counts
      // fewer words than the source holds: a converter that reads more is right to, so only a
      // shortfall fails it then.
      const qint64 Difference = Reference.MissesText ? std::max<qint64>(Reference.Count - Converted, 0)
                                                     : std::abs(Converted - Reference.Count);
      // Compared in whole numbers, so a difference of exactly a tenth is accepted.
      if (Reference.Count != 0 && 10 * Difference > Reference.Count)
        throw ConverterRunError(QStringLiteral("word count %1 vs %2").arg(Converted).arg(Reference.Count));
      ConversionResult Result{Output, Converter->name(), Converter->is_high_fidelity(), {}, Owned};
      if (!Converter->is_high_fidelity() || Converter->name().startsWith(QLatin1String("textutil")))
        Result.Notes.append(QStringLiteral("Converted from ") + detail::kind_label(Kind) + QStringLiteral(" with the ") +
                            Converter->name() + QStringLiteral(" — check the layout."));
      // The built-in reader is the one that stops at the nesting limit; nothing it left out
      // goes unsaid.
      if (Reference.IsCut && dynamic_cast<const BuiltInDocReader*>(Converter.get()) != nullptr)
        Result.Notes.append(QStringLiteral("Some text of \u201C") + QFileInfo(SourcePath).fileName() +
                            QStringLiteral("\u201D was left out: it is nested more than %1 levels deep, deeper than the "
                                           "built-in reader reads. Open the file in LibreOffice or Word, save it as "
                                           ".docx, and import that copy.")
                                .arg(HTML_NESTING_LIMIT));
      return Result;
    } catch (const background::CancelledError&) {
      throw;
    } catch (const ConverterTimeoutError&) {
      Failures.append(Converter->name() + QStringLiteral(": timed out"));
    } catch (const std::exception& E) {
      log_current_exception(QStringLiteral("import_file_types_convert: convert_doc_to_docx"));
      Failures.append(Converter->name() + QStringLiteral(": ") + error_text(E));
    }
  }
  throw ImportFileError(QStringLiteral("This .doc file could not be converted (") + Failures.join(QStringLiteral("; ")) +
                        QStringLiteral("). Open it in Word or LibreOffice, save it as .docx or PDF, and import that copy."));
}

}  // namespace qz::import_file_types
