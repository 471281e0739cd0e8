/*
 * Runs the import's flow functions on small in-memory documents and plans, from finding the slots
 * to following a restored text. A slot is an anchor named by section id and index around a
 * zero-width space, and a section starts at a heading with a qz-sec- anchor. The helpers below
 * produce the HTML and the SlotInfo values that match it; apply_section_result then writes into
 * those slots and sets the plan item's marker, reason and notes. The later tests keep the slot
 * lists in the plan's extras, from which waiting sections and the markers after a restore are
 * worked out.
 */
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include "models/proposal.h"
#include "services/import/writing/flow.h"
#include "services/import/writing/generation.h"
#include "services/import/checks/output_check.h"
#include "support/text_documents.h"

namespace qz {
namespace {

using import_flow::SectionTexts;
using import_generation::GeneratedBlock;
using import_generation::SectionResult;

// Spells the anchor name out by hand, while info takes it from slot_anchor. The two must agree,
// for example on qz-slot-s1-0, or the slot is not found in the document.
QString slot(const QString& SourceId, int Index) {
  return QStringLiteral("<a name=\"qz-slot-%1-%2\">\u200B</a>").arg(SourceId).arg(Index);
}

SlotInfo info(const QString& SourceId, int Index, const QString& Kind = QStringLiteral("paragraph")) {
  return SlotInfo{import_document_builder::slot_anchor(SourceId, Index), SourceId, Index, Kind};
}

QStringList texts_of(const SectionTexts& Texts, const QString& SourceId) {
  for (const auto& [Id, List] : Texts)
    if (Id == SourceId) return List;
  return {QStringLiteral("<absent>")};
}

TEST(ImportFlowAnchors, OrderAnchorMapAndPlaceholderText) {
  auto Document = test::html_document(
      QStringLiteral("<p>Cover</p><h1><a name=\"qz-sec-b\"></a>B</h1><p><a name=\"dup\">x</a></p>"
                     "<h1><a name=\"qz-sec-a\"></a>A</h1><p><a name=\"dup\">y</a></p><p>\u200B \u200B\u00A0</p>"));
  // Sections come in the order of the document, b before a, and not sorted by id.
  EXPECT_EQ(import_flow::section_heading_order(*Document), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
  const auto Map = import_flow::anchor_map(*Document);
  // An anchor name used twice leads to its first block: "dup" stands in blocks 2 and 4, and 2 is
  // kept.
  EXPECT_EQ(Map.value(QStringLiteral("dup")).blockNumber(), 2);
  EXPECT_EQ(Map.value(QStringLiteral("qz-sec-a")).blockNumber(), 3);
  // The last paragraph holds zero-width spaces, a space and a no-break space, and all of it counts
  // as no text.
  EXPECT_EQ(import_flow::block_text_without_zw(Document->findBlockByNumber(5)), QString());
  EXPECT_EQ(import_flow::block_text_without_zw(Document->findBlockByNumber(4)), QStringLiteral("y"));
  int Count = 0;
  for (const QTextBlock& Block : import_flow::iter_blocks(*Document)) EXPECT_EQ(Block.blockNumber(), Count++);
  EXPECT_EQ(Count, Document->blockCount());
}

TEST(ImportFlowWrittenText, CollectsEachSlotsRunUpToAnchorsTablesPagesAndTheSectionEnd) {
  const QString S1 = QStringLiteral("s1"), S2 = QStringLiteral("s2"), S3 = QStringLiteral("s3");
  auto Document = test::html_document(
      QStringLiteral("<p>Cover text</p>"
                     "<h1><a name=\"qz-sec-s1\"></a>One</h1>"
                     "<p>") + slot(S1, 0) + QStringLiteral("</p><p>first</p><p></p><p>second</p>"
                     "<table><tr><td>cell</td></tr></table><p>after table</p>"
                     "<p>") + slot(S1, 1) + QStringLiteral("</p><p style=\"page-break-before:always\">next page</p>"
                     "<h1><a name=\"qz-sec-s2\"></a>Two</h1>"
                     "<table><tr><td>") + slot(S2, 0) + QStringLiteral("written</td><td>more</td></tr>"
                     "<tr><td><a name=\"other\">x</a></td><td>not</td></tr></table><p>outside</p>"
                     "<h1><a name=\"qz-sec-s3\"></a>Three</h1><p>text</p>"));
  // In s1 the run of slot 0 skips the empty paragraph and ends at the table, so "after table" is
  // not collected. Slot 1 gives nothing because a page break follows at once, and slot 5 has no
  // anchor in the document. In s2 the slot sits in a table cell: its run takes the neighbouring
  // cell too and ends at the anchor in the next row. The section s3 has text but no slots, so its
  // list is empty.
  const import_flow::SlotLists Slots{{S1, {info(S1, 0), info(S1, 1), info(S1, 5)}},
                                     {S2, {info(S2, 0)}},
                                     {S3, {}},
                                     {QStringLiteral("gone"), {info(QStringLiteral("gone"), 0)}}};
  const SectionTexts Texts = import_flow::written_slot_texts(*Document, Slots);
  ASSERT_EQ(Texts.size(), 3u);  // the section without a heading is absent
  EXPECT_EQ(texts_of(Texts, S1), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
  EXPECT_EQ(texts_of(Texts, S2), (QStringList{QStringLiteral("written"), QStringLiteral("more")}));
  EXPECT_EQ(texts_of(Texts, S3), QStringList());
  // The last argument is a deadline on the monotonic clock. One that passed a second ago yields no
  // sections at all, not a partial result.
  EXPECT_TRUE(import_flow::written_slot_texts(*Document, Slots, import_output_check::monotonic_s() - 1.0).empty());
  EXPECT_TRUE(import_flow::written_slot_texts(*test::html_document(QStringLiteral("<p>plain</p>")), Slots).empty());
}

// A heading and one slot block per kind; list slots are one-item lists.
std::unique_ptr<QTextDocument> section_document(const QStringList& Kinds) {
  QString Html = QStringLiteral("<h1><a name=\"qz-sec-s\"></a>Heading</h1>");
  for (int I = 0; I < Kinds.size(); ++I) {
    const QString Slot = slot(QStringLiteral("s"), I);
    if (Kinds[I] == QLatin1String("bullet"))
      Html += QStringLiteral("<ul><li>") + Slot + QStringLiteral("</li></ul>");
    else if (Kinds[I] == QLatin1String("number"))
      Html += QStringLiteral("<ol><li>") + Slot + QStringLiteral("</li></ol>");
    else
      Html += QStringLiteral("<p align=\"center\"><span style=\"font-size:15pt; color:#aa0000;\">") + Slot +
              QStringLiteral("</span></p>");
  }
  return test::html_document(Html);
}

TEST(ImportFlowApply, PlacesBlocksByIndexOrInOrderAndSplitsListReplies) {
  struct Case {
    const char* Name;
    QStringList Kinds;
    std::vector<std::pair<int, QString>> Blocks;
    QStringList Expected;  // the section's blocks after the heading
  };
  const QString P = QStringLiteral("paragraph");
  // An index of -1 stands for a block without one: such blocks fill the slots from the first on,
  // and the last slot takes what is left, so with two slots "a" goes into the first and "b" to "e"
  // into the second. Index 7 names no slot and its text is dropped. List replies lose their "-",
  // "1." or "2)" and their blank lines. A blank block uses up no slot.
  const std::vector<Case> Cases{
      {"own slots", {P, P, P}, {{0, "a"}, {1, "b"}, {2, "c"}}, {"a", "b", "c"}},
      {"unknown index dropped", {P, P}, {{0, "a"}, {7, "z"}}, {"a", ""}},
      {"no index goes first", {P, P, P}, {{-1, "a"}}, {"a", "", ""}},
      {"last slot takes the rest", {P, P}, {{-1, "a"}, {-1, "b"}, {-1, "c"}, {-1, "d"}, {-1, "e"}},
       {"a", "b", "c", "d", "e"}},
      {"bullet reply", {QStringLiteral("bullet")}, {{0, "- alpha\n- beta\n\n- gamma"}}, {"alpha", "beta", "gamma"}},
      {"numbered reply", {QStringLiteral("number")}, {{0, "1. one\n2) two"}}, {"one", "two"}},
      {"bare bullets", {QStringLiteral("bullet")}, {{0, "-\n*"}}, {""}},
      {"padded and empty", {P}, {{-1, "  first  "}, {-1, " "}, {-1, "third"}}, {"first", "third"}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Document = section_document(C.Kinds);
    std::vector<SlotInfo> Slots;
    for (int I = 0; I < C.Kinds.size(); ++I) Slots.push_back(info(QStringLiteral("s"), I, C.Kinds[I]));
    SectionResult Result{QStringLiteral("s")};
    // The blocks are all of kind paragraph, even those for list slots, so the splitting of a list
    // reply cannot depend on the block's own kind.
    for (const auto& [Index, Text] : C.Blocks) Result.Blocks.push_back(GeneratedBlock{Index, P, Text});
    PlanItem Item;
    import_flow::apply_section_result(*Document, Item, Result, Slots);
    QStringList Got;
    // Starts after the heading and reads to the end, so a block too many shows up as well as a
    // missing one.
    for (QTextBlock B = Document->firstBlock().next(); B.isValid(); B = B.next())
      Got << import_flow::block_text_without_zw(B);
    EXPECT_EQ(Got, C.Expected);
    // No case sets a marker on Result, yet FILLED is expected throughout, also for "bare bullets",
    // whose reply leaves the slot without text.
    EXPECT_EQ(Item.Marker, QStringLiteral("FILLED"));
  }
}

TEST(ImportFlowApply, KeepsTheSlotsLookAnchorAndListAndRecordsMarkerReasonAndNotes) {
  auto Document = section_document({QStringLiteral("paragraph"), QStringLiteral("number")});
  const std::vector<SlotInfo> Slots{info("s", 0), info("s", 1, QStringLiteral("number"))};
  SectionResult Result{QStringLiteral("s")};
  Result.Blocks.push_back(GeneratedBlock{-1, "paragraph", "typed over", false, {}, {"note a", ""}});
  Result.Blocks.push_back(GeneratedBlock{-1, "paragraph", "later", false, {}, {"note b"}});
  Result.Blocks.push_back(GeneratedBlock{-1, "paragraph", "1. x\n2. y"});
  Result.Marker = QStringLiteral("REVIEW");
  Result.Reason = QStringLiteral("Check the figures");
  Result.Notes = {QStringLiteral("note a"), QStringLiteral("note c")};
  PlanItem Item;
  Item.Notes = {QStringLiteral("note b")};
  Item.Reason = QStringLiteral("old");
  // The user typed into the first slot: it is replaced whole.
  QTextCursor(Document->findBlockByNumber(1)).insertText(QStringLiteral("mine"));
  // Of the two slots, the first takes "typed over". The second takes "later" and then the two
  // items of the list reply, so the blocks after the heading are "typed over", "later", "x" and
  // "y".
  import_flow::apply_section_result(*Document, Item, Result, Slots);
  EXPECT_EQ(Item.Marker, QStringLiteral("REVIEW"));
  EXPECT_EQ(Item.Reason, QStringLiteral("Check the figures"));
  // The item's own note stays in front, followed by the notes of the blocks and of the result. The
  // empty note and the repeats of "note a" and "note b" are left out.
  EXPECT_EQ(Item.Notes, (QStringList{"note b", "note a", "note c"}));
  const QTextBlock First = Document->findBlockByNumber(1);
  // This compares the raw text, so neither the user's "mine" nor the zero-width space may remain.
  // The anchor must outlive the write, since it is how the slot is found the next time.
  EXPECT_EQ(First.text(), QStringLiteral("typed over"));
  EXPECT_EQ(First.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_EQ(First.begin().fragment().charFormat().fontPointSize(), 15.0);
  EXPECT_EQ(import_flow::block_anchor_names(First), QStringList{QStringLiteral("qz-slot-s-0")});
  // Slot 1 is the last slot: it takes "later" and the list reply; its list grows.
  const QTextBlock Later = Document->findBlockByNumber(2);
  ASSERT_NE(Later.textList(), nullptr);
  EXPECT_EQ(Later.textList()->count(), 3);
  // Item numbers count from 0, so the last of the three items is number 2.
  EXPECT_EQ(Later.textList()->itemNumber(Document->findBlockByNumber(4)), 2);
  EXPECT_EQ(Document->findBlockByNumber(4).text(), QStringLiteral("y"));
  // Blocks added behind the slot must not repeat its anchor, or one slot name would lead to
  // several places.
  EXPECT_TRUE(import_flow::block_anchor_names(Document->findBlockByNumber(3)).isEmpty());
  EXPECT_EQ(Document->findBlockByNumber(3).begin().fragment().charFormat().anchorNames(), QStringList());

  // Nothing written (all blocks empty, or every slot deleted): the section ends EMPTY.
  SectionResult Empty{QStringLiteral("s")};
  Empty.Blocks.push_back(GeneratedBlock{-1, "paragraph", QString(), true});
  Empty.Marker = QStringLiteral("REVIEW");
  PlanItem Untouched;
  // The result asks for REVIEW, but a section that received no text is marked EMPTY whatever the
  // result says.
  import_flow::apply_section_result(*Document, Untouched, Empty, Slots);
  EXPECT_EQ(Untouched.Marker, QStringLiteral("EMPTY"));
  // A slot that is no longer in the document is reported with false, not with an exception. That
  // is why the result below, though full of text, also ends EMPTY when its only slot is gone.
  EXPECT_FALSE(import_flow::write_into_slot(*Document, QStringLiteral("qz-slot-s-9"), {QStringLiteral("x")}));
  PlanItem Deleted;
  import_flow::apply_section_result(*Document, Deleted, Result, {info("s", 9)});
  EXPECT_EQ(Deleted.Marker, QStringLiteral("EMPTY"));
}

TEST(ImportFlowApply, EveryWriteIsOneUndoStep) {
  auto Document = section_document({QStringLiteral("paragraph")});
  ASSERT_TRUE(import_flow::write_into_slot(*Document, QStringLiteral("qz-slot-s-0"),
                                           {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
  // The heading and three written blocks make four. If the write were several undo steps, the
  // single undo below would take back only the last of them, and neither the placeholder nor the
  // count of two would return.
  EXPECT_EQ(Document->blockCount(), 4);
  Document->undo();
  EXPECT_TRUE(import_flow::slot_is_untouched(*Document, QStringLiteral("qz-slot-s-0")));
  EXPECT_EQ(Document->blockCount(), 2);
}

TEST(ImportFlowExtras, SlotListsRoundTripThroughThePlanAndOddShapesFail) {
  ImportPlan Plan;
  import_flow::store_plan_extras(Plan, json_text::Json::object(), json_text::Json{{"s1", {{"text", "Q"}}}});
  const import_flow::SlotLists Slots{{QStringLiteral("s2"), {info("s2", 0, "bullet"), info("s2", 3)}},
                                     {QStringLiteral("s1"), {}}};
  // An argument of nullopt leaves what is stored alone, so this call adds the slots and keeps the
  // outline and the requirements of the call before. An empty object is a value too: the outline
  // is stored, though it has no entries.
  import_flow::store_plan_extras(Plan, std::nullopt, std::nullopt, Slots);
  ASSERT_NE(Plan.extra(QStringLiteral("outline")), nullptr);
  EXPECT_TRUE(Plan.extra(QStringLiteral("outline"))->empty());
  ASSERT_NE(Plan.extra(QStringLiteral("requirements")), nullptr);
  // Each slot is written as anchor, index and kind. The sections keep the order of the list, s2
  // before s1, and a section without slots keeps its empty list, so that the lists read back equal
  // the ones stored.
  EXPECT_EQ(Plan.extra(QStringLiteral("slots"))->dump(),
            R"({"s2":[["qz-slot-s2-0",0,"bullet"],["qz-slot-s2-3",3,"paragraph"]],"s1":[]})");
  // The plan has an "items" key of its own in its JSON, so an extra of that name does not come
  // back from the round trip.
  Plan.Extra.emplace_back(QStringLiteral("items"), json_text::Json("lost"));
  const auto Read = ImportPlan::from_json(Plan.to_json());
  ASSERT_TRUE(Read);
  EXPECT_EQ(import_flow::slots_from_plan(*Read), Slots);
  EXPECT_EQ(Read->extra(QStringLiteral("items")), nullptr);
  // Unlike nullopt, an empty list replaces the stored slots, and the other extras stay.
  import_flow::store_plan_extras(Plan, std::nullopt, std::nullopt, import_flow::SlotLists{});
  EXPECT_TRUE(import_flow::slots_from_plan(Plan).empty());
  ASSERT_NE(Plan.extra(QStringLiteral("requirements")), nullptr);

  // A slot needs exactly three values with a number as its index, a section needs a list, and the
  // whole needs an object. Anything else throws instead of being read in part.
  for (const char* Bad : {R"({"s": [["a", 1]]})", R"({"s": [["a", 1, "p", 4]]})", R"({"s": [["a", "x", "p"]]})",
                          R"([1])", R"({"s": 3})"}) {
    ImportPlan Odd;
    Odd.Extra.emplace_back(QStringLiteral("slots"), json_text::Json::parse(Bad));
    EXPECT_THROW(import_flow::slots_from_plan(Odd), std::invalid_argument) << Bad;
  }
  // A stored null is no odd shape: it reads as no slots.
  ImportPlan Null;
  Null.Extra.emplace_back(QStringLiteral("slots"), json_text::Json());
  EXPECT_TRUE(import_flow::slots_from_plan(Null).empty());
}

TEST(ImportFlowExtras, WaitingSectionsAreThoseMarkedWaitingThatHaveSlots) {
  ImportPlan Plan;
  const auto Item = [](const char* Id, const char* Marker, const QString& Reason) {
    PlanItem Each;
    Each.SourceId = QString::fromLatin1(Id);
    Each.Marker = QString::fromLatin1(Marker);
    Each.Reason = Reason;
    return Each;
  };
  const QString Waiting = import_generation::WAITING_REASON_PREFIX.toString() + QStringLiteral(" to start.");
  // Every item but s1 and s6 misses one condition: s2 has an empty slot list, s3 is not listed, s4
  // has no EMPTY marker, and the reason of s5 does not begin with the waiting prefix.
  Plan.Items = {Item("s1", import_plan::MARKER_EMPTY, Waiting), Item("s2", import_plan::MARKER_EMPTY, Waiting),
                Item("s3", import_plan::MARKER_EMPTY, Waiting), Item("s4", "", Waiting),
                Item("s5", import_plan::MARKER_EMPTY, QStringLiteral("Left empty.")),
                Item("s6", import_plan::MARKER_EMPTY, Waiting)};
  import_flow::store_plan_extras(Plan, std::nullopt, std::nullopt,
                                 import_flow::SlotLists{{QStringLiteral("s6"), {info("s6", 0)}},
                                                        {QStringLiteral("s2"), {}},
                                                        {QStringLiteral("s1"), {info("s1", 0)}},
                                                        {QStringLiteral("s4"), {info("s4", 0)}},
                                                        {QStringLiteral("s5"), {info("s5", 0)}}});
  // The ids follow the order of the plan's items, although the slot lists name s6 first.
  EXPECT_EQ(import_flow::waiting_section_ids(Plan), QStringList({QStringLiteral("s1"), QStringLiteral("s6")}));

  // Looked up by index as one by one: the first entry of an id counts.
  const import_flow::SlotLists Twice{{QStringLiteral("a"), {}}, {QStringLiteral("b"), {info("b", 1)}},
                                     {QStringLiteral("a"), {info("a", 2)}}};
  // The entry "a" appears twice, which makes two ids in the index. The loop compares pointers, so
  // both look-ups must find the very same entry and not just an equal one; for "c" both give null.
  const auto Index = import_flow::index_entries(Twice);
  EXPECT_EQ(Index.size(), 2);
  for (const char* Id : {"a", "b", "c"})
    EXPECT_EQ(Index.value(QString::fromLatin1(Id), nullptr), import_flow::find_entry(Twice, QString::fromLatin1(Id)))
        << Id;
}

TEST(ImportFlowExtras, StoredPlanReadersAndUntouchedSlots) {
  Proposal Record;
  // A record without a plan and one with broken JSON are treated alike: no plan, and an empty
  // object for the extras, so callers need not handle an exception.
  EXPECT_FALSE(import_flow::load_plan(Record));
  EXPECT_EQ(import_flow::payload_extras(Record), json_text::Json::object());
  Record.ImportPlanJson = QStringLiteral("{not json");
  EXPECT_FALSE(import_flow::load_plan(Record));
  EXPECT_EQ(import_flow::payload_extras(Record), json_text::Json::object());
  Record.ImportPlanJson = QStringLiteral(R"({"score_line": "7.5", "items": []})");
  ASSERT_TRUE(import_flow::load_plan(Record));
  EXPECT_EQ(import_flow::payload_extras(Record)["score_line"], "7.5");

  auto Document = test::html_document(QStringLiteral("<p><a name=\"a\">\u200B  \u200B</a></p><p><a name=\"b\">\u200Bx</a></p>"));
  // Spaces between the zero-width characters still count as untouched, while a single letter does
  // not. A missing anchor gives false, so false alone does not mean that somebody wrote in the
  // slot.
  EXPECT_TRUE(import_flow::slot_is_untouched(*Document, QStringLiteral("a")));
  EXPECT_FALSE(import_flow::slot_is_untouched(*Document, QStringLiteral("b")));
  EXPECT_FALSE(import_flow::slot_is_untouched(*Document, QStringLiteral("c")));
}

// A restored text's sections decide their markers: empty again is waiting again, new text in a
// section marked empty is for review, anything else keeps what the plan says.
TEST(ImportFlowRestoredPlan, EachItemFollowsWhatItsSlotsHoldNow) {
  struct Case {
    const char* Id;
    const char* Marker;
    const char* Reason;
    bool IsChecked;
    const char* Body;  // the section's body in the document; null: no heading
    bool HasSlots;     // the plan lists a slot for it
    const char* Expected;  // "marker reason checked"
  };
  // In "checked" the tick goes together with the text. "given-up" was EMPTY already and keeps its
  // reason instead of waiting again. "source" holds the same text as before the restore, so it is
  // not news, whereas "over-slot" lost its anchor but has text under its heading. "cleared" has
  // neither text nor a slot anchor to wait in, so it stays as it was. Where the reason is empty,
  // the expected text has two spaces.
  const std::vector<Case> Cases = {
      {"drafted", "REVIEW", "Drafted", false, "<p><a name=\"qz-slot-drafted-0\">\u200B</a></p>", true, "EMPTY Waiting 0"},
      {"checked", "FILLED", "", true, "<p><a name=\"qz-slot-checked-0\">\u200B</a></p>", true, "EMPTY Waiting 0"},
      {"given-up", "EMPTY", "Left empty", false, "<p><a name=\"qz-slot-given-up-0\">\u200B</a></p>", true,
       "EMPTY Left empty 0"},
      {"text-back", "EMPTY", "Waiting", false, "<p><a name=\"qz-slot-text-back-0\">\u200BOur aims.</a></p>", true,
       "REVIEW Restored 0"},
      {"kept", "FILLED", "", true, "<p><a name=\"qz-slot-kept-0\">Our aims.</a></p>", true, "FILLED  1"},
      {"source", "EMPTY", "Waiting", false, "<p><a name=\"qz-slot-source-0\">The source's own.</a></p>", true,
       "EMPTY Waiting 0"},
      {"over-slot", "EMPTY", "Waiting", false, "<p>A draft written over the slot.</p>", true, "REVIEW Restored 0"},
      {"cleared", "REVIEW", "Drafted", false, "<p>\u200B</p>", true, "REVIEW Drafted 0"},
      {"no-heading", "REVIEW", "Drafted", false, nullptr, true, "REVIEW Drafted 0"},
      {"no-slots", "REVIEW", "Drafted", false, "<p>\u200B</p>", false, "REVIEW Drafted 0"},
  };
  ImportPlan Plan;
  import_flow::SlotLists Slots;
  QString Html;
  for (const Case& C : Cases) {
    PlanItem Item;
    Item.SourceId = QString::fromUtf8(C.Id);
    Item.Marker = QString::fromLatin1(C.Marker);
    Item.Reason = QString::fromLatin1(C.Reason);
    Item.IsChecked = C.IsChecked;
    Plan.Items.push_back(Item);
    if (C.HasSlots) Slots.push_back({Item.SourceId, {info(Item.SourceId, 0)}});
    if (C.Body != nullptr)
      Html += QStringLiteral("<h1><a name=\"qz-sec-%1\"></a>%1</h1>").arg(Item.SourceId) + QString::fromUtf8(C.Body);
  }
  // A later item of an id the plan holds already is not the one a look-up finds: it stays.
  PlanItem Later = Plan.Items.front();
  // This copies the "drafted" item with its marker REVIEW. The first item of that id is expected
  // to turn EMPTY, so a change made to both would show.
  Later.Reason = QStringLiteral("Later");
  Plan.Items.push_back(Later);
  import_flow::store_plan_extras(Plan, std::nullopt, std::nullopt, Slots);
  auto Document = test::html_document(Html);

  // Before the restore: the source's own text waited under its slot, the others held nothing.
  const SectionTexts Before{{"source", {"The source's own."}}, {"text-back", {}}};
  // Returns the ids of the items it changed, in plan order. Items that were looked at but already
  // fitted their text, such as "kept", are not among them.
  const QStringList Changed = import_flow::follow_slot_texts(Plan, *Document, Before, QStringLiteral("Waiting"),
                                                             QStringLiteral("Restored"));
  EXPECT_EQ(Changed, (QStringList{"drafted", "checked", "text-back", "over-slot"}));
  // The loop runs over Cases and not over Plan.Items, which holds one item more: the repeated id,
  // checked on its own below.
  for (std::size_t I = 0; I < Cases.size(); ++I) {
    const PlanItem& Item = Plan.Items[I];
    EXPECT_EQ(Item.Marker + " " + Item.Reason + " " + QString::number(int(Item.IsChecked)),
              QString::fromLatin1(Cases[I].Expected))
        << Cases[I].Id;
  }
  EXPECT_EQ(Plan.Items.back().Marker + " " + Plan.Items.back().Reason, QStringLiteral("REVIEW Later"));
  // Once followed, the text and the plan agree: a second pass changes nothing.
  EXPECT_TRUE(import_flow::follow_slot_texts(Plan, *Document, import_flow::held_section_texts(Plan, *Document),
                                             QStringLiteral("Waiting"), QStringLiteral("Restored"))
                  .isEmpty());
}

TEST(ImportFlowRestoredPlan, SlotsOfAShapeNoImportWritesChangeNothing) {
  ImportPlan Plan;
  PlanItem Item;
  Item.SourceId = QStringLiteral("a");
  Item.Marker = QStringLiteral("REVIEW");
  Plan.Items = {Item};
  // The same shape makes slots_from_plan throw. The two functions below must take it as a plan
  // without slots instead, so that restoring a text does not fail on it.
  Plan.Extra.emplace_back(QStringLiteral("slots"), json_text::Json::parse(R"({"a": 3})"));
  const ImportPlan Before = Plan;
  auto Document = test::html_document(QStringLiteral("<h1><a name=\"qz-sec-a\"></a>A</h1><p>\u200B</p>"));
  EXPECT_TRUE(import_flow::held_section_texts(Plan, *Document).empty());
  EXPECT_TRUE(import_flow::follow_slot_texts(Plan, *Document, {}, QStringLiteral("Waiting"), QStringLiteral("Restored"))
                  .isEmpty());
  // Compares with the copy taken before the calls, so a changed marker, reason or tick would show
  // even though no id was returned.
  EXPECT_EQ(Plan.Items, Before.Items);
}

}  // namespace
}  // namespace qz
