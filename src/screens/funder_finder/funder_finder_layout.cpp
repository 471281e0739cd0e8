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

QString color(const char* Token) { return theme::COLORS()[QString::fromLatin1(Token)]; }

}  // namespace

void FunderFinderScreen::build_ui() {
  using widgets_common::make_button;
  auto* Outer = new QVBoxLayout(this);
  Outer->setContentsMargins(16, 16, 16, 16);
  Outer->setSpacing(8);

  status_label = new QLabel(QString(), this);
  status_label->setTextFormat(Qt::PlainText);
  status_label->setWordWrap(true);
  status_label->setFont(FontManager::create_font(QStringLiteral("medium")));
  status_label->setStyleSheet(QStringLiteral("color:") + color("text") + QStringLiteral(";"));
  status_label->setAccessibleName(QStringLiteral("Fund match status"));
  Outer->addWidget(status_label);

  auto* Actions = new QHBoxLayout;
  Actions->setContentsMargins(0, 0, 0, 0);
  Actions->setSpacing(8);
  open_profile_button = make_button(tr("Open Profile"), QStringLiteral("primary"));
  open_profile_button->setAccessibleName(QStringLiteral("Open Profile"));
  open_settings_button = make_button(tr("Open Settings"), QStringLiteral("secondary"));
  open_settings_button->setAccessibleName(QStringLiteral("Open Settings"));
  find_again_button = make_button(tr("Find again"), QStringLiteral("ghost"));
  find_again_button->setAccessibleName(QStringLiteral("Find funds again"));
  find_again_button->setToolTip(tooltip_text::from_plain(tr("Read the open-funds list again")));
  start_fresh_button = make_button(tr("Start fresh…"), QStringLiteral("ghost"));
  start_fresh_button->setAccessibleName(QStringLiteral("Start fresh"));
  start_fresh_button->setToolTip(tooltip_text::from_plain(tr("Delete the proposals and the Funders data, after a backup")));
  Actions->addWidget(open_profile_button);
  Actions->addWidget(open_settings_button);
  Actions->addStretch(1);
  Actions->addWidget(find_again_button);
  Actions->addWidget(start_fresh_button);
  Outer->addLayout(Actions);

  list_header = new QFrame(this);
  list_header->setObjectName(QStringLiteral("FundListHeader"));
  list_header->setAttribute(Qt::WA_StyledBackground, true);
  list_header->setStyleSheet(stylesheet::accent_band_stylesheet(QStringLiteral("FundListHeader"), stylesheet::RADIUS_CONTROL));
  auto* Band = new QHBoxLayout(list_header);
  Band->setContentsMargins(12, 8, 12, 8);
  Band->setSpacing(8);
  filter_input = new QLineEdit(list_header);
  filter_input->setPlaceholderText(tr("Filter by fund, funder or topic"));
  filter_input->setAccessibleName(QStringLiteral("Filter funds"));
  filter_input->setClearButtonEnabled(true);
  sort_label = new QLabel(tr("Sort"), list_header);
  sort_label->setTextFormat(Qt::PlainText);
  sort_label->setFont(FontManager::create_font(QStringLiteral("small")));
  sort_label->setStyleSheet(QStringLiteral("color:") + color("text") + QStringLiteral("; background:transparent;"));
  sort = new QComboBox(list_header);
  sort->setAccessibleName(QStringLiteral("Sort funds"));
  sort->addItem(tr("All"), funder_match::SORT_ALL);
  sort->addItem(tr("Application opened"), QStringLiteral("opened"));
  sort->addItem(tr("Last date to apply"), QStringLiteral("deadline"));
  sort->addItem(tr("Fund"), QStringLiteral("fund"));
  sort->addItem(tr("Duration"), QStringLiteral("duration"));
  sort->setCurrentIndex(sort->findData(QStringLiteral("opened")));
  sort_label->setBuddy(sort);
  Band->addWidget(filter_input, 1);
  Band->addWidget(sort_label);
  Band->addWidget(sort);
  Outer->addWidget(list_header);

  count_label = new QLabel(QString(), this);
  count_label->setTextFormat(Qt::PlainText);
  count_label->setFont(FontManager::create_font(QStringLiteral("small")));
  count_label->setStyleSheet(QStringLiteral("color:") + color("text_muted") + QStringLiteral(";"));
  Outer->addWidget(count_label);

  auto* Scroll = new QScrollArea(this);
  Scroll->setWidgetResizable(true);
  Scroll->setFrameShape(QFrame::NoFrame);
  Scroll->setAccessibleName(QStringLiteral("Open calls"));
  Scroll->setStyleSheet(QStringLiteral("QScrollArea{background:") + color("window") + QStringLiteral(";border:none;}"));
  list_host = new QWidget;
  // The window ground for the list and everything in it, and the look of every fund row: a hairline
  // divider at the bottom, the alternate ground on every second row, the hover ground, and the
  // two lines' colours on a transparent ground.
  list_host->setStyleSheet(QStringLiteral("*{background:") + color("window") + QStringLiteral(";}") +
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
  list_layout = new QVBoxLayout(list_host);
  list_layout->setContentsMargins(0, 8, 0, 0);
  list_layout->setSpacing(0);
  list_layout->addStretch(1);
  Scroll->setWidget(list_host);
  Outer->addWidget(Scroll, 1);

  qz::connect(open_profile_button, &QPushButton::clicked, this, [this] { Q_EMIT OpenProfileRequested(); });
  qz::connect(open_settings_button, &QPushButton::clicked, this, [this] { Q_EMIT OpenSettingsRequested(); });
  qz::connect(find_again_button, &QPushButton::clicked, this, [this] { find_again(); });
  qz::connect(start_fresh_button, &QPushButton::clicked, this, [this] { start_fresh(); });
  qz::connect(filter_input, &QLineEdit::textChanged, this, [this] { render_rows(); });
  qz::connect(sort, &QComboBox::currentIndexChanged, this, [this](int Index) { on_sort_changed(Index); });
}

}  // namespace qz
