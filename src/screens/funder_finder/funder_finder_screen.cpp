/*
 * Builds the Funders screen from its options and handles the events that make it read or redraw.
 * The constructor fills every collaborator from an option or a default and then lays out the
 * widgets; the first list comes later, when showEvent calls refresh. Changing the organisation or
 * asking to find again first makes the work under way stale and then refreshes. The free functions
 * at the end shape link captions, open links and fill text templates for this screen and its reset
 * dialog.
 */
#include "screens/funder_finder/funder_finder_screen.h"
#include "core/guarded.h"

#include "core/app_paths.h"
#include "core/background_task.h"
#include "core/locale_service.h"
#include "core/qt_connect.h"
#include "core/region_detect.h"
#include "core/registries.h"
#include "core/theme.h"
#include "models/organization.h"
#include "utils/text.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QShowEvent>
#include <QUrl>

namespace qz {
namespace {

QString default_organization() { return QString::fromLatin1(organization::DEFAULT_ORGANIZATION_ID); }

// A given folder wins, then a folder beside the given database, then the app's data folder. A
// DbPath of "/tmp/a/t.db" gives "/tmp/a/fund_calls", so a screen on its own database keeps its
// saved pages next to it.
QString cache_folder(const FunderFinderOptions& Options) {
  if (Options.CacheDir) return *Options.CacheDir;
  if (Options.DbPath) return QDir(QFileInfo(*Options.DbPath).absolutePath()).filePath(QStringLiteral("fund_calls"));
  return QDir(app_paths::data_dir_path()).filePath(QStringLiteral("fund_calls"));
}

// Takes the screen's own database path, calls repository and cache, so the reset works on the same
// data the screen lists.
std::shared_ptr<const Reset> default_reset(const std::optional<QString>& DbPath, const GrantCallRepository& Calls,
                                           const FundCallCache& Cache) {
  return std::make_shared<WorkspaceReset>(ProposalRepository(DbPath), Calls, BudgetRepository(DbPath), Cache);
}

}  // namespace

// Members are initialised in the order the class declares them, so calls_ and cache_ must stay
// declared before reset_, whose default is made from them. Most options are tested only for
// presence, so an empty FetchPage is kept as given; an empty OrganizationId or a null Reset still
// falls back to the default.
FunderFinderScreen::FunderFinderScreen(QWidget* Parent, FunderFinderOptions Options)
    : QWidget(Parent),
      profiles_(Options.DbPath),
      calls_(Options.DbPath),
      organization_id_(Options.OrganizationId && !Options.OrganizationId->isEmpty() ? *Options.OrganizationId
                                                                                    : default_organization()),
      settings_reader_(Options.SettingsReader ? *Options.SettingsReader : &FunderFinderScreen::read_live_settings),
      open_url_(Options.OpenUrl ? *Options.OpenUrl : &funder_finder_screen::default_open_url),
      catalog_(Options.Catalog),
      detect_territory_(Options.DetectTerritory ? *Options.DetectTerritory
                                               : [] { return region_detect::detect_territory(); }),
      fetch_page_(Options.FetchPage ? *Options.FetchPage
                                   : Fetch([](const QString& Url) -> FetchResult { return fund_scrape::fetch_page(Url); })),
      feed_sources_(Options.FeedSources ? *Options.FeedSources : fund_feed::default_feed_sources()),
      cache_(cache_folder(Options)),
      feed_cache_(cache_folder(Options)),
      reset_(Options.Reset && *Options.Reset ? *Options.Reset : default_reset(Options.DbPath, calls_, cache_)),
      confirm_reset_(Options.ConfirmReset ? *Options.ConfirmReset
                                         : std::function<bool(const ResetPlan&)>(
                                               [this](const ResetPlan& Plan) { return ask_to_reset(Plan); })),
      reset_preflight_([] { return QString(); }) {
  setObjectName(QStringLiteral("FunderFinderScreen"));
  // A QWidget subclass doesn't paint a style sheet background without this attribute. The sheet
  // below selects by object name, so child widgets don't take the colour.
  setAttribute(Qt::WA_StyledBackground, true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setStyleSheet(QStringLiteral("#FunderFinderScreen{background:") + theme::COLORS()[QStringLiteral("window")] +
                QStringLiteral(";}"));
  build_ui();
}

// The workers read only their own copies, but a running thread must never be destroyed and
// nothing may outlive the screen: they are cancelled and joined before anything else goes.
FunderFinderScreen::~FunderFinderScreen() { background::cancel_and_join(this); }

std::pair<QString, QString> FunderFinderScreen::read_live_settings() {
  const LocaleService& Locale = LocaleService::instance();
  return {Locale.territory(), Locale.region_source()};
}

// No profile, an empty country and one made only of blanks all come back as an empty string.
QString FunderFinderScreen::profile_country() const {
  const auto Profile = profiles_.get_by_organization(organization_id_);
  if (!Profile || Profile->Country.isEmpty()) return {};
  return text::strip(Profile->Country);
}

QString FunderFinderScreen::status_text() const { return status_label_->text(); }

// True while any of the three kinds of worker runs: the region lookup, the listings' read or a
// call page's read. The start-fresh button is disabled for that time.
bool FunderFinderScreen::IsBusy() const { return is_detecting_ || is_loading_feed_ || IsScraping(); }

// An empty function is swapped for one that returns "", because start_fresh calls the preflight
// without a check. Calling an empty std::function throws, and start_fresh would take that as a
// reason to block.
void FunderFinderScreen::set_reset_preflight(ResetPreflight Preflight) {
  reset_preflight_ = Preflight ? std::move(Preflight) : ResetPreflight([] { return QString(); });
}

void FunderFinderScreen::set_organization(const QString& OrganizationId) {
  const QString Id = OrganizationId.isEmpty() ? default_organization() : OrganizationId;
  // Compared after the default is filled in, so passing "" while the default organisation is
  // already shown changes nothing.
  if (Id == organization_id_) return;
  organization_id_ = Id;
  // Must come before the refresh, so that results still on their way for the former organisation
  // are dropped instead of landing in the new list.
  invalidate_work();
  if (has_built_) refresh();
}

// Refreshes on every show, not only the first, so a profile or region changed on another screen is
// picked up on return.
void FunderFinderScreen::showEvent(QShowEvent* Event) {
  guarded(QStringLiteral("Funders: show"), [&] {
    QWidget::showEvent(Event);
    refresh();
  });
}

void FunderFinderScreen::find_again() {
  // Has to run first, since it is the refresh after it that reads the listings again.
  restart_reading();
  refresh();
}

}  // namespace qz

namespace qz::funder_finder_screen {

void register_screen() { registries::register_screen<FunderFinderScreen>(QStringLiteral("FunderFinder")); }

// The path "/grants/open-call_2025/" loses its last slash, keeps "open-call_2025" and becomes
// "open call 2025". A label of 42 code points stays whole; one of 43 is cut to 39 plus the
// ellipsis, so a shortened label has at most 40.
QString detail_label(const QString& Url) {
  QString Path = fund_scrape::detail::path_of(Url);
  while (Path.endsWith(QLatin1Char('/'))) Path.chop(1);
  // With no slash left lastIndexOf gives -1, so the whole path is taken; an empty path gives an
  // empty label and falls through to the host.
  QString Label = Path.mid(Path.lastIndexOf(QLatin1Char('/')) + 1);
  Label.replace(QLatin1Char('-'), QLatin1Char(' ')).replace(QLatin1Char('_'), QLatin1Char(' '));
  Label = text::strip(Label);
  if (text::code_point_length(Label) > 42) Label = text::rstrip(text::cut(Label, 39)) + QStringLiteral("…");
  if (!Label.isEmpty()) return Label;
  const QString Host = fund_scrape::detail::host(Url);
  return Host.isEmpty() ? Url : Host;
}

bool is_http_url(const QString& Url) {
  const QString Scheme = fund_scrape::detail::scheme_of(Url);
  return Scheme == QLatin1String("http") || Scheme == QLatin1String("https");
}

void default_open_url(const QString& Url) { QDesktopServices::openUrl(QUrl(Url)); }

// Names are given with their braces, and the first name in Values that matches wins. For "{count}
// open funds" with "{count}" as "3", the match at 0 writes "3" and moves At by 7, then the rest is
// copied character by character. A placeholder without a value is copied as it stands. No name may
// be empty, since At would then never move.
QString fill(const QString& Template, const std::vector<std::pair<QString, QString>>& Values) {
  QString Out;
  qsizetype At = 0;
  while (At < Template.size()) {
    bool IsReplaced = false;
    if (Template.at(At) == QLatin1Char('{')) {
      for (const auto& [Name, Value] : Values) {
        if (QStringView(Template).mid(At).startsWith(Name)) {
          Out += Value;
          At += Name.size();
          IsReplaced = true;
          break;
        }
      }
    }
    if (!IsReplaced) Out += Template.at(At++);
  }
  return Out;
}

}  // namespace qz::funder_finder_screen
