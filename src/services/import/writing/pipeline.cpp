/*
 * Turns a proposal file into a plan and a new HTML document in two stages. analyse_import reads
 * the file, builds the outline and classifies it; prepare_import takes that analysis, completes or
 * labels the outline depending on Kind, plans the sections, builds the HTML and gathers notes for
 * the user. Internal checks throw ImportGateError, so an inconsistent result is not returned. The
 * outline is changed along the way, so the order of the steps matters.
 */
#include "services/import/writing/pipeline.h"

#include <QHash>
#include <QSet>

#include <nlohmann/json.hpp>

#include "core/background_task.h"
#include "core/guarded.h"
#include "utils/regex.h"

namespace qz::import_pipeline {
namespace {

const QString G3_EMPTY = QStringLiteral(
    "No readable content was found in that file. If it is a scanned image, it has to be typed or OCR'd before it can "
    "be imported.");
const QString G3_WARNING = QStringLiteral("Some text could not be read cleanly \u2014 check the result against the original.");

}  // namespace

// Gives the share of unreadable characters, from 0 to 1. A "(cid:12)" mark adds 6, while a
// replacement or private-use character adds 1. "ab(cid:12)" has 10 characters, which gives 0.6.
double garbage_share(const QString& Text) {
  if (Text.isEmpty()) return 0.0;
  static const QRegularExpression Cid = regex::make(QStringLiteral("\\(cid:\\d+\\)"));
  double Count = 0;
  for (auto It = Cid.globalMatch(Text); It.hasNext(); It.next()) Count += 6;
  qsizetype Length = 0;
  // Counting code points rather than UTF-16 units makes a character outside the basic plane, such
  // as an emoji, count once.
  for (const char32_t C : Text.toUcs4()) {
    ++Length;
    if (C == 0xFFFD || (C >= 0xE000 && C <= 0xF8FF)) Count += 1;
  }
  return Count / double(std::max<qsizetype>(1, Length));
}

ImportAnalysis analyse_import(const QString& FilePath) {
  ImportAnalysis Analysis;
  Analysis.Imported = import_proposal_document(FilePath);
  // A reference into Analysis.Imported, so headings promoted below are seen when the outline is
  // built from Imported. Promotion has to come first for that reason.
  std::vector<proposal_import::Block>& Blocks = Analysis.Imported.Blocks;
  if (Blocks.empty()) throw ImportGateError(G3_EMPTY);
  QStringList Texts;
  for (const auto& Block : Blocks) Texts << Block.PlainText;
  // Poor text adds a warning and the import goes on; a file with no blocks at all stops it.
  if (garbage_share(Texts.join(u' ')) > GARBAGE_SHARE_LIMIT) Analysis.Warnings << G3_WARNING;
  // Cancelling throws, so the half-filled analysis is dropped. The test stands between the steps,
  // so a step already running finishes first.
  background::throw_if_cancel_requested();
  Analysis.IsShortLinesPromoted = import_template::promote_short_lines_to_headings(Blocks);
  background::throw_if_cancel_requested();
  Analysis.Outline = import_outline::build_source_outline(Analysis.Imported);
  background::throw_if_cancel_requested();
  Analysis.Classification = import_template::classify_import_document(Analysis.Outline, Analysis.Imported.FormFields);
  background::throw_if_cancel_requested();
  // The returned match isn't used here. The same Matches object is passed on when prepare_import
  // completes and plans the outline.
  for (const OutlineNode* Node : import_outline::walk(Analysis.Outline.Sections)) Analysis.Matches.of(Node->Normalized);
  return Analysis;
}

void check_outline_integrity(const SourceOutline& Outline, const ImportPlan& Plan) {
  QStringList Nodes, Items;
  // Nodes with neither heading nor body need no plan item and are left out of the comparison.
  for (const OutlineNode* Node : import_outline::walk(Outline.Sections))
    if (!Node->Heading.isEmpty() || !Node->Body.empty()) Nodes << Node->Id;
  for (const PlanItem& Item : Plan.Items) Items << Item.SourceId;
  // Order counts as well as content: nodes s1, s2 against items s2, s1 fail, and so does a missing
  // or doubled id.
  if (Nodes != Items)
    throw ImportGateError(QStringLiteral("The document's structure could not be mapped consistently (internal check "
                                         "G6). Nothing was changed. Please send the file to support."));
}

void verify_build(const ImportPlan& Plan, const BuildResult& Build) {
  // Every name="..." of the HTML, read in one pass: a search of the whole HTML for each heading
  // would grow with the square of the document. Each occurrence of name=" starts a value of its
  // own, even one inside another value, as a plain search would find it.
  QSet<QStringView> Names;
  const QStringView Html(Build.Html);
  const QLatin1String Opening("name=\"");
  for (qsizetype At = Html.indexOf(Opening); At >= 0; At = Html.indexOf(Opening, At + 1)) {
    const qsizetype Start = At + Opening.size();
    const qsizetype End = Html.indexOf(u'"', Start);
    // With no closing quote after this point, no later value can be closed either, so the search
    // ends.
    if (End < 0) break;
    // The set holds views into Build.Html, not copies, so the HTML must stay unchanged while Names
    // is in use.
    Names.insert(Html.sliced(Start, End - Start));
  }
  for (const PlanItem& Item : Plan.Items) {
    // An item without a heading isn't expected to have an anchor.
    if (Item.Heading.isEmpty()) continue;
    if (!Names.contains(import_document_builder::section_anchor(Item.SourceId)))
      throw ImportGateError(
          QStringLiteral("The new document could not be built consistently (internal check G8). Nothing was changed."));
  }
}

void prefill_form_fields(ImportPlan& Plan, const ImportedProposal& Imported, const BuildContext& Context) {
  json_text::Json Entries = json_text::Json::array();
  for (const proposal_import::FormField& Field : Imported.FormFields) {
    json_text::Json Entry = json_text::Json::object();
    Entry["Name"] = Field.Name.toStdString();
    Entry["Label"] = Field.Label.toStdString();
    Entry["Value"] = Field.Value.toStdString();
    Entry["Placeholder"] = Field.Placeholder.toStdString();
    Entry["MaxLength"] = Field.MaxLength;
    Entry["Kind"] = Field.Kind.toStdString();
    Entry["Source"] = Field.Source.toStdString();
    const QString Label = !Field.Label.isEmpty() ? Field.Label : Field.Name;
    // An answer already in the form is kept: Fill is set just for an empty field with a non-empty
    // value from the context. The label falls back to the field's name.
    if (const auto Value = import_document_builder::label_value(Label, Context); Value && !Value->isEmpty() &&
                                                                                Field.Value.isEmpty())
      Entry["Fill"] = Value->toStdString();
    Entries.push_back(std::move(Entry));
  }
  if (Entries.empty()) return;
  // An existing entry is overwritten, so this function doesn't add a second form_fields key.
  // Returning at once also keeps the moved-from Entries from being used again.
  for (auto& [Key, Value] : Plan.Extra)
    if (Key == u"form_fields") {
      Value = std::move(Entries);
      return;
    }
  Plan.Extra.emplace_back(QStringLiteral("form_fields"), std::move(Entries));
}

// Works on Analysis.Outline in place and drops its source text, so treat an analysis as used up
// after one call.
PreparedImport prepare_import(ImportAnalysis& Analysis, const QString& Kind, const OrgOutline& Org,
                              const std::optional<NGOProfile>& NgoProfile, const std::optional<GrantCall>& Grant,
                              const std::optional<ProposalBudget>& Budget, const QString& ProposalTitle,
                              const std::optional<QDate>& Today, bool IsDayFirst, const QString& LogoUri,
                              const QString& CoverPageHtml) {
  using namespace import_template;
  SourceOutline& Outline = Analysis.Outline;
  PreparedImport Result;
  Result.Kind = Kind;
  const bool IsTemplate = Kind == QLatin1String(KIND_TEMPLATE);
  if (Kind == QLatin1String(KIND_OUTLINE)) {
    // Parts are added before the missing sections are listed, so a part just added isn't also
    // reported as missing.
    Result.AddedParts = complete_outline(Outline, &Analysis.Matches);
    Result.MissingSections = missing_standard_sections(Outline, &Analysis.Matches);
  }
  if (IsTemplate) {
    label_block_roles(Outline);
    Result.Requirements = extract_section_requirements(Outline);
  }
  ImportPlan Plan = import_plan::build_import_plan(Outline.Sections, Org, Outline.File, Kind, &Analysis.Matches);
  if (IsTemplate) apply_template_plan(Plan, Outline, Result.Requirements);
  // Runs after the steps that may change the outline or the plan, and before the HTML is built
  // from both.
  check_outline_integrity(Outline, Plan);

  BuildContext Context;
  Context.Kind = Kind;
  Context.Facts = Org.AllFacts;
  Context.NgoProfile = NgoProfile;
  Context.GrantCall = Grant;
  Context.Budget = Budget;
  Context.ProposalTitle = ProposalTitle;
  Context.Today = Today.value_or(QDate::currentDate());
  Context.IsDayFirst = IsDayFirst;
  Context.LogoUri = LogoUri;
  Context.CoverPageHtml = CoverPageHtml;
  Context.Requirements = Result.Requirements;
  Result.Build = import_document_builder::build_import_html(Analysis.Imported, Outline, Plan, Context);
  if (IsTemplate) prefill_form_fields(Plan, Analysis.Imported, Context);
  // Has to follow the build, which still takes the outline as input.
  import_outline::drop_source_text(Outline);

  if (!Org.HasGrantCall)
    Plan.Notes << QStringLiteral("No grant call linked \u2014 donor name, amount asked and donor alignment are left as "
                                 "\u26A0 blanks.");
  // With Budget and Timeline added and a cover page given, the note reads "Added: Budget,
  // Timeline, Cover page". A cover page alone gives no note.
  if (!Result.AddedParts.isEmpty())
    Plan.Notes << u"Added: " + Result.AddedParts.join(QStringLiteral(", ")) +
                      (CoverPageHtml.isEmpty() ? QString() : QStringLiteral(", Cover page"));
  if (!Result.MissingSections.isEmpty())
    Plan.Notes << u"Missing compared to a complete proposal: " + Result.MissingSections.join(QStringLiteral(", ")) +
                      u" \u2014 add any of them from the \U0001F4CB Sections tab.";
  Plan.Notes << Result.Build.Notes;
  // The first item of each id, as ImportPlan::item finds it, through one index.
  QHash<QString, PlanItem*> ItemOf;
  for (PlanItem& Item : Plan.Items)
    if (!ItemOf.contains(Item.SourceId)) ItemOf.insert(Item.SourceId, &Item);
  for (const auto& [SourceId, Labels] : Result.Build.UnresolvedLabels) {
    PlanItem* Item = ItemOf.value(SourceId, nullptr);
    if (!Item) continue;
    Item->Notes << u"Fields not in your profile: " + Labels.join(QStringLiteral(", "));
    // Lowers a filled marker to partial, as some fields are still open; other markers stay as they
    // are.
    if (Item->Marker == QLatin1String(import_plan::MARKER_FILLED))
      Item->Marker = QString::fromLatin1(import_plan::MARKER_PARTIAL);
  }
  // Looked up by id through one index: a search of the slot list for each item would grow with
  // the square of the sections.
  QHash<QString, const std::vector<SlotInfo>*> SlotsOf;
  for (const auto& [Id, List] : Result.Build.Slots)
    if (!SlotsOf.contains(Id)) SlotsOf.insert(Id, &List);
  for (PlanItem& Item : Plan.Items) {
    if (Item.Action != QLatin1String(import_plan::ACTION_FILL_AI)) continue;
    const std::vector<SlotInfo>* Slots = SlotsOf.value(Item.SourceId, nullptr);
    // No slot entry and an empty slot list are treated alike: the section gets a note and the
    // import continues.
    if (!Slots || Slots->empty()) Item.Notes << QStringLiteral("No place to write this section");
  }
  // Must come before the move below, which leaves Plan without dependable contents.
  verify_build(Plan, Result.Build);
  Result.Plan = std::move(Plan);
  return Result;
}

QString plan_summary_toast(const ImportPlan& Plan, const QString& FileName, const QString& ReadAs) {
  // With an empty ReadAs, the "as" part is left out altogether, so the sentence still reads
  // properly.
  return u"Imported " + FileName + (ReadAs.isEmpty() ? QString() : u" as " + ReadAs) + u" \u2014 " +
         Plan.summary_text() + u". The original is saved in \U0001F552 History.";
}

}  // namespace qz::import_pipeline
