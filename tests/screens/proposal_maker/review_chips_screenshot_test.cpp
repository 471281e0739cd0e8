// Not a check: an imported CV whose first section is empty, on the proposal maker screen opened
// narrower than the screen and then widened to it, as a user who maximises the window sees it,
// for a person to look at. Run on a screen of the size to look at, for example
//   QZ_SCREENSHOT_DIR=<folder> xvfb-run -s '-screen 0 1920x1080x24' build/tests/test_ui -platform xcb
//     --gtest_also_run_disabled_tests --gtest_filter='ReviewChipsScreenshot.*'
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QSettings>

#include "core/stylesheet.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/import/markers.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "support/temp_dir.h"
#include "widgets/event_wait.h"

namespace qz {
namespace {

PlanItem marked(const char* Id, const char* Heading, const char* Marker) {
  PlanItem Item;
  Item.SourceId = QString::fromLatin1(Id);
  Item.Heading = QString::fromLatin1(Heading);
  Item.Marker = QString::fromLatin1(Marker);
  return Item;
}

class ReviewChipsScreenshot : public test::TempDirTest {
 protected:
  void SetUp() override {
    proposal_maker_screen::register_screen();
    QSettings().clear();
    qApp->setStyleSheet(stylesheet::app_stylesheet());
  }
  void TearDown() override { qApp->setStyleSheet(QString()); }
};

TEST_F(ReviewChipsScreenshot, DISABLED_AnEmptyFirstSectionAfterTheWindowWidens) {
  struct Shot {
    const char* Name;
    const char* Html;
  };
  for (const Shot& S : {
           Shot{"cv_empty_first_section",
                "<h1><a name=\"qz-sec-a\"></a>Curriculum Vitae</h1><h2><a name=\"qz-sec-b\"></a>Experience</h2>"
                "<p>Ten years of work with village education committees in Pune and Nashik.</p>"},
           Shot{"cv_long_first_heading",
                "<h1><a name=\"qz-sec-a\"></a>Curriculum Vitae of Priya Raman, programme manager of the "
                "district</h1><h2><a name=\"qz-sec-b\"></a>Experience</h2>"
                "<p>Ten years of work with village education committees in Pune and Nashik.</p>"},
       }) {
    ImportPlan Plan;
    Plan.Items = {marked("a", "Curriculum Vitae", "EMPTY"), marked("b", "Experience", "REVIEW")};
    Proposal Record;
    Record.Title = QStringLiteral("Imported CV");
    Record.ContentHtml = QString::fromUtf8(S.Html);
    Record.ImportPlanJson = Plan.to_json();
    ZozozuviVazazScreen Screen;
    const QRect Area = QGuiApplication::primaryScreen()->availableGeometry();
    Screen.setGeometry(QRect(Area.topLeft(), QSize(Area.width() * 2 / 3, Area.height())));
    Screen.show();
    ASSERT_TRUE(Screen.open_saved_proposal(int(ProposalRepository().save(Record))));
    ReviewMarkerPainter* Markers = Screen.import_workflow().review_markers();
    ASSERT_NE(Markers, nullptr);
    ASSERT_TRUE(test::wait_until([&] { return Markers->chips().size() == 2; }, 5000));
    Screen.setGeometry(Area);
    test::spin(300);
    const QString Folder = qEnvironmentVariable("QZ_SCREENSHOT_DIR");
    if (!Folder.isEmpty()) {
      EXPECT_TRUE(Screen.grab().save(QDir(Folder).filePath(QString::fromLatin1(S.Name) + QStringLiteral("_") +
                                                           QString::number(Area.width()) + QStringLiteral(".png"))));
    }
  }
}

}  // namespace
}  // namespace qz
