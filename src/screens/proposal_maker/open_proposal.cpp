#include "screens/proposal_maker/open_proposal.h"

#include <QHash>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include "core/background_task.h"
#include "core/crash_logger.h"
#include "core/db.h"
#include "core/qt_connect.h"
#include "core/store_failure.h"
#include "repositories/budget_repository.h"
#include "repositories/grant_call_repository.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/background_save.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "services/document/cover_fit.h"
#include "services/document/print_layout.h"
#include "services/document/section_move.h"
#include "services/import/plan/plan.h"
#include "services/import/plan/template.h"
#include "services/templates/section_visuals.h"
#include "services/visuals/store.h"
#include "utils/dates.h"
#include "utils/text.h"

#include <utility>

// The open proposal's record, its opening and closing, its workers, its sections and its page.
// Its saves are in open_proposal_saving.cpp, its import plan in open_proposal_plan.cpp, its budget
// and the other named writes of its stores in open_proposal_stores.cpp.

namespace qz {

using namespace proposal_maker_screen;
using store_failure::briefly;

namespace {

// Existing followed by each name of Added that is not the same section as one already listed.
// Two names are the same section when their key sets meet, so a name is known when one of its
// keys is among the keys of the names listed.
QStringList merged_custom_names(const QStringList& Existing, const QStringList& Added) {
  QStringList Out = Existing;
  QSet<QString> ListedKeys;
  for (const QString& Listed : Existing) ListedKeys.unite(proposal_sections::section_keys(Listed));
  for (const QString& Name : Added) {
    const QSet<QString> Keys = proposal_sections::section_keys(Name);
    if (Keys.intersects(ListedKeys)) continue;
    Out << Name;
    ListedKeys.unite(Keys);
  }
  return Out;
}

}  // namespace

OpenProposal::OpenProposal(Stores Given, QObject* Parent)
    : QObject(Parent),
      profiles_(std::move(Given.Profiles)),
      grant_calls_(std::move(Given.GrantCalls)),
      proposals_(std::move(Given.Proposals)),
      budgets_(std::move(Given.Budgets)),
      visuals_(std::move(Given.Visuals)),
      organization_id_(QString::fromLatin1(organization::DEFAULT_ORGANIZATION_ID)),
      clock_(Given.Now ? std::move(Given.Now) : std::function<QDateTime()>([] { return QDateTime::currentDateTime(); })) {
  save_timer_ = new QTimer(this);
  save_timer_->setSingleShot(true);
  // The saves of the timers write on a worker: a disk that other programs keep busy must not
  // freeze the window while a batch writes or the writer types. A failure is said by SaveFailed;
  // the next tick tries again.
  auto TimedSave = [this] { queue_timed_save(); };
  qz::connect(save_timer_, &QTimer::timeout, this, TimedSave);
  forced_save_timer_ = new QTimer(this);
  // The forced save stores what is not stored yet: with nothing changed it writes nothing, so a
  // proposal that is only read (in a data folder that takes no change, say) never fails a save.
  qz::connect(forced_save_timer_, &QTimer::timeout, this, [this] {
    if (has_unsaved_changes()) {
      queue_timed_save();
    } else if (is_save_failing_) {
      // A failure with nothing left to store is over: the banner and the status say what waits.
      is_save_failing_ = false;
      save_failure_.clear();
      Q_EMIT Saved();
    }
  });
  forced_save_timer_->start(FORCED_AUTOSAVE_INTERVAL_MS);
}

OpenProposal::~OpenProposal() {
  // A running thread is never destroyed and none outlives its proposal: each is cancelled and
  // joined.
  release_workers();
  // A version asked for is kept even when the screen goes without its close, quietly: what
  // listens may be gone already.
  blockSignals(true);
  // A save under way is waited for; one still waiting for a database another program holds
  // gives up at once, so the window never waits out the other program. What it would have
  // stored stays unsaved, and the log says so.
  give_up_background_save();
  // Each waits a moment for a held database; once one could not be kept, neither can the others.
  std::vector<WaitingVersion> Versions = std::exchange(unkept_versions_, {});
  for (WaitingVersion& Version : std::exchange(waiting_versions_, {})) Versions.push_back(std::move(Version));
  for (const WaitingVersion& Version : Versions)
    if (!store_waiting_version(Version)) break;
}


void OpenProposal::attach_document(QTextDocument& Document, HtmlMakerSource Html) {
  document_ = &Document;
  html_ = std::move(Html);
}

// ---- The record and what it is written for -------------------------------------------------

void OpenProposal::change_record(const std::function<void(Proposal&)>& Change) {
  if (!record_) return;
  Change(*record_);
  note_changed();
  Q_EMIT RecordChanged();
}

void OpenProposal::note_changed() {
  // What a load does to the record is read again at every opening: it is no change to store.
  if (!is_loading_) ++change_count_;
}

void OpenProposal::retitle(const QString& Title) {
  change_record([&](Proposal& Record) { Record.Title = Title; });
}

void OpenProposal::set_header_footer(const QString& Header, const QString& Footer, bool ShowPageNumbers) {
  change_record([&](Proposal& Record) {
    Record.HeaderText = Header;
    Record.FooterText = Footer;
    Record.ShowPageNumbers = ShowPageNumbers;
  });
}

void OpenProposal::keep_source_formatting(bool Keep) {
  change_record([&](Proposal& Record) { Record.PreserveSourceFormatting = Keep; });
}

void OpenProposal::set_theme(const QString& Name, const PageMargins& Margins) {
  change_record([&](Proposal& Record) {
    Record.ThemeName = Name;
    copy_group<PageMargins>(Record, Margins);
  });
}

void OpenProposal::apply_template(const QString& TemplateId, const QString& ThemeName, const PageMargins& Margins,
                                  const QString& Header, const QString& Footer,
                                  const QStringList& CustomSectionNames) {
  change_record([&](Proposal& Record) {
    Record.PreserveSourceFormatting = false;
    Record.ThemeName = ThemeName;
    copy_group<PageMargins>(Record, Margins);
    if (Record.HeaderText.isEmpty()) Record.HeaderText = Header;
    if (Record.FooterText.isEmpty()) Record.FooterText = Footer;
    Record.ShowPageNumbers = true;
    Record.TemplateId = TemplateId;
    Record.CustomSectionNames = CustomSectionNames;
  });
}

void OpenProposal::add_custom_section(const QString& Name) {
  change_record([&](Proposal& Record) { Record.CustomSectionNames << Name; });
}

void OpenProposal::set_import_kind(const QString& Kind) {
  change_record([&](Proposal& Record) { Record.ImportKind = Kind; });
}

void OpenProposal::set_text_html(const QString& Html) {
  change_record([&](Proposal& Record) { Record.ContentHtml = Html; });
}

std::optional<GrantCall> OpenProposal::linked_call_of(const Proposal& Record) const {
  if (!Record.GrantCallId || *Record.GrantCallId == 0) return std::nullopt;
  return grant_calls_->get_by_id(*Record.GrantCallId);
}

bool OpenProposal::link_grant_call(std::optional<std::int64_t> CallId) {
  grant_call_ = CallId ? grant_calls_->get_by_id(*CallId) : std::nullopt;
  if (!record_) return true;
  record_->GrantCallId = CallId;
  if (grant_call_ && !grant_call_->DonorName.isEmpty()) record_->DonorName = grant_call_->DonorName;
  note_changed();
  Q_EMIT RecordChanged();
  return save();
}

void OpenProposal::select_organization(const QString& OrganizationId) {
  organization_id_ = OrganizationId;
  profile_ = briefly([&] { return profiles_->get_or_create(OrganizationId); });
}

void OpenProposal::reload_profile() {
  profile_ = briefly([&] { return profiles_->get_or_create(organization_id_); });
}

void OpenProposal::reload_context() {
  reload_profile();
  if (record_ && record_->GrantCallId) grant_call_ = grant_calls_->get_by_id(*record_->GrantCallId);
  Q_EMIT ContextReread();
}

bool OpenProposal::ensure_profile_named() {
  if (!text::strip(profile_.NGOName).isEmpty()) return true;
  if (organization_id_.isEmpty()) return false;
  profile_ = briefly([&] { return profiles_->get_or_create(organization_id_); });
  if (text::strip(profile_.NGOName).isEmpty()) return false;
  Q_EMIT ProfileReread();
  return true;
}

// ---- Opening and closing --------------------------------------------------------------------

std::optional<Proposal> OpenProposal::prepare_to_replace(Proposal Next, bool IsNew) {
  // A reopen of the open proposal while its save is pending: the caller read the stored row
  // before this flush, so the record is read again after it and the newest text is what shows.
  const bool IsReopen = !IsNew && record_ && record_->Id && Next.Id == record_->Id;
  // The save that follows writes everything still unsaved: the one that waited is not needed.
  finish_background_save();
  if (!has_unsaved_changes()) return Next;
  save_timer_->stop();
  if (!save()) {
    // The banner says why the other proposal did not open, beside what keeps this one open.
    const QString Title = text::strip(Next.Title).isEmpty() ? QStringLiteral("The other proposal")
                                                              : QStringLiteral("\u201c") + Next.Title + QStringLiteral("\u201d");
    save_failure_ += QStringLiteral(" ") + Title +
                     QStringLiteral(" was not opened, so that nothing of this one is lost: open it again once this one "
                                    "is saved.");
    Q_EMIT SaveFailed(save_failure_);
    return std::nullopt;
  }
  if (IsReopen) {
    if (std::optional<Proposal> Fresh = proposals_->get_by_id(*Next.Id)) Next = std::move(*Fresh);
  }
  return Next;
}

void OpenProposal::adopt(Proposal Record, std::optional<GrantCall> Call, bool IsNew, std::shared_ptr<ImportPlan> Plan) {
  profile_ = profiles_->get_or_create(organization_id_);
  grant_call_ = std::move(Call);
  record_ = std::move(Record);
  is_text_in_record_ = false;
  said_sections_.reset();
  // A stored proposal was last saved when its row was: its age is told from there.
  last_saved_at_ = IsNew ? std::nullopt : dates::parse_iso_datetime(record_->UpdatedAt);
  if (Plan) {
    import_plan_ = std::move(Plan);
    // The JSON of a large plan takes a share of a second: one the record holds is the plan's own,
    // made where the plan was.
    if (record_->ImportPlanJson.isEmpty()) record_->ImportPlanJson = import_plan_->to_json();
  } else {
    std::optional<ImportPlan> Held = load_plan(record_->ImportPlanJson);
    import_plan_ = Held ? std::make_shared<ImportPlan>(std::move(*Held)) : nullptr;
  }
  ++adopted_count_;
  // What the record held when it was read is what is stored; a record not stored yet is stored
  // by store_new.
  stored_change_count_ = change_count_;
  is_plan_json_behind_ = is_plan_row_behind_ = is_budget_row_behind_ = false;
  Q_EMIT PlanChanged();
  Q_EMIT Opened();
}

void OpenProposal::take_restored(Proposal Record) {
  record_ = std::move(Record);
  is_text_in_record_ = false;
  // The restore stored the record as it now is, just now: the saved time is that save's, not the
  // one before it.
  stored_change_count_ = change_count_;
  last_saved_at_ = clock_();
  Q_EMIT RecordChanged();
}

bool OpenProposal::restore_version(std::int64_t VersionId) {
  if (!record_ || !record_->Id || running_restore_) return false;
  // The text in the editor is stored first, after what waits before it: the restore keeps the
  // stored text as a version. A row that holds everything already is not written again.
  std::vector<BackgroundEarlierVersion> Earlier = take_what_waits();
  const bool IsStoredFirst = !Earlier.empty() || has_unsaved_changes();
  is_background_save_waiting_ = false;
  // The record the restore replaces holds the plan it stores first.
  settle_plan_json();
  // The document's copy for its HTML is taken only when its text is to be stored.
  BackgroundSave::Writes What = background_writes(IsStoredFirst ? html_maker() : nullptr, nullptr);
  What.Earlier = std::move(Earlier);
  What.Restore = BackgroundRestore{VersionId, QString::fromUtf8(CREATED_BY), IsStoredFirst};
  // The user waits for the restore, and is told at once that another program holds the file.
  What.BusyTimeoutMs = db::INTERFACE_BUSY_TIMEOUT_MS;
  running_restore_ = What.Restore;
  background_save_ = BackgroundSave::start(this, *proposals_, *record_, background_save_ended(), std::move(What));
  return true;
}

void OpenProposal::store_new() {
  if (!record_) return;
  // A first store that fails leaves the record open without a row: the next save inserts it.
  try {
    store_now();
  } catch (const std::exception& Error) {
    note_save_failure(Error);
  }
}

void OpenProposal::close_without_saving() {
  save_timer_->stop();
  finish_background_save();
  waiting_versions_.clear();
  unkept_versions_.clear();
  record_.reset();
  is_text_in_record_ = false;
  grant_call_.reset();
  last_saved_at_.reset();
  is_save_failing_ = false;
  save_failure_.clear();
  // A part that asks only for the plan or the budget must not find the closed record's.
  import_plan_.reset();
  budget_.reset();
  is_plan_json_behind_ = is_plan_row_behind_ = is_budget_row_behind_ = false;
  stored_change_count_ = change_count_;
  Q_EMIT PlanChanged();
  Q_EMIT BudgetChanged();
  Q_EMIT Closed();
}

void OpenProposal::keep_text_in_record() {
  if (record_) is_text_in_record_ = true;
}

OpenProposal::Loading::Loading(OpenProposal& Open) : open_(Open), was_loading_(Open.is_loading_) {
  open_.is_loading_ = true;
}

OpenProposal::Loading::~Loading() { open_.is_loading_ = was_loading_; }

// ---- Workers --------------------------------------------------------------------------------

void OpenProposal::keep_worker(QThread* Worker) {
  std::erase_if(workers_, [](const QPointer<QThread>& W) { return W.isNull(); });
  workers_.emplace_back(Worker);
}

void OpenProposal::stop_workers() {
  // The quit ends the background save's wait for a held database as it ends every worker's: the
  // text it would have stored is said as not saved.
  give_up_background_save();
  background::cancel_and_join(workers_);
}

void OpenProposal::release_workers() {
  for (const QPointer<QThread>& Worker : workers_) background::release(Worker.data());
  workers_.clear();
}

// ---- Its sections ---------------------------------------------------------------------------

const OpenProposal::ReadSections& OpenProposal::read_sections() const {
  const QStringList Custom = record_ ? record_->CustomSectionNames : QStringList();
  if (!record_ || document_ == nullptr) {
    read_sections_ = ReadSections{0, Custom, origin_hints_, {}, {}};
    return *read_sections_;
  }
  const QTextDocument& Document = *document_;
  // A change inside an edit block is told when the block ends; the revision moves at its first.
  const bool IsFollowed = !section_changes_.follow(Document);
  if (IsFollowed && read_sections_ && section_changes_.first_change() == FirstChangeWatch::NO_CHANGE &&
      read_sections_->Revision == Document.revision() && read_sections_->CustomSectionNames == Custom &&
      read_sections_->OriginHints == origin_hints_)
    return *read_sections_;
  section_changes_.mark_seen();
  QHash<QString, QString> Hints;
  for (auto It = origin_hints_.cbegin(); It != origin_hints_.cend(); ++It) Hints.insert(It.key(), It.value());
  std::vector<SectionStatus> Sections = proposal_sections::detect_sections(Document, Custom, Hints);
  QSet<int> Starts;
  for (const QTextBlock& Block : section_move::top_level_section_blocks(Document)) Starts.insert(Block.position());
  QSet<QString> Movable;
  for (const SectionStatus& Row : Sections)
    if (Row.IsPresent && Row.HeadingBlock && Starts.contains(Row.HeadingBlock->StartPosition)) Movable.insert(Row.Name);
  read_sections_ = ReadSections{Document.revision(), Custom, origin_hints_, std::move(Sections), std::move(Movable)};
  return *read_sections_;
}

const std::vector<SectionStatus>& OpenProposal::sections() const { return read_sections().Sections; }

const QSet<QString>& OpenProposal::movable_section_names() const { return read_sections().MovableNames; }

bool OpenProposal::adopt_document_sections() {
  if (!record_ || document_ == nullptr) return false;
  QStringList Found;
  try {
    Found = proposal_sections::document_custom_names(*document_, record_->CustomSectionNames);
  } catch (const std::exception& Error) {
    log_exception(QStringLiteral("adopt document sections"), Error);
    return false;
  }
  if (Found.isEmpty()) return false;
  change_record([&](Proposal& Record) { Record.CustomSectionNames = merged_custom_names(Record.CustomSectionNames, Found); });
  return true;
}

void OpenProposal::forget_section_marks() { origin_hints_.clear(); }

void OpenProposal::say_sections_if_changed() {
  if (!record_) return;
  try {
    const std::vector<SectionStatus>& Now = sections();
    if (said_sections_ && *said_sections_ == Now) return;
    said_sections_ = Now;
  } catch (const std::exception& Error) {
    // The save itself is made; the Sections list is redrawn after the next pause.
    log_exception(QStringLiteral("read sections after a save"), Error);
    return;
  }
  Q_EMIT SectionsChanged();
}



bool OpenProposal::is_imported() const {
  if (!record_ || record_->ImportedFrom.isEmpty()) return false;
  // An import made before kinds were recorded has none and was a proposal.
  const QString Kind =
      record_->ImportKind.isEmpty() ? QString::fromLatin1(import_template::KIND_PROPOSAL) : record_->ImportKind;
  return Kind == QLatin1String(import_template::KIND_PROPOSAL);
}

QString OpenProposal::section_visuals_html(const QString& SectionName) const {
  if (!record_) return {};
  return section_visuals::build_section_visuals_html(SectionName, &profile_, grant_call_ ? &*grant_call_ : nullptr,
                                                     proposal::lookup_theme(record_->ThemeName), visuals_.get(),
                                                     budget_ ? &*budget_ : nullptr)
      .Html;
}

// ---- The page -------------------------------------------------------------------------------

QSizeF OpenProposal::page_content_size(const std::optional<Proposal>& Record) const {
  // Asked while nothing is open, the page is the one a new record gets.
  static const Proposal NEW_RECORD;
  const Proposal& Model = Record ? *Record : record_ ? *record_ : NEW_RECORD;
  return cover_fit::content_size_px(print_layout::PAGE_WIDTH_CM, print_layout::PAGE_HEIGHT_CM, Model.MarginLeftCm,
                                    Model.MarginRightCm, Model.MarginTopCm, Model.MarginBottomCm,
                                    print_layout::header_footer_height_cm(Model));
}

}  // namespace qz
