#pragma once

#include <QString>

#include <optional>
#include <type_traits>
#include <vector>

#include "services/import/assembly/document_builder.h"

// The builder's own pieces, shared by its source files and read by its tests: the small
// emitters that write one block of markup each, the picture rows, the covers, the Contents
// measurements, the template bodies and the dispatcher of sections rendered from data.
namespace qz::import_document_builder::detail {

// "&", "<" and ">" escaped, quotes left: text inside an element.
QString e(const QString& Text);
// "&", "<", ">" and '"' escaped: a value inside a double-quoted attribute taken from the source
// or the user's data, so that a quote cannot end the attribute.
QString attr(const QString& Text);
inline QString fact(const OrgFactMap& Facts, const QString& Name) { return fact_text(Facts, Name); }

QString p(const QString& Text = {}, const QString& Style = {}, const QString& Align = {}, const QString& Anchor = {},
          bool Break = false);
QString slot_paragraph(const BodyItem& Item, const QString& Anchor);
QString slot_list(const BodyItem& Item, const QString& Anchor);
QString heading(const OutlineNode& Node, bool Break = false);
// Spans: the table's merged cells as an imported table block gives them (empty when none).
QString table(const std::vector<QStringList>& Rows, bool HasHeaderRow, const std::vector<double>& Widths = {},
              const QStringList& Aligns = {}, const std::vector<std::vector<proposal_import::CellSpan>>& Spans = {});
QString shell(const TableShell& Shell);
QString gap_spacer(std::optional<double> GapPt);
QString original_block_html(const BuildContext& Context, int Index);

// One picture block as a line (or two bands) of empty frames, or the organisation's logo.
QString image(const BodyItem& Item, const QString& FrameId, const BuildContext& Context, bool IsCoverOrHeader,
              BuildResult& Result);

QString cover_html(const SourceOutline& Outline, const BuildContext& Context,
                   const std::vector<proposal_import::Block>& Blocks, BuildResult& Result);
QString template_cover_html(const SourceOutline& Outline, const BuildContext& Context,
                            const std::vector<proposal_import::Block>& Blocks, BuildResult& Result);

QString squash(const QString& Text);
QStringList source_contents_entries(const SourceOutline& Outline, const ImportPlan& Plan);
double contents_gap(const SourceOutline& Outline, const ImportPlan& Plan);
QString contents_entry_style(const SourceOutline& Outline, const ImportPlan& Plan);

QStringList lines(const QString& Value);
QString render_template_section(PlanItem& Item, const BuildContext& Context, BuildResult& Result);

QString fill_label_field(const BodyItem& Item, const BuildContext& Context, const QString& SourceId,
                         BuildResult& Result);
QString template_body(const OutlineNode& Node, PlanItem& Item, const BuildContext& Context, BuildResult& Result);
QString proposal_body(const OutlineNode& Node, PlanItem& Item, const BuildContext& Context, BuildResult& Result);
QString outline_body(const OutlineNode& Node, PlanItem& Item, const BuildContext& Context, BuildResult& Result);

// The entry of Key in an insertion-ordered map, made (empty) at the end when missing.
template <typename Key_, typename V>
V& entry(std::vector<std::pair<Key_, V>>& Map, const std::type_identity_t<Key_>& Key) {
  for (auto& [K, Value] : Map)
    if (K == Key) return Value;
  return Map.emplace_back(Key, V{}).second;
}

// The same, found through Positions, where each key of Map sits: a build of thousands of
// sections then never searches the list. Positions that no longer cover the list (entries added
// elsewhere) are made again, each key at its first place, as the search finds it.
template <typename Key_, typename V>
V& entry(std::vector<std::pair<Key_, V>>& Map, QHash<Key_, size_t>& Positions, const std::type_identity_t<Key_>& Key) {
  if (size_t(Positions.size()) != Map.size()) {
    Positions.clear();
    for (size_t I = 0; I < Map.size(); ++I)
      if (!Positions.contains(Map[I].first)) Positions.insert(Map[I].first, I);
  }
  if (const auto It = Positions.constFind(Key); It != Positions.constEnd()) {
    if (*It < Map.size() && Map[*It].first == Key) return Map[*It].second;
    Positions.clear();  // a key changed in place: search, and make the positions again next time
    return entry(Map, Key);
  }
  Positions.insert(Key, Map.size());
  return Map.emplace_back(Key, V{}).second;
}

}  // namespace qz::import_document_builder::detail
