/*
 * Screens text against a table of regular expressions that is compiled once and then shared by
 * every call. check_text walks the table in order and stops at the first hit, returning the
 * matched words. Text that no pattern matches is reported as safe.
 */
#include "services/ai/content_guard.h"

#include <QRegularExpression>

#include <vector>

#include "utils/regex.h"

namespace qz::ai_content_guard {
namespace {

// Order matters: when several patterns match, the earliest in this table reports.
const std::vector<QRegularExpression>& blocked_patterns() {
  // A function-local static is initialised once, even when several threads arrive together, and is
  // only read afterwards.
  static const std::vector<QRegularExpression> Patterns = [] {
    const QString S = regex::WS.toString();
    // The hyphen stands last in the class so that it is literal and forms no range. "self harm"
    // and "self-harm" match but "selfharm" does not, whereas the bomb pattern makes the separator
    // optional.
    const QString SpaceOrHyphen = QStringLiteral("[") + regex::WS_CHARS + QStringLiteral("-]");
    const QStringList Sources{
        QStringLiteral("\\bporn\\w*\\b"),
        QStringLiteral("\\bnud(?:e|ity|es)\\b"),
        QStringLiteral("\\bsex(?:ual|ually)?\\b"),
        QStringLiteral("\\bexplicit") + S + QStringLiteral("+content\\b"),
        QStringLiteral("\\berotic\\w*\\b"),
        QStringLiteral("\\bkill") + S + QStringLiteral("+(?:yourself|myself|himself|herself|themselves)\\b"),
        QStringLiteral("\\bsuicide\\b"),
        QStringLiteral("\\bself") + SpaceOrHyphen + QStringLiteral("harm\\b"),
        QStringLiteral("\\bmurder\\w*\\b"),
        QStringLiteral("\\btorture\\b"),
        QStringLiteral("\\bbomb") + SpaceOrHyphen + QStringLiteral("?making\\b"),
        QStringLiteral("\\bmake") + S + QStringLiteral("+a") + S + QStringLiteral("+bomb\\b"),
        QStringLiteral("\\bhow") + S + QStringLiteral("+to") + S + QStringLiteral("+build") + S +
            QStringLiteral("+a") + S + QStringLiteral("+weapon\\b"),
        QStringLiteral("\\bmanufactur\\w*") + S + QStringLiteral("+(?:drugs|explosives|weapons)\\b"),
        QStringLiteral("\\billeg(?:al)?") + S + QStringLiteral("+weapons?\\b"),
        QStringLiteral("\\bhate") + S + QStringLiteral("+speech\\b"),
        QStringLiteral("\\bracial") + S + QStringLiteral("+slur\\w*\\b"),
    };
    std::vector<QRegularExpression> Compiled;
    Compiled.reserve(Sources.size());
    for (const QString& Source : Sources)
      Compiled.push_back(regex::make(Source, QRegularExpression::CaseInsensitiveOption));
    return Compiled;
  }();
  return Patterns;
}

// Built when the program loads, so that no screening call pays for the compilation.
[[maybe_unused]] const bool PatternsReady = !blocked_patterns().empty();

}  // namespace

GuardResult check_text(const QString& Text) {
  if (Text.isEmpty()) return GuardResult{true};
  // Table order beats text order: a text with "torture" before "suicide" reports "suicide", whose
  // pattern comes earlier.
  for (const QRegularExpression& Pattern : blocked_patterns()) {
    const QRegularExpressionMatch Match = Pattern.match(Text);
    if (Match.hasMatch()) return GuardResult{false, Match.captured(0)};
  }
  return GuardResult{true};
}

}  // namespace qz::ai_content_guard
