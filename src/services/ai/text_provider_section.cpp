/*
 * Drafts one section of a proposal with the language model and falls back to the offline provider,
 * or to a blank section, when a step fails. A request runs from the context budget through the
 * prompts, the chat call, the clean-up and the checks on the reply to lengthening and formatting,
 * with the house rules applied last, outside all of this. First drafts and continuations share one
 * clean-up, so both are cut, polished and laid out alike. A failed first draft is replaced as a
 * whole, while a failed continuation costs only itself.
 */
#include "services/ai/text_provider.h"

#include "core/ai_model_manager.h"
#include "core/locale_service.h"
#include "services/ai/content_guard.h"
#include "services/ai/prompt_builder.h"
#include "services/ai/ngo_profile_ai.h"
#include "services/ai/proposal_ai.h"
#include "services/rules/house_rules.h"
#include "services/document/proposal_text_format.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QRegularExpression>

#include <algorithm>

namespace qz::ai_text_provider::detail {

// A code fence at the very start of the text (with an optional tag of letters and the line
// break after it) or at its very end; a fence inside the text stays.
const QRegularExpression& markdown_fence_pattern() {
  static const QRegularExpression Pattern = regex::make(QStringLiteral("^```[a-zA-Z]*\\n?|```$"));
  return Pattern;
}

// Length is counted in code points, so a character that takes two QChars counts once. With a limit
// of 10, "One. Two three" is cut to "One. Two t"; the last mark is at index 3, which leaves
// "One.". Without a mark past index 0 the hard cut stands, so a long text never comes back empty
// for want of a sentence end.
QString cut_to_sentence_end(const QString& Text, int MaxChars) {
  if (text::code_point_length(Text) <= MaxChars) return Text;
  const QString Cut = text::cut(Text, MaxChars);
  const qsizetype Last = std::max({Cut.lastIndexOf(u'.'), Cut.lastIndexOf(u'!'), Cut.lastIndexOf(u'?')});
  return Last > 0 ? Cut.left(Last + 1) : Cut;
}

}  // namespace qz::ai_text_provider::detail

namespace qz {

using namespace ai_text_provider;

namespace {

bool is_safe(const QString& Text) { return ai_content_guard::check_text(Text).IsSafe; }

}  // namespace

PromptBudget QwenTextProvider::budget(const AIWritingPreferences& Preferences, bool HasSkill) const {
  const int NumCtx = detail::manager().current_ram_profile().NumCtx;
  // 0 stands for no figure set, and is passed on as absent rather than as a budget of zero tokens.
  const std::optional<int> IdentityBudget =
      Preferences.TokenBudget != 0 ? std::optional<int>(Preferences.TokenBudget) : std::nullopt;
  // The section's whole generation share is reserved, also when the prompt serves a continuation.
  PromptBudget Budget = ai_budgets::allocate(NumCtx, SECTION_NUM_PREDICT, IdentityBudget,
                                             ngo_profile_ai::has_past_work(Preferences), HasSkill);
  // A squeeze is only logged; the budget is still used and the section still goes to the model.
  if (Budget.Squeezed) {
    ai_model_manager::log_ai_error(QStringLiteral("prompt_budget_squeezed:num_ctx=") + QString::number(NumCtx));
  }
  return Budget;
}

QString QwenTextProvider::generate_section(const QString& SectionName, const NGOProfile& NgoProfile,
                                           const std::optional<GrantCall>& LinkedGrantCall, bool IsRegenerate,
                                           const QString& SkillText, const QStringList& Earlier) {
  return with_house_rules(
      generate_section_text(SectionName, NgoProfile, LinkedGrantCall, IsRegenerate, SkillText, Earlier), NgoProfile,
      SectionName, Earlier);
}

QString QwenTextProvider::on_failure(const QString& SectionName, const NGOProfile& NgoProfile,
                                     const std::optional<GrantCall>& LinkedGrantCall, bool IsRegenerate,
                                     const QStringList& Earlier) const {
  if (NgoProfile.AIPreferences.OnFailure.startsWith(QLatin1String(ON_FAILURE_LEAVE_PREFIX))) return QString();
  // Counts the sections the offline provider wrote; one left blank is not counted. The counter
  // changes inside a const method, so it has to stay mutable.
  ++offline_stand_ins_;
  return fallback_.generate_section(SectionName, NgoProfile, LinkedGrantCall, IsRegenerate, QString(), Earlier);
}

QString QwenTextProvider::generate_section_text(const QString& SectionName, const NGOProfile& NgoProfile,
                                                const std::optional<GrantCall>& LinkedGrantCall, bool IsRegenerate,
                                                const QString& SkillText, const QStringList& Earlier) const {
  const AIWritingPreferences& Preferences = NgoProfile.AIPreferences;
  // For failures found here: it logs the reason first, then lets on_failure() choose the result. A
  // failure that chat() has already logged goes to on_failure() directly, or it would be logged
  // twice.
  const auto fallback = [&](const QString& Reason) {
    ai_model_manager::log_ai_error(Reason + u':' + SectionName);
    return on_failure(SectionName, NgoProfile, LinkedGrantCall, IsRegenerate, Earlier);
  };

  const PromptBudget Budget = budget(Preferences, !SkillText.isEmpty());
  const RegionProfile Region = LocaleService::instance().region();
  const QString SystemPrompt =
      text::rstrip(ai_prompt_builder::build_system_prompt(NgoProfile, LinkedGrantCall, Budget, false, Region, SkillText)) +
      u' ' + proposal_house_rules::HOUSE_RULES;
  const QString UserPrompt = ai_prompt_builder::build_user_prompt(SectionName, NgoProfile, LinkedGrantCall, IsRegenerate);
  // Only the user prompt carries text the writer typed for this request.
  if (!is_safe(UserPrompt)) return fallback(QStringLiteral("guard_blocked_input"));

  const std::optional<QString> RawOutput =
      chat(SystemPrompt, UserPrompt, true, SECTION_NUM_PREDICT, IsRegenerate, Preferences, SectionName);
  // chat() has logged its own failure; a reply without content is logged by nobody.
  if (!RawOutput) return on_failure(SectionName, NgoProfile, LinkedGrantCall, IsRegenerate, Earlier);

  const QString Cleaned = postprocess(RawOutput, SectionName, Preferences);
  if (!is_safe(Cleaned)) return fallback(QStringLiteral("guard_blocked_output"));
  // Comes after the clean-up, so a reply that was only a fence or a closing counts as empty too.
  if (text::code_point_length(Cleaned) < MIN_VALID_OUTPUT_CHARS) return fallback(QStringLiteral("empty_output"));
  const QStringList Unapproved = ngo_profile_ai::unapproved_figures(Cleaned, Preferences);
  if (!Unapproved.isEmpty()) {
    // Just the number of figures is logged, not the figures: two of them in section "Budget" give
    // "unapproved_figures[2]:Budget".
    return fallback(QStringLiteral("unapproved_figures[") + QString::number(Unapproved.size()) + u']');
  }

  QString Text = extend_to_minimum(Cleaned, SectionName, NgoProfile, SystemPrompt);
  // The model has the first go at reaching the minimum; the drafter then gets whatever length was
  // reached, so continuations that stop early do not end the attempt.
  Text = proposal_ai::expand_draft_to_minimum(Text, SectionName, NgoProfile, LinkedGrantCall,
                                              Preferences.min_words_for(SectionName));
  return proposal_text_format::format_section_text(Text, SectionName);
}

QString QwenTextProvider::postprocess(const std::optional<QString>& RawText, const QString& SectionName,
                                      const std::optional<AIWritingPreferences>& Preferences, bool IsContinuation) {
  QString Text = text::strip(RawText.value_or(QString()));
  // The strip before this puts a fence at the very start, where the pattern looks for it; the one
  // after removes the line break a closing fence leaves behind.
  Text = text::strip(regex::replace(detail::markdown_fence_pattern(), Text, QString()));
  // The cap works on the raw text, before anything re-flows it.
  Text = detail::cut_to_sentence_end(Text, MAX_OUTPUT_CHARS);
  Text = ngo_profile_ai::polish_wording(Text, Preferences);
  // A draft is never emptied by the closing sweep; a continuation that was only a closing may be.
  Text = proposal_house_rules::strip_closing_anywhere(Text, SectionName, IsContinuation);
  // Absent, blank and closing-only replies all end here as an empty string, which callers test
  // for.
  if (text::strip(Text).isEmpty()) return QString();
  // Last, while the paragraph and list line breaks are still intact.
  return proposal_text_format::format_section_text(Text, SectionName);
}

QString QwenTextProvider::extend_to_minimum(const QString& Draft, const QString& SectionName,
                                            const NGOProfile& NgoProfile, const QString& SystemPrompt) const {
  const AIWritingPreferences& Preferences = NgoProfile.AIPreferences;
  const int MinimumWords = Preferences.min_words_for(SectionName);
  QString Text = Draft;
  // Words are counted anew each round and only the shortfall is asked for: with a minimum of 300
  // and a draft of 220 the prompt asks for 80, and if 50 arrive the next asks for 30. Each break
  // keeps the text gained so far, because the draft has already passed its own checks. A minimum
  // of 0 sends no request.
  for (int Attempt = 0; Attempt < MAX_CONTINUATION_ATTEMPTS; ++Attempt) {
    const int Words = proposal_ai::word_count(Text);
    if (Words >= MinimumWords) break;
    const QString Prompt = ai_prompt_builder::build_continuation_prompt(SectionName, Text, MinimumWords - Words);
    const std::optional<QString> Raw =
        chat(SystemPrompt, Prompt, true, CONTINUATION_NUM_PREDICT, false, Preferences, SectionName);
    if (!Raw || Raw->isEmpty()) break;
    const QString Continuation = postprocess(Raw, SectionName, Preferences, true);
    if (text::strip(Continuation).isEmpty()) break;
    if (text::code_point_length(Continuation) < MIN_VALID_OUTPUT_CHARS || !is_safe(Continuation)) break;
    // The model repeating itself ends the loop; a continuation is only ever appended.
    if (text::strip(Text).toLower().contains(text::strip(Continuation).toLower())) break;
    // The blank line makes the continuation a paragraph of its own, and stripping both sides keeps
    // the gap at exactly one.
    Text = text::strip(Text) + QStringLiteral("\n\n") + text::strip(Continuation);
  }
  return Text;
}

}  // namespace qz
