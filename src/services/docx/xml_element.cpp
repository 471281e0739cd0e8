/*
 * Reads, edits and writes Word XML parts through libxml2, and counts their text as a stream.
 * XmlDocument owns a tree; Element is a bare pointer into it, so handles die with the document or
 * with the removed element. Names pass through split_name, which turns a prefix from the table
 * into a namespace URI, so lookups compare URIs and work whatever prefixes the part itself
 * declares. Parsing strips entity references and the DTD once, and the later reading methods rely
 * on that. count_text builds no tree and applies the same parser options and name rules.
 */
#include "services/docx/xml_element.h"

#include "services/docx/docx_errors.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include "utils/text.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace qz::docx {
namespace {

struct PrefixEntry {
  QStringView Prefix;
  QStringView Uri;
};

// The single table behind split_name, namespace_for_prefix and the XPath bindings, so a prefix
// means the same in a name and in an expression. A prefix used in a name must be listed here, or
// split_name throws.
constexpr PrefixEntry PREFIXES[] = {
    {u"w", ns::W},     {u"a", ns::A},     {u"wp", ns::WP},   {u"r", ns::R},          {u"pic", ns::PIC},
    {u"mc", ns::MC},   {u"w14", ns::W14}, {u"wps", ns::WPS}, {u"v", ns::V},          {u"o", ns::O},
    {u"cp", ns::CP},   {u"dc", ns::DC},   {u"dcterms", ns::DCTERMS},                 {u"xsi", ns::XSI},
    {u"ct", ns::CT},   {u"pr", ns::PR},   {u"xml", ns::XML},
};

// The static local runs xmlInitParser once, even when several threads arrive together; later calls
// only test that it is done.
void init_library() {
  static const bool Done = [] {
    xmlInitParser();
    return true;
  }();
  (void)Done;
}

// The pointer borrows the array's bytes. A temporary such as E.Prefix.toUtf8() lives until the end
// of its full expression, so it may be passed straight into a call but not kept in a variable.
const xmlChar* as_xml(const QByteArray& Bytes) { return reinterpret_cast<const xmlChar*>(Bytes.constData()); }
QString from_xml(const xmlChar* Text) { return Text ? QString::fromUtf8(reinterpret_cast<const char*>(Text)) : QString(); }

// A name split into its namespace URI (empty for none) and local part, both as UTF-8.
struct SplitName {
  QByteArray Uri;
  QByteArray Local;
  // The prefix to declare when the URI has no declaration yet. It is empty for a braces name whose
  // URI is not in PREFIXES; the code that declares it then uses "ns0".
  QByteArray Prefix;
};

// Accepts three forms. "w:p" has its colon at 1, giving the URI of "w" and the local part "p";
// "{urn:x}p" has its closing brace at 6, giving "urn:x" and "p"; a plain "p" gets no namespace. A
// missing brace or an unknown prefix throws.
SplitName split_name(QStringView Name) {
  if (Name.startsWith(u'{')) {
    const qsizetype Close = Name.indexOf(u'}');
    if (Close < 0) throw XmlQueryError(QStringLiteral("Malformed qualified name: %1").arg(Name));
    const QString Uri = Name.mid(1, Close - 1).toString();
    QByteArray Prefix;
    // A braces name carries no prefix, so the table is searched backwards, from URI to prefix, in
    // case a declaration has to be written later.
    for (const PrefixEntry& E : PREFIXES)
      if (E.Uri == Uri) {
        Prefix = E.Prefix.toUtf8();
        break;
      }
    return {Uri.toUtf8(), Name.mid(Close + 1).toUtf8(), Prefix};
  }
  const qsizetype Colon = Name.indexOf(u':');
  if (Colon < 0) return {{}, Name.toUtf8(), {}};
  const QString Uri = namespace_for_prefix(Name.left(Colon));
  if (Uri.isEmpty()) throw XmlQueryError(QStringLiteral("Unknown namespace prefix in %1").arg(Name));
  return {Uri.toUtf8(), Name.mid(Colon + 1).toUtf8(), Name.left(Colon).toUtf8()};
}

bool node_matches(const xmlNode* Node, const SplitName& Name) {
  if (!Node || Node->type != XML_ELEMENT_NODE) return false;
  if (xmlStrcmp(Node->name, as_xml(Name.Local)) != 0) return false;
  // A name without a namespace matches just the elements that have none: "p" does not find a w:p.
  // An empty href counts as no namespace.
  if (Name.Uri.isEmpty()) return Node->ns == nullptr || Node->ns->href == nullptr || Node->ns->href[0] == 0;
  return Node->ns && Node->ns->href && xmlStrcmp(Node->ns->href, as_xml(Name.Uri)) == 0;
}

// Text and CDATA children joined; entity references are left out.
QString direct_text(const xmlNode* Node) {
  QByteArray Out;
  for (const xmlNode* C = Node->children; C; C = C->next)
    if ((C->type == XML_TEXT_NODE || C->type == XML_CDATA_SECTION_NODE) && C->content)
      Out += reinterpret_cast<const char*>(C->content);
  return QString::fromUtf8(Out);
}

// Unlike direct_text this enters child elements, which gives the XPath string value of an element.
// Both append raw UTF-8 and leave the conversion to QString to the end.
void collect_text(const xmlNode* Node, QByteArray& Out) {
  for (const xmlNode* C = Node->children; C; C = C->next) {
    if ((C->type == XML_TEXT_NODE || C->type == XML_CDATA_SECTION_NODE) && C->content)
      Out += reinterpret_cast<const char*>(C->content);
    else if (C->type == XML_ELEMENT_NODE)
      collect_text(C, Out);
  }
}

void collect_descendants(xmlNode* Node, const SplitName& Name, std::vector<Element>& Out) {
  for (xmlNode* C = Node->children; C; C = C->next) {
    if (C->type != XML_ELEMENT_NODE) continue;
    // Adding a match before entering it keeps document order. The search goes on below a match, so
    // a paragraph nested in another paragraph's text box is found too.
    if (node_matches(C, Name)) Out.emplace_back(C);
    collect_descendants(C, Name, Out);
  }
}

// The namespace declaration to use for Uri in Doc, declared on the root when missing.
xmlNs* namespace_for(xmlDoc* Doc, xmlNode* Near, const SplitName& Name) {
  if (Name.Uri.isEmpty()) return nullptr;
  xmlNode* Root = xmlDocGetRootElement(Doc);
  // The search climbs from Near through its ancestors. For a detached Near that climb never
  // reaches the root, which is why the root is searched separately below.
  if (xmlNs* Found = xmlSearchNsByHref(Doc, Near ? Near : Root, as_xml(Name.Uri))) return Found;
  if (Root && Root != Near)
    if (xmlNs* Found = xmlSearchNsByHref(Doc, Root, as_xml(Name.Uri))) return Found;
  xmlNode* Holder = Root ? Root : Near;
  if (!Holder) return nullptr;
  const QByteArray Prefix = Name.Prefix.isEmpty() ? QByteArray("ns0") : Name.Prefix;
  if (xmlNs* Made = xmlNewNs(Holder, as_xml(Name.Uri), as_xml(Prefix))) return Made;
  // The prefix is taken by another namespace on the root: declare it on the element itself.
  return nullptr;
}

// Builds a detached element. Near is the place from which a usable namespace declaration is looked
// up; it may be null, as it is for the first element of a new document.
xmlNode* new_element(xmlDoc* Doc, xmlNode* Near, QStringView Name) {
  const SplitName Split = split_name(Name);
  xmlNs* Ns = namespace_for(Doc, Near, Split);
  xmlNode* Node = xmlNewDocNode(Doc, Ns, as_xml(Split.Local), nullptr);
  if (!Node) throw XmlQueryError(QStringLiteral("Could not create the element %1").arg(Name));
  // A null Ns with a URI present means the root could not take the declaration, because its prefix
  // is in use there or because there is no root yet. The element then carries its own declaration.
  if (!Ns && !Split.Uri.isEmpty()) {
    const QByteArray Prefix = Split.Prefix.isEmpty() ? QByteArray("ns0") : Split.Prefix;
    xmlSetNs(Node, xmlNewNs(Node, as_xml(Split.Uri), as_xml(Prefix)));
  }
  return Node;
}

// The gate for changes and XPath, which throw on a null handle. The plain reading methods return
// an empty result instead, so chained lookups need no test at each step.
xmlNode* checked(const Element& E) {
  if (E.is_null()) throw XmlQueryError(QStringLiteral("Operation on an empty element handle"));
  return E.node();
}

void silent_error(void*, xmlErrorPtr) {}

// Drops every entity reference, in content and in attribute values, and the document's own
// DTD: what is left is plain text, so no later reading (not even an XPath string() that
// libxml2 computes itself) can expand a declared entity.
void drop_entity_references(xmlNode* Node) {
  for (xmlNode* C = Node->children; C;) {
    // Next is saved first because the node may be freed in this turn.
    xmlNode* Next = C->next;
    if (C->type == XML_ENTITY_REF_NODE) {
      xmlUnlinkNode(C);
      xmlFreeNode(C);
    } else if (C->type == XML_ELEMENT_NODE) {
      drop_entity_references(C);
    }
    C = Next;
  }
  if (Node->type == XML_ELEMENT_NODE)
    for (xmlAttr* A = Node->properties; A; A = A->next) drop_entity_references(reinterpret_cast<xmlNode*>(A));
}

// The value of one XPath result node: all the text below an element or attribute, or the node's
// own content for text, CDATA, comments and processing instructions. Other kinds, such as the
// document node that "/" selects, give an empty string.
QString string_value(const xmlNode* Node) {
  switch (Node->type) {
    case XML_ATTRIBUTE_NODE:
    case XML_ELEMENT_NODE: {
      QByteArray Out;
      collect_text(Node, Out);
      return QString::fromUtf8(Out);
    }
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
      return from_xml(Node->content);
    default:
      return {};
  }
}

// Owns both libxml2 objects of one evaluation. The caller creates it and evaluate fills it in, so
// they are freed even when evaluate or the reading of the result throws.
struct XPathResult {
  xmlXPathContext* Context = nullptr;
  xmlXPathObject* Object = nullptr;
  ~XPathResult() {
    if (Object) xmlXPathFreeObject(Object);
    if (Context) xmlXPathFreeContext(Context);
  }
};

void evaluate(xmlNode* Node, const QString& Expression, XPathResult& Result) {
  init_library();
  Result.Context = xmlXPathNewContext(Node->doc);
  if (!Result.Context) throw XmlQueryError(QStringLiteral("Could not evaluate %1").arg(Expression));
  Result.Context->node = Node;
  // Keeps libxml2 from printing its own message; a failed evaluation is seen below as a null
  // Object and thrown.
  Result.Context->error = silent_error;
  for (const PrefixEntry& E : PREFIXES) {
    if (E.Prefix == u"xml") continue;  // bound by XPath itself
    xmlXPathRegisterNs(Result.Context, as_xml(E.Prefix.toUtf8()), as_xml(E.Uri.toUtf8()));
  }
  const QByteArray Expr = Expression.toUtf8();
  Result.Object = xmlXPathEvalExpression(as_xml(Expr), Result.Context);
  if (!Result.Object) throw XmlQueryError(QStringLiteral("The XPath expression %1 could not be evaluated").arg(Expression));
  // A node set is not sorted when it leaves the evaluation, so document order has to be made here.
  // An empty result may have a null nodesetval.
  if (Result.Object->type == XPATH_NODESET && Result.Object->nodesetval)
    xmlXPathNodeSetSort(Result.Object->nodesetval);
}

}  // namespace

QString namespace_for_prefix(QStringView Prefix) {
  for (const PrefixEntry& E : PREFIXES)
    if (E.Prefix == Prefix) return E.Uri.toString();
  return {};
}

QString qualified(QStringView Name) {
  if (Name.startsWith(u'{')) return Name.toString();
  const qsizetype Colon = Name.indexOf(u':');
  if (Colon < 0) return Name.toString();
  const QString Uri = namespace_for_prefix(Name.left(Colon));
  if (Uri.isEmpty()) throw XmlQueryError(QStringLiteral("Unknown namespace prefix in %1").arg(Name));
  return u'{' + Uri + u'}' + Name.mid(Colon + 1);
}

// Works on UTF-16 units. Below U+0020 tab, line feed and carriage return pass; U+FFFE, U+FFFF and
// a surrogate without its partner are refused. U+000B is reported as "000B", its hex digits padded
// to four.
void check_xml_text(const QString& Text) {
  const qsizetype N = Text.size();
  for (qsizetype I = 0; I < N; ++I) {
    const char16_t C = Text.at(I).unicode();
    bool Ok = true;
    if (C < 0x20) {
      Ok = C == 0x09 || C == 0x0A || C == 0x0D;
    } else if (C >= 0xD800 && C <= 0xDBFF) {
      Ok = I + 1 < N && Text.at(I + 1).unicode() >= 0xDC00 && Text.at(I + 1).unicode() <= 0xDFFF;
      // Steps over the low half of a valid pair, such as D83D DE00, which would otherwise be
      // judged alone and refused.
      if (Ok) ++I;
    } else if (C >= 0xDC00 && C <= 0xDFFF) {
      Ok = false;
    } else if (C == 0xFFFE || C == 0xFFFF) {
      Ok = false;
    }
    if (!Ok)
      throw XmlTextError(QStringLiteral("The text holds the character U+%1, which a Word document cannot store")
                             .arg(QString::number(uint(C), 16).toUpper().rightJustified(4, QLatin1Char('0'))));
  }
}

// ---- Element: reading

QString Element::tag() const {
  const QString Uri = namespace_uri();
  return Uri.isEmpty() ? local_name() : u'{' + Uri + u'}' + local_name();
}

QString Element::local_name() const { return node_ ? from_xml(node_->name) : QString(); }

QString Element::namespace_uri() const {
  return node_ && node_->ns ? from_xml(node_->ns->href) : QString();
}

bool Element::is(QStringView Name) const { return node_matches(node_, split_name(Name)); }

Element Element::parent() const {
  // The root's parent is the document node, not an element, so the climb ends there with a null
  // handle.
  if (!node_ || !node_->parent || node_->parent->type != XML_ELEMENT_NODE) return {};
  return Element(node_->parent);
}

Element Element::next_element() const {
  if (!node_) return {};
  for (xmlNode* S = node_->next; S; S = S->next)
    if (S->type == XML_ELEMENT_NODE) return Element(S);
  return {};
}

Element Element::previous_element() const {
  if (!node_) return {};
  for (xmlNode* S = node_->prev; S; S = S->prev)
    if (S->type == XML_ELEMENT_NODE) return Element(S);
  return {};
}

std::vector<Element> Element::children() const {
  std::vector<Element> Out;
  if (!node_) return Out;
  for (xmlNode* C = node_->children; C; C = C->next)
    if (C->type == XML_ELEMENT_NODE) Out.emplace_back(C);
  return Out;
}

// The name is split once, before the loop. On a null handle it is not split, so even an unknown
// prefix does not throw there.
std::vector<Element> Element::children(QStringView Name) const {
  std::vector<Element> Out;
  if (!node_) return Out;
  const SplitName Split = split_name(Name);
  for (xmlNode* C = node_->children; C; C = C->next)
    if (node_matches(C, Split)) Out.emplace_back(C);
  return Out;
}

Element Element::first_child(QStringView Name) const {
  if (!node_) return {};
  const SplitName Split = split_name(Name);
  for (xmlNode* C = node_->children; C; C = C->next)
    if (node_matches(C, Split)) return Element(C);
  return {};
}

std::vector<Element> Element::descendants(QStringView Name) const {
  std::vector<Element> Out;
  if (node_) collect_descendants(node_, split_name(Name), Out);
  return Out;
}

// An attribute present with an empty value gives an empty string; nullopt means that it is absent.
std::optional<QString> Element::attribute(QStringView Name) const {
  if (!node_) return std::nullopt;
  const SplitName Split = split_name(Name);
  for (xmlAttr* A = node_->properties; A; A = A->next) {
    if (xmlStrcmp(A->name, as_xml(Split.Local)) != 0) continue;
    const bool HasNs = A->ns && A->ns->href && A->ns->href[0];
    // Asking for "val" skips w:val, and asking for "w:val" skips a plain val: an attribute without
    // a prefix has no namespace, even on an element that has one.
    if (Split.Uri.isEmpty() ? HasNs : (!HasNs || xmlStrcmp(A->ns->href, as_xml(Split.Uri)) != 0)) continue;
    return direct_text(reinterpret_cast<const xmlNode*>(A));
  }
  return std::nullopt;
}

QString Element::text() const { return node_ ? direct_text(node_) : QString(); }

// Attributes and text nodes in the result are dropped without an error, so "@w:val" gives an empty
// list here and its values in xpath_strings. A result that is no node set, such as count(w:p),
// throws.
std::vector<Element> Element::xpath(const QString& Expression) const {
  XPathResult Result;
  evaluate(checked(*this), Expression, Result);
  if (Result.Object->type != XPATH_NODESET)
    throw XmlQueryError(QStringLiteral("The XPath expression %1 does not select elements").arg(Expression));
  std::vector<Element> Out;
  if (xmlNodeSet* Set = Result.Object->nodesetval)
    for (int I = 0; I < Set->nodeNr; ++I)
      if (Set->nodeTab[I] && Set->nodeTab[I]->type == XML_ELEMENT_NODE) Out.emplace_back(Set->nodeTab[I]);
  return Out;
}

// A node set with no nodes gives an empty list, while a string, boolean or number gives exactly
// one item, even when that string is empty.
QStringList Element::xpath_strings(const QString& Expression) const {
  XPathResult Result;
  evaluate(checked(*this), Expression, Result);
  QStringList Out;
  switch (Result.Object->type) {
    case XPATH_NODESET:
      if (xmlNodeSet* Set = Result.Object->nodesetval)
        for (int I = 0; I < Set->nodeNr; ++I)
          if (Set->nodeTab[I]) Out << string_value(Set->nodeTab[I]);
      break;
    case XPATH_STRING:
      Out << from_xml(Result.Object->stringval);
      break;
    case XPATH_BOOLEAN:
      Out << (Result.Object->boolval ? QStringLiteral("true") : QStringLiteral("false"));
      break;
    case XPATH_NUMBER: {
      // libxml2 allocates this string, so it is freed once from_xml has copied it.
      xmlChar* S = xmlXPathCastNumberToString(Result.Object->floatval);
      Out << from_xml(S);
      xmlFree(S);
      break;
    }
    default:
      throw XmlQueryError(QStringLiteral("The XPath expression %1 gives no readable value").arg(Expression));
  }
  return Out;
}

// ---- Element: changes

void Element::set_attribute(QStringView Name, const QString& Value) const {
  xmlNode* Node = checked(*this);
  // Checked before anything is touched, so a refused value leaves the attribute as it was.
  check_xml_text(Value);
  const SplitName Split = split_name(Name);
  const QByteArray V = Value.toUtf8();
  if (Split.Uri.isEmpty()) {
    xmlSetProp(Node, as_xml(Split.Local), as_xml(V));
    return;
  }
  // The xml prefix is built into XML and needs no declaration: libxml2's search finds its
  // namespace from any element.
  xmlNs* Ns = Split.Uri == "http://www.w3.org/XML/1998/namespace"
                  ? xmlSearchNsByHref(Node->doc, Node, as_xml(Split.Uri))
                  : namespace_for(Node->doc, Node, Split);
  // Reached when the root already uses the prefix for another namespace; the declaration then goes
  // on this element.
  if (!Ns) Ns = xmlNewNs(Node, as_xml(Split.Uri), as_xml(Split.Prefix.isEmpty() ? QByteArray("ns0") : Split.Prefix));
  // xmlSetNsProp stores the value as literal text: "&" in it is written as "&amp;".
  xmlSetNsProp(Node, Ns, as_xml(Split.Local), as_xml(V));
}

void Element::remove_attribute(QStringView Name) const {
  xmlNode* Node = checked(*this);
  const SplitName Split = split_name(Name);
  // A null namespace asks for an attribute that has none, which mirrors the matching in
  // attribute(). An absent attribute is no error.
  xmlAttr* A = xmlHasNsProp(Node, as_xml(Split.Local), Split.Uri.isEmpty() ? nullptr : as_xml(Split.Uri));
  if (A) xmlRemoveProp(A);
}

// The new text goes in front of the remaining children: text "a", an element and text "b" become
// "c" and the element after set_text("c"). An empty Text leaves no text node at all.
void Element::set_text(const QString& Text) const {
  xmlNode* Node = checked(*this);
  check_xml_text(Text);
  for (xmlNode* C = Node->children; C;) {
    xmlNode* Next = C->next;
    if (C->type == XML_TEXT_NODE || C->type == XML_CDATA_SECTION_NODE || C->type == XML_ENTITY_REF_NODE) {
      xmlUnlinkNode(C);
      xmlFreeNode(C);
    }
    C = Next;
  }
  if (Text.isEmpty()) return;
  const QByteArray Bytes = Text.toUtf8();
  // A text node holds its content literally; xmlNodeSetContent would read "&...;" as references.
  xmlNode* T = xmlNewDocTextLen(Node->doc, as_xml(Bytes), int(Bytes.size()));
  if (Node->children)
    xmlAddPrevSibling(Node->children, T);
  else
    xmlAddChild(Node, T);
}

// The new element is in no tree, and freeing the document frees just what its tree holds. The
// caller must insert it or call remove() on it; the same goes for deep_copy.
Element Element::create(QStringView Name) const {
  xmlNode* Node = checked(*this);
  return Element(new_element(Node->doc, Node, Name));
}

Element Element::append(QStringView Name) const {
  Element Child = create(Name);
  append(Child);
  return Child;
}

Element Element::prepend(QStringView Name) const {
  Element Child = create(Name);
  xmlNode* Node = checked(*this);
  if (Node->children)
    xmlAddPrevSibling(Node->children, Child.node());
  else
    xmlAddChild(Node, Child.node());
  return Child;
}

void Element::append(const Element& Child) const {
  xmlNode* C = checked(Child);
  // Unlinking first lets one method serve both a detached element and one that sits elsewhere in
  // the tree, which is moved and not copied. insert_after and insert_before work the same way.
  xmlUnlinkNode(C);
  xmlAddChild(checked(*this), C);
}

void Element::insert_after(const Element& Sibling) const {
  xmlNode* S = checked(Sibling);
  xmlUnlinkNode(S);
  xmlAddNextSibling(checked(*this), S);
}

void Element::insert_before(const Element& Sibling) const {
  xmlNode* S = checked(Sibling);
  xmlUnlinkNode(S);
  xmlAddPrevSibling(checked(*this), S);
}

Element Element::deep_copy() const {
  xmlNode* Node = checked(*this);
  // The last argument, 1, asks for a recursive copy with attributes and namespaces.
  xmlNode* Copy = xmlDocCopyNode(Node, Node->doc, 1);
  if (!Copy) throw XmlQueryError(QStringLiteral("Could not copy the element %1").arg(tag()));
  return Element(Copy);
}

void Element::remove() const {
  xmlNode* Node = checked(*this);
  xmlUnlinkNode(Node);
  xmlFreeNode(Node);
}

// ---- Counting as a stream

namespace {

// Whether the reader stands on a Name element (Name as split_name gives it).
bool reader_is(xmlTextReader* Reader, const SplitName& Name) {
  if (xmlStrcmp(xmlTextReaderConstLocalName(Reader), as_xml(Name.Local)) != 0) return false;
  // The URI is null for an element without a namespace, so this matches namespaced names alone,
  // unlike node_matches.
  const xmlChar* Uri = xmlTextReaderConstNamespaceUri(Reader);
  return Uri && xmlStrcmp(Uri, as_xml(Name.Uri)) == 0;
}

// The count of one part as its text arrives: a word is counted at its first character, a
// paragraph that holds text at its first word and every paragraph at its start, so the count
// stops on the very word or paragraph that passes a limit.
class TextCounter {
 public:
  explicit TextCounter(const TextCount& Max) : max_(Max) {}

  void open_paragraph() {
    open_.push_back(false);
    is_in_word_ = false;
    ++count_.AllParagraphs;
  }
  void close_paragraph() {
    if (!open_.empty()) open_.pop_back();
    is_in_word_ = false;
  }
  void boundary() { is_in_word_ = false; }
  // is_in_word_ outlives the call, so a word split over two runs counts once: "Hel" then "lo x"
  // makes two words, "Hello" and "x".
  void text(const QString& Text) {
    for (const QChar C : Text) {
      if (text::is_space(C)) {
        is_in_word_ = false;
        continue;
      }
      if (is_in_word_) continue;
      is_in_word_ = true;
      ++count_.Words;
      // Marks the innermost open paragraph at its first word, so more words there do not count it
      // again. Text outside any paragraph adds words but no paragraph.
      if (!open_.empty() && !open_.back()) {
        open_.back() = true;
        ++count_.Paragraphs;
      }
      if (is_past()) return;
    }
  }
  // A count equal to its limit is still within it. With a limit of 2 words, "a b c d" stops at 3,
  // which tells the caller that the limit was passed.
  bool is_past() const {
    const auto past = [](qint64 Count, qint64 Max) { return Max > 0 && Count > Max; };
    return past(count_.Words, max_.Words) || past(count_.Paragraphs, max_.Paragraphs) ||
           past(count_.AllParagraphs, max_.AllParagraphs);
  }
  const TextCount& count() const { return count_; }

 private:
  TextCount max_;
  TextCount count_;
  // For each paragraph open (a text box's inside another's), whether a word of it was counted.
  std::vector<bool> open_;
  bool is_in_word_ = false;
};

}  // namespace

TextCount count_text(const QByteArray& Bytes, const TextCount& Max, bool RefuseDoctype) {
  init_library();
  static const SplitName Paragraph = split_name(u"w:p");
  static const SplitName Text = split_name(u"w:t");
  static const SplitName Fallback = split_name(u"mc:Fallback");
  static const SplitName Breaks[] = {split_name(u"w:tab"), split_name(u"w:br"), split_name(u"w:cr")};
  // The same options as a parse: no entity substitution, no DTD loading, no network.
  const int Options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  const std::unique_ptr<xmlTextReader, decltype(&xmlFreeTextReader)> Reader(
      xmlReaderForMemory(Bytes.constData(), int(Bytes.size()), nullptr, nullptr, Options), &xmlFreeTextReader);
  TextCounter Counter(Max);
  if (!Reader) return Counter.count();
  xmlTextReader* R = Reader.get();
  // The depth of the w:t whose text is read, and of the mc:Fallback skipped; -1 outside them.
  int TextDepth = -1;
  int FallbackDepth = -1;
  // The limit is tested before each read, so nothing is read after it is passed. A read gives 1
  // for a node; the end of the input and a parse error both end the loop.
  while (!Counter.is_past() && xmlTextReaderRead(R) == 1) {
    const int Type = xmlTextReaderNodeType(R);
    if (Type == XML_READER_TYPE_DOCUMENT_TYPE && RefuseDoctype)
      throw XmlDoctypeError(QStringLiteral("The XML carries a document type declaration"));
    const int Depth = xmlTextReaderDepth(R);
    // Everything inside the fallback has a greater depth, so the first end tag back at its own
    // depth closes it.
    if (FallbackDepth >= 0) {
      if (Type == XML_READER_TYPE_END_ELEMENT && Depth == FallbackDepth) FallbackDepth = -1;
      continue;
    }
    if (Type == XML_READER_TYPE_ELEMENT) {
      // An element written as <w:p/> sends no end event, so its paragraph is closed at once and no
      // depth is remembered for it. Otherwise the state would stay open over the content that
      // follows.
      const bool IsEmpty = xmlTextReaderIsEmptyElement(R) == 1;
      if (reader_is(R, Paragraph)) {
        Counter.open_paragraph();
        if (IsEmpty) Counter.close_paragraph();
      } else if (reader_is(R, Text)) {
        if (!IsEmpty) TextDepth = Depth;
      } else if (reader_is(R, Fallback)) {
        if (!IsEmpty) FallbackDepth = Depth;
      } else if (std::any_of(std::begin(Breaks), std::end(Breaks), [&](const SplitName& B) { return reader_is(R, B); })) {
        Counter.boundary();
      }
    } else if (Type == XML_READER_TYPE_END_ELEMENT) {
      if (Depth == TextDepth) TextDepth = -1;
      else if (reader_is(R, Paragraph)) Counter.close_paragraph();
    } else if (TextDepth >= 0 && Depth == TextDepth + 1 &&
               (Type == XML_READER_TYPE_TEXT || Type == XML_READER_TYPE_CDATA ||
                Type == XML_READER_TYPE_WHITESPACE || Type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE)) {
      Counter.text(from_xml(xmlTextReaderConstValue(R)));
    }
  }
  return Counter.count();
}

// ---- XmlDocument

XmlDocument::~XmlDocument() {
  if (doc_) xmlFreeDoc(doc_);
}

// The tree itself stays where it is, so Element handles remain valid after a move. Clearing the
// source keeps its destructor from freeing the same tree.
XmlDocument::XmlDocument(XmlDocument&& Other) noexcept : doc_(std::exchange(Other.doc_, nullptr)) {}

XmlDocument& XmlDocument::operator=(XmlDocument&& Other) noexcept {
  if (this != &Other) {
    // Frees the tree held until now, which voids every handle into it.
    if (doc_) xmlFreeDoc(doc_);
    doc_ = std::exchange(Other.doc_, nullptr);
  }
  return *this;
}

XmlDocument XmlDocument::parse(const QByteArray& Bytes, bool RefuseDoctype) {
  init_library();
  xmlParserCtxt* Ctxt = xmlNewParserCtxt();
  if (!Ctxt) throw XmlParseError(QStringLiteral("The XML parser could not start"));
  // No entity substitution (XML_PARSE_NOENT), no DTD loading (XML_PARSE_DTDLOAD), no network.
  const int Options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  xmlDoc* Doc = xmlCtxtReadMemory(Ctxt, Bytes.constData(), int(Bytes.size()), nullptr, nullptr, Options);
  // Read before the context is freed; the document outlives the context.
  const bool WellFormed = Ctxt->wellFormed;
  xmlFreeParserCtxt(Ctxt);
  if (!Doc || !WellFormed || !xmlDocGetRootElement(Doc)) {
    // No XmlDocument owns Doc yet, so each failing path frees it before it throws.
    if (Doc) xmlFreeDoc(Doc);
    throw XmlParseError(QStringLiteral("The XML is not well-formed"));
  }
  // Must come before the DTD is removed below, since intSubset is the sign that the XML had a
  // declaration.
  if (RefuseDoctype && Doc->intSubset) {
    xmlFreeDoc(Doc);
    throw XmlDoctypeError(QStringLiteral("The XML carries a document type declaration"));
  }
  // Comes before the DTD is freed, because reference nodes point to the entity declarations it
  // holds.
  drop_entity_references(xmlDocGetRootElement(Doc));
  if (xmlDtd* Dtd = Doc->intSubset) {
    xmlUnlinkNode(reinterpret_cast<xmlNode*>(Dtd));
    xmlFreeDtd(Dtd);
    Doc->intSubset = nullptr;
  }
  XmlDocument Out;
  Out.doc_ = Doc;
  return Out;
}

XmlDocument XmlDocument::create(QStringView RootName) {
  init_library();
  XmlDocument Out;
  Out.doc_ = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  // Written out as standalone="yes" in the XML declaration.
  Out.doc_->standalone = 1;
  // The document has no root to hold a declaration yet, so new_element puts the namespace on this
  // element.
  xmlNode* Root = new_element(Out.doc_, nullptr, RootName);
  xmlDocSetRootElement(Out.doc_, Root);
  const SplitName Split = split_name(RootName);
  if (!Split.Uri.isEmpty() && !Root->ns) {
    xmlNs* Ns = xmlNewNs(Root, as_xml(Split.Uri), Split.Prefix.isEmpty() ? nullptr : as_xml(Split.Prefix));
    xmlSetNs(Root, Ns);
  }
  return Out;
}

Element XmlDocument::root() const { return doc_ ? Element(xmlDocGetRootElement(doc_)) : Element(); }

void XmlDocument::declare(QStringView Prefix) const {
  xmlNode* Root = doc_ ? xmlDocGetRootElement(doc_) : nullptr;
  if (!Root) return;
  const QByteArray Uri = namespace_for_prefix(Prefix).toUtf8();
  // Does nothing for a prefix outside the table, or when the root already has the namespace, even
  // under another prefix.
  if (Uri.isEmpty() || xmlSearchNsByHref(doc_, Root, as_xml(Uri))) return;
  xmlNewNs(Root, as_xml(Uri), as_xml(Prefix.toUtf8()));
}

QByteArray XmlDocument::serialize() const {
  if (!doc_) return {};
  xmlChar* Mem = nullptr;
  int Size = 0;
  xmlDocDumpMemoryEnc(doc_, &Mem, &Size, "UTF-8");
  // The array copies libxml2's buffer, which can then be released with xmlFree.
  QByteArray Out(reinterpret_cast<const char*>(Mem), Size);
  xmlFree(Mem);
  return Out;
}

}  // namespace qz::docx
