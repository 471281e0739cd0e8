/*
 * Builds the dashboard's cards, rows and tiles from ready-made row structs and turns mouse presses
 * into signals. Shared helpers come first: status kinds map to a glyph and a pair of theme
 * colours, and label factories give text its font and colour. The cards stay alive between
 * updates: their show and set methods empty a row layout through clear_layout and fill it with new
 * widgets. A row's press handler carries an id back out as a signal. Card stylesheets take their
 * colours when the widget is built, while the completeness ring looks its colours up at each
 * paint.
 */
#include "screens/dashboard/cards.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/font_manager.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "core/stylesheet.h"
#include "core/theme.h"
#include "utils/text.h"
#include "widgets/accessibility.h"
#include "widgets/elided_label.h"
#include "widgets/motion.h"
#include "widgets/tooltip_text.h"

namespace qz::dashboard_cards {

namespace {
QString u8(const char* Text) { return QString::fromUtf8(Text); }
// Token has to be a key of the theme's colour map, since the lookup has no fallback colour.
QString color(const QString& Token) { return theme::COLORS().at(Token); }
QString color(const char* Token) { return color(u8(Token)); }
}  // namespace

// Pairs each status kind with its foreground and background colour tokens. Order matters:
// kind_colors takes the last entry as the fallback for an unknown kind, so the neutral entry has
// to stay last.
const std::vector<std::pair<QString, std::pair<QString, QString>>>& KIND_TOKENS() {
  static const std::vector<std::pair<QString, std::pair<QString, QString>>> Tokens{
      {u8(dashboard_metrics::KIND_OK), {QStringLiteral("success"), QStringLiteral("success_soft")}},
      {u8(dashboard_metrics::KIND_WARNING), {QStringLiteral("warning"), QStringLiteral("warning_soft")}},
      {u8(dashboard_metrics::KIND_DANGER), {QStringLiteral("danger"), QStringLiteral("danger_soft")}},
      {u8(dashboard_metrics::KIND_NEUTRAL), {QStringLiteral("text_muted"), QStringLiteral("surface_alt")}},
  };
  return Tokens;
}

// Status marks that go beside the colours, so a status can be told apart without seeing its
// colour. A kind added here also needs an entry in KIND_TOKENS, or it is drawn in the neutral
// colours.
const std::vector<std::pair<QString, QString>>& KIND_GLYPHS() {
  static const std::vector<std::pair<QString, QString>> Glyphs{
      {u8(dashboard_metrics::KIND_OK), QStringLiteral("\u2713")},
      {u8(dashboard_metrics::KIND_WARNING), QStringLiteral("\u25D0")},
      {u8(dashboard_metrics::KIND_DANGER), QStringLiteral("\u2715")},
      {u8(dashboard_metrics::KIND_NEUTRAL), QStringLiteral("\u25CB")},
  };
  return Glyphs;
}

// Scans the short table in order. An unknown kind gives an empty string, which is why callers that
// join the glyph and a text with a space strip the result.
QString kind_glyph(const QString& Kind) {
  for (const auto& [Name, Glyph] : KIND_GLYPHS())
    if (Name == Kind) return Glyph;
  return {};
}

// Resolves a kind to actual colour values, foreground first. The search starts from the neutral
// pair and overwrites it on a match, so an unrecognised kind comes out as text_muted on
// surface_alt.
std::pair<QString, QString> kind_colors(const QString& Kind) {
  std::pair<QString, QString> Tokens = KIND_TOKENS().back().second;
  for (const auto& [Name, Pair] : KIND_TOKENS())
    if (Name == Kind) Tokens = Pair;
  return {color(Tokens.first), color(Tokens.second)};
}

// Gives Label the plain-text format, font, colour and wrapping every dashboard label has.
static QLabel* style_label(QLabel* Label, const QString& Tier, bool IsBold, const QString& ColorToken, bool Wraps) {
  // Names and titles come from data, so without this Qt's automatic detection could render text
  // that looks like markup as rich text.
  Label->setTextFormat(Qt::PlainText);
  Label->setFont(FontManager::create_font(Tier, IsBold));
  Label->setStyleSheet(QStringLiteral("color:") + color(ColorToken) + QStringLiteral(";background:transparent;"));
  Label->setWordWrap(Wraps);
  return Label;
}

// The label has no parent yet. The caller has to add it to a layout that belongs to a widget,
// which then takes ownership of it.
QLabel* make_label(const QString& Text, const QString& Tier, bool IsBold, const QString& ColorToken, bool Wraps) {
  return style_label(new QLabel(Text), Tier, IsBold, ColorToken, Wraps);
}

// Wrapping is switched off here, so the text stays on one line and is shortened when space runs
// out, not broken over several lines.
QLabel* make_elided_label(const QString& Text, const QString& Tier, bool IsBold, const QString& ColorToken) {
  return style_label(new ElidedLabel(Text), Tier, IsBold, ColorToken, false);
}

QLabel* make_pill(const QString& Text, const QString& Kind) {
  const auto [Foreground, Background] = kind_colors(Kind);
  // With an unknown kind the glyph is empty and the joined text would begin with a space; strip
  // removes it, so the pill holds just the text.
  auto* Pill = new QLabel(text::strip(kind_glyph(Kind) + QLatin1Char(' ') + Text));
  Pill->setTextFormat(Qt::PlainText);
  Pill->setFont(FontManager::create_font(QStringLiteral("small"), true));
  Pill->setStyleSheet(QStringLiteral("color:") + Foreground + QStringLiteral(";background:") + Background +
                      QStringLiteral(";border-radius:9px;padding:2px 9px;"));
  // Assistive technology gets the status in words, without the glyph.
  Pill->setAccessibleName(QStringLiteral("Status: ") + Text);
  return Pill;
}

// Empties Layout but keeps Layout itself, so the caller can refill it at once. Items are taken
// from the front until takeAt returns null, and nested layouts are emptied by recursion before
// they are deleted. A null Layout is ignored.
void clear_layout(QLayout* Layout) {
  if (Layout == nullptr) return;
  while (QLayoutItem* Item = Layout->takeAt(0)) {
    if (QWidget* W = Item->widget()) {
      // Deferred: the dashboard rebuilds its tiles from inside a tile's own press.
      W->setParent(nullptr);
      // Losing its parent has already hidden the widget, so old and new rows don't show together.
      // The object itself lives until control is back in the event loop.
      W->deleteLater();
    } else if (QLayout* Nested = Item->layout()) {
      clear_layout(Nested);
    }
    // For a widget this frees just the layout item, which doesn't own the widget. For a nested
    // layout the item is the layout object itself, so it has to be emptied first, as above.
    delete Item;
  }
}

// With no handler set, the event goes to the base class, which leaves it free to travel on to the
// parent widget. With a handler, the press is consumed here.
void PressableFrame::mousePressEvent(QMouseEvent* Event) {
  if (!on_press_) {
    QFrame::mousePressEvent(Event);
    return;
  }
  // Accepted before the handler runs, because the handler may cause this very frame to be taken
  // out of its layout.
  Event->accept();
  guarded(QStringLiteral("dashboard row press"), [&] { on_press_(); });
}

CompletenessRing::CompletenessRing(QWidget* Parent) : QWidget(Parent) { setFixedSize(RING_DIAMETER, RING_DIAMETER); }

// Drops the fraction and then clamps to 0–100. 99.9 becomes 99, so the ring doesn't claim to be
// complete early; -3 becomes 0 and 140 becomes 100. Clamping happens on the double, before the
// conversion to int, so a huge value can't overflow.
void CompletenessRing::set_percent(double Percent) {
  const double Whole = std::trunc(Percent);
  percent_ = Whole <= 0 ? 0 : Whole >= 100 ? 100 : int(Whole);
  setAccessibleName(QStringLiteral("Profile ") + QString::number(percent_) + QStringLiteral(" percent complete"));
  setToolTip(QString::number(percent_) + QStringLiteral("% complete"));
  update();
}

// Qt centres a pen on the outline it draws, so half the ring's thickness falls outside the arc's
// rectangle. The inset keeps that outer half within the widget, where it would otherwise be cut
// off.
QRect CompletenessRing::arc_rect() const {
  // Left and top move in by floor(9 / 2) = 4, right and bottom by floor(-9 / 2) = -5: C++'s
  // integer division would round the second toward zero.
  const int In = RING_THICKNESS / 2;
  const int Out = -((RING_THICKNESS + 1) / 2);
  return rect().adjusted(In, In, Out, Out);
}

// Qt measures arcs in sixteenths of a degree, so a full circle is 360 × 16 = 5760, and a negative
// span runs clockwise. 25 percent gives -(5760 × 25 / 100) = -1440, a quarter turn. Multiplying
// before dividing matters: with integers, 25 / 100 would be 0.
int CompletenessRing::span() const { return -(5760 * percent_ / 100); }

// Paints in layers: the full track first, the filled part over it, then the number in the middle.
// Another order would let the track cover the progress.
void CompletenessRing::paintEvent(QPaintEvent*) {
  guarded(QStringLiteral("completeness ring paint"), [&] {
  QPainter Painter(this);
  Painter.setRenderHint(QPainter::Antialiasing, true);
  const QRect Arc = arc_rect();
  QPen Track(QColor(color("surface_sunken")), RING_THICKNESS);
  Track.setCapStyle(Qt::FlatCap);
  Painter.setPen(Track);
  Painter.drawArc(Arc, 0, 5760);
  QPen Fill(QColor(color("success")), RING_THICKNESS);
  Fill.setCapStyle(Qt::RoundCap);
  Painter.setPen(Fill);
  // Zero degrees is at three o'clock, so a start of 90 × 16 = 1440 puts the beginning at the top.
  Painter.drawArc(Arc, 1440, span());
  Painter.setPen(QColor(color("text")));
  Painter.setFont(FontManager::create_font(QStringLiteral("medium"), true));
  Painter.drawText(rect(), Qt::AlignCenter, QString::number(percent_) + QLatin1Char('%'));
  Painter.end();
  });
}

}  // namespace qz::dashboard_cards

namespace qz {

namespace dc = dashboard_cards;

namespace {
// The cards below sit directly in qz, where the helpers of the same name inside dashboard_cards
// are not found by their bare names.
QString u8(const char* Text) { return QString::fromUtf8(Text); }
QString color(const char* Token) { return theme::COLORS().at(u8(Token)); }
}  // namespace

// ---- Card ------------------------------------------------------------------------------------

Card::Card(const QString& Title, const QString& ActionText, QWidget* Parent) : QFrame(Parent) {
  // The stylesheet selects by this object name. QLabel is itself a QFrame, so a plain QFrame
  // selector would draw the card's border around the labels inside as well.
  setObjectName(QStringLiteral("DashboardCard"));
  setStyleSheet(QStringLiteral("QFrame#DashboardCard{background:") + color("surface") +
                QStringLiteral(";border:1px solid ") + color("border") + QStringLiteral(";border-radius:") +
                QString::number(dc::CARD_RADIUS) + QStringLiteral("px;}"));
  // The outer layout has no margins, so the header band reaches the card's edges. The padding
  // belongs to layout_, the inner layout for the card's content.
  auto* Root = new QVBoxLayout(this);
  Root->setContentsMargins(0, 0, 0, 0);
  Root->setSpacing(0);
  layout_ = new QVBoxLayout();
  layout_->setContentsMargins(dc::CARD_PADDING, dc::CARD_PADDING, dc::CARD_PADDING, dc::CARD_PADDING);
  layout_->setSpacing(8);
  // An empty title gives no header band, and with it no action button, even when ActionText is
  // set. That is why derived cards test action_button before connecting it.
  if (!Title.isEmpty()) {
    auto* Band = new QFrame(this);
    Band->setObjectName(QStringLiteral("DashboardCardHeader"));
    Band->setAttribute(Qt::WA_StyledBackground, true);
    Band->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The band lies inside the card's 1px border, so its corner radius is one less than the card's
    // and the two curves run parallel.
    Band->setStyleSheet(stylesheet::accent_band_stylesheet(Band->objectName(), dc::CARD_RADIUS - 1));
    auto* Row = new QHBoxLayout(Band);
    Row->setContentsMargins(dc::CARD_PADDING, 10, dc::CARD_PADDING, 10);
    Row->setSpacing(8);
    Row->addWidget(dc::make_label(Title, QStringLiteral("medium"), true));
    Row->addStretch(1);
    if (!ActionText.isEmpty()) {
      action_button = new QPushButton(ActionText, Band);
      action_button->setCursor(Qt::PointingHandCursor);
      action_button->setFlat(true);
      action_button->setFont(FontManager::create_font(QStringLiteral("small"), true));
      action_button->setStyleSheet(QStringLiteral("QPushButton{color:") + color("accent") +
                                   QStringLiteral(";background:transparent;border:none;padding:0;}"
                                                  "QPushButton:hover{color:") +
                                   color("accent_hover") + QStringLiteral(";text-decoration:underline;}"));
      Row->addWidget(action_button);
    }
    Root->addWidget(Band);
  }
  // Added after the band, so the content sits below the header. Derived cards can go on filling it
  // after this constructor is done.
  Root->addLayout(layout_);
}

// ---- Hero card -------------------------------------------------------------------------------

namespace {

QLabel* hero_label(const QString& Text, const char* Tier, bool IsBold = false) {
  return dc::make_label(Text, u8(Tier), IsBold);
}

// The two lines of a row's text: they wrap, so a long call title takes a second line instead of
// widening the hero past the window and pushing the status column out of sight.
QLabel* hero_text(const QString& Text, const char* Tier, bool IsBold = false) {
  return dc::make_label(Text, u8(Tier), IsBold, QStringLiteral("text"), true);
}

// Muted text for the hero's empty states; it wraps, so a long sentence doesn't set the card's
// width.
QLabel* hint(const QString& Text) {
  return dc::make_label(Text, QStringLiteral("small"), false, QStringLiteral("text_muted"), true);
}

QLabel* accent_chip(const QString& Text) {
  auto* Chip = new QLabel(Text);
  Chip->setTextFormat(Qt::PlainText);
  Chip->setFont(FontManager::create_font(QStringLiteral("small"), true));
  Chip->setStyleSheet(QStringLiteral("color:") + color("on_accent") + QStringLiteral(";background:") +
                      color("accent") + QStringLiteral(";border-radius:8px;padding:2px 8px;"));
  return Chip;
}

// Makes an empty hero row whose layout is a QHBoxLayout. text_column and both row builders cast to
// that type without a check, so the layout type can't be changed here alone. The press handler is
// left unset for the caller to fill in.
dc::PressableFrame* row_frame() {
  auto* Frame = new dc::PressableFrame();
  Frame->setObjectName(QStringLiteral("HeroRow"));
  Frame->setCursor(Qt::PointingHandCursor);
  Frame->setStyleSheet(QStringLiteral("QFrame#HeroRow{background:transparent;border:none;border-top:1px solid ") +
                       color("border") + QStringLiteral(";}QFrame#HeroRow:hover{background:") + color("accent_soft") +
                       QStringLiteral(";border-radius:6px;}"));
  auto* Layout = new QHBoxLayout(Frame);
  Layout->setContentsMargins(2, 7, 2, 7);
  Layout->setSpacing(10);
  return Frame;
}

// Stacks two labels and adds them to the row with stretch 1, so the text takes the width that the
// other columns leave. It has to be called before those columns are added, because the layout runs
// from left to right in order of adding.
QVBoxLayout* text_column(QFrame* Frame, QLabel* First, QLabel* Second) {
  auto* Column = new QVBoxLayout();
  Column->setSpacing(1);
  Column->addWidget(First);
  Column->addWidget(Second);
  static_cast<QHBoxLayout*>(Frame->layout())->addLayout(Column, 1);
  return Column;
}

}  // namespace

HeroCard::HeroCard(QWidget* Parent) : QFrame(Parent) {
  setObjectName(QStringLiteral("DashboardHero"));
  setStyleSheet(QStringLiteral("QFrame#DashboardHero{background:") + color("surface") +
                QStringLiteral(";border:1px solid ") + color("border") + QStringLiteral(";border-left:4px solid ") +
                color("accent") + QStringLiteral(";border-radius:") + QString::number(dc::CARD_RADIUS) +
                QStringLiteral("px;}"));
  setMinimumHeight(dc::HERO_MIN_HEIGHT);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(dc::CARD_PADDING + 2, dc::CARD_PADDING, dc::CARD_PADDING + 2, dc::CARD_PADDING);
  layout_->setSpacing(6);
  eyebrow_ = dc::make_label(QString(), QStringLiteral("small"), true, QStringLiteral("accent"));
  title_ = dc::make_label(QString(), QStringLiteral("large"), true, QStringLiteral("text"), true);
  // Rows get a layout of their own, so clearing them leaves the eyebrow, the title and the closing
  // stretch in place. That stretch takes up spare height and keeps the content at the top.
  rows_host_ = new QVBoxLayout();
  rows_host_->setSpacing(0);
  layout_->addWidget(eyebrow_);
  layout_->addWidget(title_);
  layout_->addLayout(rows_host_);
  layout_->addStretch(1);
}

// Shared start of both show methods: since they use the same row layout, showing one kind of row
// replaces the other. The title keeps its old text here, so the caller has to set it on each path.
void HeroCard::reset(const QString& Eyebrow) {
  eyebrow_->setText(Eyebrow);
  dc::clear_layout(rows_host_);
}

// The headline describes the first row, and nothing is sorted here, so the caller has to pass the
// most urgent deadline first. That row also appears in the list below the headline.
void HeroCard::show_deadlines(const std::vector<DeadlineRow>& Rows) {
  reset(QStringLiteral("Closing soon"));
  if (Rows.empty()) {
    title_->setText(QStringLiteral("No open calls"));
    rows_host_->addWidget(hint(QStringLiteral("Import a call in Call Intake and it will appear here.")));
    return;
  }
  const DeadlineRow& First = Rows.front();
  // The deadline text is lowercased because it lands in mid-sentence. A donor "Fund A" with "5
  // days left" and the date "12 May" gives "Fund A — 5 days left, closes 12 May"; without a date
  // it ends after "left".
  QString Headline = First.DonorName + QStringLiteral(" \u2014 ") + First.DeadlineText.toLower();
  if (!First.DeadlineDateText.isEmpty()) Headline += QStringLiteral(", closes ") + First.DeadlineDateText;
  title_->setText(Headline);
  std::vector<QWidget*> Built;
  for (const DeadlineRow& Row : Rows) Built.push_back(deadline_row(Row));
  // Rows join the layout before they are handed to the animation, so by then they have the hero as
  // their parent.
  for (QWidget* W : Built) rows_host_->addWidget(W);
  MotionFactory::stagger_in(Built);
}

// Works like show_deadlines, with the first proposal's title as the headline. The order is again
// the caller's, so the proposal to continue with has to come first.
void HeroCard::show_proposals(const std::vector<ProposalRow>& Rows) {
  reset(QStringLiteral("Continue where you left off"));
  if (Rows.empty()) {
    title_->setText(QStringLiteral("Nothing in progress"));
    rows_host_->addWidget(hint(QStringLiteral("Start a proposal and it will wait for you here.")));
    return;
  }
  title_->setText(Rows.front().Title);
  std::vector<QWidget*> Built;
  for (const ProposalRow& Row : Rows) Built.push_back(proposal_row(Row));
  for (QWidget* W : Built) rows_host_->addWidget(W);
  MotionFactory::stagger_in(Built);
}

// Lays out text, amount, readiness bar, date and deadline chip from left to right. An empty amount
// or date adds no label at all, so such a row has fewer columns and the text gets the room.
QFrame* HeroCard::deadline_row(const DeadlineRow& Row) {
  dc::PressableFrame* Frame = row_frame();
  auto* Layout = static_cast<QHBoxLayout*>(Frame->layout());
  text_column(Frame, hero_text(Row.DonorName, "medium", true),
              hero_text(Row.Title + QStringLiteral(" \u00B7 ") + Row.ReadinessText, "small"));
  if (!Row.AmountText.isEmpty()) {
    QLabel* Amount = hero_label(Row.AmountText, "small", true);
    Amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Layout->addWidget(Amount);
  }
  auto* Bar = new QProgressBar();
  Bar->setRange(0, 100);
  // QProgressBar ignores a value outside its range, so the percentage has to be within 0–100 for
  // the bar to show it.
  Bar->setValue(Row.ReadinessPercent);
  // The bar is too thin for text, so its tooltip and accessible name carry the readiness in words.
  Bar->setTextVisible(false);
  Bar->setFixedSize(70, 6);
  Bar->setToolTip(Row.ReadinessText);
  Bar->setAccessibleName(QStringLiteral("Checklist readiness: ") + Row.ReadinessText);
  Bar->setStyleSheet(QStringLiteral("QProgressBar{background:") + color("accent_soft") +
                     QStringLiteral(";border:none;border-radius:3px;}QProgressBar::chunk{background:") +
                     color("accent") + QStringLiteral(";border-radius:3px;}"));
  Layout->addWidget(Bar);
  if (!Row.DeadlineDateText.isEmpty()) {
    QLabel* Date = hero_label(Row.DeadlineDateText, "small", true);
    Date->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Layout->addWidget(Date);
  }
  Layout->addWidget(accent_chip(Row.DeadlineText));
  // Without a call id no handler is set, and a press passes through the row as if it were plain
  // background.
  if (Row.CallId) {
    // The id is copied into the handler by value. Row refers to the caller's data, which may be
    // gone by the time the user presses.
    const int Id = int(*Row.CallId);
    Frame->on_press_ = [this, Id] { Q_EMIT RowActivated(QStringLiteral("call"), Id); };
  }
  QString Name = Row.DonorName + QStringLiteral(", ") + Row.Title + QStringLiteral(", ") + Row.DeadlineText;
  if (!Row.DeadlineDateText.isEmpty()) Name += QStringLiteral(", closes ") + Row.DeadlineDateText;
  Frame->setAccessibleName(Name);
  return Frame;
}

QFrame* HeroCard::proposal_row(const ProposalRow& Row) {
  dc::PressableFrame* Frame = row_frame();
  auto* Layout = static_cast<QHBoxLayout*>(Frame->layout());
  text_column(Frame, hero_text(Row.Title, "medium", true),
              hero_text(Row.DonorName + QStringLiteral(" \u00B7 ") + Row.UpdatedText, "small"));
  // The status kind decides just the glyph; the chip keeps the accent colours whatever the status
  // is.
  Layout->addWidget(accent_chip(text::strip(dc::kind_glyph(Row.StatusKind) + QLatin1Char(' ') + Row.StatusLabel)));
  if (Row.ProposalId) {
    const int Id = int(*Row.ProposalId);
    // Uses the same signal as deadline rows, so the first argument tells the receiver which kind
    // of id follows.
    Frame->on_press_ = [this, Id] { Q_EMIT RowActivated(QStringLiteral("proposal"), Id); };
  }
  Frame->setAccessibleName(Row.Title + QStringLiteral(", ") + Row.DonorName + QStringLiteral(", ") + Row.StatusLabel);
  return Frame;
}

// ---- Completeness card -----------------------------------------------------------------------

CompletenessCard::CompletenessCard(QWidget* Parent)
    : Card(QStringLiteral("Organisation profile"), QStringLiteral("Finish"), Parent) {
  if (action_button != nullptr)
    qz::connect(action_button, &QPushButton::clicked, this, [this] { Q_EMIT OpenProfileRequested(); });
  auto* Row = new QHBoxLayout();
  Row->setSpacing(12);
  ring = new dc::CompletenessRing();
  Row->addWidget(ring, 0, Qt::AlignTop);
  missing_ = dc::make_label(QString(), QStringLiteral("small"), false, QStringLiteral("text_muted"), true);
  Row->addWidget(missing_, 1);
  body()->addLayout(Row);
}

// A complete profile hides the whole card and returns early, leaving the old ring and text in
// place unseen. A later incomplete summary shows the card again and replaces both.
void CompletenessCard::set_completeness(const CompletenessSummary& Summary) {
  if (Summary.IsComplete()) {
    setVisible(false);
    return;
  }
  setVisible(true);
  ring->set_percent(Summary.Percent);
  // Missing items "Logo" and "Address" read "Next: Logo · Address". An incomplete profile with no
  // named items still gets a line of text.
  missing_->setText(Summary.TopMissing.isEmpty()
                        ? QStringLiteral("Almost there")
                        : QStringLiteral("Next: ") + Summary.TopMissing.join(QStringLiteral(" \u00B7 ")));
}

// ---- Compliance card -------------------------------------------------------------------------

ComplianceCard::ComplianceCard(QWidget* Parent)
    : Card(QStringLiteral("Documents & compliance"), QStringLiteral("Open"), Parent) {
  if (action_button != nullptr)
    qz::connect(action_button, &QPushButton::clicked, this, [this] { Q_EMIT OpenDocumentsRequested(); });
  rows_ = new QVBoxLayout();
  rows_->setSpacing(4);
  body()->addLayout(rows_);
}

// Replaces all the rows on each call. An empty list leaves one muted line, so the card is not
// blank beneath its header.
void ComplianceCard::set_rows(const std::vector<ComplianceRow>& Rows) {
  dc::clear_layout(rows_);
  if (Rows.empty()) {
    rows_->addWidget(
        dc::make_label(QStringLiteral("Nothing to chase"), QStringLiteral("small"), false, QStringLiteral("text_muted")));
    return;
  }
  for (const ComplianceRow& Row : Rows) {
    // Each row gets a widget of its own, so that a single accessible name can cover the glyph,
    // label and detail together.
    auto* Host = new QWidget();
    auto* Layout = new QHBoxLayout(Host);
    Layout->setContentsMargins(0, 2, 0, 2);
    Layout->setSpacing(8);
    auto* Glyph = new QLabel(dc::kind_glyph(Row.Kind));
    Glyph->setFont(FontManager::create_font(QStringLiteral("small"), true));
    Glyph->setStyleSheet(QStringLiteral("color:") + dc::kind_colors(Row.Kind).first +
                         QStringLiteral(";background:transparent;"));
    Layout->addWidget(Glyph);
    // In a narrow column the label gives way (it ends in "…" with the whole text as its tooltip);
    // the detail, short and the part a user acts on, keeps its whole text.
    Layout->addWidget(dc::make_elided_label(Row.Label, QStringLiteral("small"), true), 1);
    QLabel* Detail = dc::make_label(Row.DetailText, QStringLiteral("small"), false, QStringLiteral("text_muted"));
    Detail->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Detail->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    Layout->addWidget(Detail);
    Host->setAccessibleName(Row.Label + QStringLiteral(": ") + Row.DetailText);
    rows_->addWidget(Host);
  }
}

// ---- Recent proposals card -------------------------------------------------------------------

namespace {

// A line of the recent-proposals card: pressable only with a proposal id.
class ProposalLine : public QWidget {
 public:
  // Left empty when the row has no proposal id; the press is then passed to QWidget instead of
  // being consumed.
  std::function<void()> on_press_;

 protected:
  void mousePressEvent(QMouseEvent* Event) override {
    if (!on_press_) {
      QWidget::mousePressEvent(Event);
      return;
    }
    Event->accept();
    guarded(QStringLiteral("recent proposal press"), [&] { on_press_(); });
  }
};

// One column of the recent-proposals table. Heading and cells sit in separate layouts, so they
// line up only as far as both use the same stretch.
struct Column {
  const char* Heading;
  int Stretch;
  Qt::Alignment Align;
};
// proposal_row picks its stretch values by position, 0 to 4, so reordering or inserting a column
// means changing that method too. The stretches add up to 11, which gives the proposal title about
// 3/11 of the width and the others about 2/11 each.
const Column COLUMNS[] = {{"Proposal", 3, Qt::AlignLeft},
                          {"Donor", 2, Qt::AlignLeft},
                          {"Updated", 2, Qt::AlignLeft},
                          {"Amount", 2, Qt::AlignRight},
                          {"Status", 2, Qt::AlignLeft}};

}  // namespace

RecentProposalsCard::RecentProposalsCard(QWidget* Parent)
    : Card(QStringLiteral("Recent proposals"), QStringLiteral("Open Proposal Maker"), Parent) {
  if (action_button != nullptr)
    qz::connect(action_button, &QPushButton::clicked, this, [this] { Q_EMIT OpenLibraryRequested(); });
  rows_ = new QVBoxLayout();
  rows_->setSpacing(0);
  body()->addLayout(rows_);
}

// The heading row sits in the same layout as the proposals, so it is cleared and rebuilt with
// them, and it is left out when there are none. Rows keep the order they are given in.
void RecentProposalsCard::set_rows(const std::vector<ProposalRow>& Rows) {
  dc::clear_layout(rows_);
  if (Rows.empty()) {
    rows_->addWidget(dc::make_label(QStringLiteral("Nothing yet \u2014 your first proposal will appear here."),
                                    QStringLiteral("small"), false, QStringLiteral("text_muted")));
    return;
  }
  rows_->addWidget(header_row());
  for (const ProposalRow& Row : Rows) rows_->addWidget(proposal_row(Row));
}

QWidget* RecentProposalsCard::header_row() {
  auto* Host = new QWidget();
  auto* Layout = new QHBoxLayout(Host);
  Layout->setContentsMargins(0, 0, 0, 4);
  Layout->setSpacing(10);
  for (const Column& C : COLUMNS) {
    QLabel* Heading = dc::make_label(u8(C.Heading), QStringLiteral("small"), false, QStringLiteral("text_muted"));
    Heading->setAlignment(C.Align | Qt::AlignVCenter);
    Layout->addWidget(Heading, C.Stretch);
  }
  return Host;
}

// Builds one table line, with its cells added in the order of COLUMNS. The handler is set just for
// a row with a proposal id.
QWidget* RecentProposalsCard::proposal_row(const ProposalRow& Row) {
  auto* Host = new ProposalLine();
  Host->setCursor(Qt::PointingHandCursor);
  Host->setStyleSheet(QStringLiteral("QWidget:hover{background:") + color("surface_alt") +
                      QStringLiteral(";border-radius:6px;}"));
  auto* Layout = new QHBoxLayout(Host);
  Layout->setContentsMargins(2, 6, 2, 6);
  Layout->setSpacing(10);
  Layout->addWidget(dc::make_label(Row.Title, QStringLiteral("small"), true), COLUMNS[0].Stretch);
  Layout->addWidget(dc::make_label(Row.DonorName, QStringLiteral("small"), false, QStringLiteral("text_muted")),
                    COLUMNS[1].Stretch);
  Layout->addWidget(dc::make_label(Row.UpdatedText, QStringLiteral("small"), false, QStringLiteral("text_muted")),
                    COLUMNS[2].Stretch);
  // A missing amount shows a dash instead of being skipped as in the hero: here the cell has to
  // exist, or the status would move into the wrong column.
  QLabel* Amount = dc::make_label(Row.AmountText.isEmpty() ? QStringLiteral("\u2014") : Row.AmountText,
                                  QStringLiteral("small"), true);
  Amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Layout->addWidget(Amount, COLUMNS[3].Stretch);
  // The pill sits in a wrapper with a stretch behind it. Added directly, it would be widened to
  // fill the whole column.
  auto* Status = new QWidget();
  auto* StatusLayout = new QHBoxLayout(Status);
  StatusLayout->setContentsMargins(0, 0, 0, 0);
  StatusLayout->addWidget(dc::make_pill(Row.StatusLabel, Row.StatusKind));
  StatusLayout->addStretch(1);
  Layout->addWidget(Status, COLUMNS[4].Stretch);
  if (Row.ProposalId) {
    // Copied by value, since the handler outlives the Row reference.
    const int Id = int(*Row.ProposalId);
    Host->on_press_ = [this, Id] { Q_EMIT ProposalActivated(Id); };
  }
  Host->setAccessibleName(Row.Title + QStringLiteral(", ") + Row.DonorName + QStringLiteral(", updated ") +
                          Row.UpdatedText + QStringLiteral(", ") + Row.StatusLabel);
  return Host;
}

// ---- Organisation tile -----------------------------------------------------------------------

OrganizationTile::OrganizationTile(const OrganizationSummary& Summary, bool IsSelected, QWidget* Parent)
    : QFrame(Parent), organization_id(Summary.OrganizationId), is_selected(IsSelected) {
  setObjectName(QStringLiteral("OrganizationTile"));
  setCursor(Qt::PointingHandCursor);
  setFixedWidth(dc::TILE_WIDTH);
  // Selection is fixed when the tile is built: it picks the background, the border and the marker
  // below, so showing another selection takes new tiles.
  setStyleSheet(QStringLiteral("QFrame#OrganizationTile{background:") +
                color(IsSelected ? "accent_soft" : "surface") + QStringLiteral(";border:1px solid ") +
                color(IsSelected ? "accent" : "border") + QStringLiteral(";border-radius:") +
                QString::number(dc::CARD_RADIUS) + QStringLiteral("px;}QFrame#OrganizationTile:hover{border-color:") +
                color("accent") + QStringLiteral(";}"));
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(12, 10, 12, 10);
  Layout->setSpacing(2);

  auto* TitleRow = new QHBoxLayout();
  TitleRow->setSpacing(6);
  name_label = dc::make_label(Summary.Name, QStringLiteral("medium"), true);
  name_label->setToolTip(tooltip_text::from_plain(Summary.Name));  // a name that looks like markup reads as written
  // A selected tile also holds the marker, so its name gets less room. This width has to follow
  // any change to the tile's contents, because the shortening below relies on it and not on the
  // real layout.
  const int NameWidth = dc::TILE_WIDTH - (IsSelected ? dc::TILE_PILL_WIDTH : 0) - dc::TILE_NAME_PADDING;
  // Measured with the label's own font, so the label has to exist first. A name that fits stays
  // unchanged; a longer one ends in an ellipsis, and the tooltip keeps it whole.
  name_label->setText(QFontMetrics(name_label->font()).elidedText(Summary.Name, Qt::ElideRight, NameWidth));
  TitleRow->addWidget(name_label, 1);
  if (IsSelected) {
    // Borrows the check mark of the OK status but in the accent colour, to match the selected
    // border; it says nothing about the organisation's status.
    QLabel* Marker = dc::make_label(dc::kind_glyph(u8(dashboard_metrics::KIND_OK)), QStringLiteral("small"), true,
                                    QStringLiteral("accent"));
    Marker->setToolTip(QStringLiteral("Currently showing"));
    Marker->setAccessibleName(QStringLiteral("Currently showing"));
    TitleRow->addWidget(Marker);
  }
  Layout->addLayout(TitleRow);

  auto* NextRow = new QHBoxLayout();
  NextRow->setSpacing(6);
  auto* Dot = new QLabel(dc::kind_glyph(Summary.Kind));
  Dot->setFont(FontManager::create_font(QStringLiteral("small"), true));
  Dot->setStyleSheet(QStringLiteral("color:") + dc::kind_colors(Summary.Kind).first +
                     QStringLiteral(";background:transparent;"));
  NextRow->addWidget(Dot);
  QString Next = QStringLiteral("Next: ");
  // With a date the line reads like "Next: 12 May · 5 days left"; without one the separator is
  // dropped too, giving "Next: 5 days left".
  if (!Summary.NextDeadlineDateText.isEmpty()) Next += Summary.NextDeadlineDateText + QStringLiteral(" \u00B7 ");
  Next += Summary.NextDeadlineText;
  NextRow->addWidget(dc::make_label(Next, QStringLiteral("small"), false, QStringLiteral("text_muted")), 1);
  Layout->addLayout(NextRow);

  Layout->addWidget(dc::make_label(text::count_of(Summary.OpenCallCount, QStringLiteral("open call")) +
                                       QStringLiteral(" \u00B7 ") +
                                       text::count_of(Summary.ProposalCount, QStringLiteral("proposal")),
                                   QStringLiteral("small"), false, QStringLiteral("text_muted")));
  // Uses the full name, not the shortened label text, and puts the selection into words because
  // colour alone doesn't reach a screen reader.
  setAccessibleName(Summary.Name + QStringLiteral(", ") + text::count_of(Summary.OpenCallCount, QStringLiteral("open call")) +
                    (IsSelected ? QStringLiteral(", selected") : QString()));
}

// The signal can make the dashboard rebuild its tiles, this one included. That works because
// clear_layout defers deletion, so the tile and its organization_id outlive the call.
void OrganizationTile::mousePressEvent(QMouseEvent* Event) {
  Event->accept();
  guarded(QStringLiteral("organisation tile press"), [&] { Q_EMIT Clicked(organization_id); });
}

}  // namespace qz
