#include "services/import/readers/file_types.h"

#include "core/background_task.h"

#include "utils/html.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <QtEndian>

#include <algorithm>
#include <memory>

// The text readers of RTF and HTML files handed out under a .doc name, and the byte decodings
// the legacy readers share. Both readers keep text only.
namespace qz::import_file_types {
namespace {

// Windows-1252 for 0x80-0x9F; the five values the code page leaves undefined give U+FFFD.
constexpr char16_t CP1252_HIGH[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

QChar cp1252(unsigned char Byte) { return Byte >= 0x80 && Byte <= 0x9F ? QChar(CP1252_HIGH[Byte - 0x80]) : QChar(Byte); }

// The groups whose words are not document text: the tables (fonts, colours, styles, lists,
// revisions), the document's information, pictures, headers and footers. A control word counts
// when it starts with one of these names, so headerl and footerf are found too.
constexpr const char* RTF_HIDDEN_GROUPS[] = {"fonttbl",    "colortbl",          "stylesheet", "info",   "pict",
                                             "header",     "footer",            "listtable",  "listoverridetable",
                                             "revtbl",     "rsidtbl",           "filetbl",    "generator",
                                             "latentstyles", "xmlnstbl",        "themedata",  "colorschememapping",
                                             "datastore",  "pgdsctbl"};

bool is_ascii_letter(QChar C) { return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z'); }

bool opens_hidden_group(const QString& Text, qsizetype Brace) {
  const QStringView After = QStringView(Text).mid(Brace + 1);
  // "{\\*\\name": a destination a reader that does not know it must skip whole.
  if (After.startsWith(u"\\*")) return true;
  if (!After.startsWith(u'\\')) return false;
  for (const char* Name : RTF_HIDDEN_GROUPS)
    if (After.mid(1).startsWith(QLatin1String(Name))) return true;
  return false;
}

// Text without the hidden groups, each removed with everything nested in it. Escaped braces and
// backslashes are no group marks, and the bytes of a \binN run are dropped unread; a hidden
// group left open runs to the end of the text.
QString without_hidden_groups(const QString& Text) {
  QString Out;
  Out.reserve(Text.size());
  const qsizetype Size = Text.size();
  int HiddenDepth = 0;  // the nesting depth inside the outermost hidden group, 0 outside any
  for (qsizetype I = 0; I < Size; ++I) {
    const QChar C = Text.at(I);
    qsizetype End = I + 1;
    qsizetype Skipped = 0;  // binary bytes after the control word, never kept
    if (C == u'\\' && I + 1 < Size) {
      End = I + 2;
      if (is_ascii_letter(Text.at(I + 1))) {
        while (End < Size && is_ascii_letter(Text.at(End))) ++End;
        const qsizetype NameEnd = End;
        while (End < Size && (Text.at(End).isDigit() || (End == NameEnd && Text.at(End) == u'-'))) ++End;
        if (QStringView(Text).mid(I + 1, NameEnd - I - 1) == u"bin") {
          if (End < Size && Text.at(End) == u' ') ++End;
          const qsizetype Bytes = QStringView(Text).mid(NameEnd, End - NameEnd).trimmed().toLongLong();
          Skipped = std::min(Size - End, std::max<qsizetype>(Bytes, 0));
        }
      }
    } else if (C == u'{') {
      if (HiddenDepth > 0 || opens_hidden_group(Text, I)) ++HiddenDepth;
    } else if (C == u'}' && HiddenDepth > 0) {
      --HiddenDepth;
      continue;
    }
    if (HiddenDepth == 0) Out += QStringView(Text).mid(I, End - I);
    I = End + Skipped - 1;
  }
  return Out;
}

// The text of every text node under Node, in document order.
void collect_text(const xmlNode* Node, QString& Out) {
  for (const xmlNode* C = Node->children; C != nullptr; C = C->next) {
    if (C->type == XML_TEXT_NODE || C->type == XML_CDATA_SECTION_NODE) {
      if (C->content != nullptr) Out += QString::fromUtf8(reinterpret_cast<const char*>(C->content));
    } else if (C->type == XML_ELEMENT_NODE) {
      collect_text(C, Out);
    }
  }
}

QString element_text(const xmlNode* Node) {
  QString Raw;
  collect_text(Node, Raw);
  return text::collapse(Raw);
}

QString name_of(const xmlNode* Node) {
  return Node->name != nullptr ? QString::fromUtf8(reinterpret_cast<const char*>(Node->name)).toLower() : QString();
}

// The elements named Names under Node (not Node itself), in document order.
void find_elements(const xmlNode* Node, const QStringList& Names, std::vector<const xmlNode*>& Out) {
  for (const xmlNode* C = Node->children; C != nullptr; C = C->next) {
    if (C->type != XML_ELEMENT_NODE) continue;
    if (Names.contains(name_of(C))) Out.push_back(C);
    find_elements(C, Names, Out);
  }
}

bool inside_table(const xmlNode* Node) {
  for (const xmlNode* P = Node->parent; P != nullptr; P = P->parent)
    if (P->type == XML_ELEMENT_NODE && name_of(P) == u"table") return true;
  return false;
}

// The elements whose text is one item of their own: headings, paragraphs, list items and tables.
bool is_item_element(const QString& Name) {
  return Name == u"table" || Name == u"p" || Name == u"li" ||
         (Name.size() == 2 && Name.at(0) == u'h' && Name.at(1) >= u'1' && Name.at(1) <= u'6');
}

// Elements that start a line of their own: text on either side of one is another paragraph.
bool is_block_element(const QString& Name) {
  static const QStringList BLOCKS{QStringLiteral("address"),    QStringLiteral("article"), QStringLiteral("aside"),
                                  QStringLiteral("blockquote"), QStringLiteral("body"),    QStringLiteral("br"),
                                  QStringLiteral("center"),     QStringLiteral("dd"),      QStringLiteral("details"),
                                  QStringLiteral("dialog"),     QStringLiteral("dir"),     QStringLiteral("div"),
                                  QStringLiteral("dl"),         QStringLiteral("dt"),      QStringLiteral("fieldset"),
                                  QStringLiteral("figcaption"), QStringLiteral("figure"),  QStringLiteral("footer"),
                                  QStringLiteral("form"),       QStringLiteral("header"),  QStringLiteral("hgroup"),
                                  QStringLiteral("hr"),         QStringLiteral("html"),    QStringLiteral("legend"),
                                  QStringLiteral("main"),       QStringLiteral("menu"),    QStringLiteral("nav"),
                                  QStringLiteral("ol"),         QStringLiteral("pre"),     QStringLiteral("section"),
                                  QStringLiteral("summary"),    QStringLiteral("ul")};
  return is_item_element(Name) || BLOCKS.contains(Name);
}

// Elements whose content is no text of the page.
bool is_hidden_element(const QString& Name) {
  return Name == u"head" || Name == u"script" || Name == u"style" || Name == u"title" || Name == u"template";
}

// The walk over the tree: the items found so far, and the text met outside every item element
// (directly in the body, in a division or a section, in a span without a paragraph around it),
// which becomes a paragraph of its own at the next line break or block.
// It also counts the words of all the page's text as a reader sees them, items or not, to tell
// whether the items left any out.
struct HtmlWalk {
  ReadItems& Items;
  QString Loose;
  qint64 TextWords = 0;
  bool IsInWord = false;

  void count(const QString& Text) {
    for (const QChar C : html::unescape(Text)) {
      if (text::is_space(C)) {
        IsInWord = false;
      } else if (!IsInWord) {
        ++TextWords;
        IsInWord = true;
      }
    }
  }
  void end_loose_paragraph() {
    IsInWord = false;
    const QString Text = text::collapse(Loose);
    Loose.clear();
    if (!Text.isEmpty()) Items.push_back(ReadItem::paragraph(html::unescape(Text)));
  }
};

void walk_html(const xmlNode* Node, HtmlWalk& Walk, bool IsInItem) {
  for (; Node != nullptr; Node = Node->next) {
    if (Node->type == XML_TEXT_NODE || Node->type == XML_CDATA_SECTION_NODE) {
      if (Node->content == nullptr) continue;
      const QString Text = QString::fromUtf8(reinterpret_cast<const char*>(Node->content));
      Walk.count(Text);
      if (!IsInItem) Walk.Loose += Text;
      continue;
    }
    if (Node->type != XML_ELEMENT_NODE) continue;
    background::throw_if_cancel_requested();
    const QString Name = name_of(Node);
    if (is_hidden_element(Name)) continue;
    const bool IsBlock = is_block_element(Name) || Name == u"td" || Name == u"th";
    const bool EndsLoose = !IsInItem && IsBlock;
    if (IsBlock) Walk.IsInWord = false;
    if (EndsLoose) Walk.end_loose_paragraph();
    if (Name == u"table") {
      std::vector<const xmlNode*> Trs;
      find_elements(Node, {QStringLiteral("tr")}, Trs);
      std::vector<QStringList> Rows;
      for (const xmlNode* Tr : Trs) {
        std::vector<const xmlNode*> Cells;
        find_elements(Tr, {QStringLiteral("td"), QStringLiteral("th")}, Cells);
        QStringList Row;
        for (const xmlNode* Cell : Cells) Row.append(element_text(Cell));
        if (!Row.isEmpty()) Rows.push_back(Row);
      }
      Walk.Items.push_back(ReadItem::table(std::move(Rows)));
    } else if (is_item_element(Name)) {
      if (!inside_table(Node)) {
        const QString Text = element_text(Node);
        if (!Text.isEmpty()) {
          const QString Decoded = html::unescape(Text);
          if (Name.at(0) == u'h')
            Walk.Items.push_back(ReadItem::heading(Name.at(1).unicode() - u'0', Decoded));
          else
            Walk.Items.push_back(ReadItem::paragraph(Decoded));
        }
      }
    }
    walk_html(Node->children, Walk, IsInItem || is_item_element(Name));
    if (IsBlock) Walk.IsInWord = false;
    if (EndsLoose) Walk.end_loose_paragraph();
  }
}

}  // namespace

namespace detail {

QString decode_cp1252(const char* Data, qsizetype Size) {
  QString Out(Size, Qt::Uninitialized);
  QChar* To = Out.data();
  for (qsizetype I = 0; I < Size; ++I) To[I] = cp1252(static_cast<unsigned char>(Data[I]));
  return Out;
}

QString decode_utf16le(const char* Data, qsizetype Size) {
  const qsizetype Units = Size / 2;
  QString Out;
  Out.reserve(Units + 1);
  const auto unit = [&](qsizetype I) { return qFromLittleEndian<quint16>(Data + 2 * I); };
  for (qsizetype I = 0; I < Units; ++I) {
    const char16_t U = unit(I);
    if (U >= 0xD800 && U <= 0xDBFF && I + 1 < Units && unit(I + 1) >= 0xDC00 && unit(I + 1) <= 0xDFFF) {
      Out += QChar(U);
      Out += QChar(unit(++I));
    } else if (U >= 0xD800 && U <= 0xDFFF) {
      Out += QChar(0xFFFD);
    } else {
      Out += QChar(U);
    }
  }
  if (Size % 2 != 0) Out += QChar(0xFFFD);
  return Out;
}

QStringList rtf_paragraphs(const QByteArray& Data) {
  QString Text = QString::fromLatin1(Data);
  Text = without_hidden_groups(Text);

  static const QRegularExpression HexEscape = regex::make(QStringLiteral("\\\\'([0-9a-fA-F]{2})"));
  Text = regex::replace(HexEscape, Text, [](const QRegularExpressionMatch& M) -> QString {
    return QString(cp1252(static_cast<unsigned char>(M.captured(1).toUInt(nullptr, 16))));
  });

  static const QRegularExpression Unicode = regex::make(QStringLiteral("\\\\u(-?\\d+)\\??"));
  Text = regex::replace(Unicode, Text, [](const QRegularExpressionMatch& M) -> QString {
    const QString Number = M.captured(1);
    const bool IsNegative = Number.startsWith(QChar(u'-'));
    // Reduced as it is read, so a number of any length never overflows.
    unsigned Value = 0;
    for (const QChar C : QStringView(Number).mid(IsNegative ? 1 : 0))
      Value = (Value * 10 + unsigned(C.digitValue())) % 65536;
    if (IsNegative) Value = (65536 - Value) % 65536;
    return QString(QChar(char16_t(Value)));
  });

  // A table row ends like a paragraph, and a cell's end parts its words from the next cell's.
  static const QRegularExpression ParOrLine = regex::make(QStringLiteral("\\\\(?:par|line|row)\\b ?"));
  Text = regex::replace(ParOrLine, Text, QStringLiteral("\n"));
  static const QRegularExpression Tab = regex::make(QStringLiteral("\\\\(?:tab|cell)\\b ?"));
  Text = regex::replace(Tab, Text, QStringLiteral("\t"));
  static const QRegularExpression ControlWord = regex::make(QStringLiteral("\\\\[a-zA-Z]+-?\\d* ?"));
  Text = regex::replace(ControlWord, Text, QString());

  Text.replace(QLatin1String("\\{"), QLatin1String("{"));
  Text.replace(QLatin1String("\\}"), QLatin1String("}"));
  Text.replace(QLatin1String("\\\\"), QLatin1String("\\"));
  Text.remove(QChar(u'{'));
  Text.remove(QChar(u'}'));

  QStringList Paragraphs;
  for (const QString& Piece : Text.split(QChar(u'\n'))) {
    const QString Trimmed = text::strip(Piece);
    if (!Trimmed.isEmpty()) Paragraphs.append(Trimmed);
  }
  return Paragraphs;
}

ReadItems html_items(const QByteArray& Data, bool* IsCut, qint64* TextWords) {
  if (IsCut != nullptr) *IsCut = false;
  if (TextWords != nullptr) *TextWords = 0;
  // The parser stops at its nesting limit and keeps only what came before it; a context of our
  // own tells such a stop from an ordinary end.
  const std::unique_ptr<htmlParserCtxt, decltype(&htmlFreeParserCtxt)> Context(
      htmlCreateMemoryParserCtxt(Data.constData(), int(Data.size())), &htmlFreeParserCtxt);
  if (!Context) throw HtmlReadError(QStringLiteral("The HTML file holds no document."));
  htmlCtxtUseOptions(Context.get(), HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
  htmlParseDocument(Context.get());
  const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> Owner(Context->myDoc, &xmlFreeDoc);
  Context->myDoc = nullptr;
  if (!Owner) throw HtmlReadError(QStringLiteral("The HTML file holds no document."));
  if (IsCut != nullptr) *IsCut = Context->disableSAX != 0;
  ReadItems Items;
  HtmlWalk Walk{Items, {}};
  walk_html(xmlDocGetRootElement(Owner.get()), Walk, false);
  Walk.end_loose_paragraph();
  if (TextWords != nullptr) *TextWords = Walk.TextWords;
  return Items;
}

}  // namespace detail
}  // namespace qz::import_file_types
