#pragma once

#include <QString>
#include <QStringView>

// The program's white-space set for trimming settings and labels: it includes U+001C..U+001F
// and U+0085 and excludes U+200B, which QChar::isSpace and QString::trimmed get wrong.
namespace qz::white_space {

constexpr bool is_space(char16_t C) noexcept {
  return (C >= 0x09 && C <= 0x0D) || (C >= 0x1C && C <= 0x20) || C == 0x85 || C == 0xA0 || C == 0x1680 ||
         (C >= 0x2000 && C <= 0x200A) || C == 0x2028 || C == 0x2029 || C == 0x202F || C == 0x205F ||
         C == 0x3000;
}

// Text with white space removed at both ends.
inline QString strip(QStringView Text) {
  qsizetype Begin = 0;
  qsizetype End = Text.size();
  while (Begin < End && is_space(Text[Begin].unicode())) ++Begin;
  while (End > Begin && is_space(Text[End - 1].unicode())) --End;
  return Text.mid(Begin, End - Begin).toString();
}

}  // namespace qz::white_space
