// Not a check: Call Intake as a user sees it, for a person to look at.
//   build/tests/test_ui --gtest_also_run_disabled_tests --gtest_filter='IntakeScreenshot*'
// writes intake_*.png into QZ_SCREENSHOT_DIR: the form wide and narrow after an import, its
// checklist, the close question and a strip with more tabs than fit.
#include "core/stylesheet.h"
#include "screens/grant_call_intake/intake_fixture.h"
#include "screens/grant_call_intake/screen.h"
#include "support/fonts.h"
#include "support/wait.h"
#include "widgets/hover_bold_tab_widget.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

namespace qz {
namespace {

class IntakeScreenshot : public test::IntakeTest {
 protected:
  static void shoot(QWidget* Widget, const char* Name) {
    // Stacking field pairs asks for a second layout pass.
    for (int Pass = 0; Pass < 3; ++Pass) QCoreApplication::processEvents();
    const QString Folder = qEnvironmentVariable("QZ_SCREENSHOT_DIR", QDir::tempPath());
    ASSERT_TRUE(Widget->grab().save(QDir(Folder).filePath(QStringLiteral("intake_") + QString::fromUtf8(Name) + QStringLiteral(".png"))));
  }
};

TEST_F(IntakeScreenshot, DISABLED_FormChecklistQuestionAndStrip) {
  test::register_dejavu_fonts();
  qApp->setStyleSheet(stylesheet::app_stylesheet());
  GrantCallIntakeScreen Screen(nullptr, QString(), Calls);
  Screen.resize(1300, 900);
  Screen.show();
  GrantCallForm* Form = Screen.current_form();
  Answers->OpenPath = test::corpus_path(QStringLiteral("docx/hhs-nofo_lists.docx"));
  Form->import_file_button->click();
  ASSERT_TRUE(test::poll_until([Form] { return !Form->is_reading_import(); }));
  fire_debounce(*Form);
  QCoreApplication::processEvents();
  shoot(&Screen, "wide");
  auto* Scroll = Form->findChild<QScrollArea*>();
  QCoreApplication::processEvents();
  Scroll->verticalScrollBar()->setValue(Scroll->verticalScrollBar()->maximum());
  shoot(&Screen, "checklist");
  Screen.resize(560, 900);
  Scroll->ensureWidgetVisible(Form->title_input);
  shoot(&Screen, "narrow");
  Screen.resize(1300, 900);
  Answers->OnDialog = [](QDialog& Dialog) {
    Dialog.show();
    QCoreApplication::processEvents();
    shoot(&Dialog, "close_question");
    return 0;
  };
  Q_EMIT Screen.tab_widget->tabCloseRequested(0);
  for (int I = 0; I < 14; ++I) Screen.add_blank_call()->setObjectName(QStringLiteral("blank"));
  Screen.current_form()->title_input->setText(QStringLiteral("Livelihoods & Skills for Coastal Villages"));
  shoot(&Screen, "overflowing_strip");
}

// The refusal of a file over the import's size limit, as the box shows it.
TEST_F(IntakeScreenshot, DISABLED_TooLargeFileBox) {
  test::register_dejavu_fonts();
  qApp->setStyleSheet(stylesheet::app_stylesheet());
  GrantCallIntakeScreen Screen(nullptr, QString(), Calls);
  Screen.resize(1400, 900);
  Screen.show();
  QMessageBox Box(QMessageBox::Warning, QStringLiteral("Import"),
                  QStringLiteral("That file is larger than 50 MB. Save a copy without large pictures, or split it, and "
                                 "import that."),
                  QMessageBox::Ok, &Screen);
  prompter::style_message_box(Box);
  Box.show();
  shoot(&Box, "too_large_box");
}

}  // namespace
}  // namespace qz
