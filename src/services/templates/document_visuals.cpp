// The data behind every template visual and the builder that draws them for one proposal.
#include "models/budget.h"
#include "models/grant_call.h"
#include "models/ngo_profile.h"
#include "models/proposal.h"
#include "services/visuals/document_visuals.h"
#include "services/templates/document.h"
#include "services/visuals/store.h"
#include "utils/numbers.h"

#include <QFileInfo>

#include <algorithm>
#include <map>

namespace qz::template_document {
namespace {

namespace pt = proposal_template;
using detail::amount_text;
using detail::budget_rows;
using detail::profile_photos;

QString u8(const char* Text) { return QString::fromUtf8(Text); }

// Leaves PhotoPath and CurrencyCode at their defaults; the photo and donut cases set them on the
// returned record.
VisualSpec spec(const QString& Kind, std::int64_t Seed, const QList<QStringList>& Rows = {},
                const QString& Title = {}, const QStringList& Series = {}, bool IsSample = false) {
  VisualSpec Spec;
  Spec.Kind = Kind;
  Spec.Seed = Seed;
  Spec.Rows = Rows;
  Spec.Title = Title;
  Spec.Series = Series;
  Spec.IsSample = IsSample;
  return Spec;
}

// The fixed sample record of a sample-only kind; built anew every call.
std::optional<VisualSpec> sample_chart(const QString& Kind, std::int64_t Seed) {
  // Each row is a label followed by one number for each series, in the order of the series names:
  // "Indicator 1" has 33 for the project area and 46 for the state average.
  if (Kind == pt::VISUAL_BAR) {
    return spec(Kind, Seed,
                {{u8("Indicator 1"), u8("33"), u8("46")},
                 {u8("Indicator 2"), u8("41"), u8("55")},
                 {u8("Indicator 3"), u8("48"), u8("62")}},
                u8("Key indicators: project area vs. state average"), {u8("Project area"), u8("State average")}, true);
  }
  if (Kind == pt::VISUAL_LINE) {
    return spec(Kind, Seed,
                {{u8("Baseline"), u8("30"), u8("30")}, {u8("Midline"), u8("48"), u8("34")},
                 {u8("Endline"), u8("65"), u8("38")}},
                u8("Expected change in the main indicator"), {u8("With the project"), u8("Without the project")}, true);
  }
  if (Kind == pt::VISUAL_GANTT) {
    // Each row is a task with its start and end, and tasks may overlap: training ends at 3, where
    // the core activities begin.
    return spec(Kind, Seed,
                {{u8("Inception & baseline"), u8("1"), u8("2")},
                 {u8("Training & set-up"), u8("2"), u8("3")},
                 {u8("Core activities"), u8("3"), u8("11")},
                 {u8("Monitoring visits"), u8("3"), u8("12")},
                 {u8("Midline review"), u8("6"), u8("6")},
                 {u8("Endline & final report"), u8("11"), u8("12")}},
                u8("Work plan"), {}, true);
  }
  if (Kind == pt::VISUAL_PROCESS) {
    return spec(Kind, Seed,
                {{u8("Assess"), u8("Baseline with the community")},
                 {u8("Plan"), u8("Agree targets and roles")},
                 {u8("Deliver"), u8("Run the core activities")},
                 {u8("Review"), u8("Track progress monthly")},
                 {u8("Hand over"), u8("Local owners run it")}},
                {}, {}, true);
  }
  if (Kind == pt::VISUAL_PICTOGRAM) {
    return spec(Kind, Seed, {{u8("7"), u8("people in the target group affected by the problem")}}, {}, {}, true);
  }
  if (Kind == pt::VISUAL_RISK) {
    return spec(Kind, Seed,
                {{u8("High"), u8("Main delivery risk"), u8("How it is prevented")},
                 {u8("Medium"), u8("Second risk"), u8("Mitigation")},
                 {u8("Low"), u8("Third risk"), u8("Mitigation")}},
                {}, {}, true);
  }
  // A kind not handled here has no sample, and the builder then leaves that visual out.
  return std::nullopt;
}

std::optional<VisualSpec> funding_spec(std::int64_t Seed, const NGOProfile& Profile) {
  // Totals by exact year text, ordered as text (code point order, never the locale's).
  const auto ByCodePoint = [](const QString& A, const QString& B) { return A.toUcs4() < B.toUcs4(); };
  // Years are text keys, so "2019" and "2019-20" keep separate totals and sort in that order.
  std::map<QString, double, decltype(ByCodePoint)> Totals(ByCodePoint);
  for (const FundingHistoryEntry& Entry : Profile.FundingHistory) {
    const double Amount = document_visuals::parse_number(Entry.Amount);
    // Written as !(Amount > 0) so that a NaN is skipped along with zero and negative amounts;
    // Amount <= 0 would let it through.
    if (Entry.Year.isEmpty() || !(Amount > 0)) continue;
    // Each amount is brought to two decimals before it is added, so 10.004 counts as 10 and the
    // total agrees with the amounts as printed.
    Totals[Entry.Year] += document_visuals::parse_number(amount_text(Amount));
  }
  // No sample stands in for missing funding data: the chart is dropped.
  if (Totals.empty()) return std::nullopt;
  QList<QStringList> Rows;
  for (const auto& [Year, Total] : Totals) Rows.append({Year, amount_text(Total)});
  // Keeps the last six years: eight rows start at position 2, while three rows would give -3,
  // which max raises to 0.
  return spec(QString(pt::VISUAL_FUNDING), Seed, Rows.mid(std::max<qsizetype>(0, Rows.size() - 6)),
              u8("Funds raised by year"));
}

}  // namespace

// The shares must add up to 100, as 35 + 30 + 12 + 8 + 8 + 7 do; otherwise the sample amounts
// would not add up to the total they are taken from.
const std::vector<std::pair<QString, int>>& SAMPLE_BUDGET_SHARES() {
  static const std::vector<std::pair<QString, int>> Shares{
      {u8("Personnel"), 35},         {u8("Programme activities"), 30},    {u8("Equipment & materials"), 12},
      {u8("Travel"), 8},             {u8("Monitoring & evaluation"), 8}, {u8("Administration"), 7}};
  return Shares;
}

// Gives the same number for the same text in every run, so a proposal's art does not change
// between builds. "AB" gives 65 + 66 = 131, and so does "BA", since order plays no part.
std::int64_t code_point_sum(const QString& Text) {
  std::int64_t Sum = 0;
  for (const char32_t C : Text.toUcs4()) Sum += C;
  return Sum;
}

// Trims the fixed two decimals: 12.50 becomes "12.5" and 1500.00 becomes "1500". Because the point
// is still there while zeros are cut, the zeros of the whole number are never reached.
QString detail::amount_text(double Value) {
  QString Text = numbers::format_fixed(Value, 2);
  while (Text.endsWith(QLatin1Char('0'))) Text.chop(1);
  if (Text.endsWith(QLatin1Char('.'))) Text.chop(1);
  return Text;
}

// The order is also the order of use: gallery, then success stories, then the cover photo. A path
// found in several places counts once.
QStringList detail::profile_photos(const NGOProfile& Profile) {
  QStringList Paths;
  const auto Add = [&Paths](const QString& Path) {
    if (!Path.isEmpty() && !Paths.contains(Path)) Paths.append(Path);
  };
  for (const GalleryPhoto& Photo : Profile.GalleryPhotos) Add(Photo.FilePath);
  for (const SuccessStory& Story : Profile.SuccessStories) Add(Story.PhotoPath);
  Add(Profile.CoverPage.CoverPhotoPath);
  QStringList Existing;
  for (const QString& Path : Paths) {
    // Checked on disk at each call, so a photo that was moved or deleted does not take one of the
    // limited places.
    if (QFileInfo::exists(Path)) Existing.append(Path);
  }
  return Existing;
}

// Only top-level lines are used, so a parent and its sub-lines are not counted twice. A null
// budget and one without a named, positive line both give an empty list, which sends the donut to
// its sample.
QList<QStringList> detail::budget_rows(const ProposalBudget* Budget) {
  if (Budget == nullptr) return {};
  QList<QStringList> Rows;
  for (const BudgetLinePtr& Line : Budget->top_level_lines()) {
    if (!Line->Name.isEmpty() && Line->Amount > Money()) Rows.append({Line->Name, amount_text(Line->Amount.to_double())});
  }
  return Rows;
}

// Picks the data for one visual: the profile's or budget's own where there is some, a marked
// sample for some kinds, and nullopt when the visual is to be left out. Photos is changed by the
// call.
std::optional<VisualSpec> build_visual_spec(const QString& Kind, std::int64_t Seed, const NGOProfile& Profile,
                                            const GrantCall* GrantCall_, const ProposalBudget* Budget,
                                            QStringList* Photos) {
  if (Kind == pt::VISUAL_COVER_ART || Kind == pt::VISUAL_BAND_ART) return spec(Kind, Seed);
  if (Kind == pt::VISUAL_PHOTO) {
    VisualSpec Photo = spec(Kind, Seed);
    // The photo is taken off the list, so each is used once. With none left the record still goes
    // out with an empty PhotoPath and is not marked as a sample.
    if (Photos != nullptr && !Photos->isEmpty()) Photo.PhotoPath = Photos->takeFirst();
    return Photo;
  }
  if (Kind == pt::VISUAL_KPI) {
    QList<QStringList> Rows;
    for (const ImpactMetric& Metric : Profile.ImpactMetrics) {
      // One filled half is enough to keep a metric; the first four kept are shown.
      if (!Metric.Value.isEmpty() || !Metric.Label.isEmpty()) Rows.append({Metric.Value, Metric.Label});
    }
    if (!Rows.isEmpty()) return spec(Kind, Seed, Rows.mid(0, 4));
    return spec(Kind, Seed,
                {{u8("4,800"), u8("people reached")},
                 {u8("120"), u8("villages or schools")},
                 {u8("24"), u8("months")},
                 {u8("+35%"), u8("target change")}},
                {}, {}, true);
  }
  if (Kind == pt::VISUAL_FUNDING) return funding_spec(Seed, Profile);
  if (Kind == pt::VISUAL_MILESTONES) {
    QList<QStringList> Rows;
    for (const Milestone& Entry : Profile.Milestones) {
      if (!Entry.Year.isEmpty()) Rows.append({Entry.Year, Entry.Achievement});
    }
    if (Rows.isEmpty()) return std::nullopt;
    // The last five entries in the profile's own order; nothing here sorts them by year.
    return spec(Kind, Seed, Rows.mid(std::max<qsizetype>(0, Rows.size() - 5)));
  }
  if (Kind == pt::VISUAL_DONUT) {
    // The amounts are in the budget's currency, or the call's when its ceiling gives the sample.
    const QList<QStringList> Rows = budget_rows(Budget);
    // Rows exist only when Budget is not null, which makes the dereference below valid.
    if (!Rows.isEmpty()) {
      VisualSpec Donut = spec(Kind, Seed, Rows, u8("Budget breakdown"));
      Donut.CurrencyCode = Budget->CurrencyCode;
      return Donut;
    }
    double Total = 1000000;
    QString Currency;
    // A call without a ceiling, or with a ceiling of 0, leaves the round total and an empty
    // currency code, so no currency is claimed for invented amounts.
    if (GrantCall_ != nullptr && GrantCall_->MaxFundingAmount && *GrantCall_->MaxFundingAmount != 0) {
      Total = *GrantCall_->MaxFundingAmount;
      Currency = GrantCall_->MaxFundingCurrency;
    }
    QList<QStringList> Sample;
    // With the default total, Personnel gets 1000000 * 35 / 100 = "350000".
    for (const auto& [Name, Percent] : SAMPLE_BUDGET_SHARES()) Sample.append({Name, amount_text(Total * Percent / 100)});
    VisualSpec Donut = spec(Kind, Seed, Sample, u8("Budget breakdown"), {}, true);
    Donut.CurrencyCode = Currency;
    return Donut;
  }
  // The stages are the content and their second cells are left blank, so this is not marked as a
  // sample.
  if (Kind == pt::VISUAL_RESULTS_CHAIN) {
    QList<QStringList> Rows;
    for (const char* Stage : {"Inputs", "Activities", "Outputs", "Outcomes", "Impact"}) Rows.append({u8(Stage), QString()});
    return spec(Kind, Seed, Rows);
  }
  return sample_chart(Kind, Seed);
}

}  // namespace qz::template_document

namespace qz {

// Without a Store the builder makes and owns one; a Store passed in stays the caller's and must
// outlive the builder. Members are initialised in the order the class declares them, not the order
// of this list, so own_store_ has to be declared before store_, which reads it.
VisualBuilder::VisualBuilder(const ProposalTemplate& Template, const NGOProfile& Profile, const GrantCall* GrantCall_,
                             const ThemeDefinition& Theme, const ProposalBudget* Budget, const VisualStore* Store)
    : own_store_(Store == nullptr ? std::make_unique<VisualStore>() : nullptr),
      store_(Store == nullptr ? own_store_.get() : Store),
      theme_(Theme),
      profile_(Profile),
      grant_call_(GrantCall_),
      budget_(Budget),
      seed_(template_document::code_point_sum(Template.Id + Profile.NGOName)),
      photos_(template_document::detail::profile_photos(Profile).mid(0, template_document::MAX_PHOTOS_PER_PROPOSAL)) {}

// Defined here because std::unique_ptr needs the complete VisualStore type to delete it, and this
// file includes its header.
VisualBuilder::~VisualBuilder() = default;

// A visual without a record returns an empty string before the counters move, so VisualCount
// covers just those drawn. Photos leave photos_ as they are used, so the order of calls decides
// which photo lands where.
QString VisualBuilder::html(const QString& Kind, int Offset) {
  const std::optional<VisualSpec> Spec = template_document::build_visual_spec(Kind, seed_ + Offset, profile_, grant_call_, budget_, &photos_);
  if (!Spec) return QString();
  const QString ImagePath = store_->render(*Spec, theme_).second;
  ++VisualCount;
  if (Spec->IsSample) ++SampleVisualCount;
  return document_visuals::visual_image_html(ImagePath, *Spec);
}

}  // namespace qz
