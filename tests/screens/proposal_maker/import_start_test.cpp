#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTimer>
#include <QSettings>

#include <algorithm>
#include <deque>
#include <iterator>

#include <csignal>
#include <unistd.h>

#include "core/ai_model_manager.h"
#include "core/background_task.h"
#include "core/crash_logger.h"
#include "core/font_manager.h"
#include "core/qt_connect.h"
#include "core/stylesheet.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/import_flow_probe.h"
#include "screens/proposal_maker/editor/action_line.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/generation/ai_writing.h"
#include "screens/proposal_maker/import/overlay.h"
#include "screens/proposal_maker/import/queue.h"
#include "screens/proposal_maker/import/imported_file.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "services/docx/docx_fixtures.h"
#include "services/document/anchor_keys.h"
#include "services/document/import_anchors.h"
#include "services/export/donor_template_exporter.h"
#include "services/import/readers/file_types.h"
#include "services/ai/text_provider.h"
#include "services/import/writing/flow.h"
#include "import_start_fixture.h"
#include "support/proposal_maker_probe.h"
#include "support/fonts.h"
#include "support/model_server_stand_in.h"
#include "support/scoped_env.h"
#include "support/screenshots.h"
#include "support/wait.h"
#include "support/temp_dir.h"
#include "toast_texts.h"
#include "utils/html.h"
#include "widgets/event_wait.h"
#include "widgets/prompter.h"

namespace qz {
namespace {

using test::probe;

using test::ImportPrompter;
using test::ImportStartTest;

// The phase of the progress layer over the editor; "(none)" before an import has made it.
QString overlay_phase(ZozozuviVazazScreen& Screen) {
  const auto* Overlay = test::import_progress_layer(Screen);
  return Overlay != nullptr ? Overlay->phase() : QStringLiteral("(none)");
}

// A DOCX, a PDF and a DOC from the corpus each become a new proposal of the kind read from the
// file, with the untouched import first in History and the plan's extras stored.
TEST_F(ImportStartTest, CorpusFilesBecomeNewProposalsOfTheirDetectedKind) {
  struct Case {
    const char* File;
    const char* Kind;
  };
  const Case Cases[] = {
      {"docx/hhs-nofo_lists.docx", nullptr},
      {"pdf/ogrants_barker_michelle_2021_sloan.pdf", "template"},
      {"doc/poi_Lists.doc", nullptr},
  };
  bool IsShot = false;
  QString Previous;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.File);
    const QString Path = test::corpus_path(QString::fromLatin1(C.File));
    const QString FileName = QFileInfo(Path).fileName();
    Ask->Paths.push_back(Path);
    ASSERT_TRUE(Screen->import_existing_proposal());
    // Each later dialog starts in the folder of the file chosen last.
    EXPECT_EQ(Ask->Dialogs.last().section(u'|', 1, 1),
              Previous.isEmpty() ? QDir::homePath() : QFileInfo(Previous).absolutePath());
    Previous = Path;
    // While the file is read: one reading at a time, both buttons off, the reading overlay.
    EXPECT_TRUE(Screen->is_importing());
    EXPECT_FALSE(probe(*Screen).import_button()->isEnabled());
    EXPECT_FALSE(probe(*Screen).empty_state_import_button()->isEnabled());
    EXPECT_EQ(status(), QStringLiteral("Importing ") + FileName + QStringLiteral("…"));
    EXPECT_EQ(overlay_phase(*Screen), QStringLiteral("reading"));
    EXPECT_FALSE(Screen->import_existing_proposal());
    // The overlay lies over the editor: shown once a proposal is open.
    if (!IsShot && Screen->open_proposal().record()) {
      test::grab_for_review(*Screen, "import_start_", "reading");
      IsShot = true;
    }
    // The untouched import's version and the built proposal are written on the save's worker.
    ASSERT_TRUE(import_settles());
    EXPECT_TRUE(Ask->Boxes.isEmpty()) << Ask->Boxes.join('\n').toStdString();
    ASSERT_TRUE(Screen->open_proposal().record() && Screen->open_proposal().record()->Id);
    const Proposal Stored = *Proposals.get_by_id(*Screen->open_proposal().record()->Id);
    if (C.Kind) {
      EXPECT_EQ(Stored.ImportKind, QString::fromLatin1(C.Kind));
    }
    EXPECT_EQ(Stored.ImportedFrom, FileName);
    EXPECT_TRUE(Stored.DonorName.isEmpty());
    EXPECT_FALSE(Stored.GrantCallId.has_value());
    EXPECT_EQ(version_labels(*Stored.Id).value(0), QStringLiteral("Imported original · ") + FileName);
    // That version holds the import as it was read, written while the built document was read.
    const std::vector<ProposalVersion> Versions = Proposals.list_versions(*Stored.Id);
    const auto Original = std::min_element(Versions.begin(), Versions.end(), [](const auto& A, const auto& B) {
      return A.VersionNumber < B.VersionNumber;
    });
    ASSERT_NE(Original, Versions.end());
    EXPECT_FALSE(Original->ContentHtml.contains(QLatin1String(import_document_builder::SLOT_ANCHOR_PREFIX)));
    EXPECT_FALSE(Original->ContentHtml.isEmpty());
    QTextDocument* Document = probe(*Screen).editor()->document();
    // Each anchor of the built document is keyed apart from the others, so that the format
    // changes and copies that follow take time in step with its headings.
    int Anchors = 0;
    for (QTextBlock Block = Document->firstBlock(); Block.isValid(); Block = Block.next()) {
      for (auto It = Block.begin(); !It.atEnd(); ++It) {
        if (!It.fragment().charFormat().hasProperty(QTextFormat::AnchorName)) continue;
        ++Anchors;
        EXPECT_TRUE(It.fragment().charFormat().hasProperty(anchor_keys::KEY_PROPERTY)) << It.fragment().text().toStdString();
      }
    }
    EXPECT_GT(Anchors, 0);
    // The import itself is no undo step: undoing what followed it leaves the built document.
    const int Length = Document->characterCount();
    while (Document->isUndoAvailable()) Document->undo();
    EXPECT_GT(Document->characterCount(), Length / 2);
    EXPECT_TRUE(buttons_enabled());
    EXPECT_FALSE(Screen->is_importing());
    EXPECT_NE(overlay_phase(*Screen), QStringLiteral("reading"));

    const std::optional<ImportPlan> Plan = ImportPlan::from_json(Stored.ImportPlanJson);
    ASSERT_TRUE(Plan);
    EXPECT_TRUE(Plan->Notes.value(0).startsWith(QStringLiteral("Read as "))) << Plan->Notes.value(0).toStdString();
    EXPECT_TRUE(Plan->Notes.value(0).endsWith('.'));
    for (const char* Key : {"source_copy", "foreign_names", "body_size_pt", "outline", "requirements", "slots"})
      EXPECT_NE(Plan->extra(QString::fromLatin1(Key)), nullptr) << Key;
    const QString Copy = QString::fromStdString(Plan->extra(QStringLiteral("source_copy"))->get<std::string>());
    EXPECT_TRUE(QFile::exists(QDir(donor_template_exporter::sources_dir()).filePath(Copy))) << Copy.toStdString();

    // The summary toast, and no grant call: the blank warning in the status line.
    const QStringList Toasts = test::toast_texts_over(*Screen, 20);
    EXPECT_TRUE(std::any_of(Toasts.begin(), Toasts.end(), [&](const QString& T) {
      return T.startsWith(QStringLiteral("Imported ") + FileName) &&
             T.endsWith(QStringLiteral(u"The original is saved in 🕒 History."));
    })) << Toasts.join('\n').toStdString();
  }
  // The first dialog starts in the home folder, not in the folder the program was started from.
  EXPECT_EQ(Ask->Dialogs.value(0),
            QStringLiteral("Import Existing Proposal|") + QDir::homePath() +
                QStringLiteral("|Proposal documents (*.docx *.doc *.pdf);;Word document (*.docx *.doc);;PDF (*.pdf)"));
  test::grab_for_review(*Screen, "import_start_", "new_proposal");
}

// Files that cannot be read end in the "Import Proposal" warning and change nothing.
TEST_F(ImportStartTest, UnreadableFilesEndInTheImportWarning) {
  struct Case {
    const char* File;
    const char* Says;
  };
  const Case Cases[] = {
      {"docx/poi_truncated62886.docx", ""},
      {"pdf/ocrmypdf_c02-22_scanned-page.pdf", "OCR'd"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.File);
    Ask->Boxes.clear();
    ASSERT_TRUE(import(test::corpus_path(QString::fromLatin1(C.File))));
    ASSERT_EQ(Ask->Boxes.size(), 1);
    EXPECT_TRUE(Ask->Boxes[0].startsWith(QStringLiteral("Import Proposal|")));
    EXPECT_TRUE(Ask->Boxes[0].contains(QString::fromUtf8(C.Says))) << Ask->Boxes[0].toStdString();
    EXPECT_FALSE(Screen->open_proposal().record().has_value());
    EXPECT_TRUE(Proposals.list_all().empty());
    EXPECT_TRUE(buttons_enabled());
    EXPECT_TRUE(status().isEmpty());
    EXPECT_EQ(overlay_phase(*Screen), QStringLiteral("idle"));
  }
}

// Quitting, or closing the screen, while a legacy Word file is converted by an office suite that
// never ends: the reading stops within a moment instead of after the converter's time limit, the
// converter and its children are gone, and nothing is logged as an error.
TEST_F(ImportStartTest, QuittingDuringAConversionThatNeverEndsStopsItAtOnce) {
  const QString Bin = path(QStringLiteral("bin"));
  ASSERT_TRUE(QDir().mkpath(Bin));
  const QString ChildFile = path(QStringLiteral("child"));
  {
    QFile Script(QDir(Bin).filePath(QStringLiteral("soffice")));
    ASSERT_TRUE(Script.open(QIODevice::WriteOnly));
    Script.write("#!/bin/sh\nsleep 120 &\necho $! > '" + QFile::encodeName(ChildFile) + "'\nwait\n");
    Script.close();
    Script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  test::ScopedEnv Env;
  Env.set("PATH", QString(Bin + u':' + qEnvironmentVariable("PATH")).toStdString());
  // The conversion's copy of the file is made here, and goes with the stop.
  const QString Temporary = path(QStringLiteral("tmp"));
  ASSERT_TRUE(QDir().mkpath(Temporary));
  Env.set("TMPDIR", Temporary.toStdString());
  const auto copies = [&] { return QDir(Temporary).entryList({QStringLiteral("qz_doc_*")}, QDir::AllEntries | QDir::Hidden); };
  const auto crash_log = [] {
    QFile File(crash_logger::LOG_FILE());
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
  };
  // A stopped process may stay a zombie until someone reaps it; it no longer runs.
  const auto is_gone = [](pid_t Pid) {
    return test::wait_until(
        [Pid] {
          QFile Stat(QStringLiteral("/proc/%1/stat").arg(Pid));
          return ::kill(Pid, 0) != 0 || (Stat.open(QIODevice::ReadOnly) && Stat.readAll().contains(") Z "));
        },
        2000);
  };
  struct Case {
    const char* Name;
    bool IsQuit;
  };
  for (const Case C : {Case{"closing the screen", false}, Case{"the quit", true}}) {
    SCOPED_TRACE(C.Name);
    QFile::remove(ChildFile);
    if (!Screen) Screen = std::make_unique<ZozozuviVazazScreen>();
    const QByteArray Before = crash_log();
    Ask->Paths.push_back(test::corpus_path(QStringLiteral("doc/poi_Lists.doc")));
    // The reading runs on a worker of the screen's import; whose end cancels and joins it.
    const QPointer<QObject> Import = &Screen->import_workflow();
    ASSERT_TRUE(Screen->import_existing_proposal());
    EXPECT_EQ(background::running_count(Import), 1) << "the reading runs on a worker";
    ASSERT_TRUE(test::wait_until([&] { return QFile(ChildFile).size() > 0; }, test::GENEROUS_WAIT_MS))
        << "the office suite was never started";
    QFile Pid(ChildFile);
    ASSERT_TRUE(Pid.open(QIODevice::ReadOnly));
    const pid_t Child = pid_t(Pid.readAll().trimmed().toInt());
    ASSERT_GT(Child, 0);
    EXPECT_EQ(copies().size(), 1);
    QElapsedTimer Clock;
    Clock.start();
    if (C.IsQuit)
      background::cancel_and_join_all();
    else
      Screen.reset();
    // The office suite would run two minutes: a join ended within the generous wait stopped it.
    EXPECT_LT(Clock.elapsed(), test::GENEROUS_WAIT_MS) << "the join waited for the office suite";
    EXPECT_TRUE(Import.isNull() || background::running_count(Import) == 0) << "the reading's worker still runs";
    EXPECT_TRUE(is_gone(Child)) << "the converter's child still runs";
    EXPECT_EQ(copies(), QStringList());
    QCoreApplication::processEvents();
    EXPECT_TRUE(Ask->Boxes.isEmpty()) << Ask->Boxes.join('\n').toStdString();
    EXPECT_EQ(crash_log(), Before);
  }
}

// The body of Paragraphs Word paragraphs of Words words each, the words varied as prose is (a
// package of one word repeated packs so small that the import takes it for a zip bomb).
QByteArray word_body(int Paragraphs, int Words) {
  static const char* const Vocabulary[] = {"clean", "water", "for", "every", "school", "in", "the", "district",
                                           "wells", "pumps", "teachers", "train", "villages", "health", "budget"};
  QByteArray Body;
  unsigned Seed = 7;
  for (int I = 0; I < Paragraphs; ++I) {
    Body += "<w:p><w:r><w:t>";
    for (int W = 0; W < Words; ++W) {
      Seed = Seed * 1103515245u + 12345u;
      if (W > 0) Body += ' ';
      Body += Vocabulary[(Seed >> 16) % std::size(Vocabulary)];
    }
    Body += "</w:t></w:r></w:p>";
  }
  return Body;
}

// A Word package of Paragraphs paragraphs of Words words each.
QByteArray word_package(int Paragraphs, int Words) { return test::make_docx(word_body(Paragraphs, Words)); }

// A PDF of Pages pages, each of Lines lines of small print.
// While one is alive the system's temporary folder is Temporary and the machine has no office
// suite, so the built-in reader converts a legacy Word file there.
class NoOfficeSuite {
 public:
  explicit NoOfficeSuite(const QString& Temporary) {
    env_.set("TMPDIR", Temporary.toStdString());
    import_file_types::Platform Bare = import_file_types::system_platform();
    Bare.FindProgram = [](const QString&) { return QString(); };
    Bare.PathExists = [](const QString&) { return false; };
    import_file_types::set_platform(Bare);
  }
  ~NoOfficeSuite() { import_file_types::set_platform(std::nullopt); }
  NoOfficeSuite(const NoOfficeSuite&) = delete;
  NoOfficeSuite& operator=(const NoOfficeSuite&) = delete;

 private:
  test::ScopedEnv env_;
};

void write_pdf(const QString& Path, int Pages, int Lines) {
  QPdfWriter Writer(Path);
  Writer.setResolution(72);
  Writer.setPageSize(QPageSize(QPageSize::A4));
  Writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
  QPainter Painter(&Writer);
  Painter.setFont(QFont(test::register_dejavu_fonts(), 6));
  const QString Line = QStringLiteral("clean water for every school in the district ").repeated(3).trimmed();
  for (int Page = 0; Page < Pages; ++Page) {
    if (Page > 0) Writer.newPage();
    for (int L = 0; L < Lines; ++L) Painter.drawText(QPointF(0, 8 + L * 10.5), Line);
  }
}

// A document longer than the editor takes in is refused while it is read, on the reading's
// worker, whatever its kind: its reader stops at the word or paragraph past the limit, so a tail
// past it is never read (here a damaged one, which would otherwise end in "could not be read").
// The warning, shown on the interface thread, names the file as the writer chose it, what was
// counted of it and the limit in the same measure, and says what to do; nothing is created or
// replaced, and no copy of a converted file is left behind.
TEST_F(ImportStartTest, ADocumentTooLongForTheEditorIsRefusedAtTheLimitWhileItIsRead) {
  const QString Temporary = path(QStringLiteral("tmp"));
  ASSERT_TRUE(QDir().mkpath(Temporary));
  const NoOfficeSuite Bare(Temporary);

  ASSERT_TRUE(Screen->open_blank_proposal());
  const std::size_t Stored = Proposals.list_all().size();
  const QString Text = Screen->open_proposal().document()->toPlainText();
  const QString Pdf = path(QStringLiteral("a long report.pdf"));
  write_pdf(Pdf, 130, 74);
  QByteArray Rtf = "{\\rtf1 ";
  for (int I = 0; I < 10001; ++I) Rtf += "Well " + QByteArray::number(I) + "\\par ";
  Rtf += "}";
  const struct {
    const char* Name;
    QString Path;
    QString Found;
  } Cases[] = {
      {"short Word paragraphs", write_file(QStringLiteral("many short lines.docx"), word_package(10001, 1)),
       QStringLiteral("it has more than 10,000 paragraphs")},
      {"long Word paragraphs, then damaged",
       write_file(QStringLiteral("long paragraphs.docx"), test::make_docx(word_body(600, 350) + "<w:p><broken>")),
       QStringLiteral("its first 343 paragraphs hold more than 120,000 words")},
      {"a long PDF", Pdf, QStringLiteral("the first 68 of its 130 pages hold more than 120,000 words")},
      {"a legacy Word file", write_file(QStringLiteral("old call.doc"), Rtf), QStringLiteral("it has more than 10,000 paragraphs")},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Ask->Boxes.clear();
    Ask->Paths.push_back(C.Path);
    ASSERT_TRUE(Screen->import_existing_proposal());
    // The reading runs on its worker: the window goes on answering, and no box is up yet.
    EXPECT_TRUE(Screen->is_importing());
    EXPECT_TRUE(Ask->Boxes.isEmpty());
    ASSERT_TRUE(test::wait_until([this] { return Screen->import_workflow().import_worker() == nullptr; }, 120000));
    ASSERT_EQ(Ask->Boxes.size(), 1);
    EXPECT_EQ(Ask->Boxes[0], QStringLiteral(u"Import Proposal|“") + QFileInfo(C.Path).fileName() +
                                 QStringLiteral(u"” is too large to open in the editor: ") + C.Found +
                                 QStringLiteral(u". The editor takes in at most 120,000 words and 10,000 paragraphs at "
                                                u"once, counted as a word processor counts them (20,000 paragraphs with "
                                                u"the empty ones). Nothing was imported.\n\n"
                                                u"Save a shorter copy of it — for example the proposal without its annexes "
                                                u"— or split it into parts, and import that."));
    EXPECT_EQ(Proposals.list_all().size(), Stored);
    EXPECT_EQ(Screen->open_proposal().document()->toPlainText(), Text);
    EXPECT_TRUE(buttons_enabled());
    EXPECT_EQ(overlay_phase(*Screen), QStringLiteral("idle"));
    EXPECT_EQ(QDir(Temporary).entryList({QStringLiteral("qz_doc_*")}, QDir::AllEntries | QDir::Hidden), QStringList());
  }
}

// A document just under the limit is taken in: a new proposal of all its words.
TEST_F(ImportStartTest, ADocumentJustUnderTheLimitIsImported) {
  ASSERT_TRUE(import(write_file(QStringLiteral("long but whole.docx"), word_package(342, 350))));
  EXPECT_TRUE(Ask->Boxes.isEmpty()) << Ask->Boxes.join('\n').toStdString();
  ASSERT_TRUE(Screen->open_proposal().record().has_value());
  EXPECT_EQ(Screen->open_proposal().record()->ImportedFrom, QStringLiteral("long but whole.docx"));
  // The untouched import, kept as the first version, holds every word of the file.
  const std::vector<ProposalVersion> Versions = Proposals.list_versions(*Screen->open_proposal().record()->Id);
  ASSERT_FALSE(Versions.empty());
  const auto Original = std::min_element(Versions.begin(), Versions.end(), [](const auto& A, const auto& B) {
    return A.VersionNumber < B.VersionNumber;
  });
  EXPECT_EQ(html::measure_text(Original->ContentHtml).Words, 342 * 350);
}

// Not a check: the refusal of a document too large for the editor, over the proposal maker as a
// user sees it, for a person to look at. Run on a screen of each size to look at, for example
//   QZ_SCREENSHOT_DIR=<folder> xvfb-run -a -s '-screen 0 1400x900x24' build/tests/test_ui -platform xcb
//     --gtest_also_run_disabled_tests --gtest_filter='ImportStartTest.DISABLED_TooLargeRefusalScreenshot'
TEST_F(ImportStartTest, DISABLED_TooLargeRefusalScreenshot) {
  // The program's own boxes; only the file dialog is answered.
  class FileAnswer : public Prompter {
   public:
    QString get_open_file_name(QWidget*, const QString&, const QString&, const QString&) override { return Path; }
    QString Path;
  };
  const QFont Font = QApplication::font();
  qApp->setStyleSheet(stylesheet::app_stylesheet());
  QApplication::setFont(FontManager::create_default_font());
  auto Answer = std::make_shared<FileAnswer>();
  Answer->Path = write_file(QStringLiteral("Annual reports 2015-2024.docx"), word_package(16000, 1));
  prompter::set_current(Answer);
  const QRect Whole = QApplication::primaryScreen()->geometry();
  Screen->setGeometry(Whole);
  Screen->show();
  int Count = 0;
  int Looks = 0;
  QTimer Poll;
  qz::connect(&Poll, &QTimer::timeout, &Poll, [&] {
    auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (Box == nullptr || !Box->isVisible()) return;
    // A few looks later, once the X server has drawn the box.
    if (++Looks < 4) return;
    ++Count;
    const QPixmap Shot = QApplication::primaryScreen()->grabWindow(0);
    EXPECT_FALSE(Shot.isNull());
    const QString Folder = qEnvironmentVariable("QZ_SCREENSHOT_DIR");
    if (!Folder.isEmpty()) {
      EXPECT_TRUE(Shot.save(QDir(Folder).filePath(QStringLiteral("import_too_large_%1.png").arg(Whole.width()))));
      EXPECT_TRUE(Box->grab().save(QDir(Folder).filePath(QStringLiteral("import_too_large_box_%1.png").arg(Whole.width()))));
    }
    Box->done(0);
  }, Qt::DirectConnection);
  Poll.start(200);
  ASSERT_TRUE(Screen->import_existing_proposal());
  EXPECT_TRUE(test::wait_until([this] { return buttons_enabled(); }, 120000));
  EXPECT_EQ(Count, 1);
  qApp->setStyleSheet(QString());
  QApplication::setFont(Font);
}

// A legacy Word file is read from a copy converted into the system's temporary folder: the import
// keeps its own copy in the data folder for a later re-read, and none stays in the temporary
// folder once the import has ended.
TEST_F(ImportStartTest, ALegacyWordImportLeavesNoCopyInTheTemporaryFolder) {
  const QString Temporary = path(QStringLiteral("tmp"));
  ASSERT_TRUE(QDir().mkpath(Temporary));
  const NoOfficeSuite Bare(Temporary);
  const QString Source = write_file(QStringLiteral("old call.doc"),
                                    "{\\rtf1 Clean water for every school\\par Our plan in five steps\\par}");
  ASSERT_TRUE(import(Source));
  EXPECT_TRUE(Ask->Boxes.isEmpty()) << Ask->Boxes.join('\n').toStdString();
  ASSERT_TRUE(Screen->open_proposal().record().has_value());
  EXPECT_EQ(Screen->open_proposal().record()->ImportedFrom, QStringLiteral("old call.doc"));
  EXPECT_EQ(QDir(Temporary).entryList({QStringLiteral("qz_doc_*")}, QDir::AllEntries | QDir::Hidden), QStringList());
  // The kept copy as the stored plan names it, looked up where the import keeps its copies.
  const std::shared_ptr<const ImportPlan> Plan = Screen->open_proposal().import_plan();
  ASSERT_TRUE(Plan);
  const std::optional<QString> Kept = donor_template_exporter::detail::kept_copy_of(*Plan);
  ASSERT_TRUE(Kept.has_value());
  EXPECT_TRUE(QFileInfo(*Kept).isFile());
  EXPECT_FALSE(Kept->startsWith(Temporary));
}

TEST_F(ImportStartTest, RefusalsChangeNothing) {
  // A cancelled file dialog.
  EXPECT_FALSE(Screen->import_existing_proposal());
  EXPECT_EQ(Ask->Dialogs.size(), 1);
  EXPECT_TRUE(buttons_enabled());
  EXPECT_TRUE(status().isEmpty());
  EXPECT_TRUE(Ask->Boxes.isEmpty());
  // A profile without a name: its own warning, no file dialog.
  NGOProfile Profile = Profiles.get_or_create();
  Profile.NGOName.clear();
  Profiles.save(Profile);
  Ask->Paths.push_back(test::corpus_path("docx/hhs-nofo_lists.docx"));
  EXPECT_FALSE(Screen->import_existing_proposal());
  EXPECT_EQ(Ask->Dialogs.size(), 1);
  EXPECT_EQ(Ask->Boxes.size(), 1);
  EXPECT_FALSE(Screen->is_importing());
}

TEST(ImportedTitle, FollowsTheFirstRuleThatApplies) {
  GrantCall Call;
  Call.Title = QStringLiteral("Water for All 2026");
  GrantCall Untitled;
  struct Case {
    const char* Kind;
    bool IsReread;
    const char* Imported;
    const char* Path;
    std::optional<GrantCall> Call;
    const char* NgoName;
    const char* Expected;
  };
  const Case Cases[] = {
      {"outline", true, "X", "/a/b.docx", Call, "Asha", "Open title"},
      {"template", false, "  Form A  ", "/a/b.docx", Call, "Asha", "Form A"},
      {"template", false, "", "/a/form.v2.docx", Call, "Asha", "form.v2"},
      {"template", false, "   ", "/a/form.docx", std::nullopt, "Asha", "Imported Proposal"},
      {"proposal", false, "X", "/a/b.docx", Call, "Asha", "Water for All 2026"},
      {"proposal", false, "X", "/a/b.docx", Untitled, "Asha", "Asha — proposal"},
      {"proposal", false, "X", "/a/b.docx", std::nullopt, " — Asha", "Asha — proposal"},
      {"proposal", false, "X", "/a/b.docx", std::nullopt, "", "proposal"},
      {"outline", false, "X", "/a/headings.pdf", std::nullopt, "Asha", "headings"},
      {"outline", false, "X", "/a/.pdf", std::nullopt, "Asha", "Imported Proposal"},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(imported_file::imported_title(C.Kind, C.IsReread, "Open title", C.Imported, C.Path, C.Call,
                                             QString::fromUtf8(C.NgoName)),
              QString::fromUtf8(C.Expected))
        << C.Kind << " " << C.Path << " " << C.NgoName;
}

TEST(ImportedDateOrder, DayFirstUnlessTheMonthComesFirst) {
  const std::pair<const char*, bool> Cases[] = {
      {"04/03/2026", true}, {"03/04/2026", false}, {"4 March 2026", true}, {"March 4, 2026", true},
      {"2026-03-04", false}, {"Mar 2026", true},   {"", true},
  };
  for (const auto& [Text, IsDayFirst] : Cases)
    EXPECT_EQ(imported_file::is_day_first_format(QString::fromLatin1(Text)), IsDayFirst) << Text;
}

// An import with the model ready: its sections are written on the import's own queue, each
// answer held back long enough that the first pass is still under way while a test looks.
class ImportStartWithModelTest : public ImportStartTest {
 protected:
  void SetUp() override {
    ImportStartTest::SetUp();
    Server.chat({test::ModelServerStandIn::chat_reply(
        "Our village water committees repair every hand pump within two days.", 3000)});
    Server.embed({test::ModelServerStandIn::status(500)});
    test::use_model_server(Server, 3, AiModelManager::instance());
    ASSERT_EQ(AiModelManager::instance()->ensure_ready(), AiModelState::READY);
    Screen->ai_writing().set_provider_source([] {
      return std::make_shared<QwenTextProvider>(QString::fromLatin1(ai_model_manager::MODEL_TAG_LARGE));
    });
  }
  void TearDown() override {
    ImportStartTest::TearDown();
    // The shared manager goes back to the state of a machine without the model server.
    Ollama.uninstall();
    AiModelManager::instance()->ensure_ready();
    test::forget_model_server();
  }

  test::OllamaStandIn Ollama;
  test::ModelServerStandIn Server;
};

TEST_F(ImportStartWithModelTest, ProgressTextsNameTheSectionsBeingWritten) {
  ASSERT_TRUE(import(test::corpus_path("docx/hhs-nofo_lists.docx")));
  const std::shared_ptr<const ImportPlan> Plan = Screen->open_proposal().import_plan();
  ASSERT_TRUE(Plan && Plan->Items.size() >= 2);
  const QString First = Plan->Items[0].SourceId;
  const QString Second = Plan->Items[1].SourceId;
  // The progress the import's queue reports is what the status line and the overlay show.
  auto* Queue = Screen->findChild<ImportGenerationController*>();
  ASSERT_NE(Queue, nullptr) << "the sections are not written on the import's queue";
  // The import's no-call warning holds the status line for its own time; the progress lines read
  // here are the ones that follow it.
  Screen->action_line().findChild<QTimer*>(QStringLiteral("ActionLineHoldTimer"))->stop();
  Q_EMIT Queue->ProgressChanged({First}, 1, 4);
  EXPECT_EQ(status(), QStringLiteral(u"Writing a section from \"Riverbank Trust\" — 1 of 4 done…"));
  EXPECT_EQ(overlay_phase(*Screen), QStringLiteral("writing"));
  Q_EMIT Queue->ProgressChanged({First, Second, "unknown"}, 0, 4);
  EXPECT_EQ(status(), QStringLiteral(u"Writing 3 sections at once from \"Riverbank Trust\" — 0 of 4 done…"));
  // An empty report changes nothing.
  Q_EMIT Queue->ProgressChanged({}, 3, 4);
  EXPECT_EQ(status(), QStringLiteral(u"Writing 3 sections at once from \"Riverbank Trust\" — 0 of 4 done…"));
}

}  // namespace
}  // namespace qz
