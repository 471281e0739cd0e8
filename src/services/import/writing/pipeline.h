#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "errors.h"
#include "services/import/assembly/document_builder.h"
#include "services/import/plan/outline.h"
#include "services/import/plan/plan.h"
#include "services/import/plan/section_map.h"
#include "services/import/plan/template.h"
#include "services/import/readers/proposal_import.h"

// One reading of an import file, in two halves: the analysis (importer, read-quality gate,
// short-line headings, source outline, kind, the headings' matches) on the import worker thread, and the preparation
// (the kind's own work, the plan, the new document, the form prefill, the drop of the source
// sentences, the plan's notes and the checks) on the GUI thread. Nothing is kept between calls
// and nothing is stored; a failed gate aborts with a message for the user.
namespace qz {

// A gate that aborts an import; its message is shown as it stands.
QZ_DECLARE_ERROR(ImportGateError, UserError);

struct ImportAnalysis {
  ImportedProposal Imported{};
  SourceOutline Outline{};
  import_template::Classification Classification{};
  bool IsShortLinesPromoted = false;
  QStringList Warnings{};
  // The outline's headings matched once, on the worker; the preparation reads them from here.
  HeadingMatches Matches{};
};

struct PreparedImport {
  QString Kind{};
  ImportPlan Plan{};
  BuildResult Build{};
  import_template::Requirements Requirements{};
  QStringList AddedParts{};
  QStringList MissingSections{};
};

}  // namespace qz

namespace qz::import_pipeline {

inline constexpr double GARBAGE_SHARE_LIMIT = 0.02;

// The share of unreadable characters: U+FFFD, 6 per "(cid:N)" run and private-use glyphs
// (U+E000-U+F8FF), over the text's length in code points.
double garbage_share(const QString& Text);

// The first half. Throws ProposalImportError or ImportGateError.
ImportAnalysis analyse_import(const QString& FilePath);

// The second half; the analysis is spent afterwards. Throws ImportGateError.
PreparedImport prepare_import(ImportAnalysis& Analysis, const QString& Kind, const OrgOutline& Org,
                              const std::optional<NGOProfile>& NgoProfile = std::nullopt,
                              const std::optional<GrantCall>& Grant = std::nullopt,
                              const std::optional<ProposalBudget>& Budget = std::nullopt,
                              const QString& ProposalTitle = {}, const std::optional<QDate>& Today = std::nullopt,
                              bool IsDayFirst = true, const QString& LogoUri = {}, const QString& CoverPageHtml = {});

// Gate G6: every node with a heading or a body has exactly one plan item, in order.
void check_outline_integrity(const SourceOutline& Outline, const ImportPlan& Plan);
// Gate G8: the HTML holds the section anchor of every item with a heading.
void verify_build(const ImportPlan& Plan, const BuildResult& Build);
// The donor form's fields, each with "Fill" where the profile has a value and the field none,
// under the plan's extra "form_fields".
void prefill_form_fields(ImportPlan& Plan, const ImportedProposal& Imported, const BuildContext& Context);

// "Imported <file>[ as <read as>] — <summary>. The original is saved in 🕒 History."
QString plan_summary_toast(const ImportPlan& Plan, const QString& FileName, const QString& ReadAs = {});

}  // namespace qz::import_pipeline
Q_DECLARE_METATYPE(std::shared_ptr<qz::ImportAnalysis>)
