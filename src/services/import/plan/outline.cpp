// The outline's records, their stored form, the tree walk and the drop of the source text.
#include "services/import/plan/outline.h"

#include <QHash>

#include <cmath>
#include <stdexcept>

#include "services/import/plan/fact_check.h"
#include "utils/json_text.h"
#include "utils/text.h"

namespace qz {

using json_text::Json;

namespace {

// toStdString encodes as UTF-8, which the JSON library expects of its strings; read::text decodes
// it again.
std::string u8(const QString& Text) { return Text.toStdString(); }

Json texts_json(const QStringList& Items) {
  Json List = Json::array();
  for (const QString& Item : Items) List.push_back(u8(Item));
  return List;
}

// Nodes and the whole outline store their terms in this one shape, and node_from_json reads the
// same two keys back.
Json foreign_terms_json(const QStringList& Names, const QStringList& Topics) {
  Json Terms = Json::object();
  Terms["names"] = texts_json(Names);
  Terms["topics"] = texts_json(Topics);
  return Terms;
}

// The value under Key, or null when Data is no object or lacks it.
const Json* member(const Json& Data, const char* Key) {
  if (!Data.is_object()) return nullptr;
  const auto Found = Data.find(Key);
  // A key stored with null counts as present: the result then points to a null value. The pointer
  // leads into Data, so Data has to outlive it.
  return Found == Data.end() ? nullptr : &*Found;
}

// Default stands in for a missing key only. A stored null gives an empty text instead, and a value
// of another kind makes read::text throw.
QString text_or(const Json& Data, const char* Key, const QString& Default) {
  const Json* Value = member(Data, Key);
  return Value ? import_outline::read::text(*Value) : Default;
}
// Unlike in text_or, a stored null is an error here, because read::integer throws on it.
int int_or(const Json& Data, const char* Key, int Default) {
  const Json* Value = member(Data, Key);
  return Value ? import_outline::read::integer(*Value) : Default;
}
double real_or(const Json& Data, const char* Key, double Default) {
  const Json* Value = member(Data, Key);
  return Value ? import_outline::read::real(*Value) : Default;
}
// A missing key and a stored null both read as false, so no default is needed.
bool flag_of(const Json& Data, const char* Key) {
  const Json* Value = member(Data, Key);
  return Value && import_outline::read::flag(*Value);
}
// A missing key gives an empty list, but a stored null throws, because read::texts insists on an
// array.
QStringList texts_or_empty(const Json& Data, const char* Key) {
  const Json* Value = member(Data, Key);
  return Value ? import_outline::read::texts(*Value) : QStringList();
}

// Takes a list of any length; a caller that needs a fixed count, as for "image_box", has to check
// it.
std::vector<int> int_tuple(const Json& Value) {
  std::vector<int> Tuple;
  for (const Json& Element : import_outline::read::array(Value)) Tuple.push_back(import_outline::read::integer(Element));
  return Tuple;
}

}  // namespace

// ---- ParagraphPattern

Json ParagraphPattern::to_json() const {
  // All keys are written whatever their values, so the defaults in from_json matter only for data
  // that lacks a key.
  Json Data = Json::object();
  Data["role"] = u8(Role);
  Data["sentence_plan"] = texts_json(SentencePlan);
  Data["sentences"] = Sentences;
  Data["words"] = Words;
  Data["avg_sentence_words"] = AvgSentenceWords;
  Data["stance"] = u8(Stance);
  Data["voice"] = u8(Voice);
  Data["register"] = u8(Register);
  Data["connectives"] = texts_json(Connectives);
  return Data;
}

// Data that is no object gives a pattern made of defaults and no error, since member finds nothing
// in it.
ParagraphPattern ParagraphPattern::from_json(const Json& Data) {
  ParagraphPattern P;
  P.Role = text_or(Data, "role", QStringLiteral("context"));
  P.SentencePlan = texts_or_empty(Data, "sentence_plan");
  P.Sentences = int_or(Data, "sentences", 0);
  P.Words = int_or(Data, "words", 0);
  P.AvgSentenceWords = int_or(Data, "avg_sentence_words", 0);
  P.Stance = text_or(Data, "stance", QStringLiteral("neutral"));
  P.Voice = text_or(Data, "voice", QStringLiteral("we"));
  P.Register = text_or(Data, "register", QStringLiteral("formal"));
  P.Connectives = texts_or_empty(Data, "connectives");
  return P;
}

// ---- TableShell

QStringList TableShell::Columns() const {
  // The first row holds column names only when the table is flagged as having a header. Testing
  // for rows first matters, as front() must not be called on an empty vector.
  if (!Rows.empty() && HasHeaderRow) return Rows.front();
  return {};
}

Json TableShell::to_json() const {
  Json Data = Json::object();
  Json RowList = Json::array();
  for (const QStringList& Row : Rows) RowList.push_back(texts_json(Row));
  Data["rows"] = RowList;
  Data["has_header_row"] = HasHeaderRow;
  Json Widths = Json::array();
  for (double W : ColumnWidths) Widths.push_back(W);
  Data["column_widths"] = Widths;
  Data["column_aligns"] = texts_json(ColumnAligns);
  Data["is_empty_grid"] = IsEmptyGrid;
  // Written only for a table that has merged cells, so that every other plan reads as before.
  if (!CellSpans.empty()) {
    Json Spans = Json::array();
    for (const std::vector<proposal_import::CellSpan>& Row : CellSpans) {
      Json Line = Json::array();
      // Columns come first and rows second. from_json reads the pair by position, so both sides
      // must keep this order.
      for (const proposal_import::CellSpan& S : Row) Line.push_back(Json::array({S.Columns, S.Rows}));
      Spans.push_back(Line);
    }
    Data["cell_spans"] = Spans;
  }
  return Data;
}

// A missing key leaves its list empty. A table stored without "cell_spans" therefore comes back
// with an empty CellSpans, and to_json leaves the key out again.
TableShell TableShell::from_json(const Json& Data) {
  TableShell Shell;
  if (const Json* RowList = member(Data, "rows"))
    for (const Json& Row : import_outline::read::array(*RowList)) Shell.Rows.push_back(import_outline::read::texts(Row));
  Shell.HasHeaderRow = flag_of(Data, "has_header_row");
  if (const Json* Widths = member(Data, "column_widths"))
    for (const Json& W : import_outline::read::array(*Widths)) Shell.ColumnWidths.push_back(import_outline::read::real(W));
  Shell.ColumnAligns = texts_or_empty(Data, "column_aligns");
  Shell.IsEmptyGrid = flag_of(Data, "is_empty_grid");
  if (const Json* Spans = member(Data, "cell_spans"))
    for (const Json& Row : import_outline::read::array(*Spans)) {
      std::vector<proposal_import::CellSpan> Line;
      for (const Json& S : import_outline::read::array(Row)) {
        const Json& Pair = import_outline::read::array(S);
        // The size is checked before indexing, because operator[] on a const JSON array does not
        // check bounds. [2] and [2, 1, 1] are both refused, not padded or cut.
        if (Pair.size() != 2) throw std::invalid_argument("a stored merged cell is not two numbers: " + Pair.dump());
        Line.push_back({import_outline::read::integer(Pair[0]), import_outline::read::integer(Pair[1])});
      }
      Shell.CellSpans.push_back(std::move(Line));
    }
  return Shell;
}

// ---- BodyItem

Json BodyItem::to_json() const {
  // Text, ListItems, Html, ListHtml and Masked get no key, so the wording they hold does not reach
  // the stored form.
  Json Data = Json::object();
  Data["kind"] = u8(Kind);
  Data["style"] = u8(Style);
  Data["align"] = u8(Align);
  Data["line_height"] = LineHeight;
  Data["space_before_pt"] = SpaceBeforePt;
  Data["space_after_pt"] = SpaceAfterPt;
  Data["page"] = Page;
  Data["words"] = Words;
  Data["sentences"] = Sentences;
  Data["items"] = Items;
  Data["words_per_item"] = WordsPerItem;
  Data["is_italic"] = IsItalic;
  Data["template_role"] = u8(TemplateRole);
  // Pattern and Shell are left out when unset and never written as null, which is why from_json
  // can treat a null as an error.
  if (Pattern) Data["pattern"] = Pattern->to_json();
  if (Shell) Data["shell"] = Shell->to_json();
  // The box is written for images only; another kind reads back with the box a new BodyItem starts
  // with.
  if (Kind == QLatin1String("image")) {
    Data["image_box"] = Json::array({ImageBox.first, ImageBox.second});
    if (!ImageBoxes.empty()) {
      Json Boxes = Json::array();
      for (const std::vector<int>& Box : ImageBoxes) Boxes.push_back(Box);
      Data["image_boxes"] = Boxes;
    }
  }
  return Data;
}

BodyItem BodyItem::from_json(const Json& Data) {
  BodyItem Item;
  Item.Kind = text_or(Data, "kind", QStringLiteral("paragraph"));
  Item.Style = text_or(Data, "style", {});
  Item.Align = text_or(Data, "align", {});
  Item.LineHeight = real_or(Data, "line_height", 0.0);
  Item.SpaceBeforePt = real_or(Data, "space_before_pt", 0.0);
  Item.SpaceAfterPt = real_or(Data, "space_after_pt", 0.0);
  Item.Page = int_or(Data, "page", 1);
  Item.Words = int_or(Data, "words", 0);
  Item.Sentences = int_or(Data, "sentences", 0);
  Item.Items = int_or(Data, "items", 0);
  Item.WordsPerItem = int_or(Data, "words_per_item", 0);
  // The stored kind picks the variant: a list becomes a QStringList, a string or null becomes a
  // QString, and anything else throws in read::text.
  if (const Json* Masked = member(Data, "masked"))
    Item.Masked = Masked->is_array() ? std::variant<QString, QStringList>(import_outline::read::texts(*Masked))
                                     : std::variant<QString, QStringList>(import_outline::read::text(*Masked));
  Item.IsItalic = flag_of(Data, "is_italic");
  Item.TemplateRole = text_or(Data, "template_role", {});
  if (const Json* P = member(Data, "pattern")) {
    // Without this test a null would turn into a pattern of nothing but defaults, and Pattern
    // would look set.
    if (P->is_null()) throw std::invalid_argument("a body item's \"pattern\" is null");
    Item.Pattern = ParagraphPattern::from_json(*P);
  }
  if (const Json* S = member(Data, "shell")) {
    // A null would likewise come out as an empty table that looks like a stored one.
    if (S->is_null()) throw std::invalid_argument("a body item's \"shell\" is null");
    Item.Shell = TableShell::from_json(*S);
  }
  if (const Json* Box = member(Data, "image_box")) {
    // Going through a vector lets a wrong length be refused before either number is used, so [640]
    // throws.
    const std::vector<int> Pair = int_tuple(*Box);
    if (Pair.size() != 2) throw std::invalid_argument("a body item's \"image_box\" does not hold two numbers");
    Item.ImageBox = {Pair[0], Pair[1]};
  }
  if (const Json* Boxes = member(Data, "image_boxes"))
    for (const Json& Box : import_outline::read::array(*Boxes)) Item.ImageBoxes.push_back(int_tuple(Box));
  return Item;
}

// ---- OutlineNode and SourceOutline

Json OutlineNode::to_json() const {
  // Recurses through Children, so one call stores the whole subtree; node_from_json rebuilds it by
  // the same recursion.
  Json Data = Json::object();
  Data["id"] = u8(Id);
  Data["heading"] = u8(Heading);
  Data["normalized"] = u8(Normalized);
  Data["level"] = Level;
  Data["heading_style"] = u8(HeadingStyle);
  Data["start_page"] = StartPage;
  Data["end_page"] = EndPage;
  Data["word_count"] = WordCount;
  Data["started_new_page"] = StartedNewPage;
  Json BodyList = Json::array();
  for (const BodyItem& Item : Body) BodyList.push_back(Item.to_json());
  Data["body"] = BodyList;
  Data["foreign_terms"] = foreign_terms_json(ForeignNames, ForeignTopics);
  Json ChildList = Json::array();
  for (const OutlineNode& Child : Children) ChildList.push_back(Child.to_json());
  Data["children"] = ChildList;
  Data["is_added"] = IsAdded;
  return Data;
}

Json SourceOutline::to_json() const {
  // SourceShingleHashes and IsTextDropped get no key, so they exist only in the outline in memory.
  Json Data = Json::object();
  Data["schema"] = import_outline::SCHEMA;
  Data["file"] = u8(File);
  Data["file_kind"] = u8(FileKind);
  Json PageData = Json::object();
  PageData["count"] = Page.Count;
  Json Margins = Json::array();
  // An unset margin is written as null, which keeps the other margins at their places in the list.
  for (const std::optional<double>& M : Page.MarginsCm) Margins.push_back(M ? Json(*M) : Json(nullptr));
  PageData["margins_cm"] = Margins;
  PageData["margins_exact"] = Page.IsMarginsExact;
  PageData["header"] = u8(Page.Header);
  PageData["footer"] = u8(Page.Footer);
  Data["page"] = PageData;
  // The key is always written, with null for an outline without a cover, unlike the optional parts
  // of a body item.
  Data["cover"] = Cover ? Cover->to_json() : Json(nullptr);
  Json SectionList = Json::array();
  for (const OutlineNode& Node : Sections) SectionList.push_back(Node.to_json());
  Data["sections"] = SectionList;
  Data["foreign_terms"] = foreign_terms_json(ForeignNames, ForeignTopics);
  return Data;
}

}  // namespace qz

namespace qz::import_outline {

using json_text::Json;

namespace read {

// Fractions are cut toward zero, so 3.9 gives 3 and -3.9 gives -3; true gives 1 and a string is
// parsed. Null, lists, objects and strings that do not parse reach the throw at the end.
int integer(const Json& Value) {
  if (Value.is_number_integer()) return int(Value.get<long long>());
  if (Value.is_number_float()) {
    const double D = Value.get<double>();
    // Infinity and NaN have no int value, and converting them would be undefined behaviour.
    if (!std::isfinite(D)) throw std::invalid_argument("a whole number is not finite");
    return int(std::trunc(D));
  }
  if (Value.is_boolean()) return Value.get<bool>() ? 1 : 0;
  if (Value.is_string())
    if (const std::optional<long long> N = text::parse_int(QString::fromStdString(Value.get<std::string>())))
      return int(*N);
  throw std::invalid_argument("a stored value is not a whole number: " + Value.dump());
}

// Booleans need their own branch, because is_number is false for them. A string that does not
// parse falls through to the throw.
double real(const Json& Value) {
  if (Value.is_number()) return Value.get<double>();
  if (Value.is_boolean()) return Value.get<bool>() ? 1.0 : 0.0;
  if (Value.is_string())
    if (const std::optional<double> D = text::parse_decimal(QString::fromStdString(Value.get<std::string>()))) return *D;
  throw std::invalid_argument("a stored value is not a number: " + Value.dump());
}

// Judges by emptiness and does not throw on an unexpected kind: false, null, 0, "", [] and {} are
// false, and other values are true, even the text "false".
bool flag(const Json& Value) {
  if (Value.is_null()) return false;
  if (Value.is_boolean()) return Value.get<bool>();
  if (Value.is_number_integer()) return Value.get<long long>() != 0;
  if (Value.is_number_unsigned()) return Value.get<unsigned long long>() != 0;
  if (Value.is_number_float()) return Value.get<double>() != 0.0;
  if (Value.is_string()) return !Value.get<std::string>().empty();
  return !Value.empty();
}

// Numbers are not converted: 12 throws here, although read::integer accepts the string "12".
QString text(const Json& Value) {
  if (Value.is_string()) return QString::fromStdString(Value.get<std::string>());
  if (Value.is_null()) return {};
  throw std::invalid_argument("a stored value is not a text: " + Value.dump());
}

// Returns the argument itself and not a copy, so callers can loop over it directly; the reference
// lasts as long as the value passed in. Null is refused like any other value that is no list.
const Json& array(const Json& Value) {
  if (!Value.is_array()) throw std::invalid_argument("a stored value is not a list: " + Value.dump());
  return Value;
}

QStringList texts(const Json& Value) {
  QStringList List;
  for (const Json& Element : array(Value)) List << text(Element);
  return List;
}

}  // namespace read

namespace {

// Puts a node before its children and keeps siblings in order: A with child A1, followed by B,
// gives A, A1, B. The template serves the const and the non-const walk alike.
template <typename Nodes_, typename Out>
void walk_into(Nodes_& Nodes, Out& Result) {
  for (auto& Node : Nodes) {
    Result.push_back(&Node);
    walk_into(Node.Children, Result);
  }
}

}  // namespace

// The pointers lead into the vectors of the tree. Adding or removing nodes at any level can move
// them and leave the result dangling.
std::vector<OutlineNode*> walk(std::vector<OutlineNode>& Nodes) {
  std::vector<OutlineNode*> Result;
  walk_into(Nodes, Result);
  return Result;
}

std::vector<const OutlineNode*> walk(const std::vector<OutlineNode>& Nodes) {
  std::vector<const OutlineNode*> Result;
  walk_into(Nodes, Result);
  return Result;
}

// Level and pages default to 1 and the word count to 0. A wrong kind anywhere in the subtree
// throws, so no half-read node is returned.
OutlineNode node_from_json(const Json& Data) {
  OutlineNode Node;
  Node.Id = text_or(Data, "id", {});
  Node.Heading = text_or(Data, "heading", {});
  Node.Normalized = text_or(Data, "normalized", {});
  Node.Level = int_or(Data, "level", 1);
  Node.HeadingStyle = text_or(Data, "heading_style", {});
  Node.StartPage = int_or(Data, "start_page", 1);
  Node.EndPage = int_or(Data, "end_page", 1);
  Node.WordCount = int_or(Data, "word_count", 0);
  Node.StartedNewPage = flag_of(Data, "started_new_page");
  Node.IsAdded = flag_of(Data, "is_added");
  if (const Json* BodyList = member(Data, "body"))
    for (const Json& Item : read::array(*BodyList)) Node.Body.push_back(BodyItem::from_json(Item));
  const Json* Terms = member(Data, "foreign_terms");
  // A null or an empty object leaves both lists empty.
  if (Terms && read::flag(*Terms)) {
    Node.ForeignNames = texts_or_empty(*Terms, "names");
    Node.ForeignTopics = texts_or_empty(*Terms, "topics");
  }
  if (const Json* ChildList = member(Data, "children"))
    for (const Json& Child : read::array(*ChildList)) Node.Children.push_back(node_from_json(Child));
  return Node;
}

// Flattens the stored sections into one list in walk order. No outline, a null and an empty object
// all give an empty map; the cover is not read.
NodeMap nodes_by_id(const Json* OutlineJson) {
  NodeMap Map;
  if (!OutlineJson || !read::flag(*OutlineJson)) return Map;
  std::vector<OutlineNode> Roots;
  if (const Json* SectionList = member(*OutlineJson, "sections"))
    for (const Json& Section : read::array(*SectionList)) Roots.push_back(node_from_json(Section));
  // An id met again keeps its first place with the later node.
  QHash<QString, size_t> Places;
  for (const OutlineNode* Node : walk(Roots)) {
    const auto Place = Places.constFind(Node->Id);
    if (Place != Places.constEnd()) {
      // The ids a, b, a give two entries: a with the content of the third node, then b. Nodes
      // stored without an id share the empty id and replace one another in the same way.
      Map[*Place].second = *Node;
      continue;
    }
    Places.insert(Node->Id, Map.size());
    // The node is copied with its whole subtree, because Roots ends with this function. A child
    // thus sits in its parent's Children and in an entry of its own, and a change to one copy does
    // not reach the other.
    Map.emplace_back(Node->Id, *Node);
  }
  return Map;
}

// A linear search that returns null for an unknown id. The pointer leads into Nodes and holds only
// until Nodes is changed.
const OutlineNode* find_node(const NodeMap& Nodes, const QString& Id) {
  for (const auto& [Key, Node] : Nodes)
    if (Key == Id) return &Node;
  return nullptr;
}

// Works in two passes whose order matters: the first hashes the wording for copies_source, the
// second erases it. A repeated call finds no words, adds no hashes and keeps those already there.
void drop_source_text(SourceOutline& Outline) {
  std::vector<OutlineNode*> Nodes = walk(Outline.Sections);
  // walk covers the sections only, so the cover is added by hand. Neither pass adds or removes
  // nodes, which keeps these pointers valid.
  if (Outline.Cover) Nodes.push_back(&*Outline.Cover);
  for (const OutlineNode* Node : Nodes) {
    for (const BodyItem& Item : Node->Body) {
      // Other kinds, such as images, add no hashes, yet the second pass clears their fields as
      // well.
      if (Item.Kind != QLatin1String("paragraph") && Item.Kind != QLatin1String("bullet") &&
          Item.Kind != QLatin1String("number"))
        continue;
      // Joining with blanks lets a run of words cross from one list item into the next, but runs
      // never cross from one body item to another.
      const QString Joined = Item.Text.value_or(QString()) + QLatin1Char(' ') +
                             (Item.ListItems ? Item.ListItems->join(QLatin1Char(' ')) : QString());
      Outline.SourceShingleHashes.unite(import_fact_check::shingle_hashes(Joined));
    }
  }
  for (OutlineNode* Node : Nodes) {
    for (BodyItem& Item : Node->Body) {
      Item.Text.reset();
      Item.ListItems.reset();
      Item.Html.reset();
      Item.ListHtml.reset();
      // Masked is a variant and not an optional, so it is emptied by assignment, which also
      // replaces a list it may hold.
      Item.Masked = QString();
    }
  }
  Outline.IsTextDropped = true;
}

}  // namespace qz::import_outline
