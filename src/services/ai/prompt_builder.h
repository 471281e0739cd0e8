#pragma once

#include <QString>
#include <QStringView>

#include <optional>

#include "core/region_profile.h"
#include "models/grant_call.h"
#include "models/ngo_profile.h"
#include "models/proposal.h"
#include "services/ai/budgets.h"

// The prompts of the local model's requests: the system and user prompts of one section draft,
// the continuation asked for when a draft is short, and the prompts of a selection rewrite.
// Each section is an independent request, so every system prompt carries the same organisation
// and grant-call grounding while the user prompt gets only the grant-call facts its section needs.
// Pure functions of their arguments; any thread.
namespace qz::ai_prompt_builder {

// Opens every section system prompt. A constant, never a preference: the voice never varies.
inline constexpr QStringView PERSONA_EDITOR_IN_CHIEF =
    u"You are the editor-in-chief of an organization's grant proposals. You have read thousands of "
    u"proposals and you know that funders are persuaded by specifics, not by enthusiasm. You write "
    u"precise, formal, plain English: every paragraph makes one point and supports it with a fact you "
    u"have been given. You never invent statistics, beneficiary numbers, dates or budget figures, and "
    u"you never change any number, currency amount, percentage or proper name you are given -- where a "
    u"fact you would like is missing, you write around it rather than supplying one. You never use "
    u"markdown, headings, bold or emoji, and never add a closing note about the text itself.";
inline constexpr QStringView PERSONA_OFFICE_ASSISTANT = PERSONA_EDITOR_IN_CHIEF;

// The persona of the selection rewrite.
inline constexpr QStringView PERSONA_EDITOR_IN_CHIEF_REWRITE =
    u"You are the editor-in-chief of an organization's grant proposals, working on a passage the writer "
    u"has selected. You rewrite it in precise, formal, plain English. You never invent facts, never add "
    u"new claims, never drop existing ones, and never change any number, currency amount, percentage, "
    u"date or proper name.";
inline constexpr QStringView PERSONA_OFFICE_ASSISTANT_EDITOR = PERSONA_EDITOR_IN_CHIEF_REWRITE;

// Stands in for the grant-call block in previews when no call is linked; "{Tokens}" is the
// grant-call allowance.
inline constexpr QStringView GRANT_CALL_PLACEHOLDER =
    u" \u2039the linked grant call goes here \u2014 donor, focus areas, funding ceiling, deadline and key "
    u"points, up to {Tokens} tokens\u203A";

inline constexpr int TARGET_SECTION_WORD_COUNT = proposal::MIN_SECTION_WORD_COUNT + 100;

// The persona, the organisation block, the grant-call block (or, with PlaceholderWhenUnlinked and
// no call, the placeholder), the skill text and the safety sentence, in that order. Budget absent:
// the roomy tier's allocation for this organisation and skill; a given budget is used unchanged.
QString build_system_prompt(const NGOProfile& NgoProfile, const std::optional<GrantCall>& LinkedGrantCall = std::nullopt,
                            const std::optional<PromptBudget>& Budget = std::nullopt,
                            bool PlaceholderWhenUnlinked = false,
                            const std::optional<RegionProfile>& Region = std::nullopt,
                            const QString& SkillText = QString());

// Lines joined by "\n": which section to write, the grant-call facts of its row, the geography,
// the contact details of a letter or conclusion, and the structure rules of the preferences.
QString build_user_prompt(const QString& SectionName, const NGOProfile& NgoProfile,
                          const std::optional<GrantCall>& LinkedGrantCall, bool IsRegenerate = false);

// Asks for at least max(MissingWords, 60) more words after the last 800 characters of the draft;
// the model continues the draft and never rewrites what the writer may already be reading.
QString build_continuation_prompt(const QString& SectionName, const QString& DraftSoFar, int MissingWords);

QString build_rewrite_system_prompt();
// Mode "rewrite", "paraphrase" or "tone:<name>"; any other mode rewrites.
QString build_rewrite_prompt(const QString& Mode, const QString& Text);

namespace detail {

// The grant-call block, beginning with a space; empty for no call or a call with nothing in it.
// Only the key points give ground to BudgetTokens, and only at sentence boundaries.
QString compile_intake_context(const std::optional<GrantCall>& LinkedGrantCall,
                               int BudgetTokens = ai_budgets::GRANT_CALL_FLOOR_TOKENS);
// As many leading whole sentences as fit BudgetTokens, joined by single spaces; Text unchanged
// when it fits whole.
QString fit_sentences(const QString& Text, int BudgetTokens);
QString length_instruction(const AIWritingPreferences& Preferences, const QString& SectionName);
QString list_instruction(const AIWritingPreferences& Preferences, const QString& SectionName = QString());

}  // namespace detail
}  // namespace qz::ai_prompt_builder
