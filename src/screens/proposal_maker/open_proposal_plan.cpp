#include "screens/proposal_maker/open_proposal.h"

#include "core/guarded.h"
#include "core/store_failure.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/background_save.h"
#include "services/import/plan/plan.h"

#include <QHash>

#include <algorithm>
#include <map>
#include <utility>

// The import plan of the open proposal: each change named, kept in the record and written to its
// row.

namespace qz {

using store_failure::briefly;

void OpenProposal::set_import_plan(std::optional<ImportPlan> Plan) {
  import_plan_ = Plan ? std::make_shared<ImportPlan>(std::move(*Plan)) : nullptr;
  keep_import_plan();
}

void OpenProposal::change_import_plan(const std::function<void(ImportPlan&)>& Change) {
  if (!import_plan_) return;
  Change(*import_plan_);
  keep_import_plan();
}

void OpenProposal::add_plan_note(const QString& Note) {
  change_import_plan([&](ImportPlan& Plan) { Plan.Notes << Note; });
}

void OpenProposal::set_plan_extra(const QString& Key, json_text::Json Value) {
  change_import_plan([&](ImportPlan& Plan) { Plan.set_extra(Key, std::move(Value)); });
}

void OpenProposal::set_plan_score_line(const QString& Line) {
  change_import_plan([&](ImportPlan& Plan) {
    if (!Line.isEmpty()) Plan.set_extra(QStringLiteral("score_line"), Line.toStdString());
  });
}

void OpenProposal::set_plan_item_checked(const QString& SourceId, bool IsChecked) {
  change_import_plan([&](ImportPlan& Plan) {
    if (PlanItem* Item = Plan.item(SourceId)) Item->IsChecked = IsChecked;
  });
}

void OpenProposal::mark_plan_items(const QStringList& SourceIds, const QString& Marker, const QString& Reason) {
  change_import_plan([&](ImportPlan& Plan) {
    // One pass over the plan: a large import marks thousands of its items at once. Each id takes
    // its first item, as a look-up by id finds it.
    QHash<QString, PlanItem*> ById;
    ById.reserve(qsizetype(Plan.Items.size()));
    for (PlanItem& Item : Plan.Items)
      if (!ById.contains(Item.SourceId)) ById.insert(Item.SourceId, &Item);
    for (const QString& SourceId : SourceIds)
      if (PlanItem* Item = ById.value(SourceId, nullptr)) Item->set_marker(Marker, Reason);
  });
}

void OpenProposal::note_check_problems(const QStringList& PlanLines,
                                       const std::vector<std::pair<QString, QString>>& ItemLines) {
  change_import_plan([&](ImportPlan& Plan) {
    for (const QString& Line : PlanLines)
      if (!Plan.Notes.contains(Line)) Plan.Notes << Line;
    for (const auto& [SourceId, Line] : ItemLines) {
      PlanItem* Item = Plan.item(SourceId);
      if (Item == nullptr) continue;
      if (Item->Marker != QLatin1String(import_plan::MARKER_EMPTY))
        Item->Marker = QString::fromLatin1(import_plan::MARKER_REVIEW);
      Item->Reason = Line;
      if (!Item->Notes.contains(Line)) Item->Notes << Line;
    }
  });
}

bool OpenProposal::accept_plan_match(const QString& SourceId, const QString& Key, const OutlineNode& Node,
                                     const OrgOutline& Org) {
  bool IsAccepted = false;
  change_import_plan([&](ImportPlan& Plan) {
    IsAccepted = import_plan::accept_match(Plan, SourceId, Key, Node, Org).has_value();
  });
  return IsAccepted;
}

void OpenProposal::order_plan_items(const QStringList& HeadingOrder) {
  if (!import_plan_) return;
  // A heading left twice counts where its last copy stands.
  std::map<QString, int> Order;
  for (const QString& SourceId : HeadingOrder) Order.emplace(SourceId, int(Order.size()));
  const int Missing = int(Order.size());
  const std::vector<PlanItem>& Items = import_plan_->Items;
  std::vector<std::pair<std::pair<int, int>, PlanItem>> Keyed;
  for (std::size_t I = 0; I < Items.size(); ++I) {
    const auto Found = Order.find(Items[I].SourceId);
    Keyed.push_back({{Found == Order.end() ? Missing : Found->second, int(I)}, Items[I]});
  }
  std::stable_sort(Keyed.begin(), Keyed.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  std::vector<PlanItem> Sorted;
  for (auto& [Key, Item] : Keyed) Sorted.push_back(std::move(Item));
  if (Sorted != Items) change_import_plan([&Sorted](ImportPlan& Plan) { Plan.Items = std::move(Sorted); });
}

void OpenProposal::replace_plan_item(const PlanItem& Item) {
  change_import_plan([&](ImportPlan& Plan) {
    if (PlanItem* Current = Plan.item(Item.SourceId)) *Current = Item;
  });
}

void OpenProposal::keep_import_plan() {
  is_plan_json_behind_ = is_plan_row_behind_ = true;
  ++plan_change_count_;
  if (plan_batches_ == 0) store_import_plan();
  Q_EMIT PlanChanged();
}

void OpenProposal::settle_plan_json() {
  if (!is_plan_json_behind_) return;
  is_plan_json_behind_ = false;
  if (record_) record_->ImportPlanJson = import_plan_ ? import_plan_->to_json() : QString();
}

std::function<QString()> OpenProposal::plan_json_maker() const {
  if (!is_plan_json_behind_ || !record_) return {};
  // A copy of plain data: the worker reads nothing the interface thread goes on changing.
  return [Plan = import_plan_ ? std::make_shared<const ImportPlan>(*import_plan_) : nullptr] {
    return Plan ? Plan->to_json() : QString();
  };
}

void OpenProposal::store_import_plan() {
  if (!is_plan_row_behind_) return;
  // A save writing the row now holds the older plan: this one is written after it, never under
  // it, and its JSON is made then.
  if (record_ && record_->Id && background_save_ && !background_save_->has_ended()) return;
  settle_plan_json();
  if (!record_ || !record_->Id) {
    is_plan_row_behind_ = false;
    return;
  }
  try {
    // Only the plan's column is written: the text and every other field wait for their own save,
    // which writes this plan too, so a failed write here is mended by the next save.
    briefly([&] { proposals_->update_import_plan(*record_->Id, record_->ImportPlanJson); });
    is_plan_row_behind_ = false;
  } catch (const std::exception& Error) {
    note_save_failure(Error);
  }
}

OpenProposal::PlanBatch::PlanBatch(OpenProposal& Open) : open_(Open) { ++open_.plan_batches_; }

OpenProposal::PlanBatch::~PlanBatch() {
  if (--open_.plan_batches_ > 0) return;
  guarded(QStringLiteral("import plan store"), [this] { open_.store_import_plan(); });
}

}  // namespace qz
