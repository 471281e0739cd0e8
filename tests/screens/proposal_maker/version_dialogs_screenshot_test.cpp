// Not a check: the version history and compare dialogs as a user sees them, for a person to look at.
//   build/tests/test_ui --gtest_also_run_disabled_tests --gtest_filter='VersionDialogsScreenshot.DISABLED_*'
// writes version_history.png and version_compare.png into QZ_SCREENSHOT_DIR (default: the temp folder).
#include "core/stylesheet.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/versions/dialogs.h"
#include "support/fonts.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace qz {
namespace {

// A file that cannot be opened is recorded as a failure but does not stop the run: the caller goes
// on with an empty string.
QString corpus(const char* Name) {
  QFile File(qz::test::corpus_path(QStringLiteral("html/") + QString::fromLatin1(Name)));
  EXPECT_TRUE(File.open(QIODevice::ReadOnly));
  return QString::fromUtf8(File.readAll());
}

class VersionDialogsScreenshot : public test::TempDirTest {};

TEST_F(VersionDialogsScreenshot, DISABLED_HistoryAndCompare) {
  const QString Family = test::register_dejavu_fonts();
  // If no font family was registered, the application keeps the font it has.
  if (!Family.isEmpty()) QApplication::setFont(QFont(Family, 10));
  qApp->setStyleSheet(stylesheet::app_stylesheet());
  const QString Folder = qEnvironmentVariable("QZ_SCREENSHOT_DIR", QDir::tempPath());

  ProposalRepository Repo{path(QStringLiteral("proposals.db"))};
  Proposal Doc;
  Doc.Title = QStringLiteral("Step one");
  const QString Notice = corpus("hhs-nofo_step_one.html");
  Doc.ContentHtml = Notice;
  // The id returned by save has to be in Doc before versions are made, since they are listed by it
  // below.
  Doc.Id = Repo.save(Doc);
  Repo.create_version(Doc, QStringLiteral("Draft for board review"), QStringLiteral("manual"), QStringLiteral("You"), true);
  Repo.create_version(Doc, {}, QStringLiteral("auto-before-polish"), QStringLiteral("You"), false, true);
  Proposal Edited = Doc;
  // replace() edits in place, so it works on a copy and Notice keeps the original wording.
  Edited.ContentHtml = QString(Notice)
                           .replace(QStringLiteral("Summary"), QStringLiteral("Overview"))
                           .replace(QStringLiteral("rural"), QStringLiteral("remote")) +
                       corpus("hhs-nofo_table.html");
  Repo.create_version(Edited, {}, QStringLiteral("auto-export"), QString());

  VersionHistoryDialog History(ProposalVersionEdits(Repo), Doc, QStringLiteral("You"));
  // The rows run newest first: index 0 is the edited export and index 2 the first manual version,
  // the same pair that is compared below.
  History.checkboxes_by_version_id()[0].second->setChecked(true);
  History.checkboxes_by_version_id()[2].second->setChecked(true);
  History.show();
  // Lets pending layout and paint events run before the picture is taken.
  QApplication::processEvents();
  History.grab().save(Folder + QStringLiteral("/version_history.png"));

  const std::vector<ProposalVersion> Versions = Repo.list_versions(*Doc.Id);
  // The first argument fills the left pane, so the oldest of the three versions stands on the
  // left.
  CompareDialog Compare(Versions[2], Versions[0]);
  Compare.show();
  QApplication::processEvents();
  Compare.grab().save(Folder + QStringLiteral("/version_compare.png"));
  std::printf("wrote %s/version_history.png and version_compare.png\n", qPrintable(Folder));
}

}  // namespace
}  // namespace qz
