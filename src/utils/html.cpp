#include "utils/html.h"

#include "utils/html_entities.h"
#include "utils/regex.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace qz::html {

QString escape(const QString& Text, bool Quote) {
  QString Out;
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
  if (Code == 0x00) return 0xFFFD;
  if (Code == 0x0D) return u'\r';
  if (Code >= 0x80 && Code <= 0x9F) return C1[Code - 0x80];
  return 0;
}

bool is_dropped_code_point(unsigned Code) {
  if ((Code >= 0x1 && Code <= 0x8) || Code == 0xB || (Code >= 0xE && Code <= 0x1F) || (Code >= 0x7F && Code <= 0x9F))
    return true;
  if (Code >= 0xFDD0 && Code <= 0xFDEF) return true;
  return (Code & 0xFFFE) == 0xFFFE;
}

QString decode_numeric(const QString& Digits, bool IsHex) {
  unsigned long long Code = 0;
  for (const QChar C : Digits) {
    const int D = IsHex ? QStringView(u"0123456789abcdef").indexOf(C.toLower()) : C.unicode() - u'0';
    Code = Code * (IsHex ? 16 : 10) + unsigned(D);
    if (Code > 0x10FFFF) Code = 0x110000;  // stays out of range without overflowing
  }
  if (const char16_t R = numeric_replacement(unsigned(Code))) return QString(QChar(R));
  if ((Code >= 0xD800 && Code <= 0xDFFF) || Code > 0x10FFFF) return QString(QChar(0xFFFD));
  if (is_dropped_code_point(unsigned(Code))) return {};
  const char32_t Point = char32_t(Code);
  return QString::fromUcs4(&Point, 1);
}

const entities::Entity* find_entity(const QByteArray& Name) {
  const auto* End = entities::TABLE + entities::COUNT;
  const auto* It = std::lower_bound(entities::TABLE, End, Name,
                                    [](const entities::Entity& E, const QByteArray& N) { return std::strcmp(E.Name, N.constData()) < 0; });
  return It != End && Name == It->Name ? It : nullptr;
}

}  // namespace

QString unescape(const QString& Text) {
  if (!Text.contains(QChar(u'&'))) return Text;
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
    for (qsizetype Length = Name.size() - 1; Length > 1; --Length) {
      if (const auto* E = find_entity(Name.left(Length)))
        return QString::fromUtf16(E->Value) + QString::fromUtf8(Name.mid(Length));
    }
    return QStringLiteral("&") + Body;
  });
}

}  // namespace qz::html
