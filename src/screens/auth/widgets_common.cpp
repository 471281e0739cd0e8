/*
 * Builds the frame and the labelled controls that the sign-in pages share, scores passwords, and
 * runs blocking account calls on worker threads. The builders return widgets or layouts that
 * mostly have no parent yet, and the caller gives them one by adding them to a layout. Two
 * replaceable hooks, the account service and the modal runner, sit in file-level state and are
 * consulted at each use. A background call is counted when it is created and uncounted as its
 * thread ends, and wait_for_running_calls watches that count.
 */
#include "screens/auth/widgets_common.h"

#include "core/background_task.h"
#include "core/font_manager.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "utils/text.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStringView>
#include <QVBoxLayout>

#include <atomic>

namespace qz::auth_widgets {
namespace {

QString colour(const char* Token) { return theme::COLORS().at(QString::fromLatin1(Token)); }

QString label_style(const char* Token) {
  return QStringLiteral("color:") + colour(Token) + QStringLiteral("; background:transparent;");
}

// Not owned: whoever sets it keeps the service alive until it is replaced or set back to nullptr.
AuthService* ServiceOverride = nullptr;

// Held in a function so that it is constructed on first use, whatever the order in which static
// objects start up.
std::function<int(QDialog&)>& modal_runner() {
  static std::function<int(QDialog&)> Runner;
  return Runner;
}

// Atomic because the count goes up on the calling thread and down on each worker as it ends.
std::atomic<int> RunningCalls{0};

bool is_ascii_letter(char32_t C) { return (C >= U'a' && C <= U'z') || (C >= U'A' && C <= U'Z'); }

}  // namespace

const ColorTable& PALETTE() {
  static const ColorTable Palette = [] {
    // Left is the key the pages ask for, right the theme token it is read from.
    static const std::pair<const char*, const char*> Keys[] = {
        {"bg", "window"},  {"panel", "surface"}, {"border", "border"}, {"text", "text"},
        {"muted", "text_muted"}, {"danger", "danger"}, {"ok", "success"}, {"warn", "warning"},
    };
    std::vector<ColorTable::Entry> Entries;
    for (const auto& [Key, Token] : Keys) Entries.emplace_back(QString::fromLatin1(Key), colour(Token));
    return ColorTable(std::move(Entries));
  }();
  return Palette;
}

// Anything under 8 code points, or lacking an ASCII letter or a digit, scores 0. Otherwise it
// starts at 1, with one point for 12 or more code points and one for mixed case or another
// character. So "password1" gives 1, "Password1" gives 2 and "Passw0rd-long", with 13 code points,
// gives 3.
int password_strength(const QString& Password) {
  bool HasLetter = false, HasDigit = false, HasLower = false, HasUpper = false, HasOther = false;
  // Going by UCS-4 makes a character outside the basic plane count once, not as its two
  // surrogates.
  for (const char32_t C : QStringView(Password).toUcs4()) {
    HasLower = HasLower || (C >= U'a' && C <= U'z');
    HasUpper = HasUpper || (C >= U'A' && C <= U'Z');
    HasLetter = HasLetter || is_ascii_letter(C);
    HasDigit = HasDigit || QChar::category(C) == QChar::Number_DecimalDigit;
    // Whatever is neither an ASCII letter nor 0 to 9 counts here, so a space, an accented letter
    // or a digit of another script earns the variety point.
    HasOther = HasOther || !(is_ascii_letter(C) || (C >= U'0' && C <= U'9'));
  }
  if (text::code_point_length(Password) < 8 || !HasLetter || !HasDigit) return 0;
  int Score = 1;
  if (text::code_point_length(Password) >= 12) ++Score;
  if (HasOther || (HasLower && HasUpper)) ++Score;
  return Score;
}

QVBoxLayout* build_auth_page(QWidget* Owner, const QString& ObjectName, int MaxWidth) {
  auto* Scroll = new QScrollArea(Owner);
  Scroll->setWidgetResizable(true);
  Scroll->setFrameShape(QFrame::NoFrame);
  // Installs the layout on Owner, which must not have one already.
  auto* RootLayout = new QVBoxLayout(Owner);
  RootLayout->setContentsMargins(0, 0, 0, 0);
  RootLayout->addWidget(Scroll);
  auto* Canvas = new QWidget;
  Canvas->setObjectName(ObjectName);
  Canvas->setAttribute(Qt::WA_StyledBackground, true);
  // The #name selector keeps the background on the canvas; a bare declaration would pass down to
  // its child widgets as well.
  Canvas->setStyleSheet(QStringLiteral("#") + ObjectName + QStringLiteral(" { background:") + colour("surface") +
                        QStringLiteral("; }"));
  Scroll->setWidget(Canvas);
  auto* CanvasLayout = new QHBoxLayout(Canvas);
  CanvasLayout->setContentsMargins(PAGE_MARGIN_PX, PAGE_MARGIN_PX, PAGE_MARGIN_PX, PAGE_MARGIN_PX);
  auto* Content = new QWidget;
  Content->setMaximumWidth(MaxWidth);
  Content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Content has the only stretch factor, so it takes the width until it reaches MaxWidth, and the
  // two empty stretches then share the rest and centre it. In a canvas 1000 px wide, the margins
  // leave 936; a 560 px form then has 188 px on each side.
  CanvasLayout->addStretch(0);
  CanvasLayout->addWidget(Content, 1);
  CanvasLayout->addStretch(0);
  auto* Layout = new QVBoxLayout(Content);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(GROUP_SPACING_PX);
  return Layout;
}

QLabel* make_heading(const QString& Text) {
  auto* Label = new QLabel(Text);
  Label->setWordWrap(true);
  Label->setFont(FontManager::create_font(QStringLiteral("large"), true));
  Label->setStyleSheet(label_style("text"));
  return Label;
}

QLabel* make_muted_label(const QString& Text, const QString& Tier, bool IsWrapped) {
  auto* Label = new QLabel(Text);
  Label->setWordWrap(IsWrapped);
  Label->setFont(FontManager::create_font(Tier));
  Label->setStyleSheet(label_style("text_muted"));
  return Label;
}

QLabel* make_field_label(const QString& Text) {
  auto* Label = new QLabel(Text);
  Label->setFont(FontManager::create_font(QStringLiteral("small"), true));
  Label->setStyleSheet(label_style("text"));
  return Label;
}

QLineEdit* make_line_edit(const QString& AccessibleName, const QString& Placeholder, bool IsPassword) {
  auto* Edit = new QLineEdit;
  Edit->setMinimumHeight(FIELD_MIN_HEIGHT_PX);
  Edit->setAccessibleName(AccessibleName);
  if (!Placeholder.isEmpty()) Edit->setPlaceholderText(Placeholder);
  if (IsPassword) Edit->setEchoMode(QLineEdit::Password);
  return Edit;
}

QWidget* labelled_field(const QString& LabelText, QWidget* Field, const QList<QWidget*>& BelowWidgets,
                        QWidget* LabelTrailing) {
  auto* Holder = new QWidget;
  auto* Column = new QVBoxLayout(Holder);
  Column->setContentsMargins(0, 0, 0, 0);
  Column->setSpacing(4);
  QLabel* Label = make_field_label(LabelText);
  // The buddy ties the label to its field, so a mnemonic in the label text moves the focus there.
  Label->setBuddy(Field);
  if (LabelTrailing == nullptr) {
    Column->addWidget(Label);
  } else {
    auto* LabelRow = new QHBoxLayout;
    LabelRow->setContentsMargins(0, 0, 0, 0);
    LabelRow->addWidget(Label);
    LabelRow->addStretch(1);
    LabelRow->addWidget(LabelTrailing);
    Column->addLayout(LabelRow);
  }
  Column->addWidget(Field);
  for (QWidget* Below : BelowWidgets) Column->addWidget(Below);
  return Holder;
}

QWidget* field_with_trailing(QWidget* Field, QWidget* Trailing) {
  auto* Holder = new QWidget;
  auto* Row = new QHBoxLayout(Holder);
  Row->setContentsMargins(0, 0, 0, 0);
  Row->setSpacing(RELATED_SPACING_PX);
  Row->addWidget(Field, 1);
  Row->addWidget(Trailing);
  return Holder;
}

QHBoxLayout* make_link_row(const QString& LeadText, QPushButton* Link) {
  auto* Row = new QHBoxLayout;
  Row->setSpacing(4);
  Row->addStretch(1);
  if (!LeadText.isEmpty()) Row->addWidget(make_muted_label(LeadText, QStringLiteral("small"), false));
  Row->addWidget(Link);
  Row->addStretch(1);
  return Row;
}

AuthService& account_service() { return ServiceOverride != nullptr ? *ServiceOverride : AuthService::instance(); }
void set_account_service(AuthService* Service) { ServiceOverride = Service; }

int run_modal(QDialog& Dialog) { return modal_runner() ? modal_runner()(Dialog) : Dialog.exec(); }
void set_modal_runner(std::function<int(QDialog&)> Runner) { modal_runner() = std::move(Runner); }

namespace detail {

BackgroundCall start(QObject* Parent, std::function<void()> Call, std::function<void()> Deliver) {
  QThread* Thread = background::detail::make_task(nullptr, Parent, QStringLiteral("background_call_run"),
                                                  std::move(Call), std::move(Deliver));
  // Counted before the thread starts; otherwise a very quick call could end and take the count
  // below zero.
  ++RunningCalls;
  // On the worker as it ends, so a wait for the running calls ends with the thread's own end.
  qz::connect(Thread, &QThread::finished, Thread, [Thread] {
        --RunningCalls;
        // The thread object belongs to the thread that created it, so the deletion is carried out
        // by that thread's event loop and the returned QPointer then becomes null.
        Thread->deleteLater();
      },
      QStringLiteral("background_call_thread_gone"), Qt::DirectConnection);
  background::detail::start_task(Thread);
  return {Thread};
}

}  // namespace detail

int running_calls() { return RunningCalls.load(); }

bool wait_for_running_calls(int TimeoutMs) {
  QDeadlineTimer Deadline(TimeoutMs);
  while (RunningCalls.load() > 0 && !Deadline.hasExpired()) {
    // Events are processed while waiting so that work posted to this thread, such as the deletion
    // of finished threads, goes on. With a TimeoutMs of 0 the loop is skipped and the count is
    // just read.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return RunningCalls.load() == 0;
}

}  // namespace qz::auth_widgets
