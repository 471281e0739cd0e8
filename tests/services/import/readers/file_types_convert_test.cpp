#include "services/import/readers/file_types.h"

#include "core/background_task.h"
#include "core/crash_logger.h"
#include "core/temp_work_folder.h"
#include "services/docx/document.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include <csignal>
#include <iostream>
#include <optional>
#include <vector>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz {
namespace {

using namespace import_file_types;

// Fake converters first on PATH: each writes a .docx copied from $QZ_FAKE_DOCX where the real
// program would, logs its arguments to $QZ_FAKE_LOG, and behaves as $QZ_FAKE_<NAME>_MODE says:
// "ok", "exit N", "nothing" (exit 0, no file) or "hang" (outlasts the time-out, and a test's
// generous wait, with a child).
const char* FAKE_SCRIPT = R"(#!/bin/sh
name=$(basename "$0")
echo "$name $*" >> "$QZ_FAKE_LOG"
mode=$(eval echo "\$QZ_FAKE_$(echo "$name" | tr a-z A-Z)_MODE")
case "$mode" in
  exit*) exit ${mode#exit } ;;
  nothing) exit 0 ;;
  hang) echo $$ > "$QZ_FAKE_LOG.self"; sleep 60 & echo $! > "$QZ_FAKE_LOG.child"; wait; exit 0 ;;
esac
case "$name" in
  soffice) for a in "$@"; do prev_is_out=$is_out; is_out=; [ "$a" = "--outdir" ] && is_out=1; [ -n "$prev_is_out" ] && out="$a"; src="$a"; done
           base=$(basename "$src"); cp "$QZ_FAKE_DOCX" "$out/${base%.*}.docx" ;;
  cscript) for a in "$@"; do last="$a"; done; cp "$QZ_FAKE_DOCX" "$last" ;;
  textutil) cp "$QZ_FAKE_DOCX" "$4" ;;
esac
)";

QString crash_log_text() {
  QFile File(crash_logger::LOG_FILE());
  return File.open(QIODevice::ReadOnly) ? QString::fromUtf8(File.readAll()) : QString();
}

// An HTML page of Levels nested boxes, each holding a paragraph of three words.
QByteArray deep_html(int Levels) {
  QByteArray Html = "<html><body>";
  for (int I = 0; I < Levels; ++I) Html += "<div><p>level " + QByteArray::number(I) + " word</p>";
  for (int I = 0; I < Levels; ++I) Html += "</div>";
  return Html + "</body></html>";
}

// A stopped process may stay a zombie until someone reaps it; it no longer runs.
bool is_running(pid_t Pid) {
  for (int Try = 0; Try < 50; ++Try) {
    if (::kill(Pid, 0) != 0) return false;
    QFile Stat(QStringLiteral("/proc/%1/stat").arg(Pid));
    if (Stat.open(QIODevice::ReadOnly) && Stat.readAll().contains(") Z ")) return false;
    ::usleep(20000);
  }
  return true;
}

// Every file and folder under Root, by its path from Root, in order.
QStringList entries_under(const QString& Root) {
  QStringList Out;
  QDirIterator It(Root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (It.hasNext()) Out.append(QDir(Root).relativeFilePath(It.next()));
  Out.sort();
  return Out;
}

// The stamp the office suite writes into its lock on a profile when it takes the profile, new at
// every start; empty when there is no lock.
QString lock_stamp(const QString& LockPath) {
  QFile File(LockPath);
  if (!File.open(QIODevice::ReadOnly)) return {};
  for (const QByteArray& Line : File.readAll().split('\n'))
    if (Line.startsWith("Stamp=")) return QString::fromUtf8(Line.mid(6).trimmed());
  return {};
}

// The user's own office suite, open headless on the default profile of the current HOME: in a
// process group of its own behind a shell that ends the group if this test's process ends first,
// and ended with its whole group when the holder goes.
class RunningOfficeSuite {
 public:
  explicit RunningOfficeSuite(const QString& Program) {
    process_.setProgram(QStringLiteral("/bin/sh"));
    process_.setArguments({QStringLiteral("-c"), QStringLiteral("trap 'kill -KILL 0' TERM\n\"$@\" &\nwait $!\n"),
                           QStringLiteral("users-office-suite"), Program, QStringLiteral("--headless"),
                           QStringLiteral("--norestore")});
    process_.setStandardInputFile(QProcess::nullDevice());
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    const pid_t Test = ::getpid();
    process_.setChildProcessModifier([Test] {
      ::setsid();
      ::signal(SIGTERM, SIG_DFL);
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != Test) ::_exit(127);
    });
    process_.start();
  }
  ~RunningOfficeSuite() {
    const qint64 Group = process_.processId();
    if (Group > 0) ::kill(-pid_t(Group), SIGKILL);
    process_.waitForFinished(test::GENEROUS_WAIT_MS);
  }
  RunningOfficeSuite(const RunningOfficeSuite&) = delete;
  RunningOfficeSuite& operator=(const RunningOfficeSuite&) = delete;

 private:
  QProcess process_;
};

// A converter that writes a document of a fixed number of words.
class CountingConverter : public DocConverter {
 public:
  explicit CountingConverter(int Words) : words_(Words) {}
  QString name() const override { return QStringLiteral("counting"); }
  bool is_high_fidelity() const override { return true; }
  bool is_available() const override { return true; }
  QString convert(const QString& SourcePath, const QString& OutputDir) const override {
    ReadItems Items{ReadItem::paragraph(QStringLiteral("w ").repeated(words_))};
    const QString Out = QDir(OutputDir).filePath(QStringLiteral("out.docx"));
    write_items_as_docx(Items, Out);
    return Out;
  }

 private:
  int words_;
};

// A converter that notes each folder it is given, then writes the source's five words, writes one
// word (a copy the word check refuses), fails, or stops as a cancelled worker's converter does.
class NotingConverter : public DocConverter {
 public:
  enum class Mode { WRITE, WRITE_TOO_FEW, FAIL, STOP };
  NotingConverter(Mode M, std::shared_ptr<QStringList> Folders) : mode_(M), folders_(std::move(Folders)) {}
  QString name() const override { return QStringLiteral("noting"); }
  bool is_high_fidelity() const override { return true; }
  bool is_available() const override { return true; }
  QString convert(const QString& SourcePath, const QString& OutputDir) const override {
    folders_->append(OutputDir);
    if (mode_ == Mode::FAIL) throw ConverterRunError(QStringLiteral("the stand-in failed"));
    if (mode_ == Mode::STOP) throw background::CancelledError(QStringLiteral("the stand-in was stopped"));
    const QString Out = QDir(OutputDir).filePath(detail::file_stem(SourcePath) + QStringLiteral(".docx"));
    write_items_as_docx({ReadItem::paragraph(mode_ == Mode::WRITE ? QStringLiteral("one two three four five")
                                                                  : QStringLiteral("one"))},
                        Out);
    return Out;
  }

 private:
  Mode mode_;
  std::shared_ptr<QStringList> folders_;
};

// The work folder of an attempt folder.
QString work_folder_of(const QString& AttemptFolder) { return QFileInfo(AttemptFolder).absolutePath(); }

class ConversionChainTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    OldPath = qgetenv("PATH");
    Bin = path(QStringLiteral("bin"));
    QDir().mkpath(Bin);
    Log = path(QStringLiteral("fake.log"));
    qputenv("QZ_FAKE_LOG", QFile::encodeName(Log));
    qputenv("QZ_FAKE_DOCX", QFile::encodeName(make_docx(QStringLiteral("fake.docx"), 5)));
    qputenv("PATH", QFile::encodeName(Bin) + ":" + OldPath);
    Source = write_file(QStringLiteral("call.doc"), "{\\rtf1 one two three four five\\par}");
  }
  void TearDown() override {
    qputenv("PATH", OldPath);
    for (const char* Name : {"QZ_FAKE_SOFFICE_MODE", "QZ_FAKE_CSCRIPT_MODE", "QZ_FAKE_TEXTUTIL_MODE"}) qunsetenv(Name);
    set_platform(std::nullopt);
  }
  void add_fake(const QString& Name, const char* Mode = "ok") {
    const QString Full = QDir(Bin).filePath(Name);
    QFile File(Full);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(FAKE_SCRIPT);
    File.close();
    File.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray Variable = QByteArray("QZ_FAKE_") + Name.toUpper().toLatin1() + QByteArray("_MODE");
    qputenv(Variable.constData(), Mode);
  }
  // A platform of OsName whose program lookup is the real one on PATH (the fakes first).
  void use_platform(const QString& OsName, bool HasWordKey = true, int TimeoutS = CONVERTER_TIMEOUT_S) {
    Platform P = system_platform();
    P.OsName = OsName;
    P.RegistryKeyExists = [HasWordKey](const QString& Key) { return HasWordKey && Key == u"Word.Application"; };
    P.PathExists = [](const QString&) { return false; };
    P.FindProgram = [this](const QString& Name) { return QStandardPaths::findExecutable(Name, {Bin}); };
    P.TimeoutS = TimeoutS;
    set_platform(P);
  }
  QString make_docx(const QString& Name, int Words) {
    docx::Document D = docx::Document::create();
    D.add_paragraph(QStringLiteral("w ").repeated(Words));
    const QString Out = path(Name);
    D.save(Out);
    return Out;
  }
  QStringList log_lines() const { return QString::fromUtf8(read_file(Log)).split(QChar(u'\n'), Qt::SkipEmptyParts); }
  static QStringList names(const DocConverterList& Chain) {
    QStringList Out;
    for (const auto& C : Chain) Out.append(C->name());
    return Out;
  }

  QByteArray OldPath;
  QString Bin;
  QString Log;
  QString Source;
};

TEST_F(ConversionChainTest, TheChainFollowsTheSystemAndWhatIsInstalled) {
  use_platform(QStringLiteral("Linux"));
  EXPECT_EQ(names(DocConverterFactory::chain()), QStringList{"built-in reader"});
  add_fake(QStringLiteral("soffice"));
  add_fake(QStringLiteral("cscript"));
  add_fake(QStringLiteral("textutil"));
  EXPECT_EQ(names(DocConverterFactory::chain()), (QStringList{"LibreOffice", "built-in reader"}));
  use_platform(QStringLiteral("Windows"));
  EXPECT_EQ(names(DocConverterFactory::chain()), (QStringList{"Microsoft Word", "LibreOffice", "built-in reader"}));
  EXPECT_EQ(DocConverterFactory::create()->name(), QStringLiteral("Microsoft Word"));
  use_platform(QStringLiteral("Windows"), false);
  EXPECT_EQ(names(DocConverterFactory::chain()), (QStringList{"LibreOffice", "built-in reader"}));
  use_platform(QStringLiteral("Darwin"));
  EXPECT_EQ(names(DocConverterFactory::chain()), (QStringList{"textutil (macOS)", "LibreOffice", "built-in reader"}));
}

TEST_F(ConversionChainTest, WordWinsOnWindowsAndLibreOfficeNeverRuns) {
  add_fake(QStringLiteral("cscript"));
  add_fake(QStringLiteral("soffice"));
  use_platform(QStringLiteral("Windows"));
  const QString Work = path(QStringLiteral("work/nested"));
  const ConversionResult R = convert_doc_to_docx(Source, std::nullopt, Work);
  EXPECT_EQ(R.ConverterName, QStringLiteral("Microsoft Word"));
  EXPECT_TRUE(R.IsHighFidelity);
  EXPECT_TRUE(R.Notes.isEmpty());
  EXPECT_EQ(R.DocxPath, QDir(Work).filePath(QStringLiteral("microsoft/call.docx")));
  const QString Script = QDir(Work).filePath(QStringLiteral("microsoft/qz_doc2docx.vbs"));
  EXPECT_EQ(log_lines(), QStringList{QStringLiteral("cscript //nologo //B %1 %2 %3").arg(Script, Source, R.DocxPath)});
  const QByteArray Text = read_file(Script);
  EXPECT_TRUE(Text.startsWith("\r\nOn Error Resume Next\r\nDim Word, Doc\r\n"));
  EXPECT_TRUE(Text.contains("\r\n  WScript.Quit 3\r\nEnd If\r\nDoc.SaveAs2 WScript.Arguments(1), 16\r\n"));
  EXPECT_TRUE(Text.endsWith("WScript.Quit 0\r\n"));
}

TEST_F(ConversionChainTest, TextutilAndTheBuiltInReaderLeaveANote) {
  add_fake(QStringLiteral("textutil"));
  use_platform(QStringLiteral("Darwin"));
  const ConversionResult Mac = convert_doc_to_docx(Source, std::nullopt, path(QStringLiteral("mac")));
  EXPECT_EQ(Mac.ConverterName, QStringLiteral("textutil (macOS)"));
  EXPECT_TRUE(Mac.IsHighFidelity);
  EXPECT_EQ(Mac.Notes, QStringList{"Converted from .doc with the textutil (macOS) \u2014 check the layout."});
  EXPECT_TRUE(QFile::exists(path(QStringLiteral("mac/textutil/call.docx"))));

  add_fake(QStringLiteral("textutil"), "exit 1");
  const ConversionResult Own = convert_doc_to_docx(Source, std::nullopt, path(QStringLiteral("own")));
  EXPECT_EQ(Own.ConverterName, QStringLiteral("built-in reader"));
  EXPECT_FALSE(Own.IsHighFidelity);
  EXPECT_EQ(Own.Notes, QStringList{"Converted from .doc with the built-in reader \u2014 check the layout."});
  EXPECT_EQ(docx_word_count(Own.DocxPath), 5);
  EXPECT_EQ(Own.DocxPath, path(QStringLiteral("own/built-in/call.docx")));
}

TEST_F(ConversionChainTest, EveryFailureIsNamedInChainOrder) {
  add_fake(QStringLiteral("cscript"), "exit 2");
  add_fake(QStringLiteral("soffice"), "nothing");
  use_platform(QStringLiteral("Windows"));
  const QString Broken = write_file(QStringLiteral("broken.doc"), QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(600, '\0'));
  const DocConverterList Chain{std::make_shared<WordCscriptConverter>(), std::make_shared<LibreOfficeConverter>()};
  try {
    convert_doc_to_docx(Broken, Chain, path(QStringLiteral("w")));
    ADD_FAILURE() << "no error";
  } catch (const ImportFileError& E) {
    const QString M = E.message();
    EXPECT_TRUE(M.startsWith(QStringLiteral("This .doc file could not be converted (Microsoft Word: "))) << M.toStdString();
    EXPECT_TRUE(M.contains(QStringLiteral("exited with code 2; LibreOffice: no output written). Open it in Word or "
                                          "LibreOffice, save it as .docx or PDF, and import that copy.")))
        << M.toStdString();
  }
  try {
    convert_doc_to_docx(Broken, DocConverterList{}, path(QStringLiteral("e")));
    ADD_FAILURE() << "no error";
  } catch (const ImportFileError& E) {
    EXPECT_EQ(E.message(), QStringLiteral("This .doc file could not be converted (). Open it in Word or LibreOffice, save it "
                                          "as .docx or PDF, and import that copy."));
  }
  // LibreOffice looked up again when it runs, and gone by then.
  QFile::remove(QDir(Bin).filePath(QStringLiteral("soffice")));
  try {
    convert_doc_to_docx(Broken, DocConverterList{std::make_shared<LibreOfficeConverter>()}, path(QStringLiteral("g")));
  } catch (const ImportFileError& E) {
    EXPECT_TRUE(E.message().contains(QStringLiteral("(LibreOffice: LibreOffice not found)")));
  }
}

TEST_F(ConversionChainTest, AProgramThatOutlastsTheTimeOutIsStoppedWithItsChildren) {
  add_fake(QStringLiteral("soffice"), "hang");
  use_platform(QStringLiteral("Linux"), false, 1);
  const ConversionResult R = convert_doc_to_docx(Source, std::nullopt, path(QStringLiteral("t")));
  EXPECT_EQ(R.ConverterName, QStringLiteral("built-in reader"));
  const pid_t Child = pid_t(read_file(Log + QStringLiteral(".child")).trimmed().toInt());
  ASSERT_GT(Child, 0);
  EXPECT_FALSE(is_running(Child)) << "the program's own child still runs";
  try {
    convert_doc_to_docx(Source, DocConverterList{std::make_shared<LibreOfficeConverter>()}, path(QStringLiteral("t2")));
    ADD_FAILURE() << "no error";
  } catch (const ImportFileError& E) {
    EXPECT_TRUE(E.message().startsWith(QStringLiteral("This .doc file could not be converted (LibreOffice: timed out).")));
  }
}

// The window closing or the quit while an outside converter hangs: the worker's stop ends the
// program and its children at once, the chain goes no further, and nothing reaches the log.
TEST_F(ConversionChainTest, AStopEndsAHangingConverterAndItsChildrenAtOnce) {
  struct Case {
    const char* Name;
    bool IsQuit;       // the quit's join of every worker, or the owner's end
    bool IsOwnFolder;  // the conversion's own temporary folder, or one the caller gave
  };
  for (const Case C : {Case{"closing the owner", false, false}, Case{"the quit", true, false},
                       Case{"closing the owner of a conversion in its own folder", false, true}}) {
    SCOPED_TRACE(C.Name);
    add_fake(QStringLiteral("soffice"), "hang");
    use_platform(QStringLiteral("Linux"), false);  // the full time limit
    QFile::remove(Log + QStringLiteral(".child"));
    QFile::remove(Log);
    const QString Given = C.IsOwnFolder ? QString() : path(QString::fromLatin1(C.Name).replace(u' ', u'_'));
    const QString Before = crash_log_text();
    auto Owner = std::make_unique<QObject>();
    bool IsHandedOver = false;
    background::run<ConversionResult>(
        Owner.get(), QStringLiteral("conversion"), [From = Source, Given] { return convert_doc_to_docx(From, std::nullopt, Given); },
        [&](ConversionResult) { IsHandedOver = true; }, [&](std::exception_ptr) { IsHandedOver = true; });
    ASSERT_TRUE(test::poll_until([this] { return read_file(Log + QStringLiteral(".child")).trimmed().toInt() > 0; }))
        << "the converter never started its child";
    const pid_t Child = pid_t(read_file(Log + QStringLiteral(".child")).trimmed().toInt());
    // The converter's attempt folder is the argument after --outdir.
    const QStringList Arguments = log_lines().value(0).split(QChar(u' '));
    const QString Work = work_folder_of(Arguments.value(Arguments.indexOf(QStringLiteral("--outdir")) + 1));
    ASSERT_TRUE(QFileInfo(Work).isDir()) << Work.toStdString();
    QElapsedTimer Clock;
    Clock.start();
    if (C.IsQuit) background::cancel_and_join_all();
    Owner.reset();
    // The hanging converter would run a minute: a join ended within the generous wait stopped it.
    EXPECT_LT(Clock.elapsed(), test::GENEROUS_WAIT_MS) << "the join waited for the converter";
    EXPECT_FALSE(is_running(Child)) << "the converter's own child still runs";
    EXPECT_FALSE(QFileInfo::exists(QDir(Work).filePath(QStringLiteral("built-in")))) << "the chain went on";
    EXPECT_EQ(QFileInfo::exists(Work), !C.IsOwnFolder) << "only the caller's own folder stays";
    QCoreApplication::processEvents();
    EXPECT_FALSE(IsHandedOver);
    EXPECT_EQ(crash_log_text(), Before);
  }
}

// The program killed while an outside converter runs (a crash, the system ending it): the
// converter and what it started end with it, and the work folder the killed run could not remove
// goes at the next start.
TEST_F(ConversionChainTest, AKilledProgramTakesItsConverterAlongAndItsFolderGoesAtTheNextStart) {
  add_fake(QStringLiteral("soffice"), "hang");
  const QString Temp = path(QStringLiteral("tmp"));
  ASSERT_TRUE(QDir().mkpath(Temp));
  QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
  Env.insert(QStringLiteral("TMPDIR"), Temp);
  QProcess Runner;
  Runner.setProcessEnvironment(Env);
  Runner.start(QDir(QString::fromUtf8(test::stand_in_bin_dir())).filePath(QStringLiteral("qz_conversion_runner")),
               {Source});
  ASSERT_TRUE(Runner.waitForStarted(test::GENEROUS_WAIT_MS));
  const auto pid_in = [this](const char* Suffix) {
    return pid_t(read_file(Log + QString::fromLatin1(Suffix)).trimmed().toInt());
  };
  ASSERT_TRUE(test::poll_until([&] { return pid_in(".self") > 0 && pid_in(".child") > 0; }))
      << "the converter never started its child";
  const pid_t Converter = pid_in(".self");
  const pid_t Child = pid_in(".child");
  const QStringList Folders = QDir(Temp).entryList({QStringLiteral("qz_doc_*")}, QDir::Dirs);
  ASSERT_EQ(Folders.size(), 1) << Folders.join(u' ').toStdString();
  const QString Work = QDir(Temp).filePath(Folders.first());

  ::kill(pid_t(Runner.processId()), SIGKILL);
  ASSERT_TRUE(Runner.waitForFinished(test::GENEROUS_WAIT_MS));
  EXPECT_TRUE(test::poll_until([&] { return !is_running(Converter); })) << "the converter outlived the program";
  EXPECT_TRUE(test::poll_until([&] { return !is_running(Child); })) << "the converter's own child outlived the program";
  EXPECT_TRUE(QFileInfo(Work).isDir()) << "a killed program removes nothing itself";

  EXPECT_EQ(temp_work_folder::remove_leftovers(Temp), QStringList{Work});
  EXPECT_FALSE(QFileInfo::exists(Work));
}

// An HTML source asks the office suite for its Word filter: its plain "docx" target has no export
// filter for a web document and writes nothing. A Word 97 or RTF source keeps the plain target.
TEST_F(ConversionChainTest, AnHtmlSourceAsksTheOfficeSuiteForItsWordFilter) {
  add_fake(QStringLiteral("soffice"));
  use_platform(QStringLiteral("Linux"));
  const QString Html =
      write_file(QStringLiteral("call.html"), "<html><body><p>one two three four five</p></body></html>");
  struct Case {
    QString Source;
    const char* Target;
  };
  for (const Case& C : {Case{Html, "docx:MS Word 2007 XML"}, Case{Source, "docx"}}) {
    QFile::remove(Log);
    const ConversionResult R = convert_doc_to_docx(C.Source, std::nullopt, path(QFileInfo(C.Source).fileName() + "_work"));
    EXPECT_EQ(R.ConverterName, QStringLiteral("LibreOffice")) << C.Target;
    ASSERT_EQ(log_lines().size(), 1) << C.Target;
    EXPECT_TRUE(log_lines().at(0).contains(QStringLiteral(" --convert-to %1 --outdir ").arg(QString::fromLatin1(C.Target))))
        << log_lines().at(0).toStdString();
  }
}

// An HTML file nested deeper than the built-in reader follows: what the reader left out is said
// in a note, the note names the file's real kind, and a converter that reads more than the
// reader could is not refused for it.
TEST_F(ConversionChainTest, TextPastTheHtmlNestingLimitIsNeverDroppedSilently) {
  const QString Shallow = write_file(QStringLiteral("shallow.html"), deep_html(20));
  const QString Deep = write_file(QStringLiteral("deep.html"), deep_html(HTML_NESTING_LIMIT + 44));
  const QString Kind = QStringLiteral("Converted from HTML with the built-in reader \u2014 check the layout.");
  const QString LeftOut =
      QStringLiteral("Some text of \u201Cdeep.html\u201D was left out: it is nested more than 256 levels deep, deeper "
                     "than the built-in reader reads. Open the file in LibreOffice or Word, save it as .docx, and import "
                     "that copy.");
  const DocConverterList Own{std::make_shared<BuiltInDocReader>()};
  EXPECT_EQ(convert_doc_to_docx(Shallow, Own, path(QStringLiteral("s"))).Notes, QStringList{Kind});
  const ConversionResult R = convert_doc_to_docx(Deep, Own, path(QStringLiteral("d")));
  EXPECT_EQ(R.Notes, (QStringList{Kind, LeftOut}));
  const qint64 Read = raw_word_count(Deep);
  EXPECT_LT(Read, 3 * (HTML_NESTING_LIMIT + 44));
  EXPECT_EQ(docx_word_count(R.DocxPath), Read);
  // The reader's count is only a lower bound then: more words pass, fewer still fail.
  EXPECT_EQ(convert_doc_to_docx(Deep, DocConverterList{std::make_shared<CountingConverter>(int(2 * Read))},
                                path(QStringLiteral("more")))
                .ConverterName,
            QStringLiteral("counting"));
  EXPECT_THROW(convert_doc_to_docx(Deep, DocConverterList{std::make_shared<CountingConverter>(int(Read * 8 / 10))},
                                   path(QStringLiteral("fewer"))),
               ImportFileError);
}

// A reference reading that runs words together (across line breaks, across a cell's paragraphs)
// counts fewer words than the page holds: a converter that keeps them all is not refused for it,
// and one that keeps fewer than the reading still is.
TEST_F(ConversionChainTest, AReferenceThatMissesWordsDoesNotRefuseTheFullerConversion) {
  const QString Page = write_file(
      QStringLiteral("lines.doc"),
      "<html><body><p>one<br>two<br>three<br>four<br>five</p><p>six seven eight nine ten</p></body></html>");
  EXPECT_EQ(raw_word_count(Page), 6);
  EXPECT_TRUE(detail::reference_reading(Page).MissesText);
  EXPECT_FALSE(detail::reference_reading(Page).IsCut);
  EXPECT_EQ(convert_doc_to_docx(Page, DocConverterList{std::make_shared<CountingConverter>(10)}, path(QStringLiteral("all")))
                .ConverterName,
            QStringLiteral("counting"));
  try {
    convert_doc_to_docx(Page, DocConverterList{std::make_shared<CountingConverter>(4)}, path(QStringLiteral("fewer")));
    ADD_FAILURE() << "a conversion short of the reading was kept";
  } catch (const ImportFileError& E) {
    EXPECT_TRUE(E.message().contains(QStringLiteral("(counting: word count 4 vs 6)"))) << E.message().toStdString();
  }
  // A reading that holds every word keeps the check both ways.
  const QString Plain = write_file(QStringLiteral("plain.doc"), "<html><body><div>one two three four five</div></body></html>");
  EXPECT_FALSE(detail::reference_reading(Plain).MissesText);
  EXPECT_THROW(convert_doc_to_docx(Plain, DocConverterList{std::make_shared<CountingConverter>(10)}, path(QStringLiteral("more"))),
               ImportFileError);
}

// The real office suite converts an HTML file, also one nested past the built-in reader's limit
// and one whose text stands in a box without paragraphs, with every word of it.
TEST_F(ConversionChainTest, TheOfficeSuiteConvertsHtmlWithEveryWord) {
  if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
    GTEST_SKIP() << "soffice is not installed; the conversion by LibreOffice is skipped";
  for (const int Levels : {3, HTML_NESTING_LIMIT + 44}) {
    const QString Source = write_file(QStringLiteral("page%1.html").arg(Levels), deep_html(Levels));
    const ConversionResult R = convert_doc_to_docx(Source, std::nullopt, path(QStringLiteral("real%1").arg(Levels)));
    EXPECT_EQ(R.ConverterName, QStringLiteral("LibreOffice")) << Levels;
    EXPECT_TRUE(R.Notes.isEmpty()) << Levels;
    EXPECT_EQ(docx_word_count(R.DocxPath), 3 * Levels) << Levels;
  }
  const QString Box = write_file(QStringLiteral("box.doc"),
                                 "<html><body><div>Fourteen words stand directly in this box, with no paragraph "
                                 "around them at all.</div><p>Fourteen more words stand in a paragraph of their own "
                                 "below the box here.</p></body></html>");
  EXPECT_EQ(raw_word_count(Box), 28);
  const ConversionResult R = convert_doc_to_docx(Box, std::nullopt, path(QStringLiteral("box")));
  EXPECT_EQ(R.ConverterName, QStringLiteral("LibreOffice"));
  EXPECT_TRUE(R.Notes.isEmpty()) << R.Notes.join(u' ').toStdString();
  EXPECT_EQ(docx_word_count(R.DocxPath), 28);
}

// The user has the office suite open on its own profile: the conversion runs beside it on a
// profile of its own inside the conversion's folder, whatever characters that folder's path
// holds, leaves the user's suite running and its profile as it was, and its own profile goes with
// the folder. Run by the suite itself, the work would be handed to the user's copy, which ends
// once it is done and writes into the user's profile as it ends.
TEST_F(ConversionChainTest, TheOfficeSuiteConvertsBesideTheUsersOwnOpenCopy) {
  const QString Office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (Office.isEmpty()) GTEST_SKIP() << "soffice is not installed; the conversion beside a running LibreOffice is skipped";
  // A start of the office suite on a busy machine.
  constexpr int OFFICE_START_MS = 60000;
  const QString Home = path(QStringLiteral("home"));
  // A space, a letter beyond ASCII and a "$", which the suite reads as the start of a name.
  const QString Temp = path(QStringLiteral("temp dir \u00E9 $qz"));
  const QString UsersTemp = QDir(Home).filePath(QStringLiteral("tmp"));
  ASSERT_TRUE(QDir().mkpath(UsersTemp));
  ASSERT_TRUE(QDir().mkpath(Temp));
  const auto encoded = [](const QString& Path) { return QFile::encodeName(Path).toStdString(); };
  test::ScopedEnv Env;
  Env.set("HOME", encoded(Home));
  Env.set("XDG_CONFIG_HOME", encoded(QDir(Home).filePath(QStringLiteral(".config"))));
  // The user's suite keeps its temporary files apart from the conversion's temporary folder.
  Env.set("TMPDIR", encoded(UsersTemp));
  const QString UsersProfile = QDir(Home).filePath(QStringLiteral(".config/libreoffice/4"));
  const QString UsersLock = QDir(UsersProfile).filePath(QStringLiteral(".lock"));

  RunningOfficeSuite Users(Office);
  Env.set("TMPDIR", encoded(Temp));
  // The user's copy has settled once it holds the profile for good: its lock says it holds it,
  // its settings file that its start is over. A first start on a new profile makes the profile,
  // writes the settings, lets go of its lock and starts again under a new lock, so a lock seen
  // before the settings were there is the passing one. The list is taken when it shows the lock
  // itself: one taken a moment after the lock was seen could miss it.
  const QString Settings = QStringLiteral("user/registrymodifications.xcu");
  QSet<QString> PassingLocks;
  QStringList UsersBefore;
  ASSERT_TRUE(test::poll_until(
      [&] {
        const QString Stamp = lock_stamp(UsersLock);
        if (!QFileInfo::exists(QDir(UsersProfile).filePath(Settings))) {
          if (!Stamp.isEmpty()) PassingLocks.insert(Stamp);
          return false;
        }
        if (Stamp.isEmpty() || PassingLocks.contains(Stamp)) return false;
        UsersBefore = entries_under(UsersProfile);
        return UsersBefore.contains(QStringLiteral(".lock")) && UsersBefore.contains(Settings);
      },
      OFFICE_START_MS))
      << "the user's office suite did not start on " << UsersProfile.toStdString();

  const QString Source = test::corpus_path(QStringLiteral("doc/poi_table-merges.doc"));
  std::optional<ConversionResult> Result = convert_doc_to_docx(Source);
  // The converter's own time limit bounds the wait; a conversion that outlasts it falls to the
  // built-in reader.
  EXPECT_EQ(Result->ConverterName, QStringLiteral("LibreOffice")) << "the office suite's conversion failed or waited";
  EXPECT_GT(docx_word_count(Result->DocxPath), 0);
  ASSERT_NE(Result->WorkFolder, nullptr);
  const QString Work = Result->WorkFolder->path();
  EXPECT_EQ(QDir(Temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QFileInfo(Work).fileName()})
      << "the conversion left something beside its folder";
  EXPECT_FALSE(entries_under(Work).filter(QStringLiteral("registrymodifications.xcu")).isEmpty())
      << "no profile of the conversion's own in " << Work.toStdString();

  EXPECT_TRUE(QFileInfo::exists(UsersLock)) << "the user's office suite let go of its profile";
  QStringList Added = entries_under(UsersProfile);
  for (const QString& Entry : UsersBefore) Added.removeOne(Entry);
  // The log of the checks of its drawing that the user's suite runs soon after its start, in its
  // own time.
  Added.removeOne(QStringLiteral("user/GraphicsRenderTests.log"));
  EXPECT_TRUE(Added.isEmpty()) << "new in the user's profile: " << Added.join(QStringLiteral(", ")).toStdString();

  Result.reset();
  EXPECT_FALSE(QFileInfo::exists(Work)) << "the conversion's profile stayed in " << Work.toStdString();
  EXPECT_EQ(entries_under(Temp), QStringList{});
}

// The profile's folder reaches the office suite as a file URL that names exactly that folder:
// every character but letters, digits, "-._~" and the separators percent-encoded from its UTF-8,
// the "$" and "\" the suite would replace as a name among them.
TEST_F(ConversionChainTest, TheOfficeSuitesProfileIsAFileUrlOfItsFolder) {
  struct Case {
    QString Folder;
    const char* Url;
  };
  const Case Cases[] = {
      {QStringLiteral("/tmp/qz_doc_1-Ab/libreoffice/office-profile"), "file:///tmp/qz_doc_1-Ab/libreoffice/office-profile"},
      {QStringLiteral("/tmp/temp dir/p"), "file:///tmp/temp%20dir/p"},
      {QStringLiteral("/home/z\u00E9\u4E2D/p"), "file:///home/z%C3%A9%E4%B8%AD/p"},
      {QStringLiteral("/tmp/$HOME/${x}/p"), "file:///tmp/%24HOME/%24%7Bx%7D/p"},
      {QStringLiteral("/tmp/a\\b/p"), "file:///tmp/a%5Cb/p"},
      {QStringLiteral("/tmp/100%/#1?/p"), "file:///tmp/100%25/%231%3F/p"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Folder.toStdString());
    const QString Url = detail::office_profile_url(C.Folder);
    EXPECT_EQ(Url.toStdString(), C.Url);
    EXPECT_EQ(QUrl(Url).toLocalFile(), C.Folder);
  }
  // A folder given from the current folder is named from the root.
  const QString Old = QDir::currentPath();
  QDir::setCurrent(path());
  const QString Url = detail::office_profile_url(QStringLiteral("p"));
  QDir::setCurrent(Old);
  EXPECT_EQ(QUrl(Url).toLocalFile(), path(QStringLiteral("p")));

  // The conversion's profile lies inside its work folder, which goes with it.
  add_fake(QStringLiteral("soffice"));
  use_platform(QStringLiteral("Linux"));
  const QString Work = path(QStringLiteral("work"));
  convert_doc_to_docx(Source, std::nullopt, Work);
  ASSERT_EQ(log_lines().size(), 1);
  const QStringList Arguments = log_lines().at(0).split(QChar(u' '));
  const QString Setting = Arguments.value(1);
  ASSERT_TRUE(Setting.startsWith(QStringLiteral("-env:UserInstallation="))) << log_lines().at(0).toStdString();
  EXPECT_TRUE(QUrl(Setting.section(QChar(u'='), 1)).toLocalFile().startsWith(Work + QChar(u'/'))) << Setting.toStdString();
}

TEST_F(ConversionChainTest, PathsReachTheProgramAbsoluteAndTheWorkFolderIsPrivate) {
  add_fake(QStringLiteral("soffice"));
  use_platform(QStringLiteral("Linux"));
  const QString Old = QDir::currentPath();
  QDir::setCurrent(path());
  write_file(QStringLiteral("-n.doc"), "{\\rtf1 one two three four five\\par}");
  const ConversionResult R = convert_doc_to_docx(QStringLiteral("-n.doc"));
  QDir::setCurrent(Old);
  EXPECT_EQ(R.ConverterName, QStringLiteral("LibreOffice"));
  const QString Work = QFileInfo(R.DocxPath).absolutePath().section(QChar(u'/'), 0, -2);
  EXPECT_TRUE(QFileInfo(Work).fileName().startsWith(QStringLiteral("qz_doc_")));
  struct stat Info {};
  ASSERT_EQ(::stat(QFile::encodeName(Work).constData(), &Info), 0);
  EXPECT_EQ(Info.st_mode & 0777, 0700u);
  ASSERT_EQ(log_lines().size(), 1);
  EXPECT_TRUE(log_lines().at(0).endsWith(QStringLiteral(" ") + path(QStringLiteral("-n.doc"))));
  QDir(Work).removeRecursively();
}

// A conversion's own temporary folder holds a copy of the user's document outside the data
// folder: it goes once the result's last holder does, and at once when the conversion fails or
// is stopped. A folder the caller gave stays for the caller.
TEST_F(ConversionChainTest, ItsOwnTemporaryFolderGoesWhenTheWorkEnds) {
  using Mode = NotingConverter::Mode;
  auto Folders = std::make_shared<QStringList>();
  const auto chain = [&](const std::vector<Mode>& Modes) {
    DocConverterList Chain;
    for (const Mode M : Modes) Chain.push_back(std::make_shared<NotingConverter>(M, Folders));
    return Chain;
  };

  QString Work;
  {
    std::optional<ConversionResult> Result = convert_doc_to_docx(Source, chain({Mode::FAIL, Mode::WRITE}));
    Work = work_folder_of(Folders->last());
    EXPECT_TRUE(QFileInfo(Work).fileName().startsWith(QStringLiteral("qz_doc_"))) << Work.toStdString();
    EXPECT_EQ(Result->WorkFolder ? Result->WorkFolder->path() : QString(), Work);
    EXPECT_EQ(docx_word_count(Result->DocxPath), 5);
    const ConversionResult Kept = *Result;
    Result.reset();
    EXPECT_TRUE(QFileInfo::exists(Kept.DocxPath)) << "a holder of the result still reads it";
  }
  EXPECT_FALSE(QFileInfo::exists(Work)) << "the converted copy stayed in " << Work.toStdString();

  struct Failing {
    const char* Name;
    std::vector<Mode> Modes;
    bool IsStop;
  };
  const Failing Failures[] = {{"every converter failed", {Mode::FAIL, Mode::FAIL}, false},
                              {"a written copy refused by the word check", {Mode::WRITE_TOO_FEW}, false},
                              {"stopped", {Mode::WRITE_TOO_FEW, Mode::STOP, Mode::WRITE}, true}};
  for (const Failing& F : Failures) {
    SCOPED_TRACE(F.Name);
    Folders->clear();
    if (F.IsStop)
      EXPECT_THROW(convert_doc_to_docx(Source, chain(F.Modes)), background::CancelledError);
    else
      EXPECT_THROW(convert_doc_to_docx(Source, chain(F.Modes)), ImportFileError);
    ASSERT_FALSE(Folders->isEmpty());
    EXPECT_FALSE(QFileInfo::exists(work_folder_of(Folders->last())));
  }

  const QString Given = path(QStringLiteral("given"));
  const ConversionResult Caller = convert_doc_to_docx(Source, chain({Mode::WRITE}), Given);
  EXPECT_EQ(Caller.WorkFolder, nullptr);
  {
    const ConversionResult Gone = Caller;
  }
  EXPECT_TRUE(QFileInfo::exists(Caller.DocxPath));
}

TEST_F(ConversionChainTest, TheWordCountMustStayWithinATenth) {
  const QString Thousand = write_file(QStringLiteral("long.doc"), "{\\rtf1 " + QByteArray("word ").repeated(1000) + "}");
  EXPECT_EQ(raw_word_count(Thousand), 1000);
  for (const int Words : {900, 1100, 899, 1101}) {
    const DocConverterList Chain{std::make_shared<CountingConverter>(Words)};
    const QString Work = path(QStringLiteral("c%1").arg(Words));
    if (Words == 900 || Words == 1100) {
      EXPECT_EQ(convert_doc_to_docx(Thousand, Chain, Work).ConverterName, QStringLiteral("counting"));
    } else {
      try {
        convert_doc_to_docx(Thousand, Chain, Work);
        ADD_FAILURE() << Words;
      } catch (const ImportFileError& E) {
        EXPECT_TRUE(E.message().contains(QStringLiteral("(counting: word count %1 vs 1000)").arg(Words))) << E.message().toStdString();
      }
    }
  }
  // A source no built-in reader can read counts 0, which accepts any count.
  const QString Unknown = write_file(QStringLiteral("other.doc"), "plain words only");
  EXPECT_EQ(raw_word_count(Unknown), 0);
  EXPECT_EQ(convert_doc_to_docx(Unknown, DocConverterList{std::make_shared<CountingConverter>(3)}, path(QStringLiteral("u")))
                .ConverterName,
            QStringLiteral("counting"));
}

TEST(ConversionNamesTest, AttemptFoldersAndStems) {
  EXPECT_EQ(detail::attempt_folder_name(QStringLiteral("textutil (macOS)")), QStringLiteral("textutil"));
  EXPECT_EQ(detail::attempt_folder_name(QStringLiteral("built-in reader")), QStringLiteral("built-in"));
  EXPECT_EQ(detail::attempt_folder_name(QStringLiteral("(Odd) one")), QStringLiteral("odd)"));
  EXPECT_EQ(detail::file_stem(QStringLiteral("/a/b/call.v2.doc")), QStringLiteral("call.v2"));
  EXPECT_EQ(detail::file_stem(QStringLiteral("/a/.doc")), QStringLiteral(".doc"));
  EXPECT_EQ(detail::file_stem(QStringLiteral("notes.")), QStringLiteral("notes."));
  EXPECT_EQ(detail::file_stem(QStringLiteral("plain")), QStringLiteral("plain"));
}

// The corpus through the built-in reader alone, and through the real LibreOffice.
class CorpusConversionTest : public test::TempDirTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CorpusConversionTest, ConvertsOrRefusesWithAMessage) {
  const QString Source = test::corpus_path(QStringLiteral("doc/") + QString::fromLatin1(GetParam()));
  const bool IsLocked = QByteArray(GetParam()).contains("Password");
  try {
    const ConversionResult R = convert_doc_to_docx(Source, DocConverterList{std::make_shared<BuiltInDocReader>()}, path(QStringLiteral("own")));
    EXPECT_FALSE(IsLocked);
    EXPECT_GE(docx_word_count(R.DocxPath), 0);
  } catch (const ImportFileError& E) {
    if (IsLocked) {
      EXPECT_TRUE(E.message().contains(QStringLiteral("password-protected"))) << E.message().toStdString();
    }
  }
  const QString Office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (Office.isEmpty()) GTEST_SKIP() << "soffice is not installed; the conversion by LibreOffice is skipped";
  try {
    const ConversionResult R = convert_doc_to_docx(Source, std::nullopt, path(QStringLiteral("real")));
    EXPECT_FALSE(IsLocked);
    EXPECT_TRUE(QFile::exists(R.DocxPath));
  } catch (const ImportFileError& E) {
    EXPECT_TRUE(E.message().startsWith(QStringLiteral("This .doc file could not be converted (LibreOffice: ")))
        << E.message().toStdString();
    if (IsLocked) {
      EXPECT_TRUE(E.message().contains(QStringLiteral(
          "; built-in reader: This .doc file is password-protected. Save an unprotected copy and import that.)")));
    }
  }
}

// The office suite's faithful conversion passes the word check: both counts take a merged table
// cell once, and an RTF's style and font tables are no words of its text.
class FaithfulConversionTest : public test::TempDirTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FaithfulConversionTest, TheOfficeSuitesConversionIsKept) {
  const QString Name = QString::fromLatin1(GetParam());
  const QString Source = Name.startsWith(QLatin1String("import/")) ? test::fixture_path(Name)
                                                                  : test::corpus_path(QStringLiteral("doc/") + Name);
  if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
    GTEST_SKIP() << "soffice is not installed; the conversion by LibreOffice is skipped";
  const QString Office = path(QStringLiteral("office"));
  ASSERT_TRUE(QDir().mkpath(Office));
  const qint64 Converted = docx_word_count(LibreOfficeConverter().convert(Source, Office));
  const qint64 Reference = raw_word_count(Source);
  std::cout << "[ counts   ] " << GetParam() << ": built-in reader " << Reference << ", LibreOffice " << Converted << "\n";
  EXPECT_LE(10 * std::abs(Converted - Reference), Reference) << Reference << " vs " << Converted;
  const ConversionResult R = convert_doc_to_docx(Source, std::nullopt, path(QStringLiteral("work")));
  EXPECT_EQ(R.ConverterName, QStringLiteral("LibreOffice"));
  EXPECT_TRUE(R.IsHighFidelity);
  EXPECT_TRUE(R.Notes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Corpus, FaithfulConversionTest,
                         ::testing::Values("poi_53379_application-guidance.doc", "poi_64132_edital-pt.doc",
                                           "poi_parentinvguid_us-ed-title-I-guidance.doc", "poi_table-merges.doc",
                                           "poi_Lists.doc", "poi_ThreeColHeadFoot.doc", "import/word_saved_rtf.doc"),
                         [](const auto& Info) {
                           QString Name = QString::fromLatin1(Info.param).section(QChar(u'/'), -1).section(QChar(u'.'), 0, 0);
                           for (QChar& C : Name)
                             if (!C.isLetterOrNumber()) C = u'_';
                           return Name.toStdString();
                         });

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusConversionTest,
                         ::testing::Values("poi_53379_application-guidance.doc", "poi_64132_edital-pt.doc",
                                           "poi_Fuzzed.doc", "poi_Lists.doc", "poi_PasswordProtected.doc",
                                           "poi_ThreeColHeadFoot.doc", "poi_Word95.doc",
                                           "poi_parentinvguid_us-ed-title-I-guidance.doc", "poi_table-merges.doc",
                                           "tika_testWORDML_tableInsideParagraph.doc", "tika_testWordPerfect_42.doc"),
                         [](const auto& Info) {
                           QString Name = QString::fromLatin1(Info.param).section(QChar(u'.'), 0, 0);
                           for (QChar& C : Name)
                             if (!C.isLetterOrNumber()) C = u'_';
                           return Name.toStdString();
                         });

}  // namespace
}  // namespace qz
