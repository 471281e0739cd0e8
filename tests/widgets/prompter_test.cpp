/*
 * Drives a real Prompter through modal message boxes and checks what a user would meet: text shown
 * literally, the answer that comes back, the theme, one-line layout and no cut lines. Each call
 * under test blocks in its box's own event loop, so a polling QTimer started beforehand finds the
 * active modal box there, records it and closes it, which lets the call return. The layout tests
 * rerun themselves on other screen sizes and work under the application's sheet and font, which
 * are process-wide, so they clear the one and put back the other at the end. The disabled case
 * only takes pictures.
 */
#include "widgets/prompter.h"

#include "core/app_paths.h"
#include "core/font_manager.h"
#include "core/store_failure.h"
#include "core/qt_connect.h"
#include "core/stylesheet.h"
#include "core/theme.h"
#include "repositories/ngo_profile_repository.h"
#include "support/screen_rerun.h"
#include "support/screenshots.h"
#include "views/already_open.h"
#include "views/startup_failure.h"
#include "widgets/feedback.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qz {
namespace {

// What a box showed: its main text and informative text with the format each was shown in.
struct Seen {
  // Ticks that found a box. The first such tick closes it, so one prompt must give exactly 1; 0
  // means no message box was seen.
  int Count = 0;
  QString Text;
  // Starts as AutoText, so a label that was not found fails a PlainText expectation instead of
  // passing it.
  Qt::TextFormat Format = Qt::AutoText;
  QString Informative;
  Qt::TextFormat InformativeFormat = Qt::AutoText;
};

// Reads and closes every message box that opens while it lives.
class BoxReader {
 public:
  // The slot captures this, so a reader has to stay where it was built. It must also exist before
  // the prompt opens: the prompt blocks its caller, and only the timer still runs inside the box's
  // event loop.
  BoxReader() {
    qz::connect(&Poll, &QTimer::timeout, &Poll, [this] {
      // Null while no modal widget is up, and also when the modal widget is not a message box;
      // such a tick changes nothing.
      auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (Box == nullptr) return;
      ++Last.Count;
      // This is the object name Qt gives the label inside QMessageBox. Reading the label itself,
      // not the box's properties, shows the text and format that reach the screen.
      const auto* Label = Box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      Last.Text = Label != nullptr ? Label->text() : QString();
      Last.Format = Label != nullptr ? Label->textFormat() : Qt::AutoText;
      // Qt creates this label only once a box gets informative text, so null is the normal case
      // for most entry points.
      const auto* Informative = Box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
      Last.Informative = Informative != nullptr ? Informative->text() : QString();
      Last.InformativeFormat = Informative != nullptr ? Informative->textFormat() : Qt::AutoText;
      // Ends the box's event loop with result 0 and no button clicked. The answer doesn't matter
      // here, only what the box showed.
      Box->done(0);
    }, Qt::DirectConnection);
    Poll.start(5);
  }
  Seen Last;

 private:
  // Declared after Last, so it is destroyed first and no tick can write to a Last that is gone.
  QTimer Poll;
};

// The quit question: a short text over a second line that reads on one line.
Prompter::Box quit_question() {
  Prompter::Box Quit;
  Quit.Icon = QMessageBox::Question;
  Quit.Title = QStringLiteral("Quit Quillora?");
  Quit.Text = QStringLiteral("Quit Quillora?");
  Quit.InformativeText = QStringLiteral("What you've typed on this page won't be kept.");
  // The first entry has its own label; the second leaves the label empty and names the standard
  // Cancel button instead.
  Quit.Buttons = {{QStringLiteral("Quit"), QMessageBox::AcceptRole}, {QString(), QMessageBox::RejectRole, QMessageBox::Cancel}};
  // An index into Buttons: 0 is "Quit", the button whose fill the theme test samples.
  Quit.DefaultIndex = 0;
  return Quit;
}

// Each table entry calls one entry point with text that holds tags, a link and an ampersand. Under
// Qt::AutoText, Qt would take such a string for rich text and render it, so both the unchanged
// string and the PlainText format are checked.
TEST(PrompterTest, EveryBoxShowsItsTextAsWritten) {
  // A file name and an error reason as they may come from outside: markup that must not render.
  const QString Text = QStringLiteral("Could not open <b>x</b>.docx: <a href=\"http://evil.example\">details</a> & more");
  Prompter Real;
  const std::vector<std::pair<const char*, std::function<void()>>> Boxes{
      {"information", [&] { Real.information(nullptr, QStringLiteral("t"), Text); }},
      {"warning", [&] { Real.warning(nullptr, QStringLiteral("t"), Text); }},
      {"question", [&] { Real.question(nullptr, QStringLiteral("t"), Text); }},
      {"question with default",
       [&] { Real.question_with_default(nullptr, QStringLiteral("t"), Text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No); }},
      {"critical", [&] { Real.critical(nullptr, QStringLiteral("t"), Text, QStringLiteral("detail")); }},
      {"choose", [&] { Real.choose(nullptr, QMessageBox::Warning, QStringLiteral("t"), Text, {{QStringLiteral("Go"), QMessageBox::AcceptRole}}); }},
      {"check box",
       [&] { Real.ask_with_check_box(nullptr, QMessageBox::Question, QStringLiteral("t"), Text, QMessageBox::Ok, QStringLiteral("Again")); }},
      {"ask", [&] {
         // IsPlainText is left at its default, so this also checks that a box is plain unless the
         // caller says otherwise. The same markup goes into both texts because each has a label
         // with a format of its own.
         Prompter::Box Box;
         Box.Title = QStringLiteral("t");
         Box.Text = Text;
         Box.InformativeText = Text;
         Box.Buttons = {{QStringLiteral("Go")}};
         Real.ask(nullptr, Box);
       }},
  };
  for (const auto& [Name, Show] : Boxes) {
    // A new reader for each box starts the count at 0 and takes its timer away before the next box
    // opens.
    BoxReader Reader;
    Show();
    // Stops here when no box was read, since the texts below would then be empty and their
    // failures misleading.
    ASSERT_EQ(Reader.Last.Count, 1) << Name;
    EXPECT_EQ(Reader.Last.Text, Text) << Name;
    EXPECT_EQ(Reader.Last.Format, Qt::PlainText) << Name;
    if (!Reader.Last.Informative.isEmpty()) {
      EXPECT_EQ(Reader.Last.InformativeFormat, Qt::PlainText) << Name;
    }
  }
}

// Clicks a real button instead of ending the box by code, so the value returned has come through
// the box's own button handling.
TEST(PrompterTest, StandardBoxesAnswerWithTheButtonPressed) {
  Prompter Real;
  QTimer Poll;
  // The slot holds this by reference, so setting it between two calls decides which button the
  // next box gets.
  QMessageBox::StandardButton Press = QMessageBox::No;
  qz::connect(&Poll, &QTimer::timeout, &Poll, [&] {
    // The button is used without a null check, so Press must be one the open box offers: No among
    // question()'s default buttons, Yes among those passed to warning().
    if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) Box->button(Press)->click();
  }, Qt::DirectConnection);
  Poll.start(5);
  EXPECT_EQ(Real.question(nullptr, QStringLiteral("t"), QStringLiteral("Go on?")), QMessageBox::No);
  Press = QMessageBox::Yes;
  EXPECT_EQ(Real.warning(nullptr, QStringLiteral("t"), QStringLiteral("Go on?"), QMessageBox::Yes | QMessageBox::Cancel),
            QMessageBox::Yes);
}

// Under the application's sheet and font, as the program runs: every box wears the theme (its
// default button in the accent) and a short question with a one-sentence consequence reads on one
// line each, not word by word.
TEST(PrompterTest, EveryBoxWearsTheThemeAndAShortQuestionReadsOnOneLine) {
  // The first process starts a run for each screen size and then goes on with the body on its own
  // screen. The check keeps a rerun from starting reruns of its own.
  if (!test::is_screen_rerun()) {
    for (const QSize Screen : {QSize(1400, 900), QSize(1920, 1080)}) {
      const test::ScreenRun Run = test::rerun_on_screen(Screen.width(), Screen.height());
      // The checks of a rerun fail in that other process; its exit code and output are how they
      // reach this one.
      EXPECT_EQ(Run.ExitCode, 0) << "on a screen " << Screen.width() << " px wide:\n" << Run.Output.toStdString();
    }
  }
  // Kept to be put back at the end, since the font applies to every later test in the same
  // process.
  const QFont Font = QApplication::font();
  qApp->setStyleSheet(stylesheet::app_stylesheet());
  QApplication::setFont(FontManager::create_default_font());
  struct Shown {
    int Count = 0;
    QString Sheet;
    int TextLines = 0, InformativeLines = 0;
    QColor DefaultFill;
  } Last;
  QTimer Poll;
  // Whole lines that fit the label's height: at a line spacing of 17 px, a label 20 px high counts
  // as 20 / 17 = 1 and one 34 px high as 2. A missing or empty label counts as 0.
  const auto lines = [](const QLabel* Label) {
    return Label == nullptr || Label->text().isEmpty() ? 0 : Label->height() / Label->fontMetrics().lineSpacing();
  };
  qz::connect(&Poll, &QTimer::timeout, &Poll, [&] {
    auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Waits until the box is on screen, because the labels have their final heights only after the
    // box has been laid out and shown.
    if (Box == nullptr || !Box->isVisible()) return;
    ++Last.Count;
    // The box's own sheet, not the application's: it is empty unless something styled this very
    // box.
    Last.Sheet = Box->styleSheet();
    Last.TextLines = lines(Box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")));
    Last.InformativeLines = lines(Box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")));
    if (QPushButton* Default = Box->defaultButton()) {
      const QImage Shot = Default->grab().toImage();
      // Samples 6 px from the left edge at half height, between the button's border and its
      // centred label, where only the fill is painted.
      Last.DefaultFill = Shot.pixelColor(6, Shot.height() / 2);
    }
    // Only the quit question is pictured; the other boxes of this test carry a different text.
    if (Box->text() == QStringLiteral("Quit Quillora?")) test::grab_for_review(*Box, QStringLiteral("message_box_"), QStringLiteral("quit"));
    Box->done(0);
  }, Qt::DirectConnection);
  Poll.start(5);

  Prompter Real;
  const Prompter::Box Quit = quit_question();
  const QString Short = QStringLiteral("Delete this draft call?");
  const std::vector<std::pair<const char*, std::function<void()>>> Boxes{
      {"ask", [&] { Real.ask(nullptr, Quit); }},
      {"information", [&] { Real.information(nullptr, QStringLiteral("t"), Short); }},
      {"warning", [&] { Real.warning(nullptr, QStringLiteral("t"), Short); }},
      {"question", [&] { Real.question(nullptr, QStringLiteral("t"), Short); }},
      {"question_with_default",
       [&] { Real.question_with_default(nullptr, QStringLiteral("t"), Short, QMessageBox::Yes | QMessageBox::No, QMessageBox::No); }},
      {"critical", [&] { Real.critical(nullptr, QStringLiteral("t"), Short); }},
      {"choose", [&] { Real.choose(nullptr, QMessageBox::Warning, QStringLiteral("t"), Short, {{QStringLiteral("Delete"), QMessageBox::AcceptRole}}); }},
      {"ask_with_check_box",
       [&] { Real.ask_with_check_box(nullptr, QMessageBox::Question, QStringLiteral("t"), Short, QMessageBox::Ok, QStringLiteral("Always")); }},
  };
  const QColor Accent(theme::COLORS().at(QStringLiteral("accent")));
  for (const auto& [Name, Show] : Boxes) {
    // Clears what the previous box left, so that no old value can satisfy the checks for this one.
    Last = Shown{};
    Show();
    ASSERT_EQ(Last.Count, 1) << Name;
    // The theme's surface colour stands in for the whole sheet: finding it shows that the box was
    // given the theme's colours.
    EXPECT_TRUE(Last.Sheet.contains(theme::COLORS().at(QStringLiteral("surface")))) << Name;
    EXPECT_EQ(Last.TextLines, 1) << Name;
    // Of these boxes only "ask" is given an informative text and a default button in this table.
    // Name is a const char*, so it is made a std::string to compare characters and not pointers.
    if (std::string(Name) == "ask") {
      EXPECT_EQ(Last.InformativeLines, 1) << Name;
      EXPECT_EQ(Last.DefaultFill, Accent) << Name << " " << Last.DefaultFill.name().toStdString();
    }
  }
  qApp->setStyleSheet(QString());
  QApplication::setFont(Font);
}

// What of a shown box's texts a reader cannot see: each label narrower or shorter than its text
// needs at the width the box gave it, or reaching past the box's edge, a button narrower than its
// label, and a box wider than its screen. Empty when every line shows whole.
std::string cut_texts(const QMessageBox& Box) {
  std::string Cut;
  // Adds one line for each finding, so a box with several cut texts reports all of them at once.
  const auto say = [&Cut](const char* Name, const QString& What) { Cut += std::string(Name) + ": " + What.toStdString() + "\n"; };
  for (const char* Name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
    const auto* Label = Box.findChild<QLabel*>(QLatin1String(Name));
    if (Label == nullptr || Label->text().isEmpty()) continue;
    // A wrapping label needs its longest word's width and, at its width, the height of all its
    // lines; a label that does not wrap needs its one-line size.
    const int NeededWidth = Label->wordWrap() ? Label->minimumSizeHint().width() : Label->sizeHint().width();
    // For a wrapping label the height depends on the width it was given: text that breaks into
    // three lines at that width needs three lines of height, though at a greater width two might
    // do.
    const int NeededHeight = Label->wordWrap() ? Label->heightForWidth(Label->width()) : Label->sizeHint().height();
    if (NeededWidth > Label->width())
      say(Name, QStringLiteral("needs %1 px of width, has %2").arg(NeededWidth).arg(Label->width()));
    if (NeededHeight > Label->height())
      say(Name, QStringLiteral("needs %1 px of height, has %2").arg(NeededHeight).arg(Label->height()));
    // QRect::right() is x + width - 1, so a label at x = 10 that is 100 px wide ends at 109. That
    // fits a box 110 px wide, whose last column is 109, but not one of 109 px.
    if (Label->geometry().right() >= Box.width())
      say(Name, QStringLiteral("ends at %1 px in a box %2 px wide").arg(Label->geometry().right()).arg(Box.width()));
  }
  // A button narrower than its label cuts it ("Show Containing I").
  for (const QPushButton* Button : Box.findChildren<QPushButton*>()) {
    // Hidden buttons are passed over, since nobody sees their label and their width need not be
    // laid out.
    if (Button->isVisible() && Button->width() < Button->sizeHint().width())
      say("button", QStringLiteral("“%1” needs %2 px, has %3").arg(Button->text()).arg(Button->sizeHint().width()).arg(Button->width()));
  }
  const int ScreenWidth = Box.screen()->availableGeometry().width();
  // The frame geometry counts the window's borders too, which also have to fit on the screen.
  if (Box.frameGeometry().width() > ScreenWidth)
    say("box", QStringLiteral("%1 px wide on a screen of %2 px").arg(Box.frameGeometry().width()).arg(ScreenWidth));
  return Cut;
}

// The texts of the longest boxes the program shows, each through the prompter's entry point that
// shows it, and a box built outside the prompter with its look: every line shows whole on a
// screen of any width, under the application's sheet and font as the program runs.
TEST(PrompterTest, ALongTextShowsWholeOnEveryScreen) {
  if (!test::is_screen_rerun()) {
    // 1040 px: just wider than 1024, where Qt lets a box grow least (the screen less 480 px).
    for (const QSize Screen : {QSize(1040, 768), QSize(1400, 900), QSize(1920, 1080)}) {
      const test::ScreenRun Run = test::rerun_on_screen(Screen.width(), Screen.height());
      EXPECT_EQ(Run.ExitCode, 0) << "on a screen " << Screen.width() << " px wide:\n" << Run.Output.toStdString();
    }
  }
  const QFont Font = QApplication::font();
  qApp->setStyleSheet(stylesheet::app_stylesheet());
  QApplication::setFont(FontManager::create_default_font());
  // Used only in failure messages, to tell which of the runs a cut text belongs to.
  const int ScreenWidth = QApplication::primaryScreen()->availableGeometry().width();

  const QString AlreadyOpen = QStringLiteral(
      "Quillora is already open for this account's data folder (~/Quillora_Data). Switch to the Quillora window "
      "that is open, or close it first and then start Quillora again. This copy closes without changing anything.");
  const QString Samples = QStringLiteral(
      "10 chart(s) still show the template's SAMPLE figures (marked \u201CSample data\u201D). Double-click a chart to "
      "enter your own. Export anyway?");
  // The blank lines between the paragraphs take up height as well, so this text tests a tall label
  // more than a wide one.
  const QString ExportFailed = QStringLiteral(
      "Couldn't export this proposal as Word document (.docx).\n\nThe file could not be written.\n\nCheck that the "
      "folder still exists and you can write to it, then try again.");
  const QString NotSaved = QStringLiteral(
      "Some changes could not be saved: grant call \u201CStrengthening community-led water, sanitation and hygiene "
      "services in Kisumu and Siaya counties\u201D, changes in Budget Templates.");
  const QString Consequence = QStringLiteral("Close anyway and lose them, or stay and save them yourself?");
  Prompter Real;
  // Covers the variants of Prompter::ask that differ in texts and format; icon, title and buttons
  // stay the same, so a difference in layout comes from the texts.
  const auto ask = [&Real](const QString& Text, const QString& Informative, bool IsPlainText) {
    Prompter::Box Box;
    Box.Icon = QMessageBox::Warning;
    Box.Title = QStringLiteral("Import Proposal");
    Box.Text = Text;
    Box.InformativeText = Informative;
    // False lets the markup render. The caller then has to escape any plain text it mixes in, as
    // the rich entry below does with toHtmlEscaped().
    Box.IsPlainText = IsPlainText;
    Box.Buttons = {{QStringLiteral("Import anyway"), QMessageBox::AcceptRole}, {QString(), QMessageBox::RejectRole, QMessageBox::Cancel}};
    Real.ask(nullptr, Box);
  };
  const std::vector<std::pair<const char*, std::function<void()>>> Boxes{
      {"ask, plain", [&] { ask(AlreadyOpen, QString(), true); }},
      {"ask, plain, informative", [&] { ask(NotSaved, AlreadyOpen, true); }},
      {"ask, short question, long informative", [&] { ask(QStringLiteral("Import this file?"), AlreadyOpen, true); }},
      {"ask, short question, one-sentence consequence",
       [&] { ask(QStringLiteral("Import this file?"), QStringLiteral("The proposal's sections are replaced by the file's; the version saved now keeps them."), true); }},
      {"ask, rich, informative",
       [&] { ask(QStringLiteral("<b>Import Proposal</b> \u2014 ") + AlreadyOpen.toHtmlEscaped(), QStringLiteral("<i>") + Samples + QStringLiteral("</i>"), false); }},
      {"information", [&] { Real.information(nullptr, QStringLiteral("Quillora Is Already Open"), AlreadyOpen); }},
      {"warning", [&] { Real.warning(nullptr, QStringLiteral("Sample Figures in Charts"), Samples, QMessageBox::Yes | QMessageBox::No); }},
      {"question", [&] { Real.question(nullptr, QStringLiteral("Name Doesn't Match"), AlreadyOpen); }},
      {"question with default",
       [&] { Real.question_with_default(nullptr, QStringLiteral("t"), Samples, QMessageBox::Yes | QMessageBox::No, QMessageBox::No); }},
      {"critical with details", [&] { Real.critical(nullptr, QStringLiteral("Export"), ExportFailed, AlreadyOpen); }},
      {"choose", [&] { Real.choose(nullptr, QMessageBox::Warning, QStringLiteral("Import"), ExportFailed, {{QStringLiteral("OK"), QMessageBox::AcceptRole}}); }},
      {"check box",
       [&] { Real.ask_with_check_box(nullptr, QMessageBox::Question, QStringLiteral("t"), Samples, QMessageBox::Ok, QStringLiteral("Don't ask again")); }},
      // A short headline over a long report and three buttons, one of them the details button.
      {"start-up failure", [&] {
         startup_failure::FailureReport Report;
         Report.Problem = QStringLiteral(
             "Quillora did not open ~/Quillora_Data/proposals.db: the database file is damaged, and it was left as it "
             "is. To go on, put back a copy from ~/Quillora_Data/backups.");
         Report.Details = QStringLiteral("DbError: The database is damaged (quick_check: Page 28: btreeInitPage() "
                                         "returns error code 11)");
         // Held in a local so that what it owns lives until exec_dialog returns.
         const startup_failure::FailureBox Failure = startup_failure::build_failure_box(Report);
         Real.exec_dialog(*Failure.Box);
       }},
      {"built and styled", [&] {
         // Built on the stack: exec_dialog blocks until the poll closes the box, so the box
         // outlives its use.
         QMessageBox Box(QMessageBox::Warning, QStringLiteral("Close?"), NotSaved, QMessageBox::NoButton);
         Box.setTextFormat(Qt::PlainText);
         Box.setInformativeText(Consequence);
         Box.addButton(QStringLiteral("Close anyway"), QMessageBox::DestructiveRole);
         Box.setDefaultButton(Box.addButton(QStringLiteral("Stay"), QMessageBox::RejectRole));
         // Called once the texts and buttons are in place and before the box is shown, so the look
         // is applied to the box as the user gets it.
         prompter::style_message_box(Box);
         Real.exec_dialog(Box);
       }},
  };
  for (const auto& [Name, Show] : Boxes) {
    int Count = 0;
    std::string Cut;
    // Declared after Count and Cut, which its slot writes to, so it is destroyed before them at
    // the end of each round.
    QTimer Poll;
    qz::connect(&Poll, &QTimer::timeout, &Poll, [&] {
      auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Measuring before the box is visible would compare sizes that the layout has not settled
      // yet.
      if (Box == nullptr || !Box->isVisible()) return;
      ++Count;
      Cut = cut_texts(*Box);
      Box->done(0);
    }, Qt::DirectConnection);
    Poll.start(5);
    Show();
    ASSERT_EQ(Count, 1) << Name;
    // Comparing with an empty string, not testing for emptiness, makes gtest print the list of cut
    // texts on failure.
    EXPECT_EQ(Cut, "") << Name << " on a screen " << ScreenWidth << " px wide";
  }
  qApp->setStyleSheet(QString());
  QApplication::setFont(Font);
}

// Not a check: the longest boxes the program shows, each built by the code that shows it, as a
// user sees them, for a person to look at. Run on a screen of the size to look at, for example
//   QZ_SCREENSHOT_DIR=<folder> xvfb-run -s '-screen 0 1400x900x24' build/tests/test_ui -platform xcb
//     --gtest_also_run_disabled_tests --gtest_filter='PrompterTest.DISABLED_LongBoxesScreenshot'
TEST(PrompterTest, DISABLED_LongBoxesScreenshot) {
  const QFont Font = QApplication::font();
  qApp->setStyleSheet(stylesheet::app_stylesheet());
  QApplication::setFont(FontManager::create_default_font());
  // On a screen 1400 px wide this gives "message_box_1400_", so pictures taken at different widths
  // get different names.
  const QString Prefix =
      QStringLiteral("message_box_") + QString::number(QApplication::primaryScreen()->geometry().width()) + QLatin1Char('_');
  // The slot reads this by reference while a box is open, so each name has to be set before the
  // call that shows its box.
  QString Name;
  int Count = 0;
  QTimer Poll;
  qz::connect(&Poll, &QTimer::timeout, &Poll, [&] {
    auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (Box == nullptr || !Box->isVisible()) return;
    ++Count;
    test::grab_for_review(*Box, Prefix, Name);
    Box->done(0);
  }, Qt::DirectConnection);
  Poll.start(20);

  Prompter Real;
  Name = QStringLiteral("already_open");
  // Shows its box by itself and not through Real. The poll finds it all the same, because it looks
  // for the application's active modal widget.
  already_open::report_already_open(app_paths::data_dir_path());
  Name = QStringLiteral("version_not_recorded");
  Real.warning(nullptr, QStringLiteral("Version Not Recorded"),
               store_failure::message(QStringLiteral("The proposal was exported, but its version \"As exported to DOCX\" "
                                                     "could not be recorded in"),
                                      std::runtime_error("disk I/O error"),
                                      QStringLiteral("The exported file holds your text as it is in the editor.")));
  Name = QStringLiteral("export");
  Real.critical(nullptr, QStringLiteral("Export"),
                feedback::build_error_details(
                    QStringLiteral("Couldn't export this proposal as Word document (.docx)."),
                    QStringLiteral("The file could not be written."),
                    QStringLiteral("Check that the folder still exists and you can write to it, then try again.")),
                QStringLiteral("OsError: Permission denied: ~/Documents/Proposals/water-sanitation-2026.docx"));
  Name = QStringLiteral("sample_figures");
  Real.warning(nullptr, QStringLiteral("Sample Figures in Charts"),
               QStringLiteral("10 chart(s) still show the template's SAMPLE figures (marked \u201CSample data\u201D). "
                              "Double-click a chart to enter your own. Export anyway?"),
               QMessageBox::Yes | QMessageBox::No);
  Name = QStringLiteral("import_proposal");
  Prompter::Box Import;
  Import.Icon = QMessageBox::Warning;
  Import.Title = QStringLiteral("Import Proposal");
  Import.Text = QStringLiteral("That file could not be imported (the document's package is damaged: word/document.xml "
                               "is missing).\n\nOpen it in Word and re-save it as .docx, or export it as a PDF, then try again.");
  // Gives all three parts of a button: its label, its role and the standard button it stands for.
  Import.Buttons = {Prompter::BoxButton{QStringLiteral("OK"), QMessageBox::AcceptRole, QMessageBox::Ok}};
  Real.ask(nullptr, Import);
  Name = QStringLiteral("name_doesnt_match");
  Real.warning(nullptr, QStringLiteral("Name Doesn't Match"),
               OrganizationNameMismatchError(QStringLiteral("Typed name does not match the organization name on this profile."))
                   .message());
  Name = QStringLiteral("quit");
  // The same box the theme test checks, so the picture and the check can't drift apart.
  const Prompter::Box Quit = quit_question();
  Real.ask(nullptr, Quit);
  Name = QStringLiteral("lock_take_over_failed");
  Real.ask(nullptr, already_open::take_over_failed_box(QStringLiteral(
                        "The lock file ~/Quillora_Data/quillora.lock could not be removed: a program still holds it, "
                        "which may be Quillora on the other computer. Close Quillora there, then start it here again.")));
  // One for each Name set above. A box that never opened, or was not a visible message box, would
  // leave the count short.
  EXPECT_EQ(Count, 8);
  qApp->setStyleSheet(QString());
  QApplication::setFont(Font);
}

}  // namespace
}  // namespace qz
