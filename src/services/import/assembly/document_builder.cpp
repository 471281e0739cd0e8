/*
 * Builds the new document's HTML as a list of parts, one for the cover and then one for each
 * heading and each section body, joined at the end. build_import_html first fills the shared
 * context, then writes the cover, then walks the outline in document order, and the context's kind
 * picks which cover and which body writer run. The writers return their HTML and record slots,
 * filled sections, frame ids and notes in the one BuildResult passed along, so text and records
 * grow together. The small helpers above them escape plain text and turn one block, table or gap
 * into markup.
 */
#include "services/import/assembly/document_builder.h"

#include "services/import/assembly/document_builder_detail.h"
#include "services/import/plan/plan.h"
#include "services/import/plan/template.h"
#include "services/document/proposal_text_format.h"
#include "utils/html.h"
#include "utils/numbers.h"

#include <algorithm>

namespace qz {

// Searches the list itself, not Positions. The pointer leads into Slots, so it must not be kept
// across a build step that adds another section's entry.
const std::vector<SlotInfo>* BuildResult::slots(const QString& SourceId) const {
  for (const auto& [Id, List] : Slots)
    if (Id == SourceId) return &List;
  return nullptr;
}

}  // namespace qz

namespace qz::import_document_builder::detail {

namespace fmt = proposal_text_format;

QString e(const QString& Text) { return html::escape(Text, false); }

// Adds the double quote to what e() escapes, because the result is placed between double quotes;
// text that skips this could end the attribute early.
QString attr(const QString& Text) { return e(Text).replace(u'"', QStringLiteral("&quot;")); }

// Takes plain text and escapes it here, so markup passed as Text would show as characters. Style
// follows the standard paragraph style, so a property named in both takes the value from Style.
QString p(const QString& Text, const QString& Style, const QString& Align, const QString& Anchor, bool Break) {
  QString Out = QStringLiteral("<p style=\"");
  if (Break) Out += QLatin1String(proposal_import::PAGE_BREAK_STYLE);
  Out += fmt::PARAGRAPH_STYLE() + attr(Style) + u'"';
  if (!Align.isEmpty()) Out += QStringLiteral(" align=\"") + attr(Align) + u'"';
  Out += u'>';
  QString Body = e(Text);
  // An anchored paragraph without text gets a zero-width character, so that the anchor still
  // encloses something.
  if (!Anchor.isEmpty())
    Body = QStringLiteral("<a name=\"") + Anchor + QStringLiteral("\">") + (Body.isEmpty() ? QString(QChar(ZERO_WIDTH)) : Body) +
           QStringLiteral("</a>");
  return Out + Body + QStringLiteral("</p>");
}

// Adds the source's spacing to the block's style; 0 means the source gave none and leaves the
// standard style in force. LineHeight is a factor: 1.5 with 6 points before gives
// "line-height:150%;margin-top:6pt;". The additions are joined straight on, so a non-empty
// Item.Style has to end with a semicolon.
QString slot_paragraph(const BodyItem& Item, const QString& Anchor) {
  QString Style = Item.Style;
  if (Item.LineHeight != 0.0)
    Style += QStringLiteral("line-height:") + QString::number(static_cast<int>(Item.LineHeight * 100)) + QStringLiteral("%;");
  if (Item.SpaceBeforePt != 0.0) Style += QStringLiteral("margin-top:") + numbers::format_g(Item.SpaceBeforePt, 6) + QStringLiteral("pt;");
  if (Item.SpaceAfterPt != 0.0) Style += QStringLiteral("margin-bottom:") + numbers::format_g(Item.SpaceAfterPt, 6) + QStringLiteral("pt;");
  return p(QString(), Style, Item.Align, Anchor);
}

// Writes a list of a single item for each slot; any kind other than "bullet" becomes a numbered
// list.
QString slot_list(const BodyItem& Item, const QString& Anchor) {
  const QString Tag = Item.Kind == u"bullet" ? QStringLiteral("ul") : QStringLiteral("ol");
  return u'<' + Tag + QStringLiteral(" style=\"") + fmt::LIST_STYLE() + QStringLiteral("\"><li style=\"") +
         fmt::LIST_ITEM_STYLE() + attr(Item.Style) + QStringLiteral("\"><a name=\"") + Anchor + QStringLiteral("\">") +
         QChar(ZERO_WIDTH) + QStringLiteral("</a></li></") + Tag + u'>';
}

QString heading(const OutlineNode& Node, bool Break) {
  // Level 0 counts as 1 and deeper levels stop at 6, the last heading tag HTML has: level 8 is
  // written as h6.
  const QString Level = QString::number(std::clamp(Node.Level == 0 ? 1 : Node.Level, 1, 6));
  QString Out = QStringLiteral("<h") + Level + QStringLiteral(" style=\"");
  if (Break) Out += QLatin1String(proposal_import::PAGE_BREAK_STYLE);
  Out += fmt::HEADING_STYLE() + attr(Node.HeadingStyle) + u'"';
  if (!Node.HeadingAlign.isEmpty()) Out += QStringLiteral(" align=\"") + attr(Node.HeadingAlign) + u'"';
  Out += QStringLiteral("><a name=\"") + section_anchor(Node.Id) + QStringLiteral("\"></a>");
  // HeadingHtml is finished markup and goes in as it is; only the plain Heading is escaped.
  Out += Node.HeadingHtml.isEmpty() ? e(Node.Heading) : Node.HeadingHtml;
  return Out + QStringLiteral("</h") + Level + u'>';
}

QString table(const std::vector<QStringList>& Rows, bool HasHeaderRow, const std::vector<double>& Widths,
              const QStringList& Aligns, const std::vector<std::vector<proposal_import::CellSpan>>& Spans) {
  QString Out = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"6\" width=\"100%\">");
  // A merged cell is written once, over the columns and rows it covers.
  const std::vector<std::vector<std::optional<QString>>> Merged = proposal_import::merged_cell_attributes(Spans, Widths);
  for (size_t R = 0; R < Rows.size(); ++R) {
    Out += QStringLiteral("<tr>");
    const QString Tag = R == 0 && HasHeaderRow ? QStringLiteral("th") : QStringLiteral("td");
    for (qsizetype C = 0; C < Rows[R].size(); ++C) {
      const bool IsMerged = R < Merged.size() && size_t(C) < Merged[R].size();
      // No value here means that another merged cell already covers this place. Writing the cell
      // as well would push the rest of the row to the right.
      if (IsMerged && !Merged[R][size_t(C)]) continue;
      const QString Align = C < Aligns.size() && !Aligns[C].isEmpty() ? Aligns[C] : QStringLiteral("left");
      QString Extra;
      // A merged grid brings its attributes from merged_cell_attributes. Without spans, the first
      // row alone carries the widths and sets the columns for the whole table: 33.4 becomes
      // width="33%".
      if (IsMerged)
        Extra = *Merged[R][size_t(C)];
      else if (Spans.empty() && R == 0 && size_t(C) < Widths.size())
        Extra = QStringLiteral(" width=\"") + QString::number(numbers::round_to_int(Widths[size_t(C)])) + QStringLiteral("%\"");
      const QString& Cell = Rows[R][C];
      Out += u'<' + Tag + QStringLiteral(" align=\"") + attr(Align) + u'"' + Extra + u'>' +
             (Cell.isEmpty() ? QStringLiteral("&nbsp;") : e(Cell)) + QStringLiteral("</") + Tag + u'>';
    }
    Out += QStringLiteral("</tr>");
  }
  return Out + QStringLiteral("</table>");
}

QString shell(const TableShell& Shell) {
  return table(Shell.Rows, Shell.HasHeaderRow, Shell.ColumnWidths, Shell.ColumnAligns, Shell.CellSpans);
}

QString gap_spacer(std::optional<double> GapPt) {
  if (!GapPt || *GapPt <= 0.0) return {};
  // The cap applies after the share and before the change from points to pixels: a gap of 60
  // points becomes 51, then 68 px, while a gap of 400 is held at 260, which gives 347 px.
  const double HeightPx = std::min(MAX_GAP_PT, *GapPt * GAP_SHARE) * 96.0 / 72.0;
  return QStringLiteral("<p style=\"margin-top:") + numbers::format_fixed(HeightPx, 0) +
         QStringLiteral("px; margin-bottom:0px; font-size:1px; line-height:1px;\">") + QChar(ZERO_WIDTH) + QStringLiteral("</p>");
}

QString original_block_html(const BuildContext& Context, int Index) {
  // An index outside the blocks, such as a negative one, gives empty text. The blocks come from
  // the context, so they must be filled before this is called.
  if (Index < 0 || size_t(Index) >= Context.Blocks.size()) return {};
  return proposal_import::blocks_to_html({Context.Blocks[size_t(Index)]});
}

namespace {

// Returns a copy, so the caller's slot stays valid when the vector grows.
SlotInfo add_slot(std::vector<SlotInfo>& Slots, const QString& SourceId, int Index, const QString& Kind) {
  SlotInfo Slot{slot_anchor(SourceId, Index), SourceId, Index, Kind};
  Slots.push_back(Slot);
  return Slot;
}

}  // namespace

QString proposal_body(const OutlineNode& Node, PlanItem& Item, const BuildContext& Context, BuildResult& Result) {
  // Makes the section's entry even if no slot follows, so that slots() gives an empty list for it,
  // not null.
  entry(Result.Slots, Result.Positions.Slots, Node.Id);
  const bool IsFillAi = Item.Action == QLatin1String(import_plan::ACTION_FILL_AI);
  const QString Filled = Item.Action == QLatin1String(import_plan::ACTION_FILL_TEMPLATE)
                             ? render_template_section(Item, Context, Result)
                             : QString();
  const QString OrgKey = Item.OrgKey.value_or(QString());
  QString Out;
  if (!Filled.isEmpty()) {
    entry(Result.TemplateFilled, Result.Positions.TemplateFilled, Node.Id) = OrgKey;
    Out += Filled;
  }
  for (size_t Index = 0; Index < Node.Body.size(); ++Index) {
    const BodyItem& Body = Node.Body[Index];
    if (Body.Kind == u"table") {
      // A filled budget or contents section already takes the place of the source's table, which
      // would otherwise stand below it a second time. Other filled sections keep their tables.
      if (!Body.Shell || (!Filled.isEmpty() && (OrgKey == u"budget" || OrgKey == u"contents"))) continue;
      Out += shell(*Body.Shell);
    } else if (Body.Kind == u"image") {
      Out += image(Body, Node.Id + u'-' + QString::number(Index), Context, false, Result);
    } else if (Body.Kind == u"paragraph" || Body.Kind == u"bullet" || Body.Kind == u"number") {
      // Source text is never copied: it becomes an empty slot in an AI section and is dropped in
      // any other.
      if (!Filled.isEmpty() || !IsFillAi) continue;
      // The slot index is the block's place in the body, so it can skip numbers: a paragraph, a
      // table and a bullet give slots 0 and 2.
      const SlotInfo Slot = add_slot(entry(Result.Slots, Result.Positions.Slots, Node.Id), Node.Id, int(Index), Body.Kind);
      Out += Body.Kind == u"paragraph" ? slot_paragraph(Body, Slot.Anchor) : slot_list(Body, Slot.Anchor);
    }
  }
  std::vector<SlotInfo>& Slots = entry(Result.Slots, Result.Positions.Slots, Node.Id);
  // An AI section without a text block still needs a place to write in. Index -1 cannot clash with
  // a body position.
  if (IsFillAi && Slots.empty()) Out += p(QString(), {}, {}, add_slot(Slots, Node.Id, -1, QStringLiteral("paragraph")).Anchor);
  return Out;
}

// Unlike proposal_body, takes no tables, pictures or block formats from the source: a section is
// its rendered data, one paragraph slot with index -1, or nothing below its heading.
QString outline_body(const OutlineNode& Node, PlanItem& Item, const BuildContext& Context, BuildResult& Result) {
  entry(Result.Slots, Result.Positions.Slots, Node.Id);
  if (Item.Action == QLatin1String(import_plan::ACTION_FILL_TEMPLATE)) {
    const QString Filled = render_template_section(Item, Context, Result);
    if (!Filled.isEmpty()) entry(Result.TemplateFilled, Result.Positions.TemplateFilled, Node.Id) = Item.OrgKey.value_or(QString());
    return Filled;
  }
  if (Item.Action != QLatin1String(import_plan::ACTION_FILL_AI)) return {};
  std::vector<SlotInfo>& Slots = entry(Result.Slots, Result.Positions.Slots, Node.Id);
  return p(QString(), {}, {}, add_slot(Slots, Node.Id, -1, QStringLiteral("paragraph")).Anchor);
}

}  // namespace qz::import_document_builder::detail

namespace qz::import_document_builder {

BuildResult build_import_html(const ImportedProposal& Imported, const SourceOutline& Outline, ImportPlan& Plan,
                              BuildContext& Context) {
  using namespace detail;
  BuildResult Result;
  // The context is completed before the first part is written, because the donor's cover reads
  // Blocks from it through original_block_html.
  Context.Blocks = Imported.Blocks;
  Context.Headings = contents_headings(Outline, Plan);
  Context.ContentsEntryStyle = contents_entry_style(Outline, Plan);
  Context.ContentsGapPt = contents_gap(Outline, Plan);
  QStringList Parts;
  if (Context.Kind == QLatin1String(import_template::KIND_OUTLINE)) Parts << Context.CoverPageHtml;
  else if (Context.Kind == QLatin1String(import_template::KIND_TEMPLATE))
    Parts << template_cover_html(Outline, Context, Context.Blocks, Result);
  else
    Parts << cover_html(Outline, Context, Context.Blocks, Result);
  const qsizetype CoverPart = Parts.size() - 1;
  // A later plan item with the same source id wins.
  QHash<QString, PlanItem*> Items;
  // The map points into Plan.Items, so no item may be added or removed until the walk below is
  // done.
  for (PlanItem& Item : Plan.Items) Items.insert(Item.SourceId, &Item);
  for (const OutlineNode* Node : import_outline::walk(Outline.Sections)) {
    PlanItem* Item = Items.value(Node->Id, nullptr);
    if (!Node->Heading.isEmpty()) Parts << heading(*Node, Node->StartedNewPage);
    // A section without a plan item keeps its heading and gets no body.
    if (!Item) continue;
    if (Context.Kind == QLatin1String(import_template::KIND_TEMPLATE)) Parts << template_body(*Node, *Item, Context, Result);
    else if (Context.Kind == QLatin1String(import_template::KIND_OUTLINE)) Parts << outline_body(*Node, *Item, Context, Result);
    else Parts << proposal_body(*Node, *Item, Context, Result);
  }
  // A cover that is the whole document (its source has no heading, or no page after the first)
  // has nothing to break to: its closing break would leave a last sheet holding only that break.
  const QLatin1String CoverBreak(proposal_import::PAGE_BREAK_DIV);
  const bool IsCoverLast =
      std::all_of(Parts.begin() + CoverPart + 1, Parts.end(), [](const QString& Part) { return Part.isEmpty(); });
  // The ending is tested first, since a cover may be empty or supplied without the break.
  if (IsCoverLast && Parts[CoverPart].endsWith(CoverBreak)) Parts[CoverPart].chop(CoverBreak.size());
  Result.Html = Parts.join(QString());
  // The result always holds at least one paragraph, even when cover and sections are all empty.
  if (Result.Html.isEmpty()) Result.Html = p();
  return Result;
}

}  // namespace qz::import_document_builder
