#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>
#include <vector>

// libxml2's node and document types, declared only: its headers stay inside the .cpp files.
struct _xmlNode;
struct _xmlDoc;

namespace qz::docx {

// The namespaces a Word package uses, under the prefixes our names and XPath expressions use.
namespace ns {
inline constexpr QStringView W = u"http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr QStringView A = u"http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr QStringView WP = u"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
inline constexpr QStringView R = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr QStringView PIC = u"http://schemas.openxmlformats.org/drawingml/2006/picture";
inline constexpr QStringView MC = u"http://schemas.openxmlformats.org/markup-compatibility/2006";
inline constexpr QStringView W14 = u"http://schemas.microsoft.com/office/word/2010/wordml";
inline constexpr QStringView WPS = u"http://schemas.microsoft.com/office/word/2010/wordprocessingShape";
inline constexpr QStringView V = u"urn:schemas-microsoft-com:vml";
inline constexpr QStringView O = u"urn:schemas-microsoft-com:office:office";
inline constexpr QStringView CP = u"http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
inline constexpr QStringView DC = u"http://purl.org/dc/elements/1.1/";
inline constexpr QStringView DCTERMS = u"http://purl.org/dc/terms/";
inline constexpr QStringView XSI = u"http://www.w3.org/2001/XMLSchema-instance";
inline constexpr QStringView CT = u"http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr QStringView PR = u"http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr QStringView XML = u"http://www.w3.org/XML/1998/namespace";
}  // namespace ns

// The namespace bound to a prefix of the table above ("w", "a", "wp", "r", "pic", "mc", "w14",
// "wps", "v", "o", "cp", "dc", "dcterms", "xsi", "ct", "pr", "xml"); empty for any other.
QString namespace_for_prefix(QStringView Prefix);

// A name in the namespace-in-braces form: "w:p" gives "{<W>}p"; a name already in that form is
// returned as it is; a name without a prefix has no namespace and stays as it is. An unknown
// prefix is a programming error (XmlQueryError).
QString qualified(QStringView Name);

// Throws XmlTextError when Text holds a character that XML 1.0 cannot carry.
void check_xml_text(const QString& Text);

// A handle on one element of a parsed XML part. It owns nothing: it stays valid while the
// document that owns the tree lives and the element has not been removed. Names are given
// either prefixed ("w:p", with the prefixes above) or in the braces form ("{ns}p").
class Element {
 public:
  Element() = default;
  explicit Element(_xmlNode* Node) : node_(Node) {}

  bool is_null() const noexcept { return node_ == nullptr; }
  explicit operator bool() const noexcept { return node_ != nullptr; }
  bool operator==(const Element& Other) const noexcept = default;
  _xmlNode* node() const noexcept { return node_; }

  // The qualified tag, namespace in braces then the local name ("{...main}p").
  QString tag() const;
  QString local_name() const;
  QString namespace_uri() const;
  bool is(QStringView Name) const;

  Element parent() const;
  Element next_element() const;
  Element previous_element() const;
  // Element children in document order (text and comments are not elements).
  std::vector<Element> children() const;
  std::vector<Element> children(QStringView Name) const;
  Element first_child(QStringView Name) const;
  // Every element below this one with the name, at any depth, in document order.
  std::vector<Element> descendants(QStringView Name) const;

  // An attribute's value, none when absent. Entity references are never expanded: only the
  // attribute's literal text is read.
  std::optional<QString> attribute(QStringView Name) const;
  // The element's own text: its direct text and CDATA children, joined. Entity references are
  // not expanded and child elements are not entered.
  QString text() const;

  // XPath 1.0 with the prefixes above bound, evaluated with this element as the context node.
  // Results come in document order. `xpath` gives the element results; `xpath_strings` gives the
  // string value of every node of the result (an attribute's value, a text node's text) or the
  // single value of a string, number or boolean result. A failed evaluation raises
  // XmlQueryError.
  std::vector<Element> xpath(const QString& Expression) const;
  QStringList xpath_strings(const QString& Expression) const;

  // Changes. Text and attribute values are checked with check_xml_text first.
  void set_attribute(QStringView Name, const QString& Value) const;
  void remove_attribute(QStringView Name) const;
  // Replaces the element's text children with Text (child elements stay).
  void set_text(const QString& Text) const;
  // A new element of the same document, not yet in the tree.
  Element create(QStringView Name) const;
  // A new child element at the end, or at the start.
  Element append(QStringView Name) const;
  Element prepend(QStringView Name) const;
  // Moves Child (a detached element, or one elsewhere in the same tree) to the end of this
  // element's children / right after or before this element.
  void append(const Element& Child) const;
  void insert_after(const Element& Sibling) const;
  void insert_before(const Element& Sibling) const;
  // A detached deep copy in the same document.
  Element deep_copy() const;
  // Takes the element out of its tree and frees it; every handle on it or below it is void.
  void remove() const;

 private:
  _xmlNode* node_ = nullptr;
};

// What a word processor counts in a document part: its words (runs of non-white-space in the
// text of `w:t`, parted by tabs, line breaks and paragraph ends, so that a word written over two
// runs counts once) and its paragraphs that hold a word (`w:p` at any depth: table cells' and
// text boxes' included, empty ones not); and besides, every paragraph, the empty ones included.
// A text box's copy for older readers (`mc:Fallback`) repeats the text of the box itself and is
// not counted again.
struct TextCount {
  qint64 Words = 0;
  qint64 Paragraphs = 0;
  qint64 AllParagraphs = 0;
  bool operator==(const TextCount&) const = default;
};
// The text count of the XML, read as a stream without building its tree (so a part of many
// megabytes costs only the reading), stopping as soon as one of the counts passes its limit in
// Max (0 = no limit): what follows is never read. Parsing never expands entities, never loads a
// DTD and never reaches the network; with RefuseDoctype a document type declaration raises
// XmlDoctypeError, as `XmlDocument::parse` does. XML that is not well-formed ends the count where
// it breaks: the parse that follows reports it.
TextCount count_text(const QByteArray& Bytes, const TextCount& Max = {}, bool RefuseDoctype = false);

// One parsed XML part, owning its tree. Parsing never expands entities, never loads a DTD and
// never reaches the network.
class XmlDocument {
 public:
  XmlDocument() = default;
  ~XmlDocument();
  XmlDocument(XmlDocument&& Other) noexcept;
  XmlDocument& operator=(XmlDocument&& Other) noexcept;
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // Throws XmlParseError when Bytes are not well-formed XML, and XmlDoctypeError when
  // RefuseDoctype is set and the XML carries a document type declaration.
  static XmlDocument parse(const QByteArray& Bytes, bool RefuseDoctype = false);
  // A new document whose root element is RootName, with the root's namespace declared.
  static XmlDocument create(QStringView RootName);

  bool is_null() const noexcept { return doc_ == nullptr; }
  Element root() const;
  // Declares Prefix (from the table above) on the root element when it is not declared yet.
  void declare(QStringView Prefix) const;
  // UTF-8 with an XML declaration.
  QByteArray serialize() const;
  _xmlDoc* doc() const noexcept { return doc_; }

 private:
  _xmlDoc* doc_ = nullptr;
};

}  // namespace qz::docx
