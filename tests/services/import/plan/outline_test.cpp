// The source outline's records and stored form, block descriptions, the builder and the pass
// over names and topics.
#include <gtest/gtest.h>

#include "services/import/plan/fact_check.h"
#include "services/import/plan/outline.h"
#include "services/import/readers/proposal_import.h"
#include "utils/json_text.h"

namespace qz {
namespace {

using namespace import_outline;
using json_text::Json;
using proposal_import::Block;

// Builds small block lists and outlines by hand and checks four stages of the source outline: its
// JSON form and the way back, the drop of the source text, the description of a single block, and
// the builder with its cover, tree, names and topics. The helpers below turn plain literals into
// blocks and an import, and each test makes its own data, so the order of the tests does not
// matter. Many checks compare dumped JSON or whole lists, so they pin key order, spacing and entry
// order as well as values.
QString qs(const char* S) { return QString::fromUtf8(S); }
QStringList ql(std::initializer_list<const char*> Items) {
  QStringList L;
  for (const char* I : Items) L << qs(I);
  return L;
}
// The parse result is dereferenced without a check, so the literal passed in has to be valid JSON;
// malformed input cannot be tested through this helper.
Json parse(const char* Text) { return *json_text::loads(Text); }

// The page matters as much as the kind: the builder draws the cover from what stands on page 1. A
// level is given for headings, and the default 0 is itself an input that the tree test uses.
Block block(const char* Kind, const char* Text = "", int Page = 1, int Level = 0) {
  Block B;
  B.Kind = qs(Kind);
  B.PlainText = qs(Text);
  B.SourcePage = Page;
  B.Level = Level;
  return B;
}

// The kind decides more than a label: with "docx" the outline reports exact margins and takes a
// page change as a new page, with "pdf" neither, as PagesWordsAndNewPages checks.
ImportedProposal imported(std::vector<Block> Blocks, const char* Kind = "docx") {
  ImportedProposal I;
  I.SourceFileName = qs("source.docx");
  I.FileKind = qs(Kind);
  I.Blocks = std::move(Blocks);
  return I;
}

// Gives exactly N words, so a test can stand right on a word limit; 0 gives an empty string.
QString words(int N) {
  QStringList L;
  for (int I = 0; I < N; ++I) L << qs("word");
  return L.join(u' ');
}

// ---- Stored form

TEST(OutlineJson, WritesOnlyPatternsAndFormats) {
  SourceOutline O;
  O.File = qs("f.docx");
  // An unknown margin is kept as an empty optional and has to come out as null, not as 0, which
  // would read as a real margin.
  O.Page.MarginsCm = {2.5, std::nullopt, 1.0, 1.0};
  OutlineNode Node{qs("s1"), qs("Budget")};
  BodyItem Para{qs("paragraph")};
  // The word "Secret" is planted in both the text and the masked text, so one search of the whole
  // dump at the end shows whether either of them was written.
  Para.Text = qs("Secret source sentence.");
  Para.Masked = qs("Secret masked.");
  // A box is set on a paragraph on purpose: the writer must go by the item's kind and leave the
  // box out here, while the picture below writes its box even though it was never set.
  Para.ImageBox = {5, 5};
  Para.Pattern = ParagraphPattern{};
  BodyItem Picture{qs("image")};
  BodyItem Table{qs("table")};
  Table.Shell = TableShell{{ql({"Item", "Cost"})}, true};
  Node.Body = {Para, Picture, Table};
  O.Sections = {Node};
  const Json J = O.to_json();
  // Compared as text, so the order of the keys and the null in the second margin are pinned too.
  EXPECT_EQ(json_text::dumps(J["page"]),
            R"({"count": 1, "margins_cm": [2.5, null, 1.0, 1.0], "margins_exact": false, "header": "", "footer": ""})");
  EXPECT_TRUE(J["cover"].is_null());
  const Json& Body = J["sections"][0]["body"];
  EXPECT_TRUE(Body[0].contains("pattern"));
  EXPECT_FALSE(Body[0].contains("image_box"));
  EXPECT_EQ(json_text::dumps(Body[1]["image_box"]), "[0, 0]");
  // The list of boxes is left out when it is empty; the single box is still there as [0, 0].
  EXPECT_FALSE(Body[1].contains("image_boxes"));
  EXPECT_TRUE(Body[2].contains("shell"));
  EXPECT_FALSE(Body[2].contains("pattern"));
  EXPECT_EQ(Table.Shell->Columns(), ql({"Item", "Cost"}));
  const std::string Text = json_text::dumps(J);
  EXPECT_EQ(Text.find("Secret"), std::string::npos);
  // The keys are collected in the order they are written, so the check below covers order as well
  // as presence. A new key that is written for a plain node has to be added to this list.
  std::vector<std::string> Keys;
  for (const auto& [Key, Value] : J["sections"][0].items()) Keys.push_back(Key);
  EXPECT_EQ(Keys, (std::vector<std::string>{"id", "heading", "normalized", "level", "heading_style", "start_page",
                                            "end_page", "word_count", "started_new_page", "body", "foreign_terms",
                                            "children", "is_added"}));
}

TEST(OutlineJson, ItemsAndNodesReadBackWithoutTheirText) {
  BodyItem Item{qs("image")};
  // Block index, form field flag and text are set to values other than their defaults, so that
  // their loss on the way through JSON is visible.
  Item.BlockIndex = 4;
  Item.IsFormField = true;
  Item.Text = qs("caption");
  Item.ImageBox = {120, 80};
  Item.ImageBoxes = {{300, 200, 0}, {250, 180, 12}};
  Item.LineHeight = 1.5;
  Item.Pattern = ParagraphPattern{qs("list"), ql({"context"}), 1, 4, 4};
  Item.Shell = TableShell{{ql({"A"})}, false, {40.0, 60.0}, ql({"left"}), true};
  const BodyItem Back = BodyItem::from_json(Item.to_json());
  // The expected item is the original with the three unstored fields put back to their defaults;
  // comparing whole items means any other field lost on the way fails the test.
  BodyItem Expected = Item;
  Expected.BlockIndex = -1;
  Expected.IsFormField = false;
  Expected.Text.reset();
  EXPECT_EQ(Back, Expected);

  OutlineNode Node{qs("s2"), qs("Team")};
  // Heading alignment and block range describe the source and do not survive storage, while the
  // foreign names do.
  Node.HeadingAlign = qs("center");
  Node.BlockStart = 3;
  Node.ForeignNames = ql({"Asha"});
  const OutlineNode Read = node_from_json(Node.to_json());
  EXPECT_TRUE(Read.HeadingAlign.isEmpty());
  EXPECT_EQ(Read.BlockStart, 0);
  EXPECT_EQ(Read.ForeignNames, ql({"Asha"}));
  // Two different defaults: a stored node without a level reads as level 1, but a node fresh from
  // its constructor has level 0.
  EXPECT_EQ(node_from_json(parse(R"({"id": "x"})")).Level, 1);
  EXPECT_EQ(OutlineNode{qs("x")}.Level, 0);
}

// A table's merged cells reach the stored plan, so the new document lays them out as the source
// did; a table without any stores nothing more than before.
TEST(OutlineJson, MergedCellsOfATableShellAreKept) {
  Block T = block("table");
  T.Rows = {ql({"Degree", "", "Year"}), ql({"BSc", "", "2010"})};
  // One pair for each cell, in the shape of the rows: {2, 1} is the merged "Degree" cell, {0, 0}
  // the empty cell it covers, {1, 1} an ordinary cell.
  T.CellSpans = {{{2, 1}, {0, 0}, {1, 1}}, {{2, 1}, {0, 0}, {1, 1}}};
  const BodyItem Item = detail::describe_block(T, 0);
  ASSERT_TRUE(Item.Shell);
  EXPECT_EQ(Item.Shell->CellSpans, T.CellSpans);
  EXPECT_EQ(BodyItem::from_json(Item.to_json()).Shell, Item.Shell);
  EXPECT_NE(json_text::dumps(Item.Shell->to_json()).find("\"cell_spans\": [[[2, 1], [0, 0], [1, 1]]"), std::string::npos);
  // With no spans the key has to vanish from the JSON altogether, and a shell without the key has
  // to read back with an empty list.
  T.CellSpans.clear();
  const TableShell Plain = *detail::describe_block(T, 0).Shell;
  EXPECT_EQ(json_text::dumps(Plain.to_json()).find("cell_spans"), std::string::npos);
  EXPECT_TRUE(TableShell::from_json(Plain.to_json()).CellSpans.empty());
  // Three wrong shapes: a pair with one number, a row that holds numbers instead of pairs, and a
  // number in place of the list. Each has to throw rather than give a partly filled shell.
  for (const char* Bad : {R"({"cell_spans": [[[1]]]})", R"({"cell_spans": [[1, 1]]})", R"({"cell_spans": 3})"})
    EXPECT_THROW(TableShell::from_json(parse(Bad)), std::invalid_argument) << Bad;
}

TEST(OutlineJson, ReadersConvertOrFail) {
  // Values of another type are converted where that is possible: 2.9 is cut to 2, "12" becomes 12,
  // true counts as 1, and the non-empty string "x" sets a flag.
  const BodyItem Item = BodyItem::from_json(parse(R"({"page": 2.9, "words": "12", "items": true, "is_italic": "x",
                                                      "line_height": "1.5", "masked": "m"})"));
  // The input names no kind, and a paragraph is the default.
  EXPECT_EQ(Item.Kind, qs("paragraph"));
  EXPECT_EQ(Item.Page, 2);
  EXPECT_EQ(Item.Words, 12);
  EXPECT_EQ(Item.Items, 1);
  EXPECT_TRUE(Item.IsItalic);
  EXPECT_EQ(Item.LineHeight, 1.5);
  EXPECT_EQ(std::get<QString>(Item.Masked), qs("m"));
  // The values that read as false: null, false, both zeros and the empty string, list and object.
  for (const char* Flag : {"null", "false", "0", "0.0", "\"\"", "[]", "{}"})
    EXPECT_FALSE(read::flag(parse(Flag))) << Flag;
  // A null for the whole foreign_terms object is accepted as no terms, whereas a null for the
  // names inside it is an error, as the last bad case below shows.
  const OutlineNode Bare = node_from_json(parse(R"({"id": "a", "foreign_terms": null})"));
  EXPECT_TRUE(Bare.ForeignNames.isEmpty());
  // A null is not the same as a missing key: a node without a level reads as 1, but a level of
  // null throws. The nested cases show that an error in a body item or a child fails the whole
  // node.
  for (const char* Bad : {R"({"body": null})", R"({"level": null})", R"({"level": "two"})",
                          R"({"body": [{"pattern": null}]})", R"({"body": [{"image_box": null}]})",
                          R"({"children": [{"word_count": []}]})", R"({"foreign_terms": {"names": null}})"})
    EXPECT_THROW(node_from_json(parse(Bad)), std::invalid_argument) << Bad;
}

TEST(OutlineJson, NodesByIdWalkTheRebuiltTrees) {
  // The schema name is a foreign one and is not held against the input. The id B occurs twice,
  // once deep under A and once as a later section, to settle which one the map keeps.
  const Json O = parse(R"({"schema": "other/9", "cover": {"id": "s0"}, "sections": [
      {"id": "A", "children": [{"id": "B", "children": [{"id": "C"}]}]}, {"id": "D"}, {"id": "B", "heading": "late"}]})");
  const NodeMap Map = nodes_by_id(&O);
  QStringList Ids;
  for (const auto& [Id, Node] : Map) Ids << Id;
  // B has one entry in spite of its two nodes, and the cover's s0 has none, because the map is
  // built from the sections alone.
  EXPECT_EQ(Ids, ql({"A", "B", "C", "D"}));
  // The later node replaces the earlier one with the same id.
  EXPECT_EQ(find_node(Map, qs("B"))->Heading, qs("late"));
  EXPECT_EQ(find_node(Map, qs("s0")), nullptr);
  // The first two sections are enough here, so the second B stays out of this walk.
  std::vector<OutlineNode> Roots{node_from_json(O["sections"][0]), node_from_json(O["sections"][1])};
  QStringList Walked;
  for (const OutlineNode* N : walk(Roots)) Walked << N->Id;
  // A parent comes before its children and a whole subtree before the next root.
  EXPECT_EQ(Walked, ql({"A", "B", "C", "D"}));
  const Json Empty = Json::object();
  // A missing outline and one without sections both give an empty map, not an error.
  EXPECT_TRUE(nodes_by_id(nullptr).empty());
  EXPECT_TRUE(nodes_by_id(&Empty).empty());
}

TEST(OutlineDrop, HashesProseThenBlanksEveryItem) {
  SourceOutline O;
  OutlineNode Node{qs("s1")};
  BodyItem Para{qs("paragraph")};
  // Nine words hold two runs of eight: words 1 to 8 and words 2 to 9.
  Para.Text = qs("one two three four five six seven eight nine");
  Para.Masked = qs("masked");
  BodyItem Table{qs("table")};
  // Nine words as well, but a table's text adds no hashes; if it did, the total below would be 7
  // instead of 5.
  Table.Text = qs("alpha beta gamma delta epsilon zeta eta theta iota");
  Table.Shell = TableShell{{ql({"Cell"})}};
  BodyItem List{qs("bullet")};
  // Neither entry reaches eight words by itself. Joined they have exactly eight, so a run that
  // crosses from one entry into the next is caught.
  List.ListItems = ql({"aa bb cc dd", "ee ff gg hh"});
  Node.Body = {Para, Table, List};
  O.Sections = {Node};
  OutlineNode Cover{qs("s0")};
  BodyItem CoverPara{qs("paragraph")};
  CoverPara.Text = qs("cover words run on for eight words here now");
  CoverPara.Html = qs("<p>x</p>");
  Cover.Body = {CoverPara};
  O.Cover = Cover;
  drop_source_text(O);
  // Two runs in the paragraph, one across the list's joined items, two on the cover.
  EXPECT_EQ(O.SourceShingleHashes.size(), 2 + 1 + 2);
  // Pins how the entries are joined: the stored hash has to equal that of the same eight words
  // written as one sentence.
  EXPECT_TRUE(O.SourceShingleHashes.contains(import_fact_check::shingle_hashes(qs("aa bb cc dd ee ff gg hh")).values()[0]));
  EXPECT_TRUE(O.IsTextDropped);
  for (const OutlineNode* N : {&O.Sections[0], &*O.Cover})
    for (const BodyItem& I : N->Body) {
      EXPECT_FALSE(I.Text || I.ListItems || I.Html);
      // The masked field can hold a string or a list; after the drop it holds an empty string for
      // each item, the list included, so reading it as a string works.
      EXPECT_EQ(std::get<QString>(I.Masked), QString());
    }
  // The shell keeps its cells, since it is the form of the table that gets stored.
  EXPECT_EQ(O.Sections[0].Body[1].Shell->Rows[0], ql({"Cell"}));
  // By now the texts are gone, so a second pass that collected the hashes afresh would end with
  // none. It has to leave the first result alone.
  const QSet<quint64> Before = O.SourceShingleHashes;
  drop_source_text(O);
  EXPECT_EQ(O.SourceShingleHashes, Before);
}

// ---- Block descriptions

TEST(OutlineDescribe, TablesBecomeShellsWithoutFigures) {
  Block T = block("table");
  // The cells mix tags, escaped tags, a line break and a blank entity. "&lt;b&gt;" has to come out
  // as the visible text "<b>", so tags are removed before entities are decoded; the other order
  // would swallow it.
  T.Rows = {ql({"<b>12</b> villages", "&lt;b&gt;", "Line one<br/>line two"}), ql({"&nbsp;", "Q1 2025 baseline"})};
  const BodyItem Item = detail::describe_block(T, 7);
  EXPECT_EQ(Item.BlockIndex, 7);
  // The text keeps the figures, with " | " between cells and a newline between rows. The blank
  // first cell of row two still gets its separator.
  EXPECT_EQ(*Item.Text, qs("12 villages | <b> | Line one line two\n | Q1 2025 baseline"));
  // Counted cell by cell: "12 villages" 2, "<b>" 1, "Line one line two" 4, "Q1 2025 baseline" 3.
  // The separators add nothing.
  EXPECT_EQ(Item.Words, 2 + 1 + 4 + 3);
  // The shell loses the free-standing figures 12 and 2025, but the 1 in "Q1" belongs to a label
  // and stays.
  EXPECT_EQ(Item.Shell->Rows, (std::vector<QStringList>{ql({"villages", "<b>", "Line one line two"}), ql({"", "Q1 baseline"})}));
  EXPECT_FALSE(Item.Shell->IsEmptyGrid);

  struct Grid {
    std::vector<QStringList> Rows;
    bool IsEmptyGrid;
    const char* Text;
  };
  // An empty grid needs a first row with some text and at least one further row, all of them
  // blank. A lone header, a table that is blank throughout, one with a filled cell lower down and
  // one with no rows all fail that.
  for (const Grid& G : std::vector<Grid>{{{ql({"Name", ""}), ql({"", ""})}, true, "Name | \n | "},
                                         {{ql({"Name"})}, false, "Name"},
                                         {{ql({""}), ql({""})}, false, "\n"},
                                         {{ql({"A"}), {}, ql({"", "x"})}, false, "A\n\n | x"},
                                         {{ql({"", ""})}, false, " | "},
                                         {{}, false, ""}}) {
    Block B = block("table");
    B.Rows = G.Rows;
    const BodyItem I = detail::describe_block(B, 0);
    EXPECT_EQ(I.Shell->IsEmptyGrid, G.IsEmptyGrid) << G.Text;
    // None of these blocks is given a header of its own, so the header flag here follows from the
    // empty grid alone.
    EXPECT_EQ(I.Shell->HasHeaderRow, G.IsEmptyGrid) << G.Text;
    EXPECT_EQ(*I.Text, qs(G.Text));
  }
}

TEST(OutlineDescribe, PicturesAndText) {
  Block P = block("image");
  P.ImageWidthPx = 640;
  P.ImageHeightPx = 480;
  // Explicit sizes pass into the boxes unchanged, all three numbers of each, and the single box
  // still comes from the block's own width and height.
  P.ImageSizes = {{300, 200, 0}, {250, 180, 12}};
  EXPECT_EQ(detail::describe_block(P, 0).ImageBoxes, (std::vector<std::vector<int>>{{300, 200, 0}, {250, 180, 12}}));
  EXPECT_EQ(detail::describe_block(P, 0).ImageBox, std::make_pair(640, 480));
  // Without explicit sizes the boxes fall back to the widths of the images, with 0 for the height,
  // which is not known: widths 300 and 0 give {300, 0} and {0, 0}.
  P.ImageSizes.clear();
  P.Images = {{qs("a"), 300}, {qs("b"), 0}};
  EXPECT_EQ(detail::describe_block(P, 0).ImageBoxes, (std::vector<std::vector<int>>{{300, 0}, {0, 0}}));
  // A lone picture without explicit sizes gets no list of boxes; the single box is all it has.
  P.Images.resize(1);
  EXPECT_TRUE(detail::describe_block(P, 0).ImageBoxes.empty());
  const BodyItem Para = detail::describe_block(block("paragraph", "We work in schools. Children learn.", 3), 1);
  EXPECT_EQ(Para.Words, 6);
  EXPECT_EQ(Para.Sentences, 2);
  EXPECT_EQ(Para.Page, 3);
  // A rule carries no text, so both counts have to stay at zero.
  const BodyItem Rule = detail::describe_block(block("rule"), 2);
  EXPECT_EQ(Rule.Words + Rule.Sentences, 0);
}

// ---- Builder

QStringList ids(const std::vector<OutlineNode>& Nodes) {
  // Writes each node as "id:level" in walk order, so one comparison covers numbering, order and
  // level.
  QStringList L;
  for (const OutlineNode* N : walk(Nodes)) L << N->Id + QLatin1Char(':') + QString::number(N->Level);
  return L;
}

TEST(OutlineBuild, ListRunsMergeIntoSlots) {
  // Turns a list of kinds into items of three words each, numbered from 0, and merges them.
  const auto kinds = [](std::initializer_list<const char*> Kinds) {
    std::vector<BodyItem> Items;
    int I = 0;
    for (const char* K : Kinds) {
      BodyItem Item{qs(K)};
      Item.BlockIndex = I++;
      Item.Text = qs("a b c");
      Items.push_back(Item);
    }
    return detail::merge_list_items(Items);
  };
  // A slot ends where the kind changes, so the last bullet does not join the first two across the
  // numbers: 2, 2 and 1 entries.
  const auto Slots = kinds({"bullet", "bullet", "number", "number", "bullet"});
  ASSERT_EQ(Slots.size(), 3u);
  EXPECT_EQ(Slots[0].Items, 2);
  EXPECT_EQ(Slots[1].Items, 2);
  EXPECT_EQ(Slots[2].Items, 1);
  EXPECT_EQ(kinds({"bullet", "paragraph", "bullet"}).size(), 3u);
  // 5 words over 2 entries gives 2, 7 over 2 gives 4, 9 over 2 gives 4.
  for (const auto& [Second, PerItem] : std::vector<std::pair<const char*, int>>{{"a b", 2}, {"a b c d", 4}, {"a b c d e f", 4}}) {
    // The first entry has three words and the second two, four or six. The averages 2.5, 3.5 and
    // 4.5 go to the even neighbour; cutting them off would give 3 for the second, rounding halves
    // up 3 for the first and 5 for the third.
    BodyItem A{qs("number")};
    A.Text = qs("a b c");
    BodyItem B{qs("number")};
    B.Text = qs(Second);
    EXPECT_EQ(detail::merge_list_items({A, B})[0].WordsPerItem, PerItem) << Second;
  }
  // An entry without any text still takes its place in the list, as an empty string.
  BodyItem Null{qs("bullet")};
  EXPECT_EQ(detail::merge_list_items({Null})[0].ListItems, QStringList{QString()});
}

TEST(OutlineBuild, CoverAndTree) {
  // No blocks, or no heading at all.
  ImportedProposal None = imported({});
  // Zero pages and no blocks still report one page, so the count never starts from 0 here.
  None.SourcePageCount = 0;
  const SourceOutline Empty = build_source_outline(None);
  EXPECT_FALSE(Empty.Cover);
  EXPECT_EQ(Empty.Page.Count, 1);
  const SourceOutline NoHeading = build_source_outline(imported({block("paragraph", "a"), block("paragraph", "b", 2)}));
  // The end is exclusive: 2 covers blocks 0 and 1, which is the whole document when there is no
  // heading.
  EXPECT_EQ(NoHeading.Cover->BlockEnd, 2);
  EXPECT_TRUE(NoHeading.Sections.empty());
  EXPECT_EQ(NoHeading.Page.Count, 2);
  EXPECT_TRUE(NoHeading.Page.IsMarginsExact);

  // Only headings on one page: no cover.
  const SourceOutline OnePage = build_source_outline(imported({block("heading", "A", 1, 1), block("heading", "B", 1, 1)}));
  EXPECT_FALSE(OnePage.Cover);
  // Ranges are half open and meet: A holds block 0 and ends at 1, where B starts.
  EXPECT_EQ(OnePage.Sections[0].BlockEnd, 1);
  EXPECT_EQ(OnePage.Sections[1].BlockEnd, 2);
  // Only headings on several pages: page 1 is a cover of cover headings.
  const SourceOutline Several =
      build_source_outline(imported({block("heading", "T", 1, 1), block("heading", "A", 2, 1), block("heading", "B", 2, 1)}));
  ASSERT_TRUE(Several.Cover);
  EXPECT_EQ(Several.Cover->Body[0].Kind, qs("cover-heading"));
  // Ids count from s1 in document order, and the title taken into the cover uses up no number.
  EXPECT_EQ(ids(Several.Sections), ql({"s1:1", "s2:1"}));

  // A title, 60 paragraph words, then the next page: a cover; 61 words: the title opens the tree.
  for (const auto& [N, HasCoverPage] : std::vector<std::pair<int, bool>>{{60, true}, {61, false}}) {
    // "Intro" is one word and the long paragraph N - 1, so page 1 has N words. The title's own
    // word is not counted, or N = 60 would already be 61 and over the limit.
    const SourceOutline O = build_source_outline(imported(
        {block("paragraph", "Intro"), block("heading", "Title", 1, 1), block("paragraph", words(N - 1).toUtf8().data()),
         block("heading", "Next", 2, 1)}));
    // With a cover page the cover ends before "Next" at index 3. Without one, just "Intro" in
    // front of the title is left as the cover, and the title becomes the first of two sections.
    EXPECT_EQ(O.Cover->BlockEnd, HasCoverPage ? 3 : 1) << N;
    EXPECT_EQ(O.Sections.size(), HasCoverPage ? 1u : 2u) << N;
  }
  // A picture makes page 1 a cover whatever its words.
  const SourceOutline Pictured = build_source_outline(imported(
      {block("heading", "T", 1, 1), block("image"), block("paragraph", words(500).toUtf8().data()), block("heading", "A", 2, 1)}));
  EXPECT_EQ(Pictured.Cover->BlockEnd, 3);

  // Text after the cover before a heading: a node without heading; levels nest and clamp.
  const SourceOutline Tree = build_source_outline(imported(
      {block("heading", "Title", 1, 1), block("image"), block("paragraph", "x", 2), block("heading", "Sub", 2, 2), block("heading", "Top", 2, 1),
       block("heading", "Deep", 2, 3), block("heading", "Mid", 2, 2), block("heading", "Top2", 2, 0),
       block("heading", "Seven", 3, 7), block("heading", "Nine", 3, 9)}));
  // "x" opens s1 at level 1 and "Sub" goes below it. Level 0 is raised to 1 for "Top2", and levels
  // 7 and 9 are both cut to 6.
  EXPECT_EQ(ids(Tree.Sections), ql({"s1:1", "s2:2", "s3:1", "s4:3", "s5:2", "s6:1", "s7:6", "s8:6"}));
  EXPECT_TRUE(Tree.Sections[0].Heading.isEmpty());
  // The second root is "Top": "Deep" at level 3 is its child, and "Mid" at level 2 closes "Deep"
  // and becomes the next child.
  EXPECT_EQ(Tree.Sections[1].Children.size(), 2u);
  EXPECT_EQ(Tree.Sections[0].BlockStart, 2);
  EXPECT_EQ(Tree.Sections[0].BlockEnd, 3);
  EXPECT_EQ(Tree.Cover->BlockEnd, 2);

  // In the cover, bullet, heading, bullet give one list slot and then the cover heading.
  const SourceOutline Cover = build_source_outline(
      imported({block("bullet", "a"), block("heading", "T", 1, 1), block("bullet", "b"), block("heading", "A", 2, 1)}));
  ASSERT_EQ(Cover.Cover->Body.size(), 2u);
  EXPECT_EQ(Cover.Cover->Body[0].Items, 2);
  // A merged slot keeps the block index of its first entry.
  EXPECT_EQ(Cover.Cover->Body[0].BlockIndex, 0);
  EXPECT_EQ(Cover.Cover->Body[1].Kind, qs("cover-heading"));
}

// A contents page in front of the first section is no part of the cover: its title heads a
// section of its own, whose body is the rows, whether the title is a heading or a line named
// like one with a row after it. A line named so without rows after it stays on the cover.
TEST(OutlineBuild, ContentsPageIsNeverPartOfTheCover) {
  struct Case {
    const char* Name;
    std::vector<Block> Blocks;
    int CoverEnd;          // 0: no cover
    const char* Heading;   // of the first section
    size_t FirstBodySize;  // of the first section
  };
  // The two rows show both common forms of a contents line: a tab before the page number, and dot
  // leaders.
  const auto Rows = [](int Page) {
    return std::vector<Block>{block("paragraph", "1. Activity area 1\t3", Page),
                              block("paragraph", "2. Activity area 2 ........ 4", Page)};
  };
  // Appends the rows and then a body of two headings on a page of its own, so the cases differ
  // just in their front part. The headings repeat the titles in the rows, as in a real document.
  const auto With = [](std::vector<Block> Front, const std::vector<Block>& Rows, int BodyPage) {
    Front.insert(Front.end(), Rows.begin(), Rows.end());
    Front.push_back(block("heading", "1. Activity area 1", BodyPage, 1));
    Front.push_back(block("paragraph", "Our work.", BodyPage));
    Front.push_back(block("heading", "2. Activity area 2", BodyPage, 1));
    return Front;
  };
  // The last number tells the outcomes apart: 2 means that the two rows became the body of the
  // contents section, 1 that the first section is the real one with its single paragraph.
  const std::vector<Case> Cases{
      {"a line named Contents opening page 1, the headings on page 2",
       With({block("paragraph", "Contents")}, Rows(1), 2), 0, "Contents", 2},
      {"the same after a title page", With({block("paragraph", "Clean Water", 1), block("paragraph", "Contents", 2)}, Rows(2), 3),
       1, "Contents", 2},
      {"after a title page whose title is a heading",
       With({block("heading", "Clean Water", 1, 1), block("paragraph", "Contents", 2)}, Rows(2), 3), 1, "Contents", 2},
      {"a Contents heading with its rows on page 1", With({block("heading", "Table of Contents", 1, 2)}, Rows(1), 2), 0,
       "Table of Contents", 2},
      {"a line named Contents with prose after it stays on the cover",
       With({block("paragraph", "Clean Water"), block("paragraph", "Contents"), block("paragraph", "Our plan in brief.")}, {}, 2),
       3, "1. Activity area 1", 1},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const SourceOutline O = build_source_outline(imported(C.Blocks));
    // A real cover here ends at 1 or later, so 0 can stand for no cover.
    EXPECT_EQ(O.Cover ? O.Cover->BlockEnd : 0, C.CoverEnd);
    ASSERT_FALSE(O.Sections.empty());
    EXPECT_EQ(O.Sections[0].Heading.toStdString(), C.Heading);
    EXPECT_EQ(O.Sections[0].Body.size(), C.FirstBodySize);
    // The rows must not swallow the headings after them, so the last section has to be the
    // document's own.
    EXPECT_EQ(O.Sections.back().Heading.toStdString(), "2. Activity area 2");
  }
}

TEST(OutlineBuild, PagesWordsAndNewPages) {
  std::vector<Block> Blocks{block("paragraph", "cover"), block("heading", "A", 2, 1), block("paragraph", "one two", 3),
                            block("heading", "B", 4, 1)};
  // B gets no explicit page break, so the step from page 3 to page 4 is the one sign left. It
  // counts for docx and not for pdf.
  Blocks[3].PageBreakBefore = false;
  for (const auto& [Kind, IsNewPage] : std::vector<std::pair<const char*, bool>>{{"docx", true}, {"pdf", false}}) {
    const SourceOutline O = build_source_outline(imported(Blocks, Kind));
    // A starts on page 2, but its paragraph stands on page 3, and the end follows the last block.
    EXPECT_EQ(O.Sections[0].EndPage, 3);
    // Counts the words of "one two" alone; with the heading it would be 3.
    EXPECT_EQ(O.Sections[0].WordCount, 2);
    EXPECT_EQ(O.Sections[1].StartedNewPage, IsNewPage) << Kind;
    EXPECT_EQ(O.Page.IsMarginsExact, IsNewPage);
  }
  const std::vector<Block> First{block("heading", "A", 1, 1), block("heading", "B", 1, 1)};
  // The first block has nothing before it, so it opens no new page.
  EXPECT_FALSE(detail::opens_word_page(First, 0, imported(First)));
}

TEST(OutlineNames, SourceOrganisationIsTheMostFrequentName) {
  // Both names occur twice. On a tie the one met first wins, until the heading added below gives
  // the other a third mention.
  std::vector<Block> Blocks{block("paragraph", "Sunrise Foundation and Rural Health Trust."),
                            block("paragraph", "Sunrise Foundation again; Rural Health Trust again.")};
  EXPECT_EQ(detail::guess_source_org(Blocks), qs("Sunrise Foundation"));
  Blocks.push_back(block("heading", "Rural Health Trust"));
  EXPECT_EQ(detail::guess_source_org(Blocks), qs("Rural Health Trust"));
  // A bare "Foundation" or "Trust" is no name, and neither is one written in lower case; with no
  // candidate left the result is empty.
  EXPECT_EQ(detail::guess_source_org({block("paragraph", "the Foundation and a Trust, rural health trust")}), QString());
  EXPECT_EQ(detail::guess_source_org({block("paragraph", "The Sunrise Foundation. the Sunrise Foundation helps. "
                                                         "the Sunrise Foundation")}),
            qs("Sunrise Foundation"));
  // Entries are trimmed before they are compared, and blanks and a lone "The" are dropped. The
  // comparison minds case, so "PUNE" stays beside "Pune".
  EXPECT_EQ(detail::dedupe(ql({"Pune ", "Pune", "", "The", "PUNE"})), ql({"Pune", "PUNE"}));
}

// Masking takes "Five" for a place and "Department" for a name; neither may become a foreign
// name, or every later sentence saying "five" or "department" would be dropped as foreign.
TEST(OutlineNames, CommonWordsNeverBecomeForeignNames) {
  // The common words are matched without regard to case and against the whole entry: "FIVE" goes,
  // "Five Rivers" stays.
  EXPECT_EQ(detail::dedupe(ql({"Five", "FIVE", "Twenty", "Ninety", "Hundred", "Lakh", "Several", "Department", "Trust",
                               "Five Rivers", "Asha"})),
            ql({"Five Rivers", "Asha"}));
  const SourceOutline O = build_source_outline(imported(
      {block("heading", "A", 1, 1), block("paragraph", "Five villages joined. Support from the Department came.")}));
  EXPECT_TRUE(O.ForeignNames.isEmpty()) << O.ForeignNames.join(u'|').toStdString();
  // The filter touches the list of names alone; the masked sentence still has its placeholders.
  EXPECT_EQ(std::get<QString>(O.Sections[0].Body[0].Masked), qs("[PLACE] village joined. Support from the [NAME] came."));
}

TEST(OutlineNames, PatternsNamesAndTopicsPerNode) {
  Block Table = block("table");
  // Places a name inside a table cell, to show that tables are searched for names although they
  // get no pattern.
  Table.Rows = {ql({"Partner", "Funds from Lotus Trust"})};
  const SourceOutline O = build_source_outline(imported({
      block("paragraph", "Cover by Sunrise Foundation about sanitation."),
      block("heading", "Intro", 1, 1),
      block("heading", "A", 2, 1),
      block("paragraph", "Teachers from Hillview teach sanitation and water."),
      block("bullet", "Our sanitation work"),
      block("bullet", "Talks with Rajan Kumar here"),
      Table,
      block("heading", "B", 2, 1),
      block("paragraph", "Staff from Hillview met. Sanitation is key."),
  }));
  ASSERT_TRUE(O.Cover);
  EXPECT_EQ(O.SourceOrgName, qs("Sunrise Foundation"));
  // The document's list holds each name once, in order of first appearance, from the cover through
  // to the table.
  EXPECT_EQ(O.ForeignNames, ql({"Sunrise Foundation", "Hillview", "Rajan Kumar", "Lotus Trust"}));
  const OutlineNode& A = O.Sections[0];
  EXPECT_EQ(A.ForeignNames, ql({"Hillview", "Rajan Kumar", "Lotus Trust"}));
  // Hillview was already found in A, but each node keeps the names of its own text, so it appears
  // here again.
  EXPECT_EQ(O.Sections[1].ForeignNames, ql({"Hillview"}));
  EXPECT_EQ(O.Cover->ForeignNames, ql({"Sunrise Foundation"}));
  // "sanitation": once on the cover, once in A's paragraph and twice in its list (the first
  // item is also the slot's text); "Sanitation" at a sentence start never counts.
  EXPECT_EQ(O.ForeignTopics, ql({"sanitation"}));
  // A node lists a topic on the strength of its own text: A has three of the four uses, while the
  // cover, with one, lists none.
  EXPECT_EQ(A.ForeignTopics, ql({"sanitation"}));
  EXPECT_TRUE(O.Cover->ForeignTopics.isEmpty());
  // The two bullets share one slot, so A's body is the paragraph, the list and the table, in that
  // order.
  const BodyItem& List = A.Body[1];
  EXPECT_EQ(List.Pattern->Role, qs("list"));
  // A list is masked entry by entry and keeps one string for each, where a paragraph has a single
  // string.
  EXPECT_EQ(std::get<QStringList>(List.Masked), ql({"Our sanitation work", "Talks with [NAME] here"}));
  EXPECT_EQ(A.Body[0].Pattern->Role, qs("context"));
  EXPECT_FALSE(A.Body[2].Pattern);
}

TEST(OutlineNames, TopicsNeedThreeLowerCaseCountsAndStopAtTwelve) {
  QStringList Text;
  // Thirteen made-up words, each used four times, so they outrank the words below, which come
  // three times each.
  for (int R = 0; R < 4; ++R)
    for (int W = 0; W < 13; ++W) Text << QStringLiteral("topic%1").arg(QChar(u'a' + W));
  Text << qs("wash wash wash children children children mid-day mid-day mid-day water water water");
  const SourceOutline O =
      build_source_outline(imported({block("heading", "A", 1, 1), block("paragraph", Text.join(u' ').toUtf8().data())}));
  // All thirteen tie at four uses, and the cut at twelve removes the last one, "topicm".
  ASSERT_EQ(O.ForeignTopics.size(), 12);
  EXPECT_EQ(O.ForeignTopics.first(), qs("topica"));
  EXPECT_EQ(O.ForeignTopics.last(), qs("topicl"));
  const SourceOutline Few = build_source_outline(
      imported({block("heading", "A", 1, 1), block("paragraph", "wash wash wash mid-day mid-day mid-day water water")}));
  // "water" fails with two uses. "wash" has three and is still left out, so the count is not the
  // sole condition; a hyphenated word counts as one.
  EXPECT_EQ(Few.ForeignTopics, ql({"mid-day"}));
}

}  // namespace
}  // namespace qz
