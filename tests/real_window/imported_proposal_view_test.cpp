// A proposal imported in the real main window, as the writer sees it straight after the import and
// as it shows when opened again from the Dashboard's recent proposals. The import folds the
// navigation labels; an open leaves them as the writer left them. In one window layout the two
// views are the same: the zoom the zoom control reads, the side panel and the split beside the
// editor.
//
// Not only checks: with QZ_SCREENSHOT_DIR set it keeps the window after the import and after each
// reopen. For pictures of a real screen run it under Xvfb, once per screen size:
//   xvfb-run -a -s "-screen 0 1400x900x24" env QZ_SCREENSHOT_DIR=/tmp/shots
//     build/tests/test_real_window -platform xcb --gtest_filter='ImportedProposalViewTest.*'
// (one command).
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "screens/dashboard/cards.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/panels/right_panel_layout.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "services/docx/docx_fixtures.h"
#include "support/offline_window.h"
#include "support/proposal_maker_probe.h"
#include "support/saves_settle.h"
#include "support/wait.h"
#include "views/main_window.h"
#include "widgets/motion.h"
#include "widgets/prompter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

#include <deque>
#include <memory>

namespace qz {
namespace {

using test::probe;
using test::u8;

// Answers the import's file dialog with the next queued path.
class FilePrompter : public Prompter {
 public:
  QString get_open_file_name(QWidget*, const QString&, const QString&, const QString&) override {
    if (Paths.empty()) return {};
    const QString Path = Paths.front();
    Paths.pop_front();
    return Path;
  }
  std::deque<QString> Paths;
};

class ImportedProposalViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Env = test::start_offline_window_suite();
    test::dress_as_the_program_starts();
    MotionFactory::set_reduced_motion(true);
    // The proposal the writer has open when the import starts.
    Proposal Record;
    Record.Title = u8("Clean water for Nyanza schools");
    Record.ContentHtml = u8("<h1>Executive Summary</h1><p>Village wells.</p>");
    ProposalRepository().save(Record);
    main_window::register_main_window();
  }
  static void TearDownTestSuite() {
    MotionFactory::set_reduced_motion(std::nullopt);
    test::end_offline_window_suite(Env);
  }
  void SetUp() override {
    Ask = std::make_shared<FilePrompter>();
    prompter::set_current(Ask);
  }
  void TearDown() override { prompter::set_current(nullptr); }

  static inline test::ScopedEnv* Env = nullptr;
  std::shared_ptr<FilePrompter> Ask;
};

// What the writer sees of the proposal maker, in words that name what differs.
std::string view_of(const MainWindow& Window, const ZozozuviVazazScreen& Maker) {
  const ProposalEditor* Editor = probe(Maker).editor();
  const QList<int> Split = probe(Maker).editor_splitter()->sizes();
  const bool IsSheetWhole = Editor->sheet_rect(0).width() <= Editor->viewport()->width();
  return u8("zoom control %1 (%2), editor at %3%; navigation labels %4; side panel %5, split %6 | %7; sheet %8")
      .arg(probe(Maker).zoom_slider()->value())
      .arg(probe(Maker).zoom_reset_button()->text())
      .arg(Editor->zoom_percent())
      .arg(Window.is_nav_dock_collapsed() ? u8("folded") : u8("shown"))
      .arg(probe(Maker).right_panel_rail()->isVisibleTo(&Maker) ? u8("railed") : u8("open"))
      .arg(Split.value(0))
      .arg(Split.value(1))
      .arg(IsSheetWhole ? u8("whole") : u8("cut"))
      .toStdString();
}

// The row of the Dashboard's recent proposals that reads Title, as a user finds it.
QWidget* recent_row(const DashboardScreen& Screen, const QString& Title) {
  for (QWidget* Row : Screen.recent_proposals_card->findChildren<QWidget*>())
    if (Row->accessibleName().startsWith(Title + QStringLiteral(", "))) return Row;
  return nullptr;
}

void keep_picture(MainWindow& Window, const QString& Name, QSize Size) {
  const QString Folder = qEnvironmentVariable("QZ_SCREENSHOT_DIR");
  if (Folder.isEmpty()) return;
  // The controls that follow the caret refresh after a pause: the picture shows them refreshed.
  test::settle(600);
  EXPECT_TRUE(Window.grab().save(QDir(Folder).filePath(Name + u8("_") + QString::number(Size.width()) + u8("x") +
                                                      QString::number(Size.height()) + u8(".png"))));
}

// The proposal maker has laid out what it shows: no opening split is still to come, and the zoom
// control reads the editor's zoom.
bool is_laid_out(const ZozozuviVazazScreen& Maker) {
  return Maker.isVisible() && probe(Maker).editor()->isVisible() && !Maker.right_panel().is_default_split_pending() &&
         probe(Maker).zoom_slider()->value() == probe(Maker).editor()->zoom_percent();
}

// Straight after an import, made while another proposal was open and the navigation labels showed,
// the editor and the side panel are laid out as a reopen of the imported proposal lays them out in
// the same window: the same zoom in the zoom control, the same side panel, the same split. The
// import folds the labels; the Dashboard's rail brings them back and an open leaves them so.
TEST_F(ImportedProposalViewTest, StraightAfterAnImportTheEditorShowsWhatAReopenShows) {
  QTemporaryDir Dir;
  ASSERT_TRUE(Dir.isValid());
  for (const QSize Size : {QSize(1400, 900), QSize(1920, 1080)}) {
    SCOPED_TRACE(Size.width());
    // The import names its proposal after the organisation: one name per window size, so that the
    // Dashboard lists each import under its own title.
    NGOProfileRepository Profiles;
    NGOProfile Profile = Profiles.get_or_create();
    Profile.NGOName = u8("Riverbank Trust %1").arg(Size.width());
    Profiles.save(Profile);
    const QString Path = Dir.filePath(u8("wells_%1.docx").arg(Size.width()));
    {
      QFile File(Path);
      ASSERT_TRUE(File.open(QIODevice::WriteOnly));
      File.write(test::make_docx("<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Executive Summary</w:t></w:r></w:p>"
                                 "<w:p><w:r><w:t>Our wells serve four villages.</w:t></w:r></w:p>"
                                 "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Budget</w:t></w:r></w:p>"
                                 "<w:p><w:r><w:t>Ten thousand dollars buy two wells.</w:t></w:r></w:p>"));
    }
    auto Window = std::make_unique<MainWindow>(nullptr);
    Window->move(0, 0);
    Window->resize(Size);
    Window->show();
    ASSERT_TRUE(test::wait_until([&] { return Window->has_made_every_screen(); }, 30000));
    ASSERT_FALSE(Window->is_nav_dock_collapsed());
    // The Proposal Maker opens on a saved proposal, beside the side panel.
    Window->pushButtonZozozuviVazaz->click();
    ZozozuviVazazScreen& Maker = *Window->proposal_maker_screen;
    if (probe(Maker).right_panel_rail()->isVisibleTo(&Maker)) Maker.right_panel().expand_right_panel();
    ASSERT_TRUE(test::wait_until([&] { return Maker.open_proposal().id() && is_laid_out(Maker); }, 30000));
    const std::optional<std::int64_t> Before = Maker.open_proposal().id();

    Ask->Paths.push_back(Path);
    probe(Maker).import_button()->click();
    ASSERT_TRUE(test::wait_until(
        [&] {
          return Maker.import_workflow().import_worker() == nullptr && !Maker.import_workflow().is_handing_over() &&
                 Maker.open_proposal().id() != Before && is_laid_out(Maker);
        },
        120000));
    ASSERT_TRUE(test::saves_settle(Maker.open_proposal()));
    const std::int64_t Imported = *Maker.open_proposal().id();
    const QString Title = Maker.open_proposal().record()->Title;
    ASSERT_TRUE(Window->is_nav_dock_collapsed()) << "the import folds the navigation labels";
    const std::string AfterImport = view_of(*Window, Maker);
    keep_picture(*Window, u8("after_import"), Size);

    // To the Dashboard by the rail's glyph, which brings the labels back; the writer folds them
    // again there or not; the proposal opens from its row with the labels as the writer left them.
    DashboardScreen& Dashboard = *Window->dashboard_screen;
    const auto reopen = [&](bool IsFolded) {
      Window->toolButton->click();
      EXPECT_TRUE(test::wait_until([&] { return Dashboard.isVisible() && recent_row(Dashboard, Title) != nullptr; },
                                   30000));
      EXPECT_FALSE(Window->is_nav_dock_collapsed());
      if (IsFolded) Window->toolButtonMenuBread->click();
      QWidget* Row = recent_row(Dashboard, Title);
      if (Row == nullptr) return false;
      QTest::mouseClick(Row, Qt::LeftButton);
      return test::wait_until([&] { return Maker.open_proposal().id() == Imported && is_laid_out(Maker); }, 30000);
    };
    ASSERT_TRUE(reopen(false));
    EXPECT_FALSE(Window->is_nav_dock_collapsed()) << "an open leaves the labels as they are";
    EXPECT_TRUE(view_of(*Window, Maker).ends_with("sheet whole")) << view_of(*Window, Maker);
    keep_picture(*Window, u8("reopen_labels_shown"), Size);

    // Opened with the labels folded, as the import left them: the window the import showed.
    ASSERT_TRUE(reopen(true));
    EXPECT_EQ(view_of(*Window, Maker), AfterImport);
    keep_picture(*Window, u8("reopen_labels_folded"), Size);
  }
}

}  // namespace
}  // namespace qz
