#include "widgets/motion.h"

#include "core/guarded.h"
#include "core/qt_connect.h"

#include <QByteArray>
#include <QEasingCurve>
#include <QLabel>
#include <QPixmap>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#ifdef Q_OS_MACOS
#include <QSettings>
#endif

namespace qz {

namespace {

// Ties a widget to its current fade, so a newer fade can stop an older one.
constexpr const char* ANIMATION_PROPERTY = "_MotionAnimation";
constexpr const char* CROSS_FADE_OBJECT_NAME = "MotionCrossFade";

}  // namespace

std::optional<bool> MotionFactory::is_reduced_motion_;

bool MotionFactory::is_unit_test_process() { return qEnvironmentVariableIsSet(motion::UNIT_TEST_PROCESS_VARIABLE); }

bool MotionFactory::is_enabled() {
  if (is_unit_test_process()) return false;
  if (!is_reduced_motion_.has_value()) is_reduced_motion_ = read_os_reduce_motion();
  return !*is_reduced_motion_;
}

void MotionFactory::set_reduced_motion(std::optional<bool> IsReduced) { is_reduced_motion_ = IsReduced; }

int MotionFactory::clamp(int DurationMs) { return std::max(0, std::min(DurationMs, motion::MAX_DURATION_MS)); }

bool MotionFactory::read_os_reduce_motion() {
#ifdef Q_OS_WIN
  // SPI_GETCLIENTAREAANIMATION; a failed call leaves the value at TRUE, which means "not set".
  BOOL IsAnimating = TRUE;
  ::SystemParametersInfoW(0x1042, 0, &IsAnimating, 0);
  return IsAnimating == FALSE;
#elif defined(Q_OS_MACOS)
  // Reduce motion under Accessibility, Display; a value that cannot be read means "not set".
  try {
    const QSettings UniversalAccess(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("com.apple"),
                                    QStringLiteral("universalaccess"));
    return UniversalAccess.value(QStringLiteral("reduceMotion"), false).toBool();
  } catch (...) {
    log_current_exception(QStringLiteral("MotionFactory::read_os_reduce_motion"));
    return false;
  }
#else
  // No system setting is read here; motion is short and optional, so "not set" is safe.
  return false;
#endif
}

void MotionFactory::fade_in(QWidget* Widget, int DurationMs, int DelayMs) {
  fade(Widget, 0.0, 1.0, DurationMs, DelayMs, {}, false);
}

void MotionFactory::fade_out(QWidget* Widget, std::function<void()> OnFinished, int DurationMs) {
  fade(Widget, 1.0, 0.0, DurationMs, 0, std::move(OnFinished), true);
}

void MotionFactory::stagger_in(const std::vector<QWidget*>& Widgets) {
  if (!is_enabled()) return;
  for (std::size_t I = 0; I < Widgets.size() && I < std::size_t(motion::ROW_STAGGER_LIMIT); ++I)
    fade(Widgets[I], 0.0, 1.0, motion::ROW_FADE_MS, int(I) * motion::ROW_STAGGER_MS, {}, false);
}

void MotionFactory::settle(QWidget* Widget) {
  if (Widget == nullptr) return;
  const auto Running = Widget->property(ANIMATION_PROPERTY).value<QPointer<QObject>>();
  if (Running.isNull()) return;
  // Deleting the fade also drops its delayed start, whose context it is.
  delete Running.data();
  Widget->setProperty(ANIMATION_PROPERTY, QVariant());
  if (qobject_cast<QGraphicsOpacityEffect*>(Widget->graphicsEffect()) != nullptr) Widget->setGraphicsEffect(nullptr);
}

void MotionFactory::cross_fade_from(QWidget* Host, const QPixmap& Snapshot) {
  if (Host == nullptr || !is_enabled() || Snapshot.isNull()) return;
  auto* Overlay = new QLabel(Host);
  Overlay->setObjectName(QString::fromLatin1(CROSS_FADE_OBJECT_NAME));
  Overlay->setPixmap(Snapshot);
  Overlay->setGeometry(Host->rect());
  // Clicks reach the new page underneath.
  Overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
  Overlay->show();
  Overlay->raise();
  fade(Overlay, 1.0, 0.0, motion::SCREEN_FADE_MS, 0, [Overlay = QPointer<QLabel>(Overlay)] {
    if (Overlay) Overlay->deleteLater();
  }, true);
}

void MotionFactory::fade(QWidget* Widget, double Start, double End, int DurationMs, int DelayMs,
                         std::function<void()> OnFinished, bool IsKeepingEffect) {
  if (Widget == nullptr) return;
  if (!is_enabled()) {
    if (OnFinished) OnFinished();
    return;
  }

  // A fade stopped before its end emits no finished signal, so its end step never runs.
  const auto Previous = Widget->property(ANIMATION_PROPERTY).value<QPointer<QObject>>();
  if (auto* Running = qobject_cast<QPropertyAnimation*>(Previous.data())) Running->stop();

  // Installing the effect replaces (and deletes) whatever effect the widget carried before.
  auto* Effect = new QGraphicsOpacityEffect(Widget);
  Effect->setOpacity(Start);
  Widget->setGraphicsEffect(Effect);

  auto* Animation = new QPropertyAnimation(Effect, "opacity", Widget);
  Animation->setDuration(clamp(DurationMs));
  Animation->setStartValue(Start);
  Animation->setEndValue(End);
  Animation->setEasingCurve(QEasingCurve::OutCubic);
  Widget->setProperty(ANIMATION_PROPERTY, QVariant::fromValue(QPointer<QObject>(Animation)));

  qz::connect(
      Animation, &QPropertyAnimation::finished, Animation,
      [Target = QPointer<QWidget>(Widget), Fx = QPointer<QGraphicsOpacityEffect>(Effect), IsKeepingEffect,
       OnFinished = std::move(OnFinished)] {
        if (Target) {
          if (!IsKeepingEffect && Fx && Target->graphicsEffect() == Fx.data()) Target->setGraphicsEffect(nullptr);
          Target->setProperty(ANIMATION_PROPERTY, QVariant());
        }
        if (OnFinished) OnFinished();
      },
      QStringLiteral("fade end"));

  if (DelayMs > 0) {
    // The animation is the timer's context: destroyed with its widget, the start never comes.
    QTimer::singleShot(DelayMs, Animation, [Animation] {
      guarded(QStringLiteral("fade start"), [Animation] { Animation->start(QAbstractAnimation::DeleteWhenStopped); });
    });
  } else {
    Animation->start(QAbstractAnimation::DeleteWhenStopped);
  }
}

std::optional<QPixmap> CrossFadeStackedWidget::snapshot() const {
  if (!MotionFactory::is_enabled() || currentWidget() == nullptr || !isVisible()) return std::nullopt;
  return currentWidget()->grab();
}

void CrossFadeStackedWidget::setCurrentIndex(int Index) {
  if (Index == currentIndex()) {
    QStackedWidget::setCurrentIndex(Index);
    return;
  }
  // The picture of the page being left, then the switch, then the overlay above the new page.
  const std::optional<QPixmap> Picture = snapshot();
  QStackedWidget::setCurrentIndex(Index);
  if (Picture) MotionFactory::cross_fade_from(this, *Picture);
}

void CrossFadeStackedWidget::setCurrentWidget(QWidget* Widget) { setCurrentIndex(indexOf(Widget)); }

}  // namespace qz
