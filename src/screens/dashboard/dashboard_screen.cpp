/*
 * Builds the landing screen once, then refills the same cards every time the workspace is read
 * again. Construction lays out the widgets and runs a first refresh; the button, a click on
 * another organisation's tile and later shows go through that same refresh. A refresh gathers
 * tiles and metrics for the selected organisation, redraws them, and then settles whether the
 * error line is visible. Clicks inside the cards come back as signals, which the screen either
 * handles itself or passes on as its own navigation signals.
 */
#include "screens/dashboard/dashboard_screen.h"

#include "core/config.h"
#include "core/font_manager.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "core/registries.h"
#include "core/store_failure.h"
#include "core/theme.h"
#include "errors.h"
#include "repositories/db_location.h"
#include "screens/dashboard/cards.h"
#include "utils/numbers.h"
#include "utils/text.h"
#include "widgets/flow_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace qz {
namespace {

namespace dm = dashboard_metrics;
namespace dc = dashboard_cards;

// The colour is looked up at the call, so a stylesheet string holds the colour that was current
// when the string was built.
QString token(const char* Name) { return ThemeManager::color(QString::fromLatin1(Name)); }

}  // namespace

DashboardScreen::DashboardScreen(QWidget* Parent, const std::optional<QString>& DbPath)
    : QWidget(Parent),
      db_path_(DbPath),
      organization_id_(QString::fromLatin1(organization::DEFAULT_ORGANIZATION_ID)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Has to come before the first refresh, which writes into the cards and labels created here.
  build_ui();
  // A workspace that cannot be read must not keep the main window from opening: the failure
  // is logged and reported, the cards start empty, and "Refresh" tries again.
  guarded(QStringLiteral("the dashboard's first refresh"), [this] { refresh(); });
}

void DashboardScreen::build_ui() {
  auto* Outer = new QVBoxLayout(this);
  Outer->setContentsMargins(0, 0, 0, 0);
  auto* Scroll = new QScrollArea();
  Scroll->setAccessibleName(QStringLiteral("Dashboard"));
  // Lets the content follow the viewport's width; otherwise it would stay at its own size hint
  // when the window is resized.
  Scroll->setWidgetResizable(true);
  Scroll->setFrameShape(QFrame::NoFrame);
  Scroll->setStyleSheet(QStringLiteral("QScrollArea{background:") + token("window") + QStringLiteral(";border:none;}"));
  Outer->addWidget(Scroll);

  auto* Content = new QWidget();
  Content->setStyleSheet(QStringLiteral("background:") + token("window") + QStringLiteral(";"));
  Scroll->setWidget(Content);
  content_layout_ = new QVBoxLayout(Content);
  content_layout_->setContentsMargins(CONTENT_MARGIN, CONTENT_MARGIN, CONTENT_MARGIN, CONTENT_MARGIN);
  content_layout_->setSpacing(CONTENT_SPACING);
  content_layout_->addLayout(build_header());
  store_error_label_ = dc::make_label(QString(), QStringLiteral("small"), false, QStringLiteral("danger"));
  store_error_label_->setObjectName(QStringLiteral("DashboardStoreError"));
  store_error_label_->setWordWrap(true);
  // A hidden widget takes no room in its layout, so the header and the cards close up until there
  // is something to report.
  store_error_label_->hide();
  content_layout_->addWidget(store_error_label_);
  content_layout_->addWidget(build_tile_strip());
  content_layout_->addLayout(build_hero_and_strip());

  recent_proposals_card = new RecentProposalsCard();
  qz::connect(recent_proposals_card, &RecentProposalsCard::ProposalActivated, this,
              [this](int Id) { Q_EMIT OpenProposalRequested(Id); });
  qz::connect(recent_proposals_card, &RecentProposalsCard::OpenLibraryRequested, this,
              [this] { Q_EMIT OpenNewProposalRequested(); });
  content_layout_->addWidget(recent_proposals_card);
  // Takes up the spare height of a tall window, so the cards stay packed at the top instead of
  // spreading apart.
  content_layout_->addStretch(1);
}

QHBoxLayout* DashboardScreen::build_header() {
  auto* Header = new QHBoxLayout();
  Header->setSpacing(10);
  auto* TitleColumn = new QVBoxLayout();
  TitleColumn->setSpacing(0);
  title_label_ = dc::make_label(QStringLiteral("Dashboard"), QStringLiteral("large"), true);
  subtitle_label_ = dc::make_label(QString(), QStringLiteral("small"), false, QStringLiteral("text_muted"));
  subtitle_label_->setObjectName(QStringLiteral("DashboardSubtitle"));
  TitleColumn->addWidget(title_label_);
  TitleColumn->addWidget(subtitle_label_);
  // The title column takes all the spare width, which pushes the button to the right edge.
  Header->addLayout(TitleColumn, 1);

  refresh_button = new QPushButton(QStringLiteral("Refresh"));
  refresh_button->setCursor(Qt::PointingHandCursor);
  refresh_button->setFont(FontManager::create_font(QStringLiteral("small"), true));
  refresh_button->setStyleSheet(QStringLiteral("QPushButton{background:") + token("surface") +
                                QStringLiteral(";color:") + token("text") + QStringLiteral(";border:1px solid ") +
                                token("border") +
                                QStringLiteral(";border-radius:6px;padding:6px 14px;}QPushButton:hover{background:") +
                                token("surface_alt") + QStringLiteral(";}"));
  refresh_button->setToolTip(QStringLiteral("Re-read proposals, calls and documents from disk"));
  qz::connect(refresh_button, &QPushButton::clicked, this, [this] { refresh(); });
  Header->addWidget(refresh_button, 0, Qt::AlignTop);
  return Header;
}

QWidget* DashboardScreen::build_tile_strip() {
  tile_strip = new QWidget();
  tile_layout_ = new widgets::FlowLayout(tile_strip);
  // Stays hidden until render_tiles has at least one tile to put in it.
  tile_strip->hide();
  return tile_strip;
}

QHBoxLayout* DashboardScreen::build_hero_and_strip() {
  auto* Row = new QHBoxLayout();
  Row->setSpacing(CONTENT_SPACING);

  hero_card = new HeroCard();
  qz::connect(hero_card, &HeroCard::RowActivated, this,
              [this](const QString& Kind, int Id) { on_hero_row_activated(Kind, Id); });
  // The card sits in a host with a stretch below it, so it keeps its own height when the status
  // column beside it is taller.
  auto* HeroHost = new QWidget();
  auto* HeroColumn = new QVBoxLayout(HeroHost);
  HeroColumn->setContentsMargins(0, 0, 0, 0);
  HeroColumn->addWidget(hero_card);
  HeroColumn->addStretch(1);
  Row->addWidget(HeroHost, HERO_STRETCH);

  auto* StatusHost = new QWidget();
  StatusHost->setMinimumWidth(dc::STRIP_MIN_WIDTH);
  StatusHost->setMaximumWidth(dc::STRIP_MAX_WIDTH);
  auto* StatusColumn = new QVBoxLayout(StatusHost);
  StatusColumn->setContentsMargins(0, 0, 0, 0);
  StatusColumn->setSpacing(CONTENT_SPACING);
  completeness_card = new CompletenessCard();
  qz::connect(completeness_card, &CompletenessCard::OpenProfileRequested, this,
              [this] { Q_EMIT OpenNgoProfileRequested(); });
  compliance_card = new ComplianceCard();
  qz::connect(compliance_card, &ComplianceCard::OpenDocumentsRequested, this,
              [this] { Q_EMIT OpenNgoProfileRequested(); });
  StatusColumn->addWidget(completeness_card);
  StatusColumn->addWidget(compliance_card);
  StatusColumn->addStretch(1);
  // Never narrower than a card's title band needs: "Documents & compliance" with its "Open" would
  // otherwise be cut at its end.
  StatusHost->setMinimumWidth(std::min(dc::STRIP_MAX_WIDTH, std::max(dc::STRIP_MIN_WIDTH, StatusColumn->minimumSize().width())));
  // Measured only after both cards are in the column, since an empty layout would report no useful
  // width. A column needing 300 gets 300, one needing 200 gets 260, and one needing 400 is held at
  // 360, so the minimum never exceeds the maximum set above.
  Row->addWidget(StatusHost, STRIP_STRETCH);
  return Row;
}

// Asked for on each render, so the setting is looked up again with every refresh. Case and
// surrounding blanks do not matter, and a value outside the known choices falls back to the
// deadlines.
QString DashboardScreen::hero_kind() const {
  const QString Choice = text::strip(AppConfig::load().dashboard_hero).toLower();
  return dm::HERO_CHOICES().contains(Choice) ? Choice : QString::fromUtf8(dm::HERO_DEADLINES);
}

// Throws whatever the gather or the rendering threw, after the screen has been updated to say so.
// The constructor and showEvent therefore call it inside guarded.
void DashboardScreen::refresh() {
  try {
    gather_and_render();
  } catch (...) {
    // The cards show what they show for an empty workspace (or keep the last gather) and the
    // screen says why; the error itself goes on to be logged and reported.
    show_unreadable_store();
    throw;
  }
  // The database was read even so when its folder takes no new file (the stores read such a file
  // as it stands); that nothing can be saved there is said on the screen and logged once, not at
  // every show.
  if (const std::optional<QString> Notice = unwritable_folder_notice()) {
    // Compares with the last text logged: the same notice on ten shows gives one log entry, while
    // a notice with different wording is logged again.
    if (*Notice != logged_notice_) log_exception(QStringLiteral("the dashboard's refresh"), *Notice + QLatin1Char('\n'));
    logged_notice_ = *Notice;
    store_error_label_->setText(*Notice);
    store_error_label_->show();
    return;
  }
  // Forgetting the notice once the folder is writable means that the same problem, if it returns
  // later, is logged as a new one.
  logged_notice_.clear();
  store_error_label_->hide();
}

std::optional<QString> DashboardScreen::unwritable_folder_notice() const {
  // The path as the gather took it, without making any folder for it.
  const QString DbPath = db_path_ && !db_path_->isEmpty() ? *db_path_ : db_location::preferences_db_path();
  const std::optional<store_failure::Explanation> Why = store_failure::unwritable_folder(DbPath);
  if (!Why) return std::nullopt;
  return store_failure::message(QStringLiteral("Quillora cannot save to"), *Why,
                                QStringLiteral("The dashboard shows what the database holds; press Refresh once the "
                                               "folder can be written again."));
}

void DashboardScreen::show_unreadable_store() {
  // No metrics means no gather has succeeded yet, so the cards are drawn empty. After an earlier
  // success they are left alone and go on showing the last data under the error line.
  if (!metrics_) {
    render_tiles({});
    render(DashboardMetrics{});
    // Must follow render, which would otherwise leave "0 open calls" standing as if the database
    // had been read.
    subtitle_label_->clear();
  }
  store_error_label_->setText(
      QStringLiteral("Quillora could not read its database (%1), so the dashboard cannot show your proposals and "
                     "calls. Nothing was changed. Check that the data folder exists and can be read, then press "
                     "Refresh.")
          .arg(shown_path(db_location::store_path(db_path_))));
  store_error_label_->show();
}

void DashboardScreen::gather_and_render() {
  DashboardRefresh Refresh = DashboardMetricsBuilder(db_path_).refresh(organization_id_);
  // The gather's answer decides which organisation is current, whatever was asked for. It is
  // stored before the tiles are built because render_tiles compares each tile with it to mark the
  // selected one.
  organization_id_ = Refresh.Metrics.OrganizationId;
  render_tiles(Refresh.Tiles);
  metrics_ = std::move(Refresh.Metrics);
  render(*metrics_);
  // Reached only when both gathering and rendering went through; until then showEvent does not
  // refresh by itself.
  has_refreshed_ = true;
}

void DashboardScreen::render(const DashboardMetrics& Metrics) {
  subtitle_label_->setText(subtitle_for(Metrics));
  // The hero shows the first few rows of its kind; the subtitle still counts every open call.
  const auto Rows = Metrics.hero_rows(hero_kind());
  // The rows come as a variant, and the alternative it holds picks the hero's mode, so the setting
  // is not tested a second time here.
  if (const auto* Proposals = std::get_if<std::vector<ProposalRow>>(&Rows)) {
    hero_card->show_proposals(*Proposals);
  } else {
    hero_card->show_deadlines(std::get<std::vector<DeadlineRow>>(Rows));
  }
  completeness_card->set_completeness(Metrics.Completeness);
  compliance_card->set_rows(Metrics.Compliance);
  recent_proposals_card->set_rows(Metrics.RecentProposals);
}

// Joins the organisation's name, the number of open calls and at most the first two currency
// totals. With two open calls and totals in three currencies there are four parts: the name, "2
// open calls" and two amounts.
QString DashboardScreen::subtitle_for(const DashboardMetrics& Metrics) {
  QStringList Parts{Metrics.OrganizationName};
  const auto OpenCalls = static_cast<qint64>(Metrics.Deadlines.size());
  Parts << (OpenCalls == 1 ? QStringLiteral("1 open call") : QString::number(OpenCalls) + QStringLiteral(" open calls"));
  // Each currency is a part of its own: amounts are never summed across currencies.
  for (std::size_t I = 0; I < std::min<std::size_t>(Metrics.Pipeline.size(), 2); ++I) {
    const PipelineTotal& Total = Metrics.Pipeline[I];
    Parts << Total.CurrencyCode + QLatin1Char(' ') + numbers::group_int(numbers::round_to_int(Total.Amount)) +
                 QStringLiteral(" requested");
  }
  // An empty name is dropped here, so the line does not begin with a separator.
  Parts.removeAll(QString());
  return Parts.join(QStringLiteral(" \u00B7 "));
}

void DashboardScreen::render_tiles(const std::vector<OrganizationSummary>& Tiles) {
  // This can run while a tile is still emitting Clicked, since a selection refreshes at once. It
  // relies on clear_layout deleting the old tiles later; deleting them on the spot would destroy
  // the sender in the middle of its own signal.
  dc::clear_layout(tile_layout_);
  if (Tiles.empty()) {
    tile_strip->hide();
    return;
  }
  for (const OrganizationSummary& Summary : Tiles) {
    // A tile's selected state is fixed at construction, so moving the selection means building the
    // tiles anew.
    auto* Tile = new OrganizationTile(Summary, Summary.OrganizationId == organization_id_);
    qz::connect(Tile, &OrganizationTile::Clicked, this,
                [this](const QString& Id) { on_organization_selected(Id); });
    tile_layout_->addWidget(Tile);
  }
  tile_strip->show();
}

void DashboardScreen::on_organization_selected(const QString& OrganizationId) {
  if (OrganizationId == organization_id_) return;
  // Set before the refresh, because the gather reads the organisation from this field.
  organization_id_ = OrganizationId;
  refresh();
}

// The id is a call's or a proposal's depending on the kind, so the kind must be checked first; a
// row of any other kind does nothing.
void DashboardScreen::on_hero_row_activated(const QString& RowKind, int RowId) {
  if (RowKind == QStringLiteral("call")) {
    Q_EMIT OpenGrantCallRequested(RowId);
  } else if (RowKind == QStringLiteral("proposal")) {
    Q_EMIT OpenProposalRequested(RowId);
  }
}

void DashboardScreen::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // Guarded because an exception must not escape from a Qt event handler. After a failed first
  // refresh a show does not retry; the button still does.
  guarded(QStringLiteral("the dashboard's refresh on show"), [this] {
    if (has_refreshed_) refresh();
  });
}

QString DashboardScreen::current_organization_id() const { return organization_id_; }

QList<OrganizationTile*> DashboardScreen::organization_tiles() const {
  // Read from the widget tree, so there is no separate list of tiles to keep in step with
  // render_tiles.
  return tile_strip->findChildren<OrganizationTile*>();
}

}  // namespace qz

namespace qz::dashboard_screen {
void register_screen() { registries::register_screen<DashboardScreen>(QStringLiteral("Dashboard")); }
}  // namespace qz::dashboard_screen
