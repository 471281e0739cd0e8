#include "services/ai/text_provider.h"

#include "core/ai_model_manager.h"
#include "services/ai/content_guard.h"
#include "services/ai/prompt_builder.h"
#include "services/ai/ngo_profile_ai.h"
#include "services/rules/house_rules.h"
#include "utils/numbers.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QRegularExpression>

#include <algorithm>

namespace qz::ai_text_provider {
namespace {

// One to six "#" at the start of any line, with the white space after them.
const QRegularExpression& markdown_heading_pattern() {
  static const QRegularExpression Pattern =
      regex::make(QStringLiteral("^#{1,6}") + regex::WS.toString() + u'*', QRegularExpression::MultilineOption);
  return Pattern;
}

// A chatty opening ("Sure, here is the rewritten text:") up to a colon on its own line, at the
// start of the reply only.
const QRegularExpression& rewrite_preamble_pattern() {
  static const QRegularExpression Pattern =
      regex::make(u'^' + regex::WS.toString() +
                      QStringLiteral("*(sure|certainly|of course|here(?:'s| is)|rewritten|paraphrased)[^\\n:]{0,80}:") +
                      regex::WS.toString() + u'*',
                  QRegularExpression::CaseInsensitiveOption);
  return Pattern;
}

const QRegularExpression& number_pattern() {
  static const QRegularExpression Pattern = regex::make(QStringLiteral("\\d+(?:[.,]\\d+)*"));
  return Pattern;
}

bool is_opening_quote(QChar C) { return C == u'"' || C == u'\'' || C == u'\u201C' || C == u'\u2018'; }
bool is_closing_quote(QChar C) { return C == u'"' || C == u'\'' || C == u'\u201D' || C == u'\u2019'; }

}  // namespace

QStringList numeric_fingerprint(const QString& Text) {
  QStringList Numbers;
  QRegularExpressionMatchIterator It = number_pattern().globalMatch(Text);
  while (It.hasNext()) Numbers << It.next().captured(0).remove(u',');
  std::sort(Numbers.begin(), Numbers.end());
  return Numbers;
}

}  // namespace qz::ai_text_provider

namespace qz {

using namespace ai_text_provider;

QString QwenTextProvider::polish(const QString& Text, const std::optional<AIWritingPreferences>& Preferences) {
  return ngo_profile_ai::polish_wording(Text, Preferences);
}

QString QwenTextProvider::postprocess_rewrite(const QString& RawText) {
  QString Text = text::strip(RawText);
  Text = text::strip(regex::replace(detail::markdown_fence_pattern(), Text, QString()));
  Text = regex::replace(markdown_heading_pattern(), Text, QString());
  Text = text::strip(regex::replace(rewrite_preamble_pattern(), Text, QString(), 1));
  // One pair of surrounding quotation marks at most; the two need not be of one kind.
  if (Text.size() >= 2 && is_opening_quote(Text.front()) && is_closing_quote(Text.back())) {
    Text = text::strip(Text.mid(1, Text.size() - 2));
  }
  return proposal_house_rules::strip_plan_labels(Text);
}

QString QwenTextProvider::rewrite(const QString& Text, const QString& Mode,
                                  const std::optional<AIWritingPreferences>& Preferences) {
  const QString Source = text::strip(Text);
  const auto offline = [&] { return fallback_.rewrite(Source, Mode, Preferences); };
  const qsizetype SourceChars = text::code_point_length(Source);
  if (SourceChars < MIN_REWRITE_INPUT_CHARS || SourceChars > MAX_REWRITE_INPUT_CHARS) return offline();
  if (!ai_content_guard::check_text(Source).IsSafe) {
    ai_model_manager::log_ai_error(QStringLiteral("guard_blocked_rewrite_input:") + Mode);
    return offline();
  }

  const std::optional<QString> Reply =
      chat(ai_prompt_builder::build_rewrite_system_prompt(), ai_prompt_builder::build_rewrite_prompt(Mode, Source), true,
           REWRITE_NUM_PREDICT, false, Preferences, QString(), REWRITE_TEMPERATURE);
  // chat() has logged its own failure. An empty reply is a reply, and fails the length check.
  if (!Reply) return offline();

  const QString Candidate = postprocess_rewrite(*Reply);
  const qsizetype CandidateChars = text::code_point_length(Candidate);
  if (CandidateChars < MIN_REWRITE_INPUT_CHARS || !ai_content_guard::check_text(Candidate).IsSafe) {
    ai_model_manager::log_ai_error(QStringLiteral("rewrite_rejected_empty_or_unsafe:") + Mode);
    return offline();
  }
  const double Ratio = static_cast<double>(CandidateChars) / static_cast<double>(std::max<qsizetype>(SourceChars, 1));
  if (Ratio < REWRITE_MIN_LENGTH_RATIO || Ratio > REWRITE_MAX_LENGTH_RATIO) {
    ai_model_manager::log_ai_error(QStringLiteral("rewrite_rejected_length:") + Mode + u':' +
                                   numbers::format_fixed(Ratio, 2));
    return offline();
  }
  // A rewrite must not change a budget figure, a count or a date.
  if (numeric_fingerprint(Candidate) != numeric_fingerprint(Source)) {
    ai_model_manager::log_ai_error(QStringLiteral("rewrite_rejected_numbers_changed:") + Mode);
    return offline();
  }
  return ngo_profile_ai::polish_wording(Candidate, Preferences);
}

}  // namespace qz
