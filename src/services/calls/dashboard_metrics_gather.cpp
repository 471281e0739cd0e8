// The gather of one dashboard refresh: deadlines, recent proposals, pipeline, completeness,
// compliance and the organisation tiles.

#include "services/calls/dashboard_metrics.h"

#include "core/crash_logger.h"
#include "core/locale_service.h"
#include "core/region_profile.h"
#include "services/document/proposal_sections.h"
#include "services/profile/completeness.h"
#include "utils/numbers.h"
#include "utils/text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace qz {
namespace {

namespace dm = dashboard_metrics;

QString u8(const char* Text) { return QString::fromUtf8(Text); }

const QString& middle_dot() {
  static const QString Separator = QStringLiteral(" \u00B7 ");
  return Separator;
}

QString or_fallback(const QString& Text, const QString& Fallback) {
  const QString Stripped = text::strip(Text);
  return Stripped.isEmpty() ? Fallback : Stripped;
}

// The profile's name, or its organisation id when the name is blank.
QString organization_name(const NGOProfile& Profile) { return or_fallback(Profile.NGOName, Profile.OrganizationId); }

// Each linked proposal's readiness, kept between refreshes. An entry is used only while
// everything it was computed from is unchanged: this process has not written the row since the
// read began (the count of ProposalRepository::writes_so_far), the row's UpdatedAt and content
// length are the ones read (a write from elsewhere; UpdatedAt alone is kept to the second), and
// the call's checklist is the same one.
class ReadinessMemo {
 public:
  struct Entry {
    std::uint64_t ReadAsOf = 0;
    QString UpdatedAt;
    std::int64_t ContentBytes = 0;
    std::string Checklist;
    int Readiness = 0;
  };

  static ReadinessMemo& instance() {
    static ReadinessMemo Memo;
    return Memo;
  }

  std::optional<int> find(const ProposalRepository& Store, const ProposalRepository::LinkedContent& Linked,
                          const std::string& Checklist) {
    const std::lock_guard Hold(lock_);
    const auto Found = entries_.find({Store.DbPath, Linked.ProposalId});
    if (Found == entries_.end()) return std::nullopt;
    const Entry& Kept = Found->second;
    if (Store.last_write_of(Linked.ProposalId) > Kept.ReadAsOf || Kept.UpdatedAt != Linked.UpdatedAt ||
        Kept.ContentBytes != Linked.ContentBytes || Kept.Checklist != Checklist) {
      return std::nullopt;
    }
    return Kept.Readiness;
  }

  void keep(const QString& DbPath, std::int64_t ProposalId, Entry Kept) {
    const std::lock_guard Hold(lock_);
    // Bounded: a workspace far larger than any real one starts the memo afresh.
    if (entries_.size() >= MAX_ENTRIES) entries_.clear();
    entries_.insert_or_assign({DbPath, ProposalId}, std::move(Kept));
  }

 private:
  static constexpr std::size_t MAX_ENTRIES = 20000;
  std::mutex lock_;
  std::map<std::pair<QString, std::int64_t>, Entry> entries_;
};

// The readiness of many contents at once, worked out on a few worker threads while the caller
// goes on reading the next ones. Each content is independent of the others, so the threads share
// nothing but the queue. Only a bounded number of contents wait at any time, so the documents are
// never all held at once. finish() waits for every thread, and so does the destructor (when the
// caller's read failed): no thread outlives the object. Without threads (a machine with one core,
// or none could be started) each content is worked out as it is added.
class ParallelReadiness {
 public:
  struct Job {
    ProposalRepository::LinkedContent Linked;
    const proposal_sections::RequirementSearch* Search = nullptr;
    QByteArray Content;
    int Readiness = 0;
  };

  ParallelReadiness() {
    const unsigned Cores = std::thread::hardware_concurrency();
    wanted_ = std::min(MAX_THREADS, Cores > 1 ? Cores - 1 : 0U);
  }
  ParallelReadiness(const ParallelReadiness&) = delete;
  ParallelReadiness& operator=(const ParallelReadiness&) = delete;
  ~ParallelReadiness() { stop(); }

  // Queues one content (its bytes are shared, not copied), waiting while too many are queued.
  void add(const ProposalRepository::LinkedContent& Linked, const proposal_sections::RequirementSearch& Search,
           const QByteArray& Content) {
    Job& Added = jobs_.emplace_back(Job{.Linked = Linked, .Search = &Search, .Content = Content});
    if (threads_.empty()) start();
    if (threads_.empty()) {
      work_out(Added);
      return;
    }
    std::unique_lock Hold(lock_);
    room_.wait(Hold, [&] { return queue_.size() < MAX_QUEUED || error_; });
    if (error_) return;  // finish() reports it
    queue_.push_back(&Added);
    ready_.notify_one();
  }

  // Waits for every queued content; then every job holds its readiness, in the order added.
  // A failure on a worker is raised here, on the caller's thread.
  const std::deque<Job>& finish() {
    stop();
    if (error_) std::rethrow_exception(error_);
    return jobs_;
  }

 private:
  static constexpr unsigned MAX_THREADS = 4;
  static constexpr std::size_t MAX_QUEUED = 16;

  static void work_out(Job& Each) {
    Each.Readiness = dashboard_metrics::readiness_for_content(*Each.Search, Each.Content);
    Each.Content = QByteArray();
  }

  void start() {
    if (started_) return;
    started_ = true;
    try {
      while (threads_.size() < wanted_) threads_.emplace_back([this] { work(); });
    } catch (const std::system_error& E) {
      // Fewer threads (or none) only make the work slower: the contents are still worked out.
      log_exception(QStringLiteral("starting the dashboard's readiness threads"), E);
    }
  }

  // A worker's body: every exception is caught here and handed to the caller's thread, and the
  // other workers stop.
  void work() noexcept {
    try {
      for (;;) {
        Job* Next = nullptr;
        {
          std::unique_lock Hold(lock_);
          ready_.wait(Hold, [&] { return !queue_.empty() || closed_ || error_; });
          if (error_ || queue_.empty()) return;
          Next = queue_.front();
          queue_.pop_front();
          room_.notify_one();
        }
        work_out(*Next);
      }
    } catch (...) {
      // no-log: finish() rethrows it on the caller's thread, whose own boundary logs it.
      const std::lock_guard Hold(lock_);
      if (!error_) error_ = std::current_exception();
      ready_.notify_all();
      room_.notify_all();
    }
  }

  void stop() noexcept {
    {
      const std::lock_guard Hold(lock_);
      closed_ = true;
    }
    ready_.notify_all();
    for (std::thread& Thread : threads_) {
      if (Thread.joinable()) Thread.join();
    }
    threads_.clear();
  }

  unsigned wanted_ = 0;
  bool started_ = false;
  std::deque<Job> jobs_;  // a deque: adding one keeps the others where the workers see them
  std::mutex lock_;
  std::condition_variable ready_;  // a job was queued, or the queue closed
  std::condition_variable room_;   // a job was taken
  std::deque<Job*> queue_;
  bool closed_ = false;
  std::exception_ptr error_;
  std::vector<std::thread> threads_;
};

}  // namespace

DashboardMetricsBuilder::DashboardMetricsBuilder(const std::optional<QString>& DbPath,
                                                 const std::optional<QDate>& Today,
                                                 const std::optional<QString>& Territory)
    : proposals_(DbPath),
      calls_(DbPath),
      profiles_(DbPath),
      today_(Today ? *Today : QDate::currentDate()),
      territory_(Territory ? *Territory : LocaleService::instance().territory()) {}

// Each store is read at most once per refresh, and only when a part asks for it.
struct DashboardMetricsBuilder::Reads {
  const DashboardMetricsBuilder& Builder;
  std::vector<NGOProfile> Profiles;
  ProfileMap ProfilesById;
  std::map<QString, std::vector<GrantCall>> CallsByOrganization;
  std::optional<std::map<QString, std::int64_t>> ProposalCounts;

  explicit Reads(const DashboardMetricsBuilder& Of) : Builder(Of), Profiles(Of.profiles_.list_all()) {
    for (const NGOProfile& Profile : Profiles) ProfilesById.insert_or_assign(Profile.OrganizationId, Profile);
  }
  const std::vector<GrantCall>& calls_of(const QString& OrganizationId) {
    auto Found = CallsByOrganization.find(OrganizationId);
    if (Found == CallsByOrganization.end())
      Found = CallsByOrganization.emplace(OrganizationId, Builder.calls_.list_by_organization(OrganizationId)).first;
    return Found->second;
  }
  std::int64_t proposal_count_of(const QString& OrganizationId) {
    if (!ProposalCounts) ProposalCounts = Builder.proposals_.counts_by_organization();
    const auto Found = ProposalCounts->find(OrganizationId);
    return Found != ProposalCounts->end() ? Found->second : 0;
  }
};

DashboardMetrics DashboardMetricsBuilder::build(const QString& OrganizationId) const {
  Reads Read(*this);
  return build_from(OrganizationId, Read);
}

std::vector<OrganizationSummary> DashboardMetricsBuilder::organization_choices() const {
  Reads Read(*this);
  return choices_from(Read);
}

DashboardRefresh DashboardMetricsBuilder::refresh(const QString& OrganizationId) const {
  Reads Read(*this);
  DashboardRefresh Refresh;
  Refresh.Tiles = choices_from(Read);
  const bool IsKnown = std::any_of(Refresh.Tiles.begin(), Refresh.Tiles.end(), [&](const OrganizationSummary& Tile) {
    return Tile.OrganizationId == OrganizationId;
  });
  Refresh.Metrics =
      build_from(!Refresh.Tiles.empty() && !IsKnown ? Refresh.Tiles.front().OrganizationId : OrganizationId, Read);
  return Refresh;
}

DashboardMetrics DashboardMetricsBuilder::build_from(const QString& OrganizationId, Reads& Read) const {
  const bool IsAggregate = OrganizationId == u8(dm::AGGREGATE_ORGANIZATION_ID);
  const std::vector<NGOProfile>& Profiles = Read.Profiles;
  const ProfileMap& ProfilesById = Read.ProfilesById;

  QStringList ScopedIds;
  QString Name;
  if (IsAggregate) {
    for (const NGOProfile& Profile : Profiles) ScopedIds << Profile.OrganizationId;
    if (Profiles.empty()) ScopedIds << QString::fromLatin1(organization::DEFAULT_ORGANIZATION_ID);
    Name = u8(dm::AGGREGATE_ORGANIZATION_NAME);
  } else {
    ScopedIds << OrganizationId;
    const auto Found = ProfilesById.find(OrganizationId);
    Name = or_fallback(Found != ProfilesById.end() ? Found->second.NGOName : QString(),
                       QStringLiteral("Your organisation"));
  }

  std::vector<GrantCall> Calls;
  for (const QString& Id : ScopedIds) {
    const std::vector<GrantCall>& Some = Read.calls_of(Id);
    Calls.insert(Calls.end(), Some.begin(), Some.end());
  }
  // The recent-proposal rows show no content: the long documents are read only for the open
  // calls' readiness, once, in build_deadlines. The rows shown are among each organisation's
  // newest few, and the stable merge below keeps each one's own order, so reading only those
  // gives the same rows in the same order as reading all.
  std::vector<Proposal> Proposals = proposals_.latest_headings(ScopedIds, dm::RECENT_PROPOSAL_COUNT);
  std::stable_sort(Proposals.begin(), Proposals.end(),
                   [](const Proposal& A, const Proposal& B) { return A.UpdatedAt > B.UpdatedAt; });

  DashboardMetrics Metrics;
  Metrics.OrganizationId = OrganizationId;
  Metrics.OrganizationName = Name;
  Metrics.IsAggregate = IsAggregate;
  Metrics.Deadlines = build_deadlines(Calls, ProfilesById, IsAggregate);
  Metrics.RecentProposals = build_proposal_rows(Proposals, Calls);
  Metrics.Pipeline = build_pipeline(Calls);
  if (IsAggregate) {
    Metrics.Compliance = build_portfolio_compliance(Profiles);
    Metrics.Completeness = build_portfolio_completeness(Profiles);
  } else {
    const auto Found = ProfilesById.find(OrganizationId);
    const std::optional<NGOProfile> Profile =
        Found != ProfilesById.end() ? std::optional<NGOProfile>(Found->second) : std::nullopt;
    Metrics.Compliance = build_compliance(Profile);
    Metrics.Completeness = build_completeness(Profile);
  }
  return Metrics;
}

std::vector<OrganizationSummary> DashboardMetricsBuilder::choices_from(Reads& Read) const {
  std::vector<OrganizationSummary> Tiles = build_organization_tiles(Read);
  if (Tiles.size() > 1) Tiles.push_back(build_aggregate_tile(Tiles));
  return Tiles;
}

std::vector<DeadlineRow> DashboardMetricsBuilder::build_deadlines(const std::vector<GrantCall>& Calls,
                                                                  const ProfileMap& ProfilesById,
                                                                  bool ShowOrganization) const {
  // The readiness of every open call that has a linked proposal, computed from each proposal as
  // it is read, in one pass, so the long documents are never all held at once.
  std::map<std::int64_t, const GrantCall*> OpenById;
  std::vector<std::int64_t> OpenIds;
  for (const GrantCall& Call : Calls) {
    if (Call.Id && dm::is_open_call(Call, today_) && OpenById.try_emplace(*Call.Id, &Call).second) {
      OpenIds.push_back(*Call.Id);
    }
  }
  // Proposals whose readiness was kept from an earlier refresh are not read again.
  ReadinessMemo& Memo = ReadinessMemo::instance();
  std::map<std::int64_t, std::string> ChecklistById;
  for (const auto& [CallId, Call] : OpenById) {
    ChecklistById.emplace(CallId, nlohmann::ordered_json(Call->Checklist)
                                      .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  }
  // Calls with the same checklist share its search, made when a content first needs it.
  std::map<std::string, proposal_sections::RequirementSearch> SearchByChecklist;
  const auto search_for = [&](std::int64_t CallId) -> const proposal_sections::RequirementSearch& {
    const std::string& Checklist = ChecklistById.at(CallId);
    auto Found = SearchByChecklist.find(Checklist);
    if (Found == SearchByChecklist.end())
      Found = SearchByChecklist.try_emplace(Checklist, OpenById.at(CallId)->Checklist).first;
    return Found->second;
  };
  std::map<std::int64_t, int> ReadinessById;
  const std::uint64_t ReadAsOf = ProposalRepository::writes_so_far();
  // The contents are searched on worker threads while the next ones are read.
  ParallelReadiness Workers;
  proposals_.visit_latest_contents_by_grant_call_ids(
      OpenIds,
      [&](const ProposalRepository::LinkedContent& Linked) {
        const std::optional<int> Kept = Memo.find(proposals_, Linked, ChecklistById.at(Linked.GrantCallId));
        if (Kept) ReadinessById.insert_or_assign(Linked.GrantCallId, *Kept);
        return !Kept;
      },
      [&](const ProposalRepository::LinkedContent& Linked, const QByteArray& ContentHtml) {
        Workers.add(Linked, search_for(Linked.GrantCallId), ContentHtml);
      });
  for (const ParallelReadiness::Job& Done : Workers.finish()) {
    const ProposalRepository::LinkedContent& Linked = Done.Linked;
    ReadinessById.insert_or_assign(Linked.GrantCallId, Done.Readiness);
    Memo.keep(proposals_.DbPath, Linked.ProposalId,
              {.ReadAsOf = ReadAsOf,
               .UpdatedAt = Linked.UpdatedAt,
               .ContentBytes = Linked.ContentBytes,
               .Checklist = ChecklistById.at(Linked.GrantCallId),
               .Readiness = Done.Readiness});
  }
  std::vector<DeadlineRow> Rows;
  for (const GrantCall& Call : Calls) {
    if (!dm::is_open_call(Call, today_)) continue;
    const std::optional<int> DaysLeft = dm::days_until(Call.Deadline, today_);
    const auto Ready = Call.Id ? ReadinessById.find(*Call.Id) : ReadinessById.end();
    const bool Linked = Ready != ReadinessById.end();
    const int Readiness = Linked ? Ready->second : 0;
    const auto Found = ProfilesById.find(Call.OrganizationId);
    DeadlineRow Row{
        .CallId = Call.Id,
        .OrganizationId = Call.OrganizationId,
        .OrganizationName = Found != ProfilesById.end() ? text::strip(Found->second.NGOName) : QString(),
        .DonorName = or_fallback(Call.DonorName, QStringLiteral("Donor not named")),
        .Title = or_fallback(Call.Title, QStringLiteral("Untitled call")),
        .Deadline = Call.Deadline,
        .DaysLeft = DaysLeft,
        .DeadlineText = dm::format_days_left(DaysLeft),
        .DeadlineDateText = dm::format_deadline_date(Call.Deadline),
        .ReadinessPercent = Readiness,
        .ReadinessText = Linked ? QString::number(Readiness) + QStringLiteral("% of the checklist answered")
                                : QStringLiteral("No proposal started"),
        .AmountText = dm::call_amount_text(Call),
        .Kind = dm::deadline_kind(DaysLeft),
    };
    Rows.push_back(std::move(Row));
  }
  // Dated rows by days left, then the undated ones, each group in gather order.
  std::stable_sort(Rows.begin(), Rows.end(), [](const DeadlineRow& A, const DeadlineRow& B) {
    return std::pair(!A.DaysLeft, A.DaysLeft.value_or(0)) < std::pair(!B.DaysLeft, B.DaysLeft.value_or(0));
  });
  if (ShowOrganization) {
    for (DeadlineRow& Row : Rows) {
      if (!Row.OrganizationName.isEmpty()) Row.Title += middle_dot() + Row.OrganizationName;
    }
  }
  return Rows;
}

std::vector<ProposalRow> DashboardMetricsBuilder::build_proposal_rows(const std::vector<Proposal>& Proposals,
                                                                      const std::vector<GrantCall>& Calls) const {
  std::map<std::int64_t, const GrantCall*> CallsById;
  for (const GrantCall& Call : Calls) {
    if (Call.Id) CallsById.insert_or_assign(*Call.Id, &Call);
  }
  std::vector<ProposalRow> Rows;
  const std::size_t Count = std::min<std::size_t>(Proposals.size(), dm::RECENT_PROPOSAL_COUNT);
  for (std::size_t I = 0; I < Count; ++I) {
    const Proposal& Item = Proposals[I];
    const GrantCall* Linked = nullptr;
    if (Item.GrantCallId) {
      const auto Found = CallsById.find(*Item.GrantCallId);
      if (Found != CallsById.end()) Linked = Found->second;
    }
    Rows.push_back(ProposalRow{
        .ProposalId = Item.Id,
        .OrganizationId = Item.OrganizationId,
        .Title = or_fallback(Item.Title, QStringLiteral("Untitled proposal")),
        .DonorName = or_fallback(Item.DonorName, QStringLiteral("No donor named")),
        .UpdatedText = dm::format_relative_time(Item.UpdatedAt),
        .StatusLabel = text::strip(Item.Status.isEmpty() ? QStringLiteral("Draft") : Item.Status),
        .StatusKind = dm::status_kind(Item.Status),
        .AmountText = Linked ? dm::call_amount_text(*Linked) : QString(),
    });
  }
  return Rows;
}

std::vector<PipelineTotal> DashboardMetricsBuilder::build_pipeline(const std::vector<GrantCall>& Calls) {
  std::vector<PipelineTotal> Totals;
  for (const GrantCall& Call : Calls) {
    if (!Call.MaxFundingAmount) continue;
    const QString Code = or_fallback(Call.MaxFundingCurrency, QStringLiteral("\u2014"));
    auto Found = std::find_if(Totals.begin(), Totals.end(),
                              [&](const PipelineTotal& Total) { return Total.CurrencyCode == Code; });
    if (Found == Totals.end()) Found = Totals.insert(Totals.end(), PipelineTotal{Code, 0.0, 0});
    Found->Amount += *Call.MaxFundingAmount;
    Found->CallCount += 1;
  }
  std::stable_sort(Totals.begin(), Totals.end(),
                   [](const PipelineTotal& A, const PipelineTotal& B) { return A.Amount > B.Amount; });
  return Totals;
}

CompletenessSummary DashboardMetricsBuilder::build_completeness(const std::optional<NGOProfile>& Profile) {
  if (!Profile) return {.Percent = 0, .TopMissing = {QStringLiteral("Create your organisation profile")}};
  const CompletenessResult Result = ngo_profile_completeness::compute_completeness(*Profile);
  return {.Percent = Result.Percent, .TopMissing = Result.MissingItems.mid(0, 2)};
}

CompletenessSummary DashboardMetricsBuilder::build_portfolio_completeness(const std::vector<NGOProfile>& Profiles) {
  if (Profiles.empty()) return {.Percent = 0, .TopMissing = {QStringLiteral("No organisations yet")}};
  std::vector<std::pair<int, const NGOProfile*>> Scores;
  long long Sum = 0;
  for (const NGOProfile& Profile : Profiles) {
    const int Score = ngo_profile_completeness::compute_completeness(Profile).Percent;
    Scores.emplace_back(Score, &Profile);
    Sum += Score;
  }
  std::stable_sort(Scores.begin(), Scores.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  CompletenessSummary Summary;
  Summary.Percent =
      static_cast<int>(numbers::round_to_int(static_cast<double>(Sum) / static_cast<double>(Profiles.size())));
  for (std::size_t I = 0; I < std::min<std::size_t>(Scores.size(), 2); ++I) {
    Summary.TopMissing << organization_name(*Scores[I].second) + QStringLiteral(" is at ") +
                              QString::number(Scores[I].first) + QLatin1Char('%');
  }
  return Summary;
}

std::vector<ComplianceRow> DashboardMetricsBuilder::build_compliance(const std::optional<NGOProfile>& Profile) const {
  if (!Profile) {
    return {{QStringLiteral("No organisation profile yet"), QStringLiteral("Add one to track certificates"),
             u8(dm::KIND_WARNING)}};
  }
  std::vector<ComplianceRow> Rows;
  for (const LegalCertificate* Certificate :
       ngo_profile_completeness::expiring_certificates(*Profile, ngo_profile_completeness::EXPIRING_SOON_DAYS, today_)) {
    const std::optional<int> Days = dm::days_until(Certificate->ExpiryDate, today_);
    const bool IsCritical = Days && *Days <= dm::DEADLINE_CRITICAL_DAYS;
    Rows.push_back({Certificate->CertType + QStringLiteral(" expires"), dm::format_days_left(Days),
                    u8(IsCritical ? dm::KIND_DANGER : dm::KIND_WARNING)});
  }
  QStringList Held;
  for (const LegalCertificate& Certificate : Profile->LegalCertificates) {
    if (!text::strip(Certificate.Number).isEmpty()) Held << Certificate.CertType;
  }
  const QStringList RegionTypes = region_profile::certificate_types_for(territory_);
  for (const QString& Type : dm::WATCHED_CERTIFICATE_TYPES()) {
    if (RegionTypes.contains(Type) && !Held.contains(Type)) {
      Rows.push_back({Type + QStringLiteral(" not on file"), QStringLiteral("Often required"), u8(dm::KIND_WARNING)});
    }
  }
  if (!Profile->AuditReports.isEmpty()) {
    Rows.push_back({QStringLiteral("Audited accounts"),
                    or_fallback(Profile->AuditReports.last().FinancialYear, QStringLiteral("on file")), u8(dm::KIND_OK)});
  } else {
    Rows.push_back({QStringLiteral("No audited accounts"), QStringLiteral("Attach the latest year"), u8(dm::KIND_WARNING)});
  }
  return Rows;
}

std::vector<ComplianceRow> DashboardMetricsBuilder::build_portfolio_compliance(
    const std::vector<NGOProfile>& Profiles) const {
  std::vector<ComplianceRow> Rows;
  for (const NGOProfile& Profile : Profiles) {
    const auto Expiring =
        ngo_profile_completeness::expiring_certificates(Profile, ngo_profile_completeness::EXPIRING_SOON_DAYS, today_);
    if (Expiring.isEmpty()) continue;
    const LegalCertificate* Soonest = Expiring.front();
    for (const LegalCertificate* Certificate : Expiring) {
      if (*Certificate->ExpiryDate < *Soonest->ExpiryDate) Soonest = Certificate;
    }
    Rows.push_back({organization_name(Profile) + middle_dot() + Soonest->CertType,
                    dm::format_days_left(dm::days_until(Soonest->ExpiryDate, today_)), u8(dm::KIND_WARNING)});
  }
  if (Rows.empty()) {
    Rows.push_back({QStringLiteral("All documents current"), QStringLiteral("Across every organisation"), u8(dm::KIND_OK)});
  }
  return Rows;
}

std::vector<OrganizationSummary> DashboardMetricsBuilder::build_organization_tiles(Reads& Read) const {
  std::vector<OrganizationSummary> Tiles;
  for (const NGOProfile& Profile : Read.Profiles) {
    int OpenCount = 0;
    std::optional<QDate> Next;
    for (const GrantCall& Call : Read.calls_of(Profile.OrganizationId)) {
      if (!dm::is_open_call(Call, today_)) continue;
      ++OpenCount;
      if (Call.Deadline && (!Next || *Call.Deadline < *Next)) Next = Call.Deadline;
    }
    const std::optional<int> NextDays = dm::days_until(Next, today_);
    Tiles.push_back(OrganizationSummary{
        .OrganizationId = Profile.OrganizationId,
        .Name = organization_name(Profile),
        .OpenCallCount = OpenCount,
        .ProposalCount = static_cast<int>(Read.proposal_count_of(Profile.OrganizationId)),
        .NextDeadlineDays = NextDays,
        .NextDeadlineText = NextDays ? dm::format_days_left(NextDays) : QStringLiteral("No dated call"),
        .NextDeadlineDateText = dm::format_deadline_date(Next),
        .Kind = dm::deadline_kind(NextDays),
    });
  }
  return Tiles;
}

OrganizationSummary DashboardMetricsBuilder::build_aggregate_tile(const std::vector<OrganizationSummary>& Tiles) {
  const OrganizationSummary* Soonest = nullptr;
  OrganizationSummary Tile;
  Tile.OrganizationId = u8(dm::AGGREGATE_ORGANIZATION_ID);
  Tile.Name = u8(dm::AGGREGATE_ORGANIZATION_NAME);
  for (const OrganizationSummary& Each : Tiles) {
    Tile.OpenCallCount += Each.OpenCallCount;
    Tile.ProposalCount += Each.ProposalCount;
    if (Each.NextDeadlineDays && (!Soonest || *Each.NextDeadlineDays < *Soonest->NextDeadlineDays)) Soonest = &Each;
  }
  Tile.NextDeadlineDays = Soonest ? Soonest->NextDeadlineDays : std::nullopt;
  Tile.NextDeadlineText =
      Tile.NextDeadlineDays ? dm::format_days_left(Tile.NextDeadlineDays) : QStringLiteral("No dated call");
  Tile.NextDeadlineDateText = Soonest ? Soonest->NextDeadlineDateText : QString();
  Tile.Kind = dm::deadline_kind(Tile.NextDeadlineDays);
  return Tile;
}

}  // namespace qz
