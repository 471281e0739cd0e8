#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include <algorithm>
#include <deque>

#include <csignal>
#include <unistd.h>

#include "core/background_task.h"
#include "core/crash_logger.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/editor/action_line.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/import/overlay.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "services/export/donor_template_exporter.h"
#include "services/import/writing/flow.h"
#include "import_start_fixture.h"
#include "support/proposal_maker_probe.h"
#include "support/scoped_env.h"
#include "support/screenshots.h"
#include "support/wait.h"
#include "support/temp_dir.h"
#include "toast_texts.h"
#include "widgets/event_wait.h"
#include "widgets/prompter.h"

namespace qz {
namespace {

using test::probe;

using test::ImportPrompter;
using test::ImportStartTest;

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
    EXPECT_EQ(Screen->import_workflow().import_progress_overlay()->phase(), QStringLiteral("reading"));
    EXPECT_FALSE(Screen->import_existing_proposal());
    // The overlay lies over the editor: shown once a proposal is open.
    if (!IsShot && Screen->open_proposal().record()) {
      test::grab_for_review(*Screen, "import_start_", "reading");
      IsShot = true;
    }
    ASSERT_TRUE(test::wait_until([this] { return Screen->import_workflow().import_worker() == nullptr; }, 120000));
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
    // The import itself is no undo step: undoing what followed it leaves the built document.
    QTextDocument* Document = probe(*Screen).editor()->document();
    const int Length = Document->characterCount();
    while (Document->isUndoAvailable()) Document->undo();
    EXPECT_GT(Document->characterCount(), Length / 2);
    EXPECT_TRUE(buttons_enabled());
    EXPECT_FALSE(Screen->is_importing());
    EXPECT_NE(Screen->import_workflow().import_progress_overlay()->phase(), QStringLiteral("reading"));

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
    EXPECT_EQ(Screen->import_workflow().import_progress_overlay()->phase(), QStringLiteral("idle"));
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
    ASSERT_TRUE(Screen->import_existing_proposal());
    const QPointer<QThread> Reader = Screen->import_workflow().import_worker();
    ASSERT_TRUE(test::wait_until([&] { return QFile(ChildFile).size() > 0; }, test::GENEROUS_WAIT_MS))
        << "the office suite was never started";
    QFile Pid(ChildFile);
    ASSERT_TRUE(Pid.open(QIODevice::ReadOnly));
    const pid_t Child = pid_t(Pid.readAll().trimmed().toInt());
    ASSERT_GT(Child, 0);
    QElapsedTimer Clock;
    Clock.start();
    if (C.IsQuit)
      background::cancel_and_join_all();
    else
      Screen.reset();
    EXPECT_LT(Clock.elapsed(), 5000);
    EXPECT_TRUE(Reader.isNull() || Reader->isFinished());
    EXPECT_TRUE(is_gone(Child)) << "the converter's child still runs";
    QCoreApplication::processEvents();
    EXPECT_TRUE(Ask->Boxes.isEmpty()) << Ask->Boxes.join('\n').toStdString();
    EXPECT_EQ(crash_log(), Before);
  }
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
    EXPECT_EQ(ImportWorkflow::imported_title(C.Kind, C.IsReread, "Open title", C.Imported, C.Path, C.Call,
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
    EXPECT_EQ(ImportWorkflow::is_day_first_format(QString::fromLatin1(Text)), IsDayFirst) << Text;
}

TEST_F(ImportStartTest, ProgressTextsNameTheSectionsBeingWritten) {
  ASSERT_TRUE(import(test::corpus_path("docx/hhs-nofo_lists.docx")));
  const std::shared_ptr<const ImportPlan> Plan = Screen->import_workflow().import_plan();
  ASSERT_TRUE(Plan && Plan->Items.size() >= 2);
  const QString First = Plan->Items[0].SourceId;
  const QString Second = Plan->Items[1].SourceId;
  // The import's no-call warning holds the status line for its own time; the progress lines read
  // here are the ones that follow it.
  Screen->action_line().timer()->stop();
  Screen->import_workflow().on_import_progress({First}, 1, 4);
  EXPECT_EQ(status(), QStringLiteral(u"Writing a section from \"Riverbank Trust\" — 1 of 4 done…"));
  EXPECT_EQ(Screen->import_workflow().import_progress_overlay()->phase(), QStringLiteral("writing"));
  Screen->import_workflow().on_import_progress({First, Second, "unknown"}, 0, 4);
  EXPECT_EQ(status(), QStringLiteral(u"Writing 3 sections at once from \"Riverbank Trust\" — 0 of 4 done…"));
  // An empty report changes nothing.
  Screen->import_workflow().on_import_progress({}, 3, 4);
  EXPECT_EQ(status(), QStringLiteral(u"Writing 3 sections at once from \"Riverbank Trust\" — 0 of 4 done…"));
}

}  // namespace
}  // namespace qz
