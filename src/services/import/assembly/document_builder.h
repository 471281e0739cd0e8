#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "models/budget.h"
#include "models/grant_call.h"
#include "models/ngo_profile.h"
#include "services/document/import_anchors.h"
#include "services/import/plan/outline.h"
#include "services/import/plan/section_map.h"
#include "services/import/plan/template.h"
#include "services/import/readers/proposal_import.h"

// The rebuilt document of an imported proposal (the anchors it marks its structure with are in
// services/document/import_anchors.h): the records of one build, and the build itself: the cover rewritten for this organisation (or
// the donor's own cover filled in), every source heading with its anchor, empty anchored slots in
// each source block's format, table shells, empty picture frames, and the sections rendered at
// once from the organisation's data. Pure text building on the interface thread; the only service
// it calls is the money formatter of the locale service.
namespace qz::import_document_builder {

inline constexpr int DEFAULT_PAGE_WIDTH_PX = 620;
// Share of the source's empty space above an element that a spacer reproduces, and the largest
// reproduced gap in points after the share.
inline constexpr double GAP_SHARE = 0.85;
inline constexpr double MAX_GAP_PT = 260.0;
// Picture rows: the width of a picture the source gave no width, the widest line of frames
// (gaps included) and the width counted per gap between two frames.
inline constexpr int DEFAULT_FRAME_WIDTH_PX = 240;
inline constexpr int IMAGE_ROW_MAX_WIDTH_PX = 620;
inline constexpr int FRAME_GAP_PX = 8;
// The rebuilt Contents: the style of every row's paragraphs.
inline constexpr const char* CONTENTS_ROW_STYLE = "margin-top:0px; margin-bottom:0px; line-height:120%;";

}  // namespace qz::import_document_builder

namespace qz {

// Everything a build reads besides the outline and the plan.
struct BuildContext {
  QString Kind{};
  OrgFactMap Facts{};
  std::optional<NGOProfile> NgoProfile{};
  std::optional<qz::GrantCall> GrantCall{};
  std::optional<ProposalBudget> Budget{};
  QString ProposalTitle{};
  QDate Today = QDate::currentDate();
  bool IsDayFirst = true;
  QString LogoUri{};
  QString CoverPageHtml{};
  int PageWidthPx = import_document_builder::DEFAULT_PAGE_WIDTH_PX;
  import_template::Requirements Requirements{};
  std::vector<proposal_import::Block> Blocks{};
  // (level, heading text, source id) of the rebuilt Contents.
  std::vector<std::tuple<int, QString, QString>> Headings{};
  QString ContentsEntryStyle{};
  double ContentsGapPt = 0.0;
};

// One writable slot of the new document.
struct SlotInfo {
  QString Anchor;
  QString SourceId;
  int SlotIndex;
  QString Kind;
  bool operator==(const SlotInfo&) const = default;
};

struct BuildResult {
  QString Html{};
  std::vector<std::pair<QString, std::vector<SlotInfo>>> Slots{};
  std::vector<std::pair<QString, QString>> TemplateFilled{};
  QStringList FrameIds{};
  QStringList Notes{};
  std::vector<std::pair<QString, QStringList>> UnresolvedLabels{};
  // Where each id's entry sits in the three lists above, kept by the builder as it adds them so
  // that finding a section's entry needs no search of a list (one search per section would grow
  // with the square of the sections).
  struct EntryPositions {
    QHash<QString, size_t> Slots, TemplateFilled, UnresolvedLabels;
  } Positions{};

  // The slots of SourceId; null when the section has no entry.
  const std::vector<SlotInfo>* slots(const QString& SourceId) const;
};

struct ImportPlan;
struct PlanItem;

}  // namespace qz

namespace qz::import_document_builder {

// A row of the rebuilt Contents: (level, heading text, source id); an empty source id gives a
// row without an anchor.
using ContentsRow = std::tuple<int, QString, QString>;
// An annexure: its label and whether the organisation holds the document.
using AnnexureItem = std::pair<QString, bool>;

// This organisation's value for a donor's label text ("Name of the organisation", "PAN",
// "Date"): the first label-map pattern found in the lower-cased label decides; none when it asks
// for nothing known or the value is empty.
std::optional<QString> label_value(const QString& Label, const BuildContext& Context);
// The staff member who signs: the first by role keyword (director, secretary, chairperson,
// chairman, president, ceo), then by listed order; name and role as stored, or two empties.
std::pair<QString, QString> signatory(const std::optional<NGOProfile>& Profile);

// An empty template grid filled from the team, the budget or the impact metrics by its header
// cells, with true; or Shell unchanged and false when no data source fits or it has no records.
std::pair<TableShell, bool> fill_empty_grid(const TableShell& Shell, const BuildContext& Context);

// Sections rendered from the organisation's own data; empty text when it holds none.
QString render_team(const OrgFactMap& Facts, const std::optional<NGOProfile>& NgoProfile = std::nullopt);
QString render_legal(const OrgFactMap& Facts, const std::optional<NGOProfile>& NgoProfile = std::nullopt);
QString render_geography(const OrgFactMap& Facts);
QString render_donor_details(const OrgFactMap& Facts);
QString render_budget(const std::optional<ProposalBudget>& Budget);
// The call's required documents first (in its order, held or not), then the credentials held
// that no requirement used.
std::vector<AnnexureItem> annexure_items(const OrgFactMap& Facts, const std::optional<NGOProfile>& NgoProfile = std::nullopt,
                                         const std::optional<qz::GrantCall>& GrantCall = std::nullopt);
// The annexure list and the labels of the items not held, in list order.
std::pair<QString, QStringList> render_annexures(const OrgFactMap& Facts,
                                                 const std::optional<NGOProfile>& NgoProfile = std::nullopt,
                                                 const std::optional<qz::GrantCall>& GrantCall = std::nullopt);
// The cover letter's frame from the facts, with three empty anchored paragraphs (slots 100, 101,
// 102) appended to Result's slots of SourceId; a note when the donor or the signatory is missing.
QString render_cover_letter(const QString& SourceId, const BuildContext& Context, BuildResult& Result);
// The Contents table of Headings (page cells blank), or empty text without rows.
QString render_contents(const std::vector<ContentsRow>& Headings, const QString& EntryStyle = QString());
// The rows of the rebuilt Contents: the headings the source's contents page listed, in document
// order; else the top-level headings.
std::vector<ContentsRow> contents_headings(const SourceOutline& Outline, const ImportPlan& Plan);

// The money text of budget tables and grids: the locale service's currency formatter, or the
// amount grouped by commas without decimals when the service cannot be reached. Tests replace
// the formatter (an empty function restores the service's).
QString format_money(double Amount);
void set_money_formatter(std::function<QString(double)> Formatter);

// The whole new document of one import. Fills the context's Blocks, Headings,
// ContentsEntryStyle and ContentsGapPt; may add notes to plan items and set their markers.
BuildResult build_import_html(const ImportedProposal& Imported, const SourceOutline& Outline, ImportPlan& Plan,
                              BuildContext& Context);

}  // namespace qz::import_document_builder
