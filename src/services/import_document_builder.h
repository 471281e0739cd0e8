#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

#include "models/budget.h"
#include "models/grant_call.h"
#include "models/ngo_profile.h"
#include "services/import_section_map.h"
#include "services/import_template.h"
#include "services/proposal_import.h"

// The rebuilt document of an imported proposal: the anchors it marks its structure with (the
// section headings, the rows of its rebuilt Contents, which the page layout reads to recognise
// that Contents page, and the writable answer slots, which the exporters read the answers from),
// the records of one build, the lookup of a donor label's value in the organisation's data, and
// for now a least build: each planned heading with its anchor and one empty slot per section the
// model writes.
namespace qz::import_document_builder {

// Every row of an import's rebuilt Contents carries an anchor named with this prefix and the
// source id of its heading.
inline constexpr const char* TOC_ANCHOR_PREFIX = "qz-toc-";

// Prefix of every writable-slot anchor name.
inline constexpr const char* SLOT_ANCHOR_PREFIX = "qz-slot-";

// The whole text of an empty slot (and of a blank Contents cell or spacer): one zero-width space,
// so that the editor keeps the otherwise empty block. Every reader removes it before it decides
// whether a block holds text.
inline constexpr char16_t ZERO_WIDTH = u'\u200B';

// "qz-slot-<SourceId>-<Index>". Index -1 is a heading's single answer slot (the name ends in
// "--1"); 0 and up are one slot per source paragraph.
inline QString slot_anchor(const QString& SourceId, int Index) {
  return QLatin1String(SLOT_ANCHOR_PREFIX) + SourceId + QLatin1Char('-') + QString::number(Index);
}

// Every section heading of the new document carries an anchor named with this prefix and its
// source id; the plan finds its sections again by it after saving and editing.
inline constexpr const char* SECTION_ANCHOR_PREFIX = "qz-sec-";
inline constexpr int DEFAULT_PAGE_WIDTH_PX = 620;

inline QString section_anchor(const QString& SourceId) { return QLatin1String(SECTION_ANCHOR_PREFIX) + SourceId; }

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

  // The slots of SourceId; null when the section has no entry.
  const std::vector<SlotInfo>* slots(const QString& SourceId) const;
};

struct ImportPlan;

}  // namespace qz

namespace qz::import_document_builder {

// This organisation's value for a donor's label text ("Name of the organisation", "PAN",
// "Date"); none when the label asks for nothing known or the value is empty.
std::optional<QString> label_value(const QString& Label, const BuildContext& Context);
// The staff member who signs: the first by role keyword (director, secretary, chairperson,
// chairman, president, ceo), then by listed order; name and role as stored, or two empties.
std::pair<QString, QString> signatory(const std::optional<NGOProfile>& Profile);

// The new document: for now each planned heading with its section anchor, and one empty answer
// slot under every section the model writes.
BuildResult build_import_html(const ImportedProposal& Imported, const SourceOutline& Outline, const ImportPlan& Plan,
                              BuildContext& Context);

}  // namespace qz::import_document_builder
