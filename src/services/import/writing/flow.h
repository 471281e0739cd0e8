#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTextBlock>

#include <optional>
#include <utility>
#include <vector>

#include "services/import/assembly/document_builder.h"
#include "services/import/plan/plan.h"
#include "utils/json_text.h"

class QTextDocument;

namespace qz {
struct Proposal;
}
namespace qz::import_generation {
struct SectionResult;
}

// The anchors by which an imported proposal's document is read: every imported heading carries a
// section anchor "qz-sec-<SourceId>", every writable place a slot anchor. These readers serve the
// editor's import flow and the exporters alike; they only read, keep nothing between calls, and
// run on the thread that owns the document.
namespace qz::import_flow {

inline constexpr const char* SECTION_ANCHOR_PREFIX = "qz-sec-";

// The first and last block numbers of one section, both included; the first is the heading.
struct SectionRange {
  int Start = 0;
  int End = 0;
  bool operator==(const SectionRange&) const = default;
};

// The value listed for SourceId in Entries (a section_ranges result, SlotLists); null when it is
// not listed. The first entry counts.
template <typename Value>
const Value* find_entry(const std::vector<std::pair<QString, Value>>& Entries, const QString& SourceId) {
  for (const auto& [Id, Entry] : Entries)
    if (Id == SourceId) return &Entry;
  return nullptr;
}

// Entries by SourceId, each to its first entry as find_entry finds it: for looking up many,
// which find_entry would do in the square of their number.
template <typename Value>
QHash<QString, const Value*> index_entries(const std::vector<std::pair<QString, Value>>& Entries) {
  QHash<QString, const Value*> Index;
  Index.reserve(qsizetype(Entries.size()));
  for (const auto& Entry : Entries)
    if (!Index.contains(Entry.first)) Index.insert(Entry.first, &Entry.second);
  return Index;
}

// The anchor names on the character formats of Block's valid fragments, in fragment order;
// duplicates stay.
QStringList block_anchor_names(const QTextBlock& Block);

// SourceId -> range, in the document order of the headings. A section starts at each block with
// an anchor name beginning with SECTION_ANCHOR_PREFIX (the first such name of the block counts)
// and ends at the block before the next start, or at the document's last block; never before its
// start. A SourceId met twice keeps its first place with the later range. Blocks before the
// first section heading belong to none.
std::vector<std::pair<QString, SectionRange>> section_ranges(const QTextDocument& Document);

// Every block of Document, first to last, fetched one at a time as the loop advances.
class BlockRange {
 public:
  struct iterator {
    QTextBlock Block;
    const QTextBlock& operator*() const { return Block; }
    iterator& operator++() {
      Block = Block.next();
      return *this;
    }
    bool operator==(const iterator& Other) const {
      return Block.isValid() == Other.Block.isValid() && (!Block.isValid() || Block == Other.Block);
    }
  };
  explicit BlockRange(const QTextDocument& Document) : document_(Document) {}
  iterator begin() const;
  iterator end() const { return {}; }

 private:
  const QTextDocument& document_;
};
BlockRange iter_blocks(const QTextDocument& Document);

// Anchor name -> the first block that carries it.
QHash<QString, QTextBlock> anchor_map(const QTextDocument& Document);

// The SourceIds of section_ranges in the order of their headings' blocks.
QStringList section_heading_order(const QTextDocument& Document);

// The block's text without its zero-width placeholders, stripped of white space at both ends;
// an untouched slot reads as "".
QString block_text_without_zw(const QTextBlock& Block);

// SourceId -> the section's slots in slot order, in the builder's order of sections.
using SlotLists = std::vector<std::pair<QString, std::vector<SlotInfo>>>;
// SourceId -> paragraph texts, in the order the sections were given.
using SectionTexts = std::vector<std::pair<QString, QStringList>>;

// Whether Next still belongs to the text written into the slot at SlotBlock: a valid block within
// the section (SectionEnd its last block number), without an anchor, not starting or ending a
// page, and on the same side of a table's edge as the slot.
bool continues_slot_run(const QTextBlock& SlotBlock, const QTextBlock& Next, int SectionEnd);

// The paragraphs the writer put into each section of Slots: each slot block's text and the
// anchorless blocks after it, within the section, on the same page and on the same side of a
// table's edge; empty blocks skipped. A section whose heading is gone is absent; past Deadline
// (a monotonic_s() reading, looked at before each section) the sections not yet begun are absent.
SectionTexts written_slot_texts(const QTextDocument& Document, const SlotLists& Slots,
                                std::optional<double> Deadline = std::nullopt);

// ---- writing into slots ----

// Replaces the text of the slot block that carries Anchor by the first of Paragraphs (stripped;
// blank ones dropped) in the slot's own character format, and adds the others after it as
// anchorless blocks of the slot's block format, all in one undo step. False when no block
// carries Anchor any more; true otherwise, also when nothing was left to write. Kind changes
// nothing: list membership comes with the block's format.
bool write_into_slot(QTextDocument& Document, const QString& Anchor, const QStringList& Paragraphs,
                     const QString& Kind = QStringLiteral("paragraph"));

// Writes a section's result into its slots (by the blocks' slot indices when any addresses a
// slot, else spread over the slots in order, the last slot taking the rest; list slots split
// into items) and records on Item the result's marker ("EMPTY" when no slot was written), its
// reason when it has one and every new note. Saves nothing, emits nothing.
void apply_section_result(QTextDocument& Document, PlanItem& Item, const import_generation::SectionResult& Result,
                          const std::vector<SlotInfo>& Slots);

// ---- section visuals ----

// The visuals appended after a section open with a zero-width space carrying this prefix and the
// section's SourceId as anchor name. It makes the insertion happen once per section and ends the
// writer's text before the visuals.
inline constexpr const char* VISUAL_ANCHOR_PREFIX = "qz-vis-";

// "qz-vis-<SourceId>".
QString visual_anchor(const QString& SourceId);
// Whether some block of Document, wherever it stands, carries the section's visuals anchor.
bool section_has_visuals(const QTextDocument& Document, const QString& SourceId);
// Appends Html after the section's last block (after the whole table when the section ends in
// one) in a new block of default formats that opens with the anchored zero-width space; one undo
// step. False, with the document unchanged, for empty Html, visuals already present, a section
// whose heading is gone, or a closing table with nothing of the section after it.
bool insert_section_visuals(QTextDocument& Document, const QString& SourceId, const QString& Html);

// ---- plan extras ----

// Sets the plan's "outline", "requirements" and "slots" extras from the arguments given; an
// absent argument leaves its extra as it was. Nothing is checked or saved. The JSON given is
// moved in: a large source's outline is not copied.
void store_plan_extras(ImportPlan& Plan, std::optional<json_text::Json> OutlineJson = std::nullopt,
                       std::optional<json_text::Json> Requirements = std::nullopt,
                       const std::optional<SlotLists>& Slots = std::nullopt);
// The slot lists kept in the plan's "slots" extra; empty when there are none. Throws
// std::invalid_argument for any other shape than store_plan_extras writes.
SlotLists slots_from_plan(const ImportPlan& Plan);
// Whether Slots hold a non-empty list for SourceId.
bool has_slots(const SlotLists& Slots, const QString& SourceId);
// The sections of Plan that wait for the local model: left empty for want of it, with slots to be
// written into. None when the plan's slots have a shape no import writes (logged: nothing can be
// written into them).
QStringList waiting_section_ids(const ImportPlan& Plan);
// What each section of Plan with slots holds, as its marker reads it: the text of its slots while
// any of their anchors is in Document, else the text of its body (a draft written over the slots
// took their anchors with it). Absent: a section whose heading is not in Document, and one whose
// slot anchors and text are both gone. Empty when the plan's slots have a shape no import writes
// (logged).
SectionTexts held_section_texts(const ImportPlan& Plan, const QTextDocument& Document);
// The markers of Plan's items as Document's sections now read, once Document holds another text
// of the proposal (a version restored) in place of one whose sections held Before
// (held_section_texts): the plan does not know who wrote what is there now. An item whose section
// holds nothing is unwritten: a marked one becomes EMPTY with WaitingReason and is no longer
// checked, so the writer writes it once the model is ready, while one already EMPTY keeps the
// reason it has. An EMPTY item whose section holds text it did not hold in Before becomes REVIEW
// with WrittenReason, out of the writer's way. Every other item keeps what it has, as does one
// that held_section_texts leaves out. The source ids of the items changed, in plan order.
QStringList follow_slot_texts(ImportPlan& Plan, const QTextDocument& Document, const SectionTexts& Before,
                              const QString& WaitingReason, const QString& WrittenReason);
// The plan stored with Record; none when it has none or it cannot be read (logged).
std::optional<ImportPlan> load_plan(const Proposal& Record);
// The whole decoded JSON of Record's stored plan; an empty object when it holds none or no JSON.
json_text::Json payload_extras(const Proposal& Record);
// True when the block that carries Anchor holds nothing but placeholders and white space.
bool slot_is_untouched(const QTextDocument& Document, const QString& Anchor);

}  // namespace qz::import_flow
