#include "services/import_output_check.h"

#include "utils/regex.h"
#include "utils/text.h"

#include <QRegularExpression>

namespace qz::import_output_check {
namespace {

const QRegularExpression& META() {
  const QString S = regex::WS.toString();
  static const QRegularExpression Pattern = regex::make(
      QStringLiteral("^") + S +
          QStringLiteral("*(?:sure|certainly|of course|okay|ok|here(?:'s| is| are)|below is|i (?:have|will|can|cannot|"
                         "can't|am))\\b|\\bas an ai\\b|\\blanguage model\\b|^") +
          S + QStringLiteral("*(?:note|paragraph \\d+|output|answer|response|rewritten)") + S +
          QStringLiteral("*:|\\bi hope this helps\\b|\\blet me know\\b"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
  return Pattern;
}

const QRegularExpression& PLACEHOLDER() {
  static const QRegularExpression Pattern = regex::make(
      QStringLiteral("\\[[^\\]\\n]{0,40}(?:insert|name|date|amount|xx+|tbd|enter|add)[^\\]\\n]{0,40}\\]|\\{[^}\\n]{1,40}\\}|"
                     "<[a-z][^>\\n]{0,40}>|_{3,}|\\.{4,}|\u2026{2,}|\\bX{3,}\\b|\\bTBD\\b|\\blorem ipsum\\b"),
      QRegularExpression::CaseInsensitiveOption);
  return Pattern;
}

}  // namespace

double non_latin_share(const QString& Text) {
  qsizetype Letters = 0;
  qsizetype NonLatin = 0;
  for (const char32_t C : Text.toUcs4()) {
    switch (QChar::category(C)) {
      case QChar::Letter_Uppercase:
      case QChar::Letter_Lowercase:
      case QChar::Letter_Titlecase:
      case QChar::Letter_Modifier:
      case QChar::Letter_Other:
        ++Letters;
        if (C > 0x24F) ++NonLatin;
        break;
      default:
        break;
    }
  }
  return Letters == 0 ? 0.0 : static_cast<double>(NonLatin) / static_cast<double>(Letters);
}

QStringList output_problems(const QString& Text, const QString& Kind) {
  (void)Kind;
  const QString Stripped = text::strip(Text);
  if (Stripped.isEmpty()) return {P_MISSING.toString()};
  QStringList Problems;
  if (META().match(Stripped).hasMatch()) Problems << P_META.toString();
  if (PLACEHOLDER().match(Stripped).hasMatch()) Problems << P_PLACEHOLDER.toString();
  if (non_latin_share(Stripped) > NON_LATIN_SHARE) Problems << P_LANGUAGE.toString();
  return Problems;
}

}  // namespace qz::import_output_check
