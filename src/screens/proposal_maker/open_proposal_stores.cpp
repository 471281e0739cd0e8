#include "screens/proposal_maker/open_proposal.h"

#include "core/crash_logger.h"
#include "core/store_failure.h"
#include "repositories/budget_repository.h"
#include "repositories/grant_call_repository.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "services/templates/document.h"
#include "services/visuals/document_visuals.h"
#include "services/visuals/store.h"

#include <utility>

// The budget of the open proposal and the other named writes of its stores: the budget
// templates' order, the charts, a template's text.

namespace qz {

using store_failure::briefly;

OpenProposal::Stores OpenProposal::data_folder_stores() {
  return {std::make_unique<NGOProfileRepository>(), std::make_unique<GrantCallRepository>(),
          std::make_unique<ProposalRepository>(), std::make_unique<BudgetRepository>(),
          std::make_unique<VisualStore>()};
}


// ---- The budget -----------------------------------------------------------------------------

void OpenProposal::load_budget(ProposalBudget WhenNone) {
  // A change whose write failed is newer than the stored budget: it stays until it is stored.
  if (is_budget_row_behind_ && budget_) {
    Q_EMIT BudgetChanged();
    return;
  }
  if (!record_ || !record_->Id) {
    budget_.reset();
  } else {
    budget_ = budgets_->get_budget_for_proposal(*record_->Id);
    if (!budget_) {
      WhenNone.ProposalId = *record_->Id;
      budget_ = std::move(WhenNone);
    }
  }
  Q_EMIT BudgetChanged();
}

void OpenProposal::replace_budget(ProposalBudget Budget) {
  budget_ = std::move(Budget);
  Q_EMIT BudgetChanged();
  store_budget();
}

void OpenProposal::rescale_budget_to_total(double Total, int Decimals) {
  if (!budget_) return;
  budget::rescale_to_total(*budget_, Total, Decimals);
  Q_EMIT BudgetChanged();
  store_budget();
}

void OpenProposal::store_budget() {
  try {
    store_budget_or_throw();
  } catch (const std::exception& Error) {
    note_save_failure(Error);
  }
}

void OpenProposal::store_budget_or_throw() {
  if (!budget_ || !record_ || !record_->Id) {
    is_budget_row_behind_ = false;
    return;
  }
  // The change is kept whatever the write does: marked until it is stored, it is written by the
  // next save that succeeds.
  is_budget_row_behind_ = true;
  budget_->ProposalId = *record_->Id;
  briefly([&] { budgets_->save_budget(*budget_); });
  is_budget_row_behind_ = false;
}

// ---- The stores' writes ---------------------------------------------------------------------

bool OpenProposal::mark_budget_template_used(std::int64_t TemplateId) {
  try {
    briefly([&] { budgets_->mark_template_used(TemplateId); });
    return true;
  } catch (const std::exception& Error) {
    // Only the template's place in the list is lost; the budget made from it is stored apart.
    log_exception(QStringLiteral("mark budget template used"), Error);
    return false;
  }
}

QString OpenProposal::redraw_chart(const QString& VisualId, const VisualSpec& Spec, const ThemeDefinition& Theme) {
  return visuals_->render(Spec, Theme, VisualId).second;
}

int OpenProposal::redraw_charts(QTextDocument& Document, const ThemeDefinition& Theme) {
  return document_visuals::rerender_document_visuals(Document, Theme, visuals_.get());
}

TemplateBuild OpenProposal::build_from_template(const ProposalTemplate& Template, const NGOProfile& Profile,
                                                const std::optional<GrantCall>& Call, const ThemeDefinition& Theme,
                                                const QString& Title) {
  return template_document::build_template_proposal(Template, Profile, Call ? &*Call : nullptr, Theme, Title, nullptr,
                                                    visuals_.get());
}

void OpenProposal::set_chart_folder(const QString& Folder) { *visuals_ = VisualStore(Folder); }

OpenProposal::ChartWriter OpenProposal::chart_writer() const {
  return ChartWriter(std::make_shared<const VisualStore>(visuals_->fixed_directory()));
}

}  // namespace qz
