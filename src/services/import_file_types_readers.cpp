/*
 * Reduces RTF and HTML bytes to plain text items and decodes raw Windows-1252 and UTF-16LE bytes.
 * The RTF path is a chain of replacements on one string, where the order of the passes decides
 * what survives, and it ends in a list of non-blank paragraphs. The HTML path parses the bytes
 * into a libxml2 tree and walks it recursively, making items from tables, p, li and h1 to h6; text
 * outside these elements is not taken.
 */
#include "services/import_file_types.h"

#include "utils/html.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <QtEndian>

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

// Outside 0x80-0x9F the code page agrees with Latin-1, so the byte is its own code point: 0xE9
// gives U+00E9, while 0x93 reads table entry 19 and gives U+201C.
QChar cp1252(unsigned char Byte) { return Byte >= 0x80 && Byte <= 0x9F ? QChar(CP1252_HIGH[Byte - 0x80]) : QChar(Byte); }

const QRegularExpression& rtf_destinations() {
  // The first alternative takes a starred group that holds no braces, the second a named group
  // with at most one level of groups inside it. Deeper nesting is left to repeated passes.
  static const QRegularExpression Re = regex::make(QStringLiteral(
      "\\{\\\\\\*[^{}]*\\}|\\{\\\\(?:fonttbl|colortbl|stylesheet|info|pict|header|footer)[^{}]*(?:\\{[^{}]*\\}[^{}]*)*\\}"));
  return Re;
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

// The pieces are joined before whitespace is collapsed, so a word split by inline tags stays
// whole: "pro<b>ject</b>" gives "project".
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

// Handles Node and its following siblings, going into each element's children before the next
// sibling, which keeps the items in document order. A null Node, as from a document without a
// root, adds nothing.
void walk_html(const xmlNode* Node, ReadItems& Items) {
  for (; Node != nullptr; Node = Node->next) {
    if (Node->type != XML_ELEMENT_NODE) continue;
    const QString Name = name_of(Node);
    if (Name == u"table") {
      std::vector<const xmlNode*> Trs;
      find_elements(Node, {QStringLiteral("tr")}, Trs);
      std::vector<QStringList> Rows;
      for (const xmlNode* Tr : Trs) {
        std::vector<const xmlNode*> Cells;
        find_elements(Tr, {QStringLiteral("td"), QStringLiteral("th")}, Cells);
        QStringList Row;
        // Empty cells are kept as empty strings so that the later cells of the row stay in their
        // columns; a row with no cells at all is dropped.
        for (const xmlNode* Cell : Cells) Row.append(element_text(Cell));
        if (!Row.isEmpty()) Rows.push_back(Row);
      }
      Items.push_back(ReadItem::table(std::move(Rows)));
    } else if (Name == u"p" || Name == u"li" ||
               (Name.size() == 2 && Name.at(0) == u'h' && Name.at(1) >= u'1' && Name.at(1) <= u'6')) {
      // The walk also goes down into tables, whose cell text is already in the table item; without
      // this test a paragraph in a cell would appear a second time.
      if (!inside_table(Node)) {
        const QString Text = element_text(Node);
        if (!Text.isEmpty()) {
          const QString Decoded = html::unescape(Text);
          if (Name.at(0) == u'h')
            Items.push_back(ReadItem::heading(Name.at(1).unicode() - u'0', Decoded));
          else
            Items.push_back(ReadItem::paragraph(Decoded));
        }
      }
    }
    walk_html(Node->children, Items);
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
  // An odd last byte is half a unit and is marked with one U+FFFD, the extra place reserved above.
  if (Size % 2 != 0) Out += QChar(0xFFFD);
  return Out;
}

QStringList rtf_paragraphs(const QByteArray& Data) {
  QString Text = QString::fromLatin1(Data);
  // Removing inner groups makes outer ones simple enough to match. In "{\fonttbl{\f0{\*\falt
  // X}Arial;}}" the first pass takes the starred group and the second takes the whole font table.
  for (int Pass = 0; Pass < 3; ++Pass) Text = regex::replace(rtf_destinations(), Text, QString());

  static const QRegularExpression HexEscape = regex::make(QStringLiteral("\\\\'([0-9a-fA-F]{2})"));
  Text = regex::replace(HexEscape, Text, [](const QRegularExpressionMatch& M) -> QString {
    return QString(cp1252(static_cast<unsigned char>(M.captured(1).toUInt(nullptr, 16))));
  });

  static const QRegularExpression Unicode = regex::make(QStringLiteral("\\\\u(-?\\d+)\\??"));
  // Must run before the general control-word pass, which would delete the escape together with its
  // number. RTF writes the code as a signed 16-bit number, so -3913 becomes 65536 - 3913 = 61623,
  // or U+F0B7. A "?" directly after the number is the substitute for older readers and is dropped
  // with it.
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

  // The word boundary keeps "\pard" from counting as a paragraph end. Breaks and tabs are
  // converted first because the control-word pass below erases every word still present, with its
  // number and one delimiting space: "\fs24 Text" leaves "Text".
  static const QRegularExpression ParOrLine = regex::make(QStringLiteral("\\\\(?:par|line)\\b ?"));
  Text = regex::replace(ParOrLine, Text, QStringLiteral("\n"));
  static const QRegularExpression Tab = regex::make(QStringLiteral("\\\\tab\\b ?"));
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

ReadItems html_items(const QByteArray& Data) {
  htmlDocPtr Doc = htmlReadMemory(Data.constData(), int(Data.size()), nullptr, nullptr,
                                  HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
  if (Doc == nullptr) throw HtmlReadError(QStringLiteral("The HTML file holds no document."));
  // The owner frees the tree on return and also when the walk throws; the items hold their own
  // copies of the text, so they outlive it.
  const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> Owner(Doc, &xmlFreeDoc);
  ReadItems Items;
  walk_html(xmlDocGetRootElement(Doc), Items);
  return Items;
}

}  // namespace detail
}  // namespace qz::import_file_types
