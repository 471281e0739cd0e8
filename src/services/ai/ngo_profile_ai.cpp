/*
 * Estimates token counts from text length, and uses simple text rules to gate whole blocks and to
 * decide on a closing full stop.
 */
#include "services/ai/ngo_profile_ai.h"

#include "utils/regex.h"
#include "utils/text.h"

namespace qz::ngo_profile_ai {

int estimate_tokens(const QString& Text) {
  if (Text.isEmpty()) return 0;
  const qsizetype Tokens = text::code_point_length(Text) / CHARS_PER_TOKEN;
  // Nine code points give 2 tokens; three would give 0 and are raised to 1.
  return static_cast<int>(std::max<qsizetype>(1, Tokens));
}

const QRegularExpression& sentence_split_pattern() {
  static const QRegularExpression Pattern = regex::make(QStringLiteral("(?<=[.!?])") + regex::WS + "+");
  return Pattern;
}

namespace detail {

QString fit(const QString& Text, int BudgetTokens) {
  if (Text.isEmpty() || BudgetTokens <= 0 || estimate_tokens(Text) > BudgetTokens) return {};
  return Text;
}

bool needs_terminal_stop(const QString& Body) {
  if (Body.isEmpty()) return false;
  static const QString ClosingMarks = QStringLiteral(".!?:;,\u2014-");
  // Only the last character counts, so a line ending in a closing quote or bracket goes on to the
  // tests below.
  if (ClosingMarks.contains(Body.back())) return false;
  static const QRegularExpression BoldRun = regex::make(QStringLiteral("^\\*\\*[^*]+\\*\\*[:.]?$"));
  if (regex::full_match(BoldRun, Body)) return false;
  // Eight words give false, nine give true.
  return text::split(Body).size() > SHORT_LINE_WORD_LIMIT;
}

}  // namespace detail
}  // namespace qz::ngo_profile_ai
