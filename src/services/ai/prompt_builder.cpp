/*
 * Joins fixed wording with facts from the organisation's profile and the grant call to form the
 * text of each model request. A grant call travels two ways: compile_intake_context packs it into
 * the system prompt under a token allowance, while build_user_prompt picks single facts through
 * the section_fields table with no allowance. Writing preferences become sentences in
 * length_instruction and list_instruction, which the user prompt appends after the facts.
 * Continuation and rewrite prompts use neither the profile nor the call, just the text they are
 * given. The functions share only constants and read-only tables, so they can be called in any
 * order.
 */
#include "services/ai/prompt_builder.h"

#include <algorithm>

#include "services/ai/content_guard.h"
#include "services/ai/ngo_profile_ai.h"
#include "services/profile/contact.h"
#include "services/document/section_closing.h"
#include "utils/dates.h"
#include "utils/regex.h"
#include "utils/text.h"

namespace qz::ai_prompt_builder {
namespace {

using ngo_profile_ai::estimate_tokens;

// Which grant-call facts each section's user prompt receives; a section not listed gets none.
const QStringList& section_fields(const QString& SectionName) {
  // The field names are plain strings that build_user_prompt tests for one by one, so a name spelt
  // differently here is silently ignored there. Section names are compared exactly, case included.
  static const std::vector<std::pair<QString, QStringList>> Table{
      {QStringLiteral("Cover Letter"), {QStringLiteral("donor"), QStringLiteral("funding")}},
      {QStringLiteral("Executive Summary"), {QStringLiteral("donor"), QStringLiteral("funding")}},
      {QStringLiteral("Project Overview"), {QStringLiteral("keypoints"), QStringLiteral("focus")}},
      {QStringLiteral("Problem Statement"), {QStringLiteral("keypoints"), QStringLiteral("focus")}},
      {QStringLiteral("Budget"), {QStringLiteral("funding")}},
      {QStringLiteral("Timeline"), {QStringLiteral("deadline")}},
      {QStringLiteral("Beneficiaries"), {QStringLiteral("keypoints"), QStringLiteral("geography")}},
      {QStringLiteral("Methodology"), {QStringLiteral("keypoints"), QStringLiteral("geography")}},
      {QStringLiteral("Conclusion"),
       {QStringLiteral("donor"), QStringLiteral("funding"), QStringLiteral("focus"), QStringLiteral("geography")}},
  };
  static const QStringList None;
  for (const auto& [Name, Fields] : Table)
    if (Name == SectionName) return Fields;
  return None;
}

// Measured, never written: it mirrors the separator, label and full stop that
// compile_intake_context adds around the key points. If that wording changes, this has to change
// with it, or the fitted points can overrun the allowance.
constexpr QStringView KEY_POINTS_RESERVE = u"; key points: .";
constexpr qsizetype CONTINUATION_TAIL_CHARS = 800;
constexpr int CONTINUATION_MIN_WORDS = 60;

constexpr QStringView REWRITE_INSTRUCTION =
    u"Rewrite the passage below so it reads as clear, confident, formal grant-proposal prose. Improve the "
    u"wording and flow. Keep the meaning and roughly the same length.";
constexpr QStringView PARAPHRASE_INSTRUCTION =
    u"Rewrite the passage below using different words and different sentence structure, keeping the "
    u"meaning exactly the same. Keep roughly the same length.";
constexpr QStringView TONE_INSTRUCTION_TEMPLATE =
    u"Rewrite the passage below in a {Tone} tone appropriate for a grant proposal submitted to an "
    u"institutional donor. Keep the meaning and roughly the same length.";
constexpr QStringView REWRITE_OUTPUT_RULES =
    u" Reply with the rewritten passage only. No preamble, no explanation, no surrounding quotation "
    u"marks, no markdown, no heading, and no closing note about what you changed.";
constexpr QStringView REWRITE_SYSTEM_PROMPT = PERSONA_EDITOR_IN_CHIEF_REWRITE;

// The last MaxCodePoints code points of Text; a surrogate pair is never split.
QString last_code_points(const QString& Text, qsizetype MaxCodePoints) {
  qsizetype Start = Text.size();
  for (qsizetype Taken = 0; Start > 0 && Taken < MaxCodePoints; ++Taken) {
    --Start;
    // Stepping back over a low surrogate takes its high half too and counts the pair once. For
    // "a", an emoji and "b" with a limit of 2, Start goes from 4 to 3 and then to 1, which keeps
    // the emoji whole.
    if (Start > 0 && Text.at(Start).isLowSurrogate() && Text.at(Start - 1).isHighSurrogate()) --Start;
  }
  return Text.mid(Start);
}

}  // namespace

namespace detail {

QString fit_sentences(const QString& Text, int BudgetTokens) {
  if (BudgetTokens <= 0) return {};
  if (estimate_tokens(Text) <= BudgetTokens) return Text;
  QStringList Kept;
  for (const QString& Sentence : regex::split(ngo_profile_ai::sentence_split_pattern(), Text)) {
    QStringList Candidate = Kept;
    Candidate.append(Sentence);
    // Stops at the first sentence that does not fit, even if a later, shorter one would, so the
    // result is an unbroken opening of the text. If the first sentence alone is too long, the
    // result is empty.
    if (estimate_tokens(Candidate.join(QLatin1Char(' '))) > BudgetTokens) break;
    Kept = std::move(Candidate);
  }
  return Kept.join(QLatin1Char(' '));
}

QString compile_intake_context(const std::optional<GrantCall>& LinkedGrantCall, int BudgetTokens) {
  if (!LinkedGrantCall) return {};
  const GrantCall& Call = *LinkedGrantCall;
  QStringList Bits;
  // Text fields are trimmed before the test, so a title of blanks counts as missing. A title
  // "Rural Health" and a funding limit "5000" alone give " This proposal responds to grant call
  // 'Rural Health'; maximum funding 5000."
  const QString Title = text::strip(Call.Title);
  if (!Title.isEmpty()) Bits.append(QStringLiteral("grant call '") + Title + QLatin1Char('\''));
  const QString Donor = text::strip(Call.DonorName);
  if (!Donor.isEmpty()) Bits.append(QStringLiteral("donor ") + Donor);
  if (!Call.FocusAreas.isEmpty()) Bits.append(QStringLiteral("focus areas: ") + Call.FocusAreas.join(QStringLiteral(", ")));
  const QString Funding = text::strip(Call.MaxFunding);
  if (!Funding.isEmpty()) Bits.append(QStringLiteral("maximum funding ") + Funding);
  if (Call.Deadline) Bits.append(QStringLiteral("deadline ") + dates::iso_date(*Call.Deadline));
  const QString KeyPoints = text::strip(Call.KeyPoints);
  if (Bits.isEmpty() && KeyPoints.isEmpty()) return {};

  static const QString LeadIn = QStringLiteral(" This proposal responds to ");
  QString Block = LeadIn + Bits.join(QStringLiteral("; "));
  bool HasContent = !Bits.isEmpty();
  if (!KeyPoints.isEmpty()) {
    // The separator, the label and the final full stop are reserved before the points are fitted.
    const int Remaining = BudgetTokens - estimate_tokens(Block) - estimate_tokens(KEY_POINTS_RESERVE.toString());
    // With an allowance of 60, a block estimated at 45 and a reserve of 5, the points get 10
    // tokens. When the other facts already use up the allowance, Remaining is zero or negative and
    // fit_sentences returns nothing, so the points are dropped and the facts stay whole.
    const QString Kept = fit_sentences(KeyPoints, Remaining);
    if (!Kept.isEmpty()) {
      if (!Bits.isEmpty()) Block += QStringLiteral("; ");
      Block += QStringLiteral("key points: ") + Kept;
      HasContent = true;
    }
  }
  // Reached when the key points were the only fact and not even their first sentence fitted;
  // without this the prompt would carry a lead-in that responds to nothing.
  if (!HasContent) return {};
  if (!Block.endsWith(QLatin1Char('.'))) Block += QLatin1Char('.');
  return Block;
}

QString length_instruction(const AIWritingPreferences& Preferences, const QString& SectionName) {
  const int MinWords = Preferences.min_words_for(SectionName);
  // Each upper value is raised to its lower one, so the prompt never states a reversed range: a
  // minimum of 4 paragraphs with a maximum of 2 reads "4 to 4". Paragraph and sentence minimums of
  // zero or less become 1.
  const int TargetWords = std::max(Preferences.TargetWords, MinWords);
  const int MinParagraphs = std::max(1, Preferences.MinParagraphs);
  const int MaxParagraphs = std::max(MinParagraphs, Preferences.MaxParagraphs);
  const int MinSentences = std::max(1, Preferences.MinSentencesPerParagraph);
  const int MaxSentences = std::max(MinSentences, Preferences.MaxSentencesPerParagraph);
  QStringList Sentences{
      QStringLiteral("Write at least %1 words (aim for about %2).").arg(MinWords).arg(TargetWords),
      QStringLiteral("Use %1 to %2 full paragraphs of connected prose, each %3-%4 sentences long, and separate "
                     "every paragraph with a BLANK LINE.")
          .arg(MinParagraphs)
          .arg(MaxParagraphs)
          .arg(MinSentences)
          .arg(MaxSentences),
      QStringLiteral("Start a new paragraph whenever the point changes."),
      QStringLiteral("Write plain formal English in complete sentences."),
  };
  if (!Preferences.AllowHeadingEcho) Sentences.append(QStringLiteral("Do not repeat the section heading."));
  Sentences.append(QStringLiteral("Do not use markdown, headings or bold, and do not add a closing note about the text itself."));
  return Sentences.join(QLatin1Char(' '));
}

QString list_instruction(const AIWritingPreferences& Preferences, const QString& SectionName) {
  const QString Marker = Preferences.ListMarker.isEmpty() ? QStringLiteral("- ") : Preferences.ListMarker;
  QString Instruction = QStringLiteral(
                            "Open with one short paragraph, then give the details as a list -- one item per line, "
                            "each line starting with \"") +
                        Marker + QLatin1Char('"');
  // An empty section name, the default argument, skips the policy check and asks for a closing
  // paragraph.
  if (!SectionName.isEmpty() && !section_closing::allows_closing(SectionName))
    Instruction += QStringLiteral(" -- and end with the last item.");
  else
    Instruction += QStringLiteral(" -- and close with one short paragraph.");
  return Instruction;
}

}  // namespace detail

QString build_system_prompt(const NGOProfile& NgoProfile, const std::optional<GrantCall>& LinkedGrantCall,
                            const std::optional<PromptBudget>& Budget, bool PlaceholderWhenUnlinked,
                            const std::optional<RegionProfile>& Region, const QString& SkillText) {
  const AIWritingPreferences& Preferences = NgoProfile.AIPreferences;
  // A budget passed in wins outright. Otherwise the preferences decide, with a TokenBudget of 0
  // meaning unset, and the default allocation is also told whether past work and a skill text are
  // present.
  const PromptBudget Active =
      Budget ? *Budget
             : ai_budgets::default_budget(
                   Preferences.TokenBudget != 0 ? std::optional<int>(Preferences.TokenBudget) : std::nullopt,
                   ngo_profile_ai::has_past_work(Preferences), !SkillText.isEmpty());
  QString IntakeContext = detail::compile_intake_context(LinkedGrantCall, Active.GrantCall);
  // Only previews ask for the placeholder; a real request without a call has no grant-call block.
  if (IntakeContext.isEmpty() && PlaceholderWhenUnlinked) {
    // The condition looks at the compiled text and not at the link, so a linked call without
    // usable facts gets the placeholder too.
    IntakeContext = GRANT_CALL_PLACEHOLDER.toString();
    IntakeContext.replace(QStringLiteral("{Tokens}"), QString::number(Active.GrantCall));
  }
  const QString Skill = text::strip(SkillText);
  const QString SkillBlock = Skill.isEmpty() ? QString() : QString(QLatin1Char(' ') + Skill);
  // The skill goes last of the content, straight before the safety rule: a small model treats
  // what it read most recently as the live instruction, and the skill is the one block about
  // this job rather than the organisation.
  return PERSONA_EDITOR_IN_CHIEF.toString() + QLatin1Char(' ') +
         ngo_profile_ai::compile_system_prompt(NgoProfile, Active, Region) + IntakeContext + SkillBlock +
         ai_content_guard::SAFETY_SUFFIX.toString();
}

QString build_user_prompt(const QString& SectionName, const NGOProfile& NgoProfile,
                          const std::optional<GrantCall>& LinkedGrantCall, bool IsRegenerate) {
  const QStringList& Fields = section_fields(SectionName);
  // The opening line is always present, and the size test further down relies on it being the only
  // unconditional one up to that point.
  QStringList Lines{QStringLiteral("Write the '") + SectionName + QStringLiteral("' section of a grant proposal.")};

  if (LinkedGrantCall) {
    const GrantCall& Call = *LinkedGrantCall;
    const QString Donor = text::strip(Call.DonorName);
    if (Fields.contains(u"donor") && !Donor.isEmpty()) Lines.append(QStringLiteral("Donor: ") + Donor);
    const QString Funding = text::strip(Call.MaxFunding);
    if (Fields.contains(u"funding") && !Funding.isEmpty()) Lines.append(QStringLiteral("Maximum funding: ") + Funding);
    if (Fields.contains(u"deadline") && Call.Deadline)
      Lines.append(QStringLiteral("Deadline: ") + dates::iso_date(*Call.Deadline));
    // The user prompt is not budgeted: its section's key points go in whole.
    const QString KeyPoints = text::strip(Call.KeyPoints);
    if (Fields.contains(u"keypoints") && !KeyPoints.isEmpty()) Lines.append(QStringLiteral("Key points: ") + KeyPoints);
    if (Fields.contains(u"focus") && !Call.FocusAreas.isEmpty())
      Lines.append(QStringLiteral("Focus areas: ") + Call.FocusAreas.join(QStringLiteral(", ")));
  }

  if (Fields.contains(u"geography")) {
    // Districts take precedence and the state is used only when there are none. This comes from
    // the profile, so it is written with or without a linked call.
    const QString Geography =
        NgoProfile.Districts.isEmpty() ? NgoProfile.State : NgoProfile.Districts.join(QStringLiteral(", "));
    if (!Geography.isEmpty()) Lines.append(QStringLiteral("Geography: ") + Geography);
  }

  if (SectionClosingPolicyFactory::create(SectionName) != section_closing::CLOSING_NONE) {
    const ProfileContact Contact = ProfileContactFactory::create(NgoProfile);
    if (Contact.HasAnyDetail())
      Lines.append(QStringLiteral("Contact details (use exactly as written): ") +
                   Contact.block_lines().join(QStringLiteral("; ")));
    Lines.append(QStringLiteral("Never write placeholders in square brackets; if a detail is not given, leave it out."));
  }

  // A size of 1 means that no fact was added. The test has to run before the structure rules,
  // which always add a line. Sections whose closing policy is not CLOSING_NONE never arrive here
  // with 1, because the bracket rule above was appended.
  if (Lines.size() == 1)
    Lines.append(QStringLiteral(
        "No additional grant-call data is available -- write a strong generic draft for this section."));

  const AIWritingPreferences& Preferences = NgoProfile.AIPreferences;
  Lines.append(detail::length_instruction(Preferences, SectionName));
  if (Preferences.shape_for(SectionName) == u"List") Lines.append(detail::list_instruction(Preferences, SectionName));
  if (!section_closing::allows_closing(SectionName)) Lines.append(section_closing::NO_CLOSING_INSTRUCTION.toString());
  // With a general tone of "Formal" and a section tone of "Persuasive" this adds "Write this
  // section in a persuasive tone."; when the two are equal the line is left out.
  const QString SectionTone = Preferences.tone_for(SectionName);
  if (!SectionTone.isEmpty() && SectionTone != Preferences.Tone)
    Lines.append(QStringLiteral("Write this section in a ") + SectionTone.toLower() + QStringLiteral(" tone."));
  if (IsRegenerate)
    Lines.append(QStringLiteral(
        "This section already has an earlier draft. Write a genuinely different version: vary the wording, sentence "
        "structure and paragraph order, while keeping it accurate and on-topic."));
  return Lines.join(QLatin1Char('\n'));
}

QString build_continuation_prompt(const QString& SectionName, const QString& DraftSoFar, int MissingWords) {
  const QString Tail = last_code_points(text::strip(DraftSoFar), CONTINUATION_TAIL_CHARS);
  // A shortfall of 12 words asks for 60 and one of 150 asks for 150; zero or a negative count also
  // gives 60.
  const int Words = std::max(MissingWords, CONTINUATION_MIN_WORDS);
  return QStringLiteral("Continue the '") + SectionName +
         QStringLiteral("' section of the grant proposal below. Add at least ") + QString::number(Words) +
         QStringLiteral(
             " more words of new material in one or two paragraphs. Do not repeat sentences that are already there, "
             "do not summarise, and do not restate the heading. Do not end with a conclusion or thank-you: the "
             "section continues into the next one.\n\nSection so far:\n") +
         Tail;
}

QString build_rewrite_system_prompt() {
  return REWRITE_SYSTEM_PROMPT.toString() + ai_content_guard::SAFETY_SUFFIX.toString();
}

QString build_rewrite_prompt(const QString& Mode, const QString& Text) {
  QString Instruction;
  if (Mode.startsWith(u"tone:")) {
    // Everything after the first colon is the tone: "tone: Warm " gives "warm", and "tone:" with
    // nothing after it gives "formal".
    QString Tone = text::strip(Mode.mid(Mode.indexOf(QLatin1Char(':')) + 1));
    if (Tone.isEmpty()) Tone = QStringLiteral("formal");
    Instruction = TONE_INSTRUCTION_TEMPLATE.toString();
    // Filled in before the passage is appended, so a passage that itself contains {Tone} stays as
    // the writer wrote it.
    Instruction.replace(QStringLiteral("{Tone}"), Tone.toLower());
  } else if (Mode == u"paraphrase") {
    Instruction = PARAPHRASE_INSTRUCTION.toString();
  } else {
    Instruction = REWRITE_INSTRUCTION.toString();
  }
  return Instruction + REWRITE_OUTPUT_RULES.toString() + QStringLiteral("\n\nPassage:\n") + text::strip(Text);
}

}  // namespace qz::ai_prompt_builder
