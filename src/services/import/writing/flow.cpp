/*
 * Connects an import plan with the text document through anchor names: section anchors divide the
 * blocks into ranges, and slot anchors mark where written text goes. apply_section_result puts
 * generated blocks into a section's slots through write_into_slot and records the outcome in the
 * plan item. In the other direction, written_slot_texts and held_section_texts read back what the
 * slots hold, and follow_slot_texts adjusts the plan's markers to it. The slot lists travel inside
 * the plan as an extra, stored by store_plan_extras and read by slots_from_plan. All of this
 * depends on the anchors surviving each edit, so writing keeps the slot's anchor on its first
 * paragraph only.
 */
#include "services/import/writing/flow.h"

#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <stdexcept>

#include "core/crash_logger.h"
#include "models/proposal.h"
#include "services/import/writing/generation.h"
#include "services/import/plan/outline.h"
#include "services/import/checks/output_check.h"
#include "utils/html.h"
#include "utils/text.h"

namespace qz::import_flow {

namespace {

// Calls Visit with each anchor name on Block's valid fragments, in fragment order, until Visit
// returns true; whether it did.
template <typename Visitor>
bool visit_anchor_names(const QTextBlock& Block, Visitor&& Visit) {
  for (auto It = Block.begin(); !It.atEnd(); ++It) {
    const QTextFragment Fragment = It.fragment();
    if (!Fragment.isValid()) continue;
    for (const QString& Name : Fragment.charFormat().anchorNames())
      if (Visit(Name)) return true;
  }
  return false;
}

bool has_anchor_name(const QTextBlock& Block) {
  return visit_anchor_names(Block, [](const QString&) { return true; });
}

// The first block that carries Anchor, as anchor_map would give it, found without mapping the
// rest of the document; an invalid block when none does.
QTextBlock block_with_anchor(const QTextDocument& Document, const QString& Anchor) {
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next())
    if (visit_anchor_names(Block, [&](const QString& Name) { return Name == Anchor; })) return Block;
  return {};
}

}  // namespace

// The visitor returns false to see every fragment, so a name that spans several fragments is
// listed once for each of them.
QStringList block_anchor_names(const QTextBlock& Block) {
  QStringList Names;
  visit_anchor_names(Block, [&](const QString& Name) {
    Names << Name;
    return false;
  });
  return Names;
}

// A section runs from its anchored block to the block before the next section anchor, and the last
// one to the end of the document. In a document of 12 blocks with anchors at 0, 4 and 9 the ranges
// are 0-3, 4-8 and 9-11. Blocks before the first anchor belong to no section.
std::vector<std::pair<QString, SectionRange>> section_ranges(const QTextDocument& Document) {
  const QString Prefix = QString::fromLatin1(SECTION_ANCHOR_PREFIX);
  std::vector<std::pair<int, QString>> Starts;
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next()) {
    visit_anchor_names(Block, [&](const QString& Name) {
      if (!Name.startsWith(Prefix)) return false;
      Starts.emplace_back(Block.blockNumber(), Name.mid(Prefix.size()));
      // Stopping at the first section anchor gives each block at most one start, so the block
      // numbers in Starts strictly increase.
      return true;
    });
  }
  const int LastBlock = Document.blockCount() - 1;
  std::vector<std::pair<QString, SectionRange>> Result;
  QHash<QString, std::size_t> Index;
  for (std::size_t I = 0; I < Starts.size(); ++I) {
    const int Start = Starts[I].first;
    const int End = I + 1 < Starts.size() ? Starts[I + 1].first - 1 : LastBlock;
    const SectionRange Range{Start, std::max(Start, End)};
    const auto Found = Index.constFind(Starts[I].second);
    // A repeated id takes the range of its later start but keeps its earlier place in Result. The
    // list is therefore not necessarily in document order.
    if (Found != Index.constEnd()) {
      Result[*Found].second = Range;
    } else {
      Index.insert(Starts[I].second, Result.size());
      Result.emplace_back(Starts[I].second, Range);
    }
  }
  return Result;
}

BlockRange::iterator BlockRange::begin() const { return {document_.firstBlock()}; }

BlockRange iter_blocks(const QTextDocument& Document) { return BlockRange(Document); }

QHash<QString, QTextBlock> anchor_map(const QTextDocument& Document) {
  QHash<QString, QTextBlock> Map;
  for (const QTextBlock& Block : iter_blocks(Document))
    visit_anchor_names(Block, [&](const QString& Name) {
      // The first block with a name wins, which keeps this map in agreement with block_with_anchor
      // when a name occurs more than once.
      if (!Map.contains(Name)) Map.insert(Name, Block);
      return false;
    });
  return Map;
}

QStringList section_heading_order(const QTextDocument& Document) {
  // Sorting is needed because of repeated ids: with A at 0, B at 3 and A again at 6,
  // section_ranges lists A before B, although A's range now starts at 6. The order returned is B,
  // A.
  auto Ranges = section_ranges(Document);
  std::stable_sort(Ranges.begin(), Ranges.end(),
                   [](const auto& A, const auto& B) { return A.second.Start < B.second.Start; });
  QStringList Order;
  for (const auto& [SourceId, Range] : Ranges) Order << SourceId;
  return Order;
}

// Decides what counts as empty for the slots: a block that holds only the zero-width placeholder
// gives an empty text. Block.text() returns a copy, so the document keeps its placeholder.
QString block_text_without_zw(const QTextBlock& Block) {
  return text::strip(Block.text().remove(QChar(import_document_builder::ZERO_WIDTH)));
}

namespace {

bool is_in_table(const QTextBlock& Block) { return QTextCursor(Block).currentTable() != nullptr; }

bool starts_or_ends_page(const QTextBlock& Block) {
  return Block.blockFormat().pageBreakPolicy() != QTextFormat::PageBreak_Auto;
}

// continues_slot_run with the slot's own side of a table's edge looked up once per run.
bool continues_run(bool IsSlotInTable, const QTextBlock& Next, int SectionEnd) {
  // A slot's text goes on over the following blocks until the section ends, a block carries any
  // anchor, a block has a page break, or the run would cross a table's edge. Paragraphs added by
  // write_into_slot carry no anchor and so count as part of the slot above them.
  return Next.isValid() && Next.blockNumber() <= SectionEnd && !has_anchor_name(Next) &&
         !starts_or_ends_page(Next) && is_in_table(Next) == IsSlotInTable;
}

}  // namespace

bool continues_slot_run(const QTextBlock& SlotBlock, const QTextBlock& Next, int SectionEnd) {
  return continues_run(is_in_table(SlotBlock), Next, SectionEnd);
}

// A section gets an entry when its range exists, even if none of its slots is found or has text;
// the list is then empty. A section without a range gets no entry, so callers can tell the two
// apart.
SectionTexts written_slot_texts(const QTextDocument& Document, const SlotLists& Slots, std::optional<double> Deadline) {
  const auto Ranges = section_ranges(Document);
  const QHash<QString, QTextBlock> Anchors = anchor_map(Document);
  SectionTexts Written;
  for (const auto& [SourceId, SectionSlots] : Slots) {
    // The deadline is checked between sections only, so an entry in the result is complete and the
    // sections not reached are missing.
    if (Deadline && import_output_check::monotonic_s() > *Deadline) break;
    const SectionRange* Range = find_entry(Ranges, SourceId);
    if (Range == nullptr) continue;
    const int SectionEnd = Range->End;
    QStringList Texts;
    for (const SlotInfo& Slot : SectionSlots) {
      const auto Found = Anchors.constFind(Slot.Anchor);
      if (Found == Anchors.constEnd()) continue;
      const QTextBlock SlotBlock = *Found;
      const QString Own = block_text_without_zw(SlotBlock);
      if (!Own.isEmpty()) Texts << Own;
      const bool IsSlotInTable = is_in_table(SlotBlock);
      for (QTextBlock Next = SlotBlock.next(); continues_run(IsSlotInTable, Next, SectionEnd); Next = Next.next()) {
        const QString Text = block_text_without_zw(Next);
        if (!Text.isEmpty()) Texts << Text;
      }
    }
    Written.emplace_back(SourceId, Texts);
  }
  return Written;
}

// Replaces the text of the anchored block with the first paragraph and adds the others as blocks
// below it. False means that the anchor was not found; true does not mean that text was written.
bool write_into_slot(QTextDocument& Document, const QString& Anchor, const QStringList& Paragraphs, const QString& Kind) {
  (void)Kind;
  const QTextBlock Block = block_with_anchor(Document, Anchor);
  if (!Block.isValid()) return false;
  QStringList Texts;
  for (const QString& Paragraph : Paragraphs) {
    const QString Stripped = text::strip(Paragraph);
    if (!Stripped.isEmpty()) Texts << Stripped;
  }
  // With nothing but blank paragraphs the slot stays as it is, placeholder included, and still
  // counts as found.
  if (Texts.isEmpty()) return true;
  // The first valid fragment's format is preferred to the block's because the fragment is where
  // the anchor names sit. Without them the new text could not be found by its anchor again.
  QTextCharFormat Format = Block.charFormat();
  for (auto It = Block.begin(); !It.atEnd(); ++It) {
    if (!It.fragment().isValid()) continue;
    Format = It.fragment().charFormat();
    break;
  }
  QTextCursor Cursor(Block);
  // The edit block makes the replacement and the added paragraphs a single undo step.
  Cursor.beginEditBlock();
  Cursor.movePosition(QTextCursor::StartOfBlock);
  // The selection covers the block's content but not its end, so insertText replaces the old text
  // and the block itself stays.
  Cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  Cursor.insertText(Texts.front(), Format);
  // The added paragraphs must not repeat the anchor: continues_run stops at an anchored block, so
  // they would drop out of the slot's text.
  QTextCharFormat Plain = Format;
  Plain.setAnchor(false);
  Plain.setAnchorNames({});
  const QTextBlockFormat BlockFormat = Block.blockFormat();
  for (qsizetype I = 1; I < Texts.size(); ++I) {
    Cursor.insertBlock(BlockFormat, Plain);
    Cursor.insertText(Texts[I], Plain);
  }
  Cursor.endEditBlock();
  return true;
}

// Blocks are placed by slot index if at least one non-empty block names an existing slot,
// otherwise by position. The plan item then takes over the marker, the reason and the notes of the
// result.
void apply_section_result(QTextDocument& Document, PlanItem& Item, const import_generation::SectionResult& Result,
                          const std::vector<SlotInfo>& Slots) {
  QHash<int, const SlotInfo*> ByIndex;
  // If two slots share an index, the later one is kept. The map points into Slots, which must stay
  // unchanged during the call.
  for (const SlotInfo& Slot : Slots) ByIndex.insert(Slot.SlotIndex, &Slot);
  std::vector<const import_generation::GeneratedBlock*> Remaining;
  for (const auto& Block : Result.Blocks)
    if (!Block.IsEmpty) Remaining.push_back(&Block);
  const bool IsByIndex = std::any_of(Remaining.begin(), Remaining.end(), [&](const auto* Block) {
    return Block->SlotIndex >= 0 && ByIndex.contains(Block->SlotIndex);
  });
  bool IsAnyWritten = false;
  const auto write = [&](const SlotInfo& Slot, const QStringList& Texts) {
    QStringList Paragraphs;
    // In a list slot each item needs a paragraph of its own, so a block's text is split into items
    // before it is written.
    const bool IsList = Slot.Kind == QLatin1String("bullet") || Slot.Kind == QLatin1String("number");
    for (const QString& Text : Texts) {
      if (IsList)
        Paragraphs << import_generation::list_items_from(Text);
      else
        Paragraphs << Text;
    }
    if (write_into_slot(Document, Slot.Anchor, Paragraphs, Slot.Kind)) IsAnyWritten = true;
  };
  if (IsByIndex) {
    // In this mode a block whose index fits no slot is passed over, since it has no place to go.
    for (const auto* Block : Remaining)
      if (const SlotInfo* Slot = ByIndex.value(Block->SlotIndex, nullptr)) write(*Slot, {Block->Text});
  } else if (!Slots.empty() && !Remaining.empty()) {
    // Slots and blocks are paired in order, and the last slot also takes what is left: with 2
    // slots and 4 blocks, the first slot gets block 0 and the second gets 1, 2 and 3. With 3 slots
    // and 2 blocks the third slot stays untouched.
    for (std::size_t I = 0; I < Slots.size() && I < Remaining.size(); ++I) {
      QStringList Texts{Remaining[I]->Text};
      if (I + 1 == Slots.size())
        for (std::size_t J = I + 1; J < Remaining.size(); ++J) Texts << Remaining[J]->Text;
      write(Slots[I], Texts);
    }
  }
  // The result's marker is used only when a slot was found; otherwise the section is marked empty,
  // whatever the result says.
  Item.Marker = IsAnyWritten ? Result.Marker : QString::fromLatin1(import_plan::MARKER_EMPTY);
  if (!Result.Reason.isEmpty()) Item.Reason = Result.Reason;
  const auto add_note = [&](const QString& Note) {
    if (!Note.isEmpty() && !Item.Notes.contains(Note)) Item.Notes << Note;
  };
  // This goes over all blocks, not just Remaining, so the notes of an empty block reach the plan
  // too. A note already in the item is not added again.
  for (const auto& Block : Result.Blocks)
    for (const QString& Note : Block.Notes) add_note(Note);
  for (const QString& Note : Result.Notes) add_note(Note);
}

QString visual_anchor(const QString& SourceId) { return QLatin1String(VISUAL_ANCHOR_PREFIX) + SourceId; }

// The anchor set by insert_section_visuals is the sign that a section has its visuals, and it
// keeps a second call from inserting them again.
bool section_has_visuals(const QTextDocument& Document, const QString& SourceId) {
  return block_with_anchor(Document, visual_anchor(SourceId)).isValid();
}

bool insert_section_visuals(QTextDocument& Document, const QString& SourceId, const QString& Html) {
  if (Html.isEmpty() || section_has_visuals(Document, SourceId)) return false;
  const auto Ranges = section_ranges(Document);
  const SectionRange* Range = find_entry(Ranges, SourceId);
  if (Range == nullptr) return false;
  const int SectionEnd = Range->End;
  QTextBlock After = Document.findBlockByNumber(SectionEnd);
  if (!After.isValid()) return false;
  // A section that closes with a table gets its visuals below the table, and only when a block of
  // the section still follows it: the next heading's block belongs to the next section.
  if (const QTextTable* Table = QTextCursor(After).currentTable()) {
    After = Document.findBlock(Table->lastPosition() + 1);
    if (!After.isValid() || After.blockNumber() > SectionEnd) return false;
  }
  QTextCursor Cursor(After);
  Cursor.movePosition(QTextCursor::EndOfBlock);
  Cursor.beginEditBlock();
  // The new block starts with default formats, so the visuals do not take on the style of the
  // paragraph above.
  Cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
  // An anchor name lives on a text fragment, so the link needs at least one character. The
  // zero-width one is invisible and block_text_without_zw removes it, so it does not count as
  // section text.
  Cursor.insertHtml(QStringLiteral("<a name=\"") + html::escape(visual_anchor(SourceId)) + QStringLiteral("\">") +
                    QChar(import_document_builder::ZERO_WIDTH) + QStringLiteral("</a>"));
  Cursor.insertHtml(Html);
  Cursor.endEditBlock();
  return true;
}

// Parts that are not given leave the plan's stored value alone. Slots are stored as an object from
// section id to a list of triples, such as {"s1": [["a1", 0, "bullet"]]}; the order anchor, index,
// kind is what slots_from_plan expects.
void store_plan_extras(ImportPlan& Plan, std::optional<json_text::Json> OutlineJson,
                       std::optional<json_text::Json> Requirements, const std::optional<SlotLists>& Slots) {
  const auto put = [&](const char* Key, json_text::Json Value) { Plan.set_extra(QString::fromLatin1(Key), std::move(Value)); };
  if (OutlineJson) put("outline", std::move(*OutlineJson));
  if (Requirements) put("requirements", std::move(*Requirements));
  if (Slots) {
    json_text::Json Object = json_text::Json::object();
    for (const auto& [SourceId, Entries] : *Slots) {
      json_text::Json List = json_text::Json::array();
      for (const SlotInfo& Slot : Entries)
        List.push_back(json_text::Json::array({Slot.Anchor.toStdString(), Slot.SlotIndex, Slot.Kind.toStdString()}));
      Object[SourceId.toStdString()] = std::move(List);
    }
    put("slots", std::move(Object));
  }
}

SlotLists slots_from_plan(const ImportPlan& Plan) {
  SlotLists Lists;
  const json_text::Json* Stored = Plan.extra(QStringLiteral("slots"));
  // A plan without slots is valid and gives an empty list; only a value of the wrong shape throws,
  // and waiting_section_ids and held_section_texts catch that.
  if (!Stored || Stored->is_null()) return Lists;
  if (!Stored->is_object()) throw std::invalid_argument("the plan's slot lists are not an object");
  for (const auto& [Key, Entries] : Stored->items()) {
    if (!Entries.is_array()) throw std::invalid_argument("the slots of section " + Key + " are not a list");
    const QString SourceId = QString::fromStdString(Key);
    std::vector<SlotInfo> Section;
    for (const json_text::Json& Entry : Entries) {
      if (!Entry.is_array() || Entry.size() != 3 || !Entry[0].is_string() || !Entry[2].is_string())
        throw std::invalid_argument("a slot of section " + Key + " is not [anchor, index, kind]: " + Entry.dump());
      // The section id is not part of the stored triple and is filled in again from the key.
      Section.push_back(SlotInfo{QString::fromStdString(Entry[0].get<std::string>()), SourceId,
                                 import_outline::read::integer(Entry[1]),
                                 QString::fromStdString(Entry[2].get<std::string>())});
    }
    Lists.emplace_back(SourceId, std::move(Section));
  }
  return Lists;
}

bool has_slots(const SlotLists& Slots, const QString& SourceId) {
  const std::vector<SlotInfo>* List = find_entry(Slots, SourceId);
  return List != nullptr && !List->empty();
}

// A section waits when it is marked empty, its reason starts with the waiting prefix and it has at
// least one slot. The marker alone is not enough, because apply_section_result also sets it when
// no slot could be written.
QStringList waiting_section_ids(const ImportPlan& Plan) {
  SlotLists Slots;
  try {
    Slots = slots_from_plan(Plan);
  } catch (const std::exception& Error) {
    log_exception(QStringLiteral("waiting import sections"), Error);
    // Unreadable slot lists are logged and treated as no section waiting, so the exception does
    // not reach the caller.
    return {};
  }
  // The index holds pointers into Slots, which therefore has to outlive it and must not change
  // from here on.
  const QHash<QString, const std::vector<SlotInfo>*> Index = index_entries(Slots);
  QStringList Waiting;
  for (const PlanItem& Item : Plan.Items) {
    if (Item.Marker != QLatin1String(import_plan::MARKER_EMPTY) ||
        !Item.Reason.startsWith(import_generation::WAITING_REASON_PREFIX))
      continue;
    const std::vector<SlotInfo>* List = Index.value(Item.SourceId, nullptr);
    if (List != nullptr && !List->empty()) Waiting << Item.SourceId;
  }
  return Waiting;
}

// An entry with an empty list means that the section's slots are there but hold nothing; no entry
// means that nothing can be said about the section. follow_slot_texts relies on this difference.
SectionTexts held_section_texts(const ImportPlan& Plan, const QTextDocument& Document) {
  SlotLists Slots;
  try {
    Slots = slots_from_plan(Plan);
  } catch (const std::exception& Error) {
    log_exception(QStringLiteral("import sections of a restored text"), Error);
    return {};
  }
  const auto Ranges = section_ranges(Document);
  const QHash<QString, const SectionRange*> RangeById = index_entries(Ranges);
  const QHash<QString, QTextBlock> Anchors = anchor_map(Document);
  const SectionTexts Written = written_slot_texts(Document, Slots);
  const QHash<QString, const QStringList*> WrittenById = index_entries(Written);
  SectionTexts Held;
  QSet<QString> Seen;
  for (const auto& [SourceId, SectionSlots] : Slots) {
    const SectionRange* Range = RangeById.value(SourceId, nullptr);
    // Only the first list of an id counts, and sections without slots or without a heading in the
    // document are left out.
    if (SectionSlots.empty() || Range == nullptr || Seen.contains(SourceId)) continue;
    Seen.insert(SourceId);
    // One slot anchor still in the document is enough to trust the slot texts; the whole body is
    // read only when none is left.
    const bool HasSlot = std::any_of(SectionSlots.begin(), SectionSlots.end(),
                                     [&Anchors](const SlotInfo& Slot) { return Anchors.contains(Slot.Anchor); });
    if (HasSlot) {
      const QStringList* Texts = WrittenById.value(SourceId, nullptr);
      Held.emplace_back(SourceId, Texts != nullptr ? *Texts : QStringList());
      continue;
    }
    QStringList Body;
    // The count starts after the heading's block, so for the range 4-8 blocks 5 to 8 are read and
    // a heading alone does not pass for content.
    for (int Number = Range->Start + 1; Number <= Range->End; ++Number) {
      const QString Text = block_text_without_zw(Document.findBlockByNumber(Number));
      if (!Text.isEmpty()) Body << Text;
    }
    // A section with neither slot anchors nor body text gets no entry, so its plan item keeps its
    // marker.
    if (!Body.isEmpty()) Held.emplace_back(SourceId, Body);
  }
  return Held;
}

// Brings the plan's markers in line with the document after its text has changed and returns the
// ids of the items that differ afterwards. Before holds the texts from ahead of the change, in the
// form held_section_texts gives.
QStringList follow_slot_texts(ImportPlan& Plan, const QTextDocument& Document, const SectionTexts& Before,
                              const QString& WaitingReason, const QString& WrittenReason) {
  const SectionTexts Held = held_section_texts(Plan, Document);
  const QHash<QString, const QStringList*> HeldById = index_entries(Held);
  const QHash<QString, const QStringList*> BeforeById = index_entries(Before);
  const QString Empty = QString::fromLatin1(import_plan::MARKER_EMPTY);
  QStringList Changed;
  QSet<QString> Seen;
  for (PlanItem& Item : Plan.Items) {
    // Each id's first item, as a look-up by id finds it.
    if (Seen.contains(Item.SourceId)) continue;
    Seen.insert(Item.SourceId);
    const QStringList* Texts = HeldById.value(Item.SourceId, nullptr);
    if (Texts == nullptr) continue;
    const PlanItem Was = Item;
    // Only a contradiction changes an item: text gone from a section not marked empty, or text
    // present in one that is. waiting_section_ids picks the section up again only if WaitingReason
    // starts with the waiting prefix.
    if (Texts->isEmpty() && Item.Marker != Empty) {
      Item.set_marker(Empty, WaitingReason);
      Item.IsChecked = false;
    } else if (!Texts->isEmpty() && Item.Marker == Empty) {
      // Text that was there already (the source's own, kept under a slot that waits) leaves the
      // section waiting.
      const QStringList* Earlier = BeforeById.value(Item.SourceId, nullptr);
      // A section missing from Before counts as newly written, because there is no earlier text to
      // compare with.
      if (Earlier == nullptr || *Earlier != *Texts)
        Item.set_marker(QString::fromLatin1(import_plan::MARKER_REVIEW), WrittenReason);
    }
    // Comparing with the copy reports real differences only, not every item that went through a
    // branch above.
    if (!(Item == Was)) Changed << Item.SourceId;
  }
  return Changed;
}

// The qz:: is needed because this function's own name hides the outer load_plan inside this
// namespace.
std::optional<ImportPlan> load_plan(const Proposal& Record) { return qz::load_plan(Record.ImportPlanJson); }

json_text::Json payload_extras(const Proposal& Record) {
  const QString Text = Record.ImportPlanJson.isEmpty() ? QStringLiteral("{}") : Record.ImportPlanJson;
  // The last argument turns parse exceptions off; broken text gives a discarded value, which
  // becomes an empty object. Valid JSON is returned whatever its kind, so an array comes back as
  // an array.
  json_text::Json Value = json_text::Json::parse(Text.toStdString(), nullptr, false);
  if (Value.is_discarded()) return json_text::Json::object();
  return Value;
}

// A missing anchor gives false as well, so true means that the slot exists and holds at most
// blanks and zero-width placeholders.
bool slot_is_untouched(const QTextDocument& Document, const QString& Anchor) {
  const QTextBlock Block = block_with_anchor(Document, Anchor);
  return Block.isValid() && block_text_without_zw(Block).isEmpty();
}

}  // namespace qz::import_flow
