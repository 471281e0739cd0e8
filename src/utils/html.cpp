/*
 * Turns plain text into HTML text and back, and measures the words, characters and blocks of a
 * page. Decoding runs a pattern over the text and resolves each match either by arithmetic or by a
 * search in the entity table. Measuring is a single forward scan: measure_text steps over tags,
 * comments and hidden elements and hands the text between them to a Measurer, which decodes
 * references through unescape before it counts. The Measurer remembers between calls whether it
 * stands inside a word, so the scan has to report word breaks in page order.
 */
#include "utils/html.h"

#include "utils/html_entities.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QByteArray>

#include <algorithm>
#include <iterator>
#include <vector>
#include <cstring>

namespace qz::html {

QString escape(const QString& Text, bool Quote) {
  QString Out;
  // Room for an eighth more than the input, so 800 characters reserve 900; text with more to
  // escape than that just grows the string.
  Out.reserve(Text.size() + Text.size() / 8);
  for (const QChar Char : Text) {
    switch (Char.unicode()) {
      case u'&': Out += QLatin1String("&amp;"); break;
      case u'<': Out += QLatin1String("&lt;"); break;
      case u'>': Out += QLatin1String("&gt;"); break;
      case u'"':
        if (Quote) {
          Out += QLatin1String("&quot;");
        } else {
          Out += Char;
        }
        break;
      case u'\'':
        if (Quote) {
          Out += QLatin1String("&#x27;");
        } else {
          Out += Char;
        }
        break;
      default: Out += Char; break;
    }
  }
  return Out;
}

}  // namespace qz::html

namespace qz::html {
namespace {

// Numeric references to these C1 and NUL values stand for the Windows-1252 characters (a hole
// of that code page keeps its own value).
char16_t numeric_replacement(unsigned Code) {
  static constexpr char16_t C1[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  // A result of 0 means "no replacement", which works because no entry of C1 is 0.
  if (Code == 0x00) return 0xFFFD;
  if (Code == 0x0D) return u'\r';
  if (Code >= 0x80 && Code <= 0x9F) return C1[Code - 0x80];
  return 0;
}

bool is_dropped_code_point(unsigned Code) {
  // Tab (0x9), line feed (0xA), form feed (0xC) and carriage return (0xD) are left out of these
  // ranges and so survive.
  if ((Code >= 0x1 && Code <= 0x8) || Code == 0xB || (Code >= 0xE && Code <= 0x1F) || (Code >= 0x7F && Code <= 0x9F))
    return true;
  if (Code >= 0xFDD0 && Code <= 0xFDEF) return true;
  // Matches the last two code points of each plane: 0x1FFFF & 0xFFFE is 0xFFFE, just as for 0xFFFE
  // and 0xFFFF.
  return (Code & 0xFFFE) == 0xFFFE;
}

// Digits holds only digits of the given base, which the pattern in unescape ensures. The
// replacement table has to be asked before the dropped ranges: 0x80 lies in both, and "&#x80;"
// must give U+20AC rather than nothing.
QString decode_numeric(const QString& Digits, bool IsHex) {
  unsigned long long Code = 0;
  for (const QChar C : Digits) {
    const int D = IsHex ? QStringView(u"0123456789abcdef").indexOf(C.toLower()) : C.unicode() - u'0';
    Code = Code * (IsHex ? 16 : 10) + unsigned(D);
    // Once clamped, the value stays above the limit: 0x110000 times 10 or 16 is larger still and
    // is clamped again, however many digits follow.
    if (Code > 0x10FFFF) Code = 0x110000;  // stays out of range without overflowing
  }
  if (const char16_t R = numeric_replacement(unsigned(Code))) return QString(QChar(R));
  if ((Code >= 0xD800 && Code <= 0xDFFF) || Code > 0x10FFFF) return QString(QChar(0xFFFD));
  if (is_dropped_code_point(unsigned(Code))) return {};
  const char32_t Point = char32_t(Code);
  return QString::fromUcs4(&Point, 1);
}

// The binary search needs TABLE sorted by name in strcmp order. lower_bound gives the first entry
// not less than Name, which may be a different name, so equality is checked afterwards.
const entities::Entity* find_entity(const QByteArray& Name) {
  const auto* End = entities::TABLE + entities::COUNT;
  const auto* It = std::lower_bound(entities::TABLE, End, Name,
                                    [](const entities::Entity& E, const QByteArray& N) { return std::strcmp(E.Name, N.constData()) < 0; });
  return It != End && Name == It->Name ? It : nullptr;
}

}  // namespace

QString unescape(const QString& Text) {
  if (!Text.contains(QChar(u'&'))) return Text;
  // Neither numeric form matches "&#" or "&#x" without digits, and the name form excludes "#", so
  // such text is left alone.
  static const QRegularExpression Reference = regex::make(
      QStringLiteral("&(#[0-9]+;?|#[xX][0-9a-fA-F]+;?|[^\\t\\n\\f <&#;]{1,32};?)"));
  return regex::replace(Reference, Text, [](const QRegularExpressionMatch& M) -> QString {
    const QString Body = M.captured(1);
    if (Body.startsWith(QChar(u'#'))) {
      const bool IsHex = Body.size() > 1 && (Body.at(1) == u'x' || Body.at(1) == u'X');
      QString Digits = Body.mid(IsHex ? 2 : 1);
      if (Digits.endsWith(QChar(u';'))) Digits.chop(1);
      return decode_numeric(Digits, IsHex);
    }
    // Names are ASCII; a body with other characters can only match as a shorter legacy name.
    const QByteArray Name = Body.toUtf8();
    if (const auto* E = find_entity(Name)) return QString::fromUtf16(E->Value);
    // No exact name, so ever shorter prefixes are tried, down to two bytes, and the rest is put
    // back as text. "&notit;" fails as "notit;", "notit" and "noti", then matches "not" and gives
    // U+00AC followed by "it;".
    for (qsizetype Length = Name.size() - 1; Length > 1; --Length) {
      if (const auto* E = find_entity(Name.left(Length)))
        return QString::fromUtf16(E->Value) + QString::fromUtf8(Name.mid(Length));
    }
    return QStringLiteral("&") + Body;
  });
}

}  // namespace qz::html

namespace qz::html {
namespace {

// The elements the rich-text editor lays out as blocks of their own; every other element (an
// unknown one too) runs inline with its neighbours.
bool is_block_element(QStringView Name) {
  // Names are compared exactly, so the caller passes them in lower case. "div", "br" and "img" are
  // absent because measure_text handles them before it asks here.
  static constexpr QStringView BLOCKS[] = {u"blockquote", u"body", u"center", u"dd",    u"dl",
                                           u"dt",         u"h1",   u"h2",     u"h3",    u"h4",    u"h5",
                                           u"h6",         u"hr",   u"li",     u"ol",    u"p",     u"pre",
                                           u"qt",         u"table", u"tbody", u"td",    u"tfoot", u"th",
                                           u"thead",      u"tr",   u"ul"};
  return std::find(std::begin(BLOCKS), std::end(BLOCKS), Name) != std::end(BLOCKS);
}

// Elements whose content is no text of the page: it is skipped up to the element's end tag.
bool is_raw_hidden_element(QStringView Name) { return Name == u"style" || Name == u"script" || Name == u"title"; }

bool is_tag_name_char(QChar C) {
  return C.isLetterOrNumber() || C == u'-' || C == u':' || C == u'_' || C == u'.';
}

// Counts words over text that arrives in pieces. Inline tags cause no call, so "Hello
// <b>wor</b>ld" comes as three runs and still gives 2 words and 11 characters: 5, one space, 5.
class Measurer {
 public:
  void text(QStringView Text) {
    // Only a run with "&" pays for a copy and a decoding; the others are counted straight from the
    // page.
    if (Text.contains(u'&')) {
      const QString Decoded = unescape(Text.toString());
      add(Decoded);
    } else {
      add(Text);
    }
  }
  void boundary() { is_in_word_ = false; }
  void block() {
    boundary();
    ++measure_.Blocks;
  }
  // A picture: one character of the word it stands in.
  void object() { add(u"\uFFFC"); }
  const TextMeasure& result() const { return measure_; }

 private:
  void add(QStringView Text) {
    for (const QChar C : Text) {
      if (text::is_space(C)) {
        is_in_word_ = false;
        continue;
      }
      if (!is_in_word_) {
        // The space between two words is counted when the second one starts. Runs of blanks and
        // blanks at either end therefore add nothing: " a  b " gives 2 words and 3 characters.
        if (measure_.Words > 0) ++measure_.Characters;
        ++measure_.Words;
        is_in_word_ = true;
      }
      ++measure_.Characters;
    }
  }

  TextMeasure measure_;
  bool is_in_word_ = false;
};

}  // namespace

TextMeasure measure_text(QStringView Html) {
  Measurer Out;
  const qsizetype Size = Html.size();
  bool IsInHead = false;
  // For each division open, whether an element stands in it: the editor ends a division's block
  // at its end tag only then, so text after "<div>a</div>" runs on in the same block.
  std::vector<bool> Divisions;
  qsizetype I = 0;
  while (I < Size) {
    qsizetype Open = Html.indexOf(u'<', I);
    if (Open < 0) Open = Size;
    // A run ends at the next "<", and text inside the head is passed over without being counted.
    if (!IsInHead && Open > I) Out.text(Html.mid(I, Open - I));
    if (Open >= Size) break;
    I = Open + 1;
    const QStringView Rest = Html.mid(I);
    if (Rest.startsWith(u"!--")) {
      // The search starts behind the opening "!--", so its own dashes cannot serve as the end
      // mark. A comment that is not closed takes the rest of the page.
      const qsizetype End = Html.indexOf(u"-->", I + 3);
      I = End < 0 ? Size : End + 3;
      continue;
    }
    if (Rest.startsWith(u'!') || Rest.startsWith(u'?')) {
      const qsizetype End = Html.indexOf(u'>', I);
      I = End < 0 ? Size : End + 1;
      continue;
    }
    while (I < Size && text::is_space(Html.at(I))) ++I;
    const bool IsEnd = I < Size && Html.at(I) == u'/';
    if (IsEnd) ++I;
    const qsizetype NameStart = I;
    while (I < Size && is_tag_name_char(Html.at(I))) ++I;
    // Lower case here is what lets the name comparisons below ignore the case of the page. An
    // empty name, as in "<>", matches none of them.
    const QString Name = Html.mid(NameStart, I - NameStart).toString().toLower();
    // The attributes up to the tag's end; a ">" inside a quoted value does not end it.
    while (I < Size && Html.at(I) != u'>') {
      // Quotes count only after "=". In <img alt="a>b"> the scan jumps from the first quote to
      // behind the second, so the inner ">" is not seen.
      if (Html.at(I) == u'=') {
        ++I;
        while (I < Size && text::is_space(Html.at(I))) ++I;
        if (I < Size && (Html.at(I) == u'"' || Html.at(I) == u'\'')) {
          const qsizetype Close = Html.indexOf(Html.at(I), I + 1);
          I = Close < 0 ? Size : Close + 1;
        }
        continue;
      }
      ++I;
    }
    // The loop above may also stop at the end of the page without a ">", hence the limit.
    I = std::min(I + 1, Size);

    // This runs before a new division is pushed, so a nested "<div>" marks its parent and not
    // itself.
    if (!IsEnd && !Name.isEmpty() && !Divisions.empty()) Divisions.back() = true;
    if (is_raw_hidden_element(Name) && !IsEnd) {
      // The content is searched, not parsed, so a "<" in a script opens no tag. The end tag is
      // consumed here too; without one, the rest of the page is skipped.
      const qsizetype Close = Html.indexOf(QString(QStringLiteral("</") + Name), I, Qt::CaseInsensitive);
      const qsizetype CloseEnd = Close < 0 ? -1 : Html.indexOf(u'>', Close);
      I = CloseEnd < 0 ? Size : CloseEnd + 1;
      continue;
    }
    if (Name == u"head") {
      IsInHead = !IsEnd;
      continue;
    }
    // A body tag also ends the head, so a page that leaves out "</head>" is still measured.
    if (Name == u"body") IsInHead = false;
    if (IsInHead) continue;
    if (Name == u"br") {
      Out.boundary();
    } else if (Name == u"img") {
      if (!IsEnd) Out.object();
    } else if (Name == u"div") {
      if (!IsEnd) {
        Out.block();
        Divisions.push_back(false);
      } else if (!Divisions.empty()) {
        // In "<div><b>a</b></div>b" the flag is set and "a" and "b" are two words; in
        // "<div>a</div>b" it is not and "ab" is one. An end tag with no open division does
        // nothing.
        if (Divisions.back()) Out.boundary();
        Divisions.pop_back();
      }
    } else if (is_block_element(Name)) {
      // Blocks are counted at the start tag alone, while both tags part words: "<p>a</p><p>b</p>"
      // gives 2 blocks, 2 words and 3 characters.
      if (IsEnd)
        Out.boundary();
      else
        Out.block();
    }
  }
  return Out.result();
}

}  // namespace qz::html
