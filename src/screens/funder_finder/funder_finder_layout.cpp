/*
 * Builds the screen's lasting widgets and wires their signals; rows and message texts are filled
 * in by the other methods. From top to bottom stand the status line, the action buttons, the band
 * with filter and sort, the count, and the scrolling list. The list host carries one style sheet
 * for the rows, matched through the object names and properties make_row sets, and its layout ends
 * in a stretch the row code relies on. Signals are connected last, so setting the starting values
 * runs no handler on a half-built screen.
 */
#include "screens/funder_finder/funder_finder_screen.h"

#include "core/font_manager.h"
#include "core/qt_connect.h"
#include "core/stylesheet.h"
#include "core/theme.h"
#include "screens/ngo_profile/widgets_common.h"
#include "widgets/tooltip_text.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qz {
namespace {

// The colour is written into the sheet's text, so a sheet keeps the theme's value from the moment
// it was built.
QString color(const char* Token) { return theme::COLORS()[QString::fromLatin1(Token)]; }

}  // namespace

// Meant to run once for a screen: a widget accepts one layout, and a second run would overwrite
// the member pointers.
void FunderFinderScreen::build_ui() {
  using widgets_common::make_button;
  auto* Outer = new QVBoxLayout(this);
  Outer->setContentsMargins(16, 16, 16, 16);
  Outer->setSpacing(8);

  status_label_ = new QLabel(QString(), this);
  // Left to itself a QLabel guesses whether its text is markup; plain text shows characters such
  // as < as they are.
  status_label_->setTextFormat(Qt::PlainText);
  status_label_->setWordWrap(true);
  status_label_->setFont(FontManager::create_font(QStringLiteral("medium")));
  status_label_->setStyleSheet(QStringLiteral("color:") + color("text") + QStringLiteral(";"));
  status_label_->setAccessibleName(QStringLiteral("Fund match status"));
  Outer->addWidget(status_label_);

  auto* Actions = new QHBoxLayout;
  Actions->setContentsMargins(0, 0, 0, 0);
  Actions->setSpacing(8);
  open_profile_button_ = make_button(tr("Open Profile"), QStringLiteral("primary"));
  open_profile_button_->setAccessibleName(QStringLiteral("Open Profile"));
  open_settings_button_ = make_button(tr("Open Settings"), QStringLiteral("secondary"));
  open_settings_button_->setAccessibleName(QStringLiteral("Open Settings"));
  find_again_button_ = make_button(tr("Find again"), QStringLiteral("ghost"));
  find_again_button_->setAccessibleName(QStringLiteral("Find funds again"));
  find_again_button_->setToolTip(tooltip_text::from_plain(tr("Read the open-funds list again")));
  start_fresh_button_ = make_button(tr("Start fresh…"), QStringLiteral("ghost"));
  start_fresh_button_->setAccessibleName(QStringLiteral("Start fresh"));
  start_fresh_button_->setToolTip(tooltip_text::from_plain(tr("Delete the proposals and the Funders data, after a backup")));
  Actions->addWidget(open_profile_button_);
  Actions->addWidget(open_settings_button_);
  Actions->addStretch(1);
  Actions->addWidget(find_again_button_);
  Actions->addWidget(start_fresh_button_);
  // Joining the outer layout hands the buttons to this screen as their parent, which then owns and
  // deletes them.
  Outer->addLayout(Actions);

  list_header_ = new QFrame(this);
  // This name must equal the one given to accent_band_stylesheet below, or the band's rule matches
  // nothing.
  list_header_->setObjectName(QStringLiteral("FundListHeader"));
  list_header_->setAttribute(Qt::WA_StyledBackground, true);
  list_header_->setStyleSheet(stylesheet::accent_band_stylesheet(QStringLiteral("FundListHeader"), stylesheet::RADIUS_CONTROL));
  auto* Band = new QHBoxLayout(list_header_);
  Band->setContentsMargins(12, 8, 12, 8);
  Band->setSpacing(8);
  filter_input_ = new QLineEdit(list_header_);
  filter_input_->setPlaceholderText(tr("Filter by fund, funder or topic"));
  filter_input_->setAccessibleName(QStringLiteral("Filter funds"));
  filter_input_->setClearButtonEnabled(true);
  sort_label_ = new QLabel(tr("Sort"), list_header_);
  sort_label_->setTextFormat(Qt::PlainText);
  sort_label_->setFont(FontManager::create_font(QStringLiteral("small")));
  // The transparent ground lets the band's own colour show behind the word.
  sort_label_->setStyleSheet(QStringLiteral("color:") + color("text") + QStringLiteral("; background:transparent;"));
  sort_ = new QComboBox(list_header_);
  sort_->setAccessibleName(QStringLiteral("Sort funds"));
  // The second argument is the key render_rows passes to sort_funds. The captions are translated,
  // so code must go by the key and not by the text shown.
  sort_->addItem(tr("All"), funder_match::SORT_ALL);
  sort_->addItem(tr("Application opened"), QStringLiteral("opened"));
  sort_->addItem(tr("Last date to apply"), QStringLiteral("deadline"));
  sort_->addItem(tr("Fund"), QStringLiteral("fund"));
  sort_->addItem(tr("Duration"), QStringLiteral("duration"));
  // Found by key rather than by position, so entries can be reordered without changing the
  // starting sort. With the order above it selects index 1; without this line the combo box would
  // stay on index 0, its first entry.
  sort_->setCurrentIndex(sort_->findData(QStringLiteral("opened")));
  sort_label_->setBuddy(sort_);
  // The stretch of 1 gives the filter the spare width, while the label and the sort box keep their
  // natural size.
  Band->addWidget(filter_input_, 1);
  Band->addWidget(sort_label_);
  Band->addWidget(sort_);
  Outer->addWidget(list_header_);

  count_label_ = new QLabel(QString(), this);
  count_label_->setTextFormat(Qt::PlainText);
  count_label_->setFont(FontManager::create_font(QStringLiteral("small")));
  count_label_->setStyleSheet(QStringLiteral("color:") + color("text_muted") + QStringLiteral(";"));
  Outer->addWidget(count_label_);

  auto* Scroll = new QScrollArea(this);
  // The host follows the viewport's width, so the rows fill it and their labels shorten to fit.
  Scroll->setWidgetResizable(true);
  Scroll->setFrameShape(QFrame::NoFrame);
  Scroll->setAccessibleName(QStringLiteral("Open calls"));
  Scroll->setStyleSheet(QStringLiteral("QScrollArea{background:") + color("window") + QStringLiteral(";border:none;}"));
  // Made without a parent; setWidget below passes it to the scroll area, which deletes it.
  list_host_ = new QWidget;
  // The window ground for the list and everything in it, and the look of every fund row: a hairline
  // divider at the bottom, the alternate ground on every second row, the hover ground, and the
  // two lines' colours on a transparent ground.
  list_host_->setStyleSheet(QStringLiteral("*{background:") + color("window") + QStringLiteral(";}") +
                           QStringLiteral("#FundRow{background:") + color("surface") +
                           QStringLiteral("; border:none; border-bottom:1px solid ") + color("border") +
                           QStringLiteral(";}#FundRow[alternate=\"true\"]{background:") + color("accent_soft") +
                           QStringLiteral(";}#FundRow:hover{background:") + color("surface_alt") +
                           QStringLiteral(";}#FundRowTitle{color:") + color("text") +
                           QStringLiteral("; background:transparent;}#FundRowWho{color:") + color("text_muted") +
                           QStringLiteral("; background:transparent;}") +
                           // The rows' two buttons look as make_button draws them, from this one sheet.
                           widgets_common::button_style_sheet(QStringLiteral("link"),
                                                              QStringLiteral("QPushButton[FunderAction=\"website\"]")) +
                           widgets_common::button_style_sheet(QStringLiteral("secondary"),
                                                              QStringLiteral("QPushButton[FunderAction=\"intake\"]")));
  list_layout_ = new QVBoxLayout(list_host_);
  list_layout_->setContentsMargins(0, 8, 0, 0);
  // No gap between rows: the hairline under each one is the divider.
  list_layout_->setSpacing(0);
  // This stretch stays the last item for good. Rows are inserted in front of it, at count() - 1,
  // and the loops that empty the list stop when one item is left. It also keeps a short list at
  // the top. Another item added after it would break both.
  list_layout_->addStretch(1);
  Scroll->setWidget(list_host_);
  // The list takes the height the widgets above leave over.
  Outer->addWidget(Scroll, 1);

  // These two buttons just emit; changing the page is left to whoever listens.
  qz::connect(open_profile_button_, &QPushButton::clicked, this, [this] { Q_EMIT OpenProfileRequested(); });
  qz::connect(open_settings_button_, &QPushButton::clicked, this, [this] { Q_EMIT OpenSettingsRequested(); });
  qz::connect(find_again_button_, &QPushButton::clicked, this, [this] { find_again(); });
  qz::connect(start_fresh_button_, &QPushButton::clicked, this, [this] { start_fresh(); });
  // Each keystroke filters the rows already held, with no refresh and no database read. The
  // handler ignores the text it is sent, because render_rows takes it from the field.
  qz::connect(filter_input_, &QLineEdit::textChanged, this, [this] { render_rows(); });
  qz::connect(sort_, &QComboBox::currentIndexChanged, this, [this](int Index) { on_sort_changed(Index); });
}

}  // namespace qz
