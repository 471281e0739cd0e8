/*
 * Checks the globe icon that shows the connection state, from its SVG source and pixmap cache to
 * the widget that follows a monitor. A monitor subclass lets a test set the operating system's
 * answer, which moves the monitor to a new state and from there the indicator's picture, tooltip
 * and blinking. Pictures are compared by cache key, which works because the factory hands out
 * shared pixmaps. The last test covers how the indicator joins a panel with or without a layout of
 * its own.
 */
#include "widgets/connectivity_indicator.h"

#include "core/theme.h"
#include "support/icon_pixels.h"

#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QLabel>

namespace qz {
namespace {

using connectivity_indicator::TOOLTIPS;

// A monitor whose state the test sets through the operating system's opinion.
class SteeredMonitor : public ConnectivityMonitor {
 public:
  // Stores the answer first and then reports a change, since the monitor asks for the answer again
  // while handling it. An empty optional means that the system has no opinion, which leaves the
  // decision to a probe.
  void become(std::optional<bool> Opinion) {
    Opinion_ = Opinion;
    on_reachability_changed();
  }

 protected:
  // Left empty so that no real network backend is loaded and the machine's own connection cannot
  // affect the result.
  void load_network_information() override {}
  std::optional<bool> is_reachable_according_to_os() const override { return Opinion_; }

 private:
  std::optional<bool> Opinion_ = true;
};

// Makes the blink handlers callable, so a test can step through the blinking by hand without
// waiting for timers.
class TestIndicator : public ConnectivityIndicatorWidget {
 public:
  using ConnectivityIndicatorWidget::ConnectivityIndicatorWidget;
  using ConnectivityIndicatorWidget::on_blink_tick;
  using ConnectivityIndicatorWidget::stop_blinking;
  // Copies of a QPixmap share a cache key until one is modified, so equal keys mean the very same
  // picture without comparing pixels.
  qint64 shown() const { return pixmap().cacheKey(); }
};

qint64 key_of(ConnectivityState State) { return ConnectivityIconFactory::pixmap(State).cacheKey(); }

TEST(ConnectivityIconFactoryTest, GlobesInTheirTokensAndOnlyOfflineSlashed) {
  struct Case {
    ConnectivityState State;
    const char* Token;
    bool HasSlash;
  };
  // Each state has its own theme colour for the globe. The slash path and the danger colour must
  // appear together, and just for the disconnected state.
  for (const Case& C : {Case{ConnectivityState::CONNECTED, "success", false},
                        Case{ConnectivityState::DISCONNECTED, "text_disabled", true},
                        Case{ConnectivityState::TRYING, "warning", false}}) {
    const QString Source = ConnectivityIconFactory::svg_source(C.State);
    EXPECT_TRUE(Source.contains(QStringLiteral("stroke=\"") + ThemeManager::color(QString::fromLatin1(C.Token))))
        << C.Token;
    EXPECT_EQ(Source.contains(QStringLiteral("M2 2l16 16")), C.HasSlash) << C.Token;
    EXPECT_EQ(Source.contains(ThemeManager::color(QStringLiteral("danger"))), C.HasSlash) << C.Token;
  }
  const QImage Connected = ConnectivityIconFactory::pixmap(ConnectivityState::CONNECTED).toImage();
  EXPECT_EQ(Connected.size(), QSize(16, 16));
  // A loose lower bound: it proves that something was drawn without tying the test to exact
  // antialiasing.
  EXPECT_GT(test::ink_count(Connected), 30);
  EXPECT_TRUE(test::painted_in(Connected, QColor(ThemeManager::color(QStringLiteral("success")))));
}

TEST(ConnectivityIconFactoryTest, CacheSharesPixmapsPerRoundedRatio) {
  EXPECT_EQ(key_of(ConnectivityState::TRYING), key_of(ConnectivityState::TRYING));
  EXPECT_NE(key_of(ConnectivityState::TRYING), key_of(ConnectivityState::CONNECTED));
  // Both ratios round to 1.25 and so share a cache entry. The pixmap keeps the size of the first
  // request: 16 x 1.254 would give 20, but the shared one is 19 wide.
  const QPixmap A = ConnectivityIconFactory::pixmap(ConnectivityState::CONNECTED, 16, 1.249);
  const QPixmap B = ConnectivityIconFactory::pixmap(ConnectivityState::CONNECTED, 16, 1.254);
  EXPECT_EQ(A.cacheKey(), B.cacheKey());
  EXPECT_EQ(A.width(), 19);  // 16 x 1.249, truncated: rendered for the first ratio asked
  EXPECT_EQ(ConnectivityIconFactory::pixmap(ConnectivityState::CONNECTED, 16, 2.0).width(), 32);
  const QPixmap Blank = ConnectivityIconFactory::blank_pixmap(16, 1.5);
  EXPECT_EQ(Blank.width(), 24);
  EXPECT_EQ(test::ink_count(Blank.toImage()), 0);
  // Blank pixmaps are cached too, which lets the blink test below recognise the dark half by its
  // key.
  EXPECT_EQ(Blank.cacheKey(), ConnectivityIconFactory::blank_pixmap(16, 1.5).cacheKey());
}

TEST(ConnectivityIndicatorTest, FollowsMonitorAndBlinksOnlyWhileTrying) {
  SteeredMonitor Monitor;  // TRYING until it decides
  TestIndicator Indicator(&Monitor);
  EXPECT_EQ(Indicator.objectName(), QStringLiteral("ConnectivityIndicator"));
  EXPECT_EQ(Indicator.size(), QSize(16, 16));
  EXPECT_TRUE(Indicator.IsBlinking());
  EXPECT_EQ(Indicator.toolTip(), QStringLiteral("Trying to connect\u2026"));

  Indicator.on_blink_tick();  // the dark half
  EXPECT_EQ(Indicator.shown(), ConnectivityIconFactory::blank_pixmap().cacheKey());
  // The change comes during the dark half on purpose: the indicator must stop blinking and also
  // bring back a visible globe, or it would stay blank.
  Monitor.become(true);
  EXPECT_FALSE(Indicator.IsBlinking());
  EXPECT_EQ(Indicator.shown(), key_of(ConnectivityState::CONNECTED));
  EXPECT_EQ(Indicator.toolTip(), QStringLiteral("Connected \u2014 online features available"));

  Monitor.become(false);
  EXPECT_EQ(Indicator.shown(), key_of(ConnectivityState::DISCONNECTED));
  EXPECT_EQ(Indicator.toolTip(), QStringLiteral("Offline \u2014 app fully functional, sync paused"));
  for (ConnectivityState S : {ConnectivityState::CONNECTED, ConnectivityState::DISCONNECTED, ConnectivityState::TRYING}) {
    EXPECT_FALSE(TOOLTIPS(S).isEmpty());
  }
  // The tooltip is repeated as the accessible description, so screen readers get the current state
  // as well.
  EXPECT_EQ(Indicator.accessibleDescription(), Indicator.toolTip());
  EXPECT_EQ(Indicator.accessibleName(), QStringLiteral("Internet connection"));

  // The probe is process-wide, so it is set before the monitor can start a cycle and reset at the
  // end of the test.
  connectivity_monitor::set_probe([] { return false; });  // never the real account server
  Monitor.become(std::nullopt);  // a new probe cycle: TRYING, blinking again
  EXPECT_TRUE(Indicator.IsBlinking());
  // One tick makes the globe dark, so the next call has to restore the picture and not merely stop
  // the timer.
  Indicator.on_blink_tick();
  Indicator.stop_blinking();  // the 30 s cap: steady warning globe, still "Trying"
  EXPECT_FALSE(Indicator.IsBlinking());
  EXPECT_EQ(Indicator.shown(), key_of(ConnectivityState::TRYING));
  EXPECT_EQ(Indicator.toolTip(), TOOLTIPS(ConnectivityState::TRYING));
  // The monitor is stopped before the probe is reset, so that it does not go on probing with the
  // default one.
  Monitor.stop();
  connectivity_monitor::set_probe({});
}

TEST(ConnectivityIndicatorTest, AttachToTopPanel) {
  // Declared outside the blocks so that it outlives each panel and the indicator inside it.
  SteeredMonitor Monitor;
  {
    QWidget Panel;
    auto* Content = new QWidget(&Panel);
    // A fixed size would keep the content from stretching, so attaching has to lift it. The size
    // checks below prove that it did.
    Content->setFixedSize(300, 40);
    ConnectivityIndicatorWidget* Indicator = ConnectivityIndicatorFactory::attach_to_top_panel(&Panel, Content, &Monitor);
    auto* Layout = qobject_cast<QHBoxLayout*>(Panel.layout());
    ASSERT_NE(Layout, nullptr);
    EXPECT_EQ(Layout->contentsMargins(), QMargins(10, 0, 12, 0));
    EXPECT_EQ(Layout->spacing(), 8);
    ASSERT_EQ(Layout->count(), 2);
    EXPECT_EQ(Layout->itemAt(0)->widget(), Content);
    // The content takes all spare width, which pushes the indicator to the right edge.
    EXPECT_EQ(Layout->stretch(0), 1);
    EXPECT_EQ(Content->minimumSize(), QSize(0, 0));
    EXPECT_EQ(Content->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_EQ(Layout->itemAt(1)->widget(), Indicator);
    EXPECT_EQ(Layout->itemAt(1)->alignment(), Qt::AlignVCenter);
    EXPECT_EQ(Indicator->parentWidget(), &Panel);
  }
  {
    QWidget Panel;
    // Without content the panel still gets the layout and margins, with the indicator as its one
    // item.
    ConnectivityIndicatorFactory::attach_to_top_panel(&Panel, nullptr, &Monitor);
    ASSERT_NE(Panel.layout(), nullptr);
    EXPECT_EQ(Panel.layout()->count(), 1);
    EXPECT_EQ(Panel.layout()->contentsMargins(), QMargins(10, 0, 12, 0));
  }
  {
    QWidget Panel;
    // A panel that already has a layout keeps it: the margins and the content's fixed width stay
    // as they were, and the indicator is added at the end.
    auto* Own = new QVBoxLayout(&Panel);
    Own->setContentsMargins(1, 2, 3, 4);
    auto* Content = new QLabel(QStringLiteral("x"), &Panel);
    Content->setFixedWidth(50);
    Own->addWidget(Content);
    ConnectivityIndicatorWidget* Indicator = ConnectivityIndicatorFactory::attach_to_top_panel(&Panel, Content, &Monitor);
    EXPECT_EQ(Panel.layout(), Own);
    EXPECT_EQ(Own->contentsMargins(), QMargins(1, 2, 3, 4));
    EXPECT_EQ(Content->maximumWidth(), 50);  // untouched
    EXPECT_EQ(Own->itemAt(Own->count() - 1)->widget(), Indicator);
  }
}

}  // namespace
}  // namespace qz
