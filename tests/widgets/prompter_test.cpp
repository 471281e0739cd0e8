#include "widgets/prompter.h"

#include "core/font_manager.h"
#include "core/qt_connect.h"
#include "core/stylesheet.h"
#include "core/theme.h"
#include "support/screenshots.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <vector>

namespace qz {
namespace {

// What a box showed: its main text and informative text with the format each was shown in.
struct Seen {
  int Count = 0;
  QString Text;
  Qt::TextFormat Format = Qt::AutoText;
  QString Informative;
  Qt::TextFormat InformativeFormat = Qt::AutoText;
};

// Reads and closes every message box that opens while it lives.
class BoxReader {
 public:
  BoxReader() {
    qz::connect(&Poll, &QTimer::timeout, &Poll, [this] {
      auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (Box == nullptr) return;
      ++Last.Count;
      const auto* Label = Box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      Last.Text = Label != nullptr ? Label->text() : QString();
      Last.Format = Label != nullptr ? Label->textFormat() : Qt::AutoText;
      const auto* Informative = Box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
      Last.Informative = Informative != nullptr ? Informative->text() : QString();
      Last.InformativeFormat = Informative != nullptr ? Informative->textFormat() : Qt::AutoText;
      Box->done(0);
    }, Qt::DirectConnection);
    Poll.start(5);
  }
  Seen Last;

 private:
  QTimer Poll;
};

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
         Prompter::Box Box;
         Box.Title = QStringLiteral("t");
         Box.Text = Text;
         Box.InformativeText = Text;
         Box.Buttons = {{QStringLiteral("Go")}};
         Real.ask(nullptr, Box);
       }},
  };
  for (const auto& [Name, Show] : Boxes) {
    BoxReader Reader;
    Show();
    ASSERT_EQ(Reader.Last.Count, 1) << Name;
    EXPECT_EQ(Reader.Last.Text, Text) << Name;
    EXPECT_EQ(Reader.Last.Format, Qt::PlainText) << Name;
    if (!Reader.Last.Informative.isEmpty()) {
      EXPECT_EQ(Reader.Last.InformativeFormat, Qt::PlainText) << Name;
    }
  }
}

TEST(PrompterTest, StandardBoxesAnswerWithTheButtonPressed) {
  Prompter Real;
  QTimer Poll;
  QMessageBox::StandardButton Press = QMessageBox::No;
  qz::connect(&Poll, &QTimer::timeout, &Poll, [&] {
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
  const auto lines = [](const QLabel* Label) {
    return Label == nullptr || Label->text().isEmpty() ? 0 : Label->height() / Label->fontMetrics().lineSpacing();
  };
  qz::connect(&Poll, &QTimer::timeout, &Poll, [&] {
    auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (Box == nullptr || !Box->isVisible()) return;
    ++Last.Count;
    Last.Sheet = Box->styleSheet();
    Last.TextLines = lines(Box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")));
    Last.InformativeLines = lines(Box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")));
    if (QPushButton* Default = Box->defaultButton()) {
      const QImage Shot = Default->grab().toImage();
      Last.DefaultFill = Shot.pixelColor(6, Shot.height() / 2);
    }
    if (Box->text() == QStringLiteral("Quit Quillora?")) test::grab_for_review(*Box, QStringLiteral("message_box_"), QStringLiteral("quit"));
    Box->done(0);
  }, Qt::DirectConnection);
  Poll.start(5);

  Prompter Real;
  Prompter::Box Quit;
  Quit.Icon = QMessageBox::Question;
  Quit.Title = QStringLiteral("Quit Quillora?");
  Quit.Text = QStringLiteral("Quit Quillora?");
  Quit.InformativeText = QStringLiteral("What you've typed on this page won't be kept.");
  Quit.Buttons = {{QStringLiteral("Quit"), QMessageBox::AcceptRole}, {QString(), QMessageBox::RejectRole, QMessageBox::Cancel}};
  Quit.DefaultIndex = 0;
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
    Last = Shown{};
    Show();
    ASSERT_EQ(Last.Count, 1) << Name;
    EXPECT_TRUE(Last.Sheet.contains(theme::COLORS().at(QStringLiteral("surface")))) << Name;
    EXPECT_EQ(Last.TextLines, 1) << Name;
    if (std::string(Name) == "ask") {
      EXPECT_EQ(Last.InformativeLines, 1) << Name;
      EXPECT_EQ(Last.DefaultFill, Accent) << Name << " " << Last.DefaultFill.name().toStdString();
    }
  }
  qApp->setStyleSheet(QString());
  QApplication::setFont(Font);
}

}  // namespace
}  // namespace qz
