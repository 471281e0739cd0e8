/*
 * Checks the three ways the interface gives feedback, toasts, banners and field errors, and the
 * text builder for error details. A toast is a child of the given parent, sits 16 px from its
 * lower right corner, and leaves by its timer, its action or dismiss(): it emits Dismissed, fades
 * if motion is on, and is then deleted by the event loop. Banners hide instead, so their owners
 * can show them again. A FieldError marks its field through style sheet, property and description,
 * and undoes that on clearing. Most tests run with reduced motion, which makes toasts appear and
 * leave without a fade.
 */
#include "widgets/feedback.h"
#include "core/qt_connect.h"

#include "core/theme.h"
#include "event_wait.h"
#include "support/scoped_env.h"
#include "widgets/motion.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <vector>

namespace qz {
namespace {

using feedback::show_toast;
using test::spin;
using test::wait_until;

// Expected style sheets are built from the current theme's values, so a changed colour does not
// break the tests.
QString color(const char* Token) { return theme::COLORS().at(QString::fromLatin1(Token)); }

// The toast's or banner's labels, in layout order: glyph first, then the message.
std::vector<QLabel*> labels_of(QWidget* Widget) {
  // Direct children only, so that index 0 is the glyph and index 1 the message whatever the child
  // widgets contain.
  const QList<QLabel*> Found = Widget->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  return {Found.begin(), Found.end()};
}

class FeedbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Env.set(motion::UNIT_TEST_PROCESS_VARIABLE, std::nullopt);  // the toasts' own fades are tested here
    MotionFactory::set_reduced_motion(true);
    Parent.resize(600, 400);
    Parent.show();
  }
  // The motion setting is static and would carry over to other tests, so the override is taken
  // away again.
  void TearDown() override { MotionFactory::set_reduced_motion(std::nullopt); }

  // Counts Dismissed and notes when the toast is gone.
  struct Watch {
    // Becomes null when the toast is destroyed, so a test can tell a dismissed toast that still
    // exists from a deleted one.
    QPointer<Toast> Ptr;
    int Dismissals = 0;
  };
  static void watch(Toast* T, Watch& W) {
    W.Ptr = T;
    // The lambda holds W by reference, so W must outlive the toast's last signal. The direct
    // connection raises the count within dismiss() itself, before any event loop runs.
    qz::connect(T, &Toast::Dismissed, T, [&W] { ++W.Dismissals; }, Qt::DirectConnection);
  }

  test::ScopedEnv Env;
  QWidget Parent;
};

// ---- Toast ---------------------------------------------------------------------------------

TEST_F(FeedbackTest, DefaultToastIsAnInfoToastInTheCorner) {
  Toast* T = show_toast(&Parent, QStringLiteral("Template saved."));
  EXPECT_EQ(T->parentWidget(), &Parent);
  EXPECT_FALSE(T->isWindow());
  EXPECT_TRUE(T->isVisible());
  EXPECT_EQ(T->objectName(), QStringLiteral("Toast"));
  // A toast that appears while someone is typing must not take the keyboard from them.
  EXPECT_EQ(T->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(T->maximumWidth(), 460);
  EXPECT_EQ(T->graphicsEffect(), nullptr);  // reduced motion: opaque from the start
  const auto Labels = labels_of(T);
  ASSERT_EQ(Labels.size(), 2u);
  EXPECT_EQ(Labels[0]->text(), QStringLiteral("i"));
  EXPECT_EQ(Labels[0]->accessibleName(), QStringLiteral("info notification"));
  EXPECT_EQ(Labels[1]->text(), QStringLiteral("Template saved."));
  EXPECT_EQ(Labels[1]->accessibleName(), QStringLiteral("Template saved."));
  EXPECT_TRUE(Labels[1]->wordWrap());
  EXPECT_EQ(Labels[1]->styleSheet(), QStringLiteral("color:") + color("text") + QStringLiteral("; background:transparent;"));
  EXPECT_EQ(T->findChild<QPushButton*>(), nullptr);

  auto* Timer = T->findChild<QTimer*>();
  ASSERT_NE(Timer, nullptr);
  EXPECT_TRUE(Timer->isActive());
  EXPECT_TRUE(Timer->isSingleShot());
  EXPECT_EQ(Timer->interval(), feedback::TOAST_DURATION_MS);

  // QRect::right() and bottom() name the last pixel inside, hence the + 1. The edges lie at 600 -
  // 16 = 584 and 400 - 16 = 384.
  EXPECT_EQ(T->geometry().right() + 1, 600 - 16);
  EXPECT_EQ(T->geometry().bottom() + 1, 400 - 16);
}

TEST_F(FeedbackTest, KindsTakeTheirGlyphAndColours) {
  // The accent colours the border and the glyph, the soft colour the background. The kind is
  // called "error" while its theme colours are called "danger", which is why "danger" is not
  // accepted as a kind.
  const struct {
    const char* Kind;
    QString Glyph;
    const char* Accent;
    const char* Soft;
  } Cases[] = {
      {"success", QStringLiteral("\u2713"), "success", "success_soft"},
      {"error", QStringLiteral("\u2715"), "danger", "danger_soft"},
      {"warning", QStringLiteral("!"), "warning", "warning_soft"},
      {"info", QStringLiteral("i"), "info", "info_soft"},
      {"danger", QStringLiteral("i"), "info", "info_soft"},  // not a kind: shown as info
  };
  for (const auto& Case : Cases) {
    const QString Kind = QString::fromLatin1(Case.Kind);
    Toast* T = show_toast(&Parent, QStringLiteral("Message"), Kind);
    EXPECT_EQ(T->styleSheet(), QStringLiteral("#Toast{background-color:") + color(Case.Soft) +
                                   QStringLiteral("; border:1px solid ") + color(Case.Accent) +
                                   QStringLiteral("; border-radius:6px;}"))
        << Case.Kind;
    const auto Labels = labels_of(T);
    EXPECT_EQ(Labels[0]->text(), Case.Glyph) << Case.Kind;
    EXPECT_EQ(Labels[0]->styleSheet(), QStringLiteral("color:") + color(Case.Accent) +
                                           QStringLiteral("; font-weight:700; background:transparent;"));
    // The accessible name repeats the kind as given, so the unknown kind reads "danger
    // notification" although it looks like info.
    EXPECT_EQ(Labels[0]->accessibleName(), Kind + QStringLiteral(" notification"));

    auto* B = new Banner(&Parent, QStringLiteral("Message"), Kind);
    EXPECT_EQ(B->styleSheet(), QStringLiteral("#Banner{background-color:") + color(Case.Soft) +
                                   QStringLiteral("; border:1px solid ") + color(Case.Accent) +
                                   QStringLiteral("; border-radius:4px;}"))
        << Case.Kind;
    EXPECT_EQ(labels_of(B)[0]->text(), Case.Glyph);
  }
}

TEST_F(FeedbackTest, OutsideTextIsNeverReadAsRichText) {
  // A file name may contain tags. As plain text they appear letter by letter, and the image tag
  // loads nothing.
  const QString Name = QStringLiteral("<b>Budget</b> <img src=x>.docx");
  Toast* T = show_toast(&Parent, Name);
  EXPECT_EQ(labels_of(T)[1]->textFormat(), Qt::PlainText);
  Banner B(&Parent, Name);
  EXPECT_EQ(labels_of(&B)[1]->textFormat(), Qt::PlainText);
  // Replacing the message must keep the plain format set when the banner was built.
  B.set_message(Name);
  EXPECT_EQ(labels_of(&B)[1]->textFormat(), Qt::PlainText);
  FieldError E(nullptr, &Parent);
  E.show_for(Name);
  EXPECT_EQ(E.textFormat(), Qt::PlainText);
}

TEST_F(FeedbackTest, ToastWithoutParentIsRejected) {
  // A toast lives inside its parent and is placed by the parent's size, so a missing parent is an
  // error and not a free-standing window.
  EXPECT_THROW(show_toast(nullptr, QStringLiteral("x")), ToastParentMissingError);
}

TEST_F(FeedbackTest, ReducedMotionToastLeavesAtOnceAfterItsTime) {
  Watch W;
  // The empty arguments are the action's text and its callable; 20 is the time on screen in
  // milliseconds.
  watch(show_toast(&Parent, QStringLiteral("Saved"), QStringLiteral("success"), {}, {}, 20), W);
  EXPECT_TRUE(wait_until([&] { return W.Ptr.isNull(); }));
  EXPECT_EQ(W.Dismissals, 1);
}

TEST_F(FeedbackTest, DismissActsOnceAndRequestsDeletionAtOnceUnderReducedMotion) {
  Watch W;
  watch(show_toast(&Parent, QStringLiteral("Saved")), W);
  W.Ptr->dismiss();
  // The second call must do nothing: no second signal and no second removal.
  W.Ptr->dismiss();
  EXPECT_EQ(W.Dismissals, 1);
  // W.Ptr can still be used here because the deletion waits for the event loop. The timer is
  // stopped, so it cannot dismiss the toast again.
  EXPECT_FALSE(W.Ptr->findChild<QTimer*>()->isActive());
  EXPECT_EQ(W.Ptr->graphicsEffect(), nullptr);
  // The deletion is already requested: the next turn of the event loop removes the toast.
  EXPECT_TRUE(wait_until([&] { return W.Ptr.isNull(); }));
  EXPECT_EQ(W.Dismissals, 1);
}

TEST_F(FeedbackTest, ToastFadesInAndOutWhenMotionIsOn) {
  MotionFactory::set_reduced_motion(false);
  QElapsedTimer Clock;
  Clock.start();
  Watch W;
  watch(show_toast(&Parent, QStringLiteral("Saved"), QStringLiteral("info"), {}, {}, 250), W);
  auto* Arriving = qobject_cast<QGraphicsOpacityEffect*>(W.Ptr->graphicsEffect());
  ASSERT_NE(Arriving, nullptr);
  // The fade-in starts from fully transparent, so the effect must already be there when
  // show_toast() returns.
  EXPECT_DOUBLE_EQ(Arriving->opacity(), 0.0);
  // Fully shown after the 140 ms fade, with no effect left on it.
  EXPECT_TRUE(wait_until([&] { return W.Ptr && W.Ptr->graphicsEffect() == nullptr; }));
  EXPECT_EQ(W.Dismissals, 0);

  // Dismissed is emitted when the fade-out starts, not when the toast is deleted, so the pointer
  // must still be valid on the next line.
  EXPECT_TRUE(wait_until([&] { return W.Dismissals == 1; }));
  ASSERT_FALSE(W.Ptr.isNull());  // leaving: still there, fading out
  ASSERT_NE(W.Ptr->graphicsEffect(), nullptr);
  W.Ptr->dismiss();  // a second dismissal during the fade-out starts no second fade
  EXPECT_EQ(W.Ptr->findChildren<QPropertyAnimation*>().size(), 1);
  EXPECT_TRUE(wait_until([&] { return W.Ptr.isNull(); }));
  EXPECT_EQ(W.Dismissals, 1);
  // The toast stays 250 ms and fades out for 140 ms, 390 in all; 20 ms are allowed for timer
  // inaccuracy, so at least 370 must have passed. There is no upper bound, as a busy machine may
  // take longer.
  EXPECT_GE(Clock.elapsed(), 250 + 140 - 20);
}

TEST_F(FeedbackTest, ActionRunsFirstThenTheToastLeaves) {
  std::vector<QString> Log;
  Watch W;
  watch(show_toast(&Parent, QStringLiteral("Proposal imported."), QStringLiteral("success"),
                   QStringLiteral("Open report"), [&] { Log.push_back(QStringLiteral("action")); }, 9000),
        W);
  // Both lambdas write to the same log, so its order shows which came first. A callable that ran
  // after the dismissal would be working with a toast already on its way out.
  qz::connect(W.Ptr.data(), &Toast::Dismissed, W.Ptr.data(), [&] { Log.push_back(QStringLiteral("dismissed")); }, Qt::DirectConnection);
  auto* Button = W.Ptr->findChild<QPushButton*>();
  ASSERT_NE(Button, nullptr);
  EXPECT_EQ(Button->text(), QStringLiteral("Open report"));
  EXPECT_EQ(Button->accessibleName(), QStringLiteral("Open report"));
  EXPECT_TRUE(Button->isFlat());
  // The action takes the accent colour of the toast's kind, here success.
  EXPECT_EQ(Button->styleSheet(), QStringLiteral("QPushButton{background:transparent; border:none; color:") +
                                      color("success") +
                                      QStringLiteral("; font-weight:600; font-size:12px;}"
                                                     "QPushButton:hover{text-decoration:underline;}"));
  EXPECT_EQ(W.Ptr->findChild<QTimer*>()->interval(), 9000);
  Button->click();
  // click() runs its slots before returning and both connections are direct, so both entries are
  // already there.
  EXPECT_EQ(Log, (std::vector<QString>{QStringLiteral("action"), QStringLiteral("dismissed")}));
  EXPECT_TRUE(wait_until([&] { return W.Ptr.isNull(); }));
}

TEST_F(FeedbackTest, ActionButtonNeedsBothTextAndCallable) {
  // Text without a callable would give a button that does nothing, and a callable without text a
  // button with no label; neither one is created.
  EXPECT_EQ(show_toast(&Parent, QStringLiteral("m"), QStringLiteral("info"), QStringLiteral("Open"))
                ->findChild<QPushButton*>(),
            nullptr);
  EXPECT_EQ(show_toast(&Parent, QStringLiteral("m"), QStringLiteral("info"), {}, [] {})->findChild<QPushButton*>(),
            nullptr);
}

TEST_F(FeedbackTest, ToastWithoutDurationStaysUntilDismissed) {
  // Zero and negative durations both mean no time limit. The timer exists but is not started.
  for (int Duration : {0, -1}) {
    Watch W;
    watch(show_toast(&Parent, QStringLiteral("Working"), QStringLiteral("info"), {}, {}, Duration), W);
    EXPECT_FALSE(W.Ptr->findChild<QTimer*>()->isActive());
    // Long enough for a timer wrongly started with 0 ms to fire and remove the toast.
    spin(40);
    ASSERT_FALSE(W.Ptr.isNull()) << Duration;
    EXPECT_EQ(W.Dismissals, 0);
    W.Ptr->dismiss();
    EXPECT_TRUE(wait_until([&] { return W.Ptr.isNull(); }));
  }
}

TEST_F(FeedbackTest, ToastFollowsItsParentUntilItLeaves) {
  MotionFactory::set_reduced_motion(false);  // so the leaving toast lives on through its fade
  // A duration of 0 keeps the timer out of it, so only the dismissal below can make the toast
  // leave.
  QPointer<Toast> T = show_toast(&Parent, QStringLiteral("Saved"), QStringLiteral("info"), {}, {}, 0);
  Parent.resize(800, 500);
  EXPECT_EQ(T->geometry().right() + 1, 800 - 16);
  EXPECT_EQ(T->geometry().bottom() + 1, 500 - 16);

  // Too narrow for the toast and its margins: the left edge stays 16 px in.
  Parent.resize(T->width() + 20, 500);
  EXPECT_EQ(T->x(), 16);

  Parent.resize(800, 500);
  const QPoint Before = T->pos();
  T->dismiss();
  // Following the parent would shift the toast by 100 px to the left and 200 px up. Once dismissed
  // it stays put and fades where it is.
  Parent.resize(700, 300);
  ASSERT_FALSE(T.isNull());
  EXPECT_EQ(T->pos(), Before);
  EXPECT_TRUE(wait_until([&] { return T.isNull(); }));
}

TEST_F(FeedbackTest, LongMessageWrapsWithinTheMaximumWidth) {
  const QString Long = QStringLiteral("The budget template could not be saved because ").repeated(6);
  Toast* Short = show_toast(&Parent, QStringLiteral("Email address copied."));
  QLabel* ShortMessage = labels_of(Short)[1];
  // One line is less than twice the line spacing; a short message must not be wrapped just because
  // wrapping is on.
  EXPECT_LT(ShortMessage->height(), 2 * ShortMessage->fontMetrics().lineSpacing());  // one line
  const int ShortHeight = Short->height();
  // Under reduced motion a dismissed toast gives up its place at once, even though it is deleted
  // only later. No event loop runs before the long toast is checked in the corner.
  Short->dismiss();  // leaves the corner to the long one
  Toast* T = show_toast(&Parent, Long);
  EXPECT_LE(T->width(), 460);
  // The text does not fit 460 px on one line, so the toast must grow in height and not in width.
  EXPECT_GT(T->height(), ShortHeight);
  EXPECT_EQ(T->geometry().bottom() + 1, 400 - 16);
}

TEST_F(FeedbackTest, TwoToastsStackNewestOnTopAndSettleWhenTheFirstLeaves) {
  Watch First, Second;
  watch(show_toast(&Parent, QStringLiteral("First"), QStringLiteral("info"), {}, {}, 20), First);
  watch(show_toast(&Parent, QStringLiteral("Second"), QStringLiteral("info"), {}, {}, 60), Second);
  // bottomRight() is the last pixel inside, so it lies 16 + 1 = 17 from the parent's size.
  EXPECT_EQ(First.Ptr->geometry().bottomRight(), QPoint(600 - 17, 400 - 17));
  EXPECT_FALSE(First.Ptr->geometry().intersects(Second.Ptr->geometry()));
  // The newer toast goes above the older one, which keeps its corner and does not move under the
  // reader's eyes.
  EXPECT_LT(Second.Ptr->geometry().bottom(), First.Ptr->geometry().top());
  EXPECT_EQ(Second.Ptr->geometry().right(), First.Ptr->geometry().right());
  const QObjectList& Stack = Parent.children();  // painting order: later children lie above
  EXPECT_GT(Stack.indexOf(Second.Ptr.data()), Stack.indexOf(First.Ptr.data()));
  EXPECT_TRUE(wait_until([&] { return First.Ptr.isNull(); }));
  ASSERT_FALSE(Second.Ptr.isNull());
  // Nothing but the removal of the first toast happens here, so that alone must bring the second
  // one down.
  EXPECT_EQ(Second.Ptr->geometry().bottom() + 1, 400 - 16) << "takes the corner the first one left";
  EXPECT_TRUE(wait_until([&] { return Second.Ptr.isNull(); }));
}

// Toasts shown together never cover each other, nor the buttons and boxes under the corner
// (a footer's main button, the button just pressed), and still keep to the right edge.
TEST_F(FeedbackTest, ToastsCoverNeitherEachOtherNorTheControlsUnderThem) {
  struct Case {
    const char* Name;
    std::vector<QRect> Buttons;  // in the parent's coordinates
    QStringList Messages;
  };
  const QString Written = QStringLiteral("Import written \u2014 12 sections filled, 3 to check. "
                                         "Check the \u26a0 sections before you send it.");
  const QString Imported = QStringLiteral("Imported call.docx as a Word document \u2014 16 sections.");
  // The footer button covers y 350 to 389, where a toast ending at 384 would lie, so the toast has
  // to move up. In the last case a toast of the full 460 px would reach from 584 back to 124, over
  // a button that ends at 300.
  const Case Cases[] = {
      {"two toasts, no controls", {}, {Written, Imported}},
      {"footer button in the corner", {{470, 350, 120, 40}}, {QStringLiteral("Saved \"Field\".")}},
      {"pressed button and a box above it", {{380, 330, 200, 30}, {380, 290, 200, 28}}, {Written, Imported}},
      {"button to the left stays uncovered", {{0, 360, 300, 30}}, {Written}},
  };
  for (const Case& C : Cases) {
    QWidget Area;
    Area.resize(600, 400);
    std::vector<QWidget*> Controls;
    for (std::size_t I = 0; I < C.Buttons.size(); ++I) {
      // Even places become buttons and odd ones line edits, so the case with two controls tests
      // both kinds.
      QWidget* Control = I % 2 == 0 ? static_cast<QWidget*>(new QPushButton(QStringLiteral("Save template"), &Area))
                                    : static_cast<QWidget*>(new QLineEdit(&Area));
      Control->setGeometry(C.Buttons[I]);
      Controls.push_back(Control);
    }
    // Controls are placed and shown before the first toast, since the toast's position depends on
    // what is visible under the corner.
    Area.show();
    std::vector<QPointer<Toast>> Toasts;
    for (const QString& Message : C.Messages)
      Toasts.emplace_back(show_toast(&Area, Message, QStringLiteral("success"), {}, {}, 0));
    for (std::size_t I = 0; I < Toasts.size(); ++I) {
      const QRect Rect = Toasts[I]->geometry();
      // Making room changes only the height: the right edge stays at 584 and the top stays at
      // least 16 px inside.
      EXPECT_EQ(Rect.right() + 1, 600 - 16) << C.Name;
      EXPECT_GE(Rect.top(), 16) << C.Name;
      // Starting at I + 1 compares each pair of toasts once and no toast with itself.
      for (std::size_t J = I + 1; J < Toasts.size(); ++J)
        EXPECT_FALSE(Rect.intersects(Toasts[J]->geometry())) << C.Name << ": toasts " << I << " and " << J;
      for (const QWidget* Control : Controls)
        EXPECT_FALSE(Rect.intersects(Control->geometry())) << C.Name << ": toast " << I << " covers a control";
    }
  }
}

// ---- Banner --------------------------------------------------------------------------------

TEST_F(FeedbackTest, DefaultBannerIsAnEmptyDismissibleInfoBanner) {
  Banner B;
  EXPECT_EQ(B.objectName(), QStringLiteral("Banner"));
  // A QWidget subclass needs this attribute for Qt to paint the background from its style sheet.
  EXPECT_TRUE(B.testAttribute(Qt::WA_StyledBackground));
  const auto Labels = labels_of(&B);
  ASSERT_EQ(Labels.size(), 2u);
  EXPECT_EQ(Labels[0]->text(), QStringLiteral("i"));
  EXPECT_TRUE(Labels[1]->text().isEmpty());
  const auto Buttons = B.findChildren<QPushButton*>();
  ASSERT_EQ(Buttons.size(), 1);  // no action button
  QPushButton* Dismiss = Buttons[0];
  EXPECT_EQ(Dismiss->text(), QStringLiteral("\u2715"));
  EXPECT_EQ(Dismiss->accessibleName(), QStringLiteral("Dismiss this message"));
  EXPECT_EQ(Dismiss->toolTip(), QStringLiteral("Dismiss"));
  EXPECT_TRUE(Dismiss->isFlat());
  EXPECT_EQ(Dismiss->minimumWidth(), 24);
  EXPECT_EQ(Dismiss->maximumWidth(), 24);
}

TEST_F(FeedbackTest, BannerActionKeepsItVisibleAndDismissHidesIt) {
  auto* Layout = new QVBoxLayout(&Parent);
  auto* B = new Banner(nullptr, QStringLiteral("Sample figures"), QStringLiteral("warning"), QStringLiteral("Edit data"));
  Layout->addWidget(B);
  // The parent is already visible, and a child added later stays hidden until shown, so this is
  // done at once and not left to the event loop.
  B->show();
  int Actions = 0, Dismissals = 0;
  bool WasHiddenWhenDismissed = false;
  qz::connect(B, &Banner::ActionTriggered, B, [&] { ++Actions; }, Qt::DirectConnection);
  qz::connect(B, &Banner::Dismissed, B, [&] {
    ++Dismissals;
    // Read inside the slot, because the order matters: an owner that reacts to Dismissed must find
    // the banner already hidden.
    WasHiddenWhenDismissed = B->isHidden();
  }, Qt::DirectConnection);
  const auto Buttons = B->findChildren<QPushButton*>();
  ASSERT_EQ(Buttons.size(), 2);  // action, then dismiss
  EXPECT_EQ(Buttons[0]->text(), QStringLiteral("Edit data"));
  EXPECT_EQ(Buttons[0]->accessibleName(), QStringLiteral("Edit data"));
  EXPECT_FALSE(Buttons[0]->isFlat());
  Buttons[0]->click();
  // A second click must work too, since the action does not use up or close the banner.
  Buttons[0]->click();
  EXPECT_EQ(Actions, 2);
  EXPECT_TRUE(B->isVisible());

  Buttons[1]->click();
  EXPECT_EQ(Dismissals, 1);
  EXPECT_TRUE(WasHiddenWhenDismissed);
  B->show();  // its owner may show it again, with its last message
  EXPECT_EQ(labels_of(B)[1]->text(), QStringLiteral("Sample figures"));
}

TEST_F(FeedbackTest, NonDismissibleBannerHasNoButtons) {
  // The last argument turns off the dismiss button; with no action text either, no button is left.
  Banner B(&Parent, QStringLiteral("Choose a template"), QStringLiteral("info"), {}, false);
  EXPECT_TRUE(B.findChildren<QPushButton*>().isEmpty());
}

TEST_F(FeedbackTest, SetMessageReplacesTextWithoutShowing) {
  Banner B(&Parent);
  B.hide();
  B.set_message(QStringLiteral("Amounts are in EUR, your currency is USD."));
  // An owner may update a hidden banner's text without making it appear.
  EXPECT_TRUE(B.isHidden());
  QLabel* Message = labels_of(&B)[1];
  EXPECT_EQ(Message->text(), QStringLiteral("Amounts are in EUR, your currency is USD."));
  // The accessible name must follow the new text, or a screen reader would read out the old
  // message.
  EXPECT_EQ(Message->accessibleName(), Message->text());
}

// ---- FieldError ----------------------------------------------------------------------------

class FieldErrorTest : public FeedbackTest {
 protected:
  void SetUp() override {
    // The base setup comes first, as it shows Parent and turns on reduced motion.
    FeedbackTest::SetUp();
    auto* Layout = new QVBoxLayout(&Parent);
    Field = new QLineEdit;
    Other = new QLineEdit;
    Error = new FieldError(Field);
    Layout->addWidget(Field);
    Layout->addWidget(Error);
    Layout->addWidget(Other);
    // Parent is already shown, so the edits are made visible here; focus can move only to visible
    // widgets.
    Field->show();
    Other->show();
  }

  // The full sheet expected on a marked field: a thin danger border on a soft background, and a
  // thicker focus ring while the field has the focus. It takes the place of the field's own sheet.
  QString marked_sheet() const {
    return QStringLiteral("QLineEdit{border:1px solid ") + color("danger") + QStringLiteral("; background-color:") +
           color("danger_soft") + QStringLiteral(";}QLineEdit:focus{border:2px solid ") + color("focus_ring") +
           QStringLiteral(";}");
  }

  QLineEdit* Field = nullptr;
  QLineEdit* Other = nullptr;
  FieldError* Error = nullptr;
};

TEST_F(FieldErrorTest, RestsHiddenAndEmpty) {
  EXPECT_TRUE(Error->isHidden());
  EXPECT_TRUE(Error->text().isEmpty());
  EXPECT_EQ(Error->accessibleName(), QStringLiteral("Validation message"));
  EXPECT_TRUE(Error->wordWrap());
  EXPECT_EQ(Error->styleSheet(), QStringLiteral("color:") + color("danger") + QStringLiteral("; background:transparent;"));
  // The property does not exist yet. clear_error() sets it to false, so an untouched field differs
  // from a cleared one.
  EXPECT_FALSE(Field->property("IsInvalid").isValid());
}

TEST_F(FieldErrorTest, ShowForMarksDescribesAndFocusesTheField) {
  // Focus starts elsewhere, so the check below proves that show_for() moved it.
  Other->setFocus();
  Error->show_for(QStringLiteral("Title is required"));
  EXPECT_TRUE(Error->isVisible());
  EXPECT_EQ(Error->text(), QStringLiteral("\u2715 Title is required"));
  // The cross belongs to the visible text only; a screen reader gets the message without the
  // symbol.
  EXPECT_EQ(Error->accessibleName(), QStringLiteral("Title is required"));
  EXPECT_EQ(Field->property("IsInvalid"), QVariant(true));
  EXPECT_EQ(Field->styleSheet(), marked_sheet());
  EXPECT_EQ(Field->accessibleDescription(), QStringLiteral("Title is required"));
  // focusWidget() names the child that holds the focus within Parent, also when the window is not
  // the active one.
  EXPECT_EQ(Parent.focusWidget(), Field);

  Error->show_for(QStringLiteral("Donor is required"));
  EXPECT_EQ(Error->text(), QStringLiteral("\u2715 Donor is required"));
  EXPECT_EQ(Field->accessibleDescription(), QStringLiteral("Donor is required"));

  Error->clear_error();
  EXPECT_TRUE(Error->isHidden());
  EXPECT_TRUE(Error->text().isEmpty());
  EXPECT_EQ(Field->property("IsInvalid"), QVariant(false));
  EXPECT_TRUE(Field->styleSheet().isEmpty());
  EXPECT_TRUE(Field->accessibleDescription().isEmpty());
}

TEST_F(FieldErrorTest, ShowForWithoutMovingFocusLeavesItWhereItWas) {
  Other->setFocus();
  // The second argument keeps the focus where it is; the field is marked all the same.
  Error->show_for(QStringLiteral("Too many attempts. Try again in 5 minutes."), false);
  EXPECT_EQ(Field->property("IsInvalid"), QVariant(true));
  EXPECT_EQ(Parent.focusWidget(), Other);
}

TEST_F(FieldErrorTest, ClearWithoutShowRecordsTheCleanState) {
  Error->clear_error();
  EXPECT_TRUE(Error->isHidden());
  EXPECT_EQ(Field->property("IsInvalid"), QVariant(false));
  EXPECT_TRUE(Field->styleSheet().isEmpty());
  EXPECT_TRUE(Field->accessibleDescription().isEmpty());
}

// A field with an inline sheet of its own gets it back once the error is cleared, also after
// several messages in a row.
TEST_F(FieldErrorTest, FieldKeepsItsOwnStyleSheetAfterClearing) {
  const QString Own = QStringLiteral("QLineEdit{padding:6px 10px; border-radius:8px;}");
  Field->setStyleSheet(Own);
  Error->clear_error();  // never marked: nothing to take away
  EXPECT_EQ(Field->styleSheet(), Own);
  Error->show_for(QStringLiteral("Title is required"));
  Error->show_for(QStringLiteral("Title is too long"));
  // The second show_for() finds the field already marked. If it stored that sheet as the field's
  // own, clearing would bring back the red border.
  EXPECT_EQ(Field->styleSheet(), marked_sheet());
  Error->clear_error();
  EXPECT_EQ(Field->styleSheet(), Own);
  // A second clear has nothing to restore and must not wipe the sheet that was just given back.
  Error->clear_error();
  EXPECT_EQ(Field->styleSheet(), Own);
}

TEST_F(FieldErrorTest, WithoutAFieldOnlyTheLabelChanges) {
  FieldError Lone(nullptr, &Parent);
  Other->setFocus();
  Lone.show_for(QStringLiteral("Check your connection"));
  EXPECT_TRUE(Lone.isVisible());
  // With no field there is nothing to focus, so the focus stays put even though show_for() was not
  // told to leave it.
  EXPECT_EQ(Parent.focusWidget(), Other);
  Lone.clear_error();
  EXPECT_TRUE(Lone.isHidden());

  // A field destroyed meanwhile counts as none.
  delete Field;
  Error->show_for(QStringLiteral("Title is required"));
  Error->clear_error();
  EXPECT_TRUE(Error->isHidden());
}

// ---- Error details -------------------------------------------------------------------------

TEST(ErrorDetails, FixedOrderOfStrippedParts) {
  // Each part is trimmed at its ends, keeping line breaks inside it, and a blank cause or next
  // step is dropped. Each remaining one is added after an empty line, even when the summary is
  // empty: a lone cause gives "\n\nThe file is locked.", while three blank parts give an empty
  // string.
  const struct {
    const char* Summary;
    const char* Cause;
    const char* NextStep;
    const char* Expected;
  } Cases[] = {
      {"", "", "", ""},
      {" \n ", "\t", "  ", ""},
      {"  ", " The file is locked. ", "", "\n\nThe file is locked."},
      {"Could not read the file. ", "   ", "\nChoose a DOCX or PDF file.\n", "Could not read the file.\n\nChoose a DOCX or PDF file."},
      {"\n Import failed\n", " Line one\nline two ", " Try again ", "Import failed\n\nLine one\nline two\n\nTry again"},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(feedback::build_error_details(QString::fromUtf8(Case.Summary), QString::fromUtf8(Case.Cause),
                                            QString::fromUtf8(Case.NextStep)),
              QString::fromUtf8(Case.Expected))
        << Case.Summary << "|" << Case.Cause << "|" << Case.NextStep;
  }
}

// ---- Screenshot, looked at by hand ---------------------------------------------------------

// Run with --gtest_also_run_disabled_tests; writes feedback.png into QZ_SCREENSHOT_DIR.
TEST_F(FeedbackTest, DISABLED_Screenshot) {
  Parent.resize(620, 300);
  Parent.setStyleSheet(QStringLiteral("background:") + color("window") + QStringLiteral(";"));
  auto* Layout = new QVBoxLayout(&Parent);
  Layout->addWidget(new Banner(nullptr, QStringLiteral("Amounts are shown in EUR; your currency is USD."),
                               QStringLiteral("info"), QStringLiteral("Change")));
  Layout->addWidget(new Banner(nullptr, QStringLiteral("The chart still shows sample figures."),
                               QStringLiteral("warning"), {}, false));
  auto* Field = new QLineEdit;
  Field->setPlaceholderText(QStringLiteral("Call title"));
  Layout->addWidget(Field);
  auto* Error = new FieldError(Field);
  Layout->addWidget(Error);
  Layout->addStretch(1);
  // Focus is left alone so that the picture shows the plain marked field and not its focus ring.
  Error->show_for(QStringLiteral("Title is required"), false);
  // The duration of 0 keeps the toast on screen until the picture is taken, and the tags in the
  // message show that they are drawn as written.
  show_toast(&Parent, QStringLiteral("Proposal \"<b>Clean water 2025</b>\" imported."), QStringLiteral("success"),
             QStringLiteral("Open report"), [] {}, 0);
  // Gives the event loop a moment to lay out and paint the new widgets before the grab.
  spin(30);
  // The test main's temporary folder goes away with the process; QZ_SCREENSHOT_DIR keeps the picture.
  const QString Folder = qEnvironmentVariable("QZ_SCREENSHOT_DIR", QDir::tempPath());
  const QString Path = QDir(Folder).filePath(QStringLiteral("feedback.png"));
  ASSERT_TRUE(Parent.grab().save(Path));
  std::printf("screenshot: %s\n", Path.toLocal8Bit().constData());
}

}  // namespace
}  // namespace qz
