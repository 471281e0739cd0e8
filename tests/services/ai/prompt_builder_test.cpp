/*
 * Pins the wording of the prompts for drafting, continuing and rewriting proposal sections. Full
 * prompts for a shared profile and grant call are compared with golden files; the other tests
 * check exact strings or fragments for single rules. A system prompt runs from persona through
 * organisation, grant call and optional skill to the safety suffix, within a token budget. A user
 * prompt holds one instruction per line, so tests can address a line by its index. Changing any
 * wording here means changing the matching constant or golden file too.
 */
#include "services/ai/prompt_builder.h"

#include <gtest/gtest.h>

#include "core/region_profile.h"
#include "services/ai/content_guard.h"
#include "services/ai/ngo_profile_ai.h"
#include "services/ai/prompt_fixtures.h"
#include "services/document/section_closing.h"

namespace qz {
namespace {

using namespace ai_prompt_builder;
using ai_content_guard::SAFETY_SUFFIX;
using ngo_profile_ai::compile_system_prompt;

// The length line for default AIWritingPreferences. It is checked both inside user prompts and
// against length_instruction directly, so a changed default setting breaks several tests at once.
const QString DEFAULT_LENGTH = QStringLiteral(
    "Write at least 250 words (aim for about 350). Use 3 to 4 full paragraphs of connected prose, each 3-5 "
    "sentences long, and separate every paragraph with a BLANK LINE. Start a new paragraph whenever the point "
    "changes. Write plain formal English in complete sentences. Do not repeat the section heading. Do not use "
    "markdown, headings or bold, and do not add a closing note about the text itself.");
// Taken from the production constant, so rewording that instruction does not break these tests;
// only its presence and position are checked.
const QString NO_CLOSING = section_closing::NO_CLOSING_INSTRUCTION.toString();
const QString NO_DATA = QStringLiteral(
    "No additional grant-call data is available -- write a strong generic draft for this section.");
const QString NO_PLACEHOLDERS =
    QStringLiteral("Never write placeholders in square brackets; if a detail is not given, leave it out.");

// In a user prompt, index 0 is the "Write the ... section" line, and index 1 is the first data
// line or the line that stands in for it.
QStringList lines_of(const QString& Prompt) { return Prompt.split(QLatin1Char('\n')); }

// ---- golden prompts of one full profile and one grant call ----

TEST(SectionPromptGoldenTest, SystemPromptOfFullProfileAndCall) {
  // No budget is passed, so the builder has to work one out; the region is given explicitly.
  const QString Prompt = build_system_prompt(test::prompt_profile(), test::prompt_call(), std::nullopt, false,
                                             region_profile::region_for(QStringLiteral("IN")));
  test::expect_golden(QStringLiteral("system_full.txt"), Prompt);
}

TEST(SectionPromptGoldenTest, UserPromptsOfFullProfileAndCall) {
  const NGOProfile Profile = test::prompt_profile();
  test::expect_golden(QStringLiteral("user_conclusion.txt"),
                      build_user_prompt(QStringLiteral("Conclusion"), Profile, test::prompt_call()));
  test::expect_golden(QStringLiteral("user_beneficiaries.txt"),
                      build_user_prompt(QStringLiteral("Beneficiaries"), Profile, test::prompt_call(), true));
  test::expect_golden(QStringLiteral("user_problem_statement.txt"),
                      build_user_prompt(QStringLiteral("Problem Statement"), Profile, test::prompt_call()));
}

// ---- system prompt ----

TEST(SectionSystemPromptTest, UnlinkedPromptIsPersonaOrganisationAndSafety) {
  // Exactly one space joins persona and organisation, and nothing is inserted before the safety
  // suffix. The double-space check catches an empty part that leaves its separators behind.
  const NGOProfile Profile = test::prompt_profile();
  const QString Expected = PERSONA_EDITOR_IN_CHIEF.toString() + QLatin1Char(' ') + compile_system_prompt(Profile) +
                           SAFETY_SUFFIX.toString();
  EXPECT_EQ(build_system_prompt(Profile), Expected);
  EXPECT_FALSE(build_system_prompt(Profile).contains(QStringLiteral("  ")));
}

TEST(SectionSystemPromptTest, PreviewPlaceholderNamesTheCallAllowance) {
  NGOProfile Profile;
  Profile.NGOName = QStringLiteral("Asha");
  const QString Prompt = build_system_prompt(Profile, std::nullopt, std::nullopt, true);
  const QString Placeholder = QStringLiteral(
      " \u2039the linked grant call goes here \u2014 donor, focus areas, funding ceiling, deadline and key points, up "
      "to 594 tokens\u203A");
  // endsWith also fixes the position: the placeholder stands directly before the safety suffix,
  // where the linked call would go.
  EXPECT_TRUE(Prompt.endsWith(Placeholder + SAFETY_SUFFIX.toString())) << Prompt.toStdString();
  // Past work takes its allowance from the call, and so does a skill.
  Profile.AIPreferences.NameablePartners = {QStringLiteral("UNICEF")};
  EXPECT_TRUE(build_system_prompt(Profile, std::nullopt, std::nullopt, true, std::nullopt, QStringLiteral("Skill."))
                  .contains(QStringLiteral("up to 400 tokens")));
  // A linked call replaces the placeholder.
  EXPECT_FALSE(build_system_prompt(Profile, test::prompt_call(), std::nullopt, true).contains(u'\u2039'));
}

TEST(SectionSystemPromptTest, SkillGoesLastBeforeTheSafetySentence) {
  const NGOProfile Profile = test::prompt_profile();
  // All three prompts get this same budget. Without it, a skill would take tokens from the grant
  // call, and the prompts could differ in more than the skill text.
  const PromptBudget Budget = ai_budgets::allocate(2048, 900, 60, true, true);
  const QString Without = build_system_prompt(Profile, test::prompt_call(), Budget);
  const QString With =
      build_system_prompt(Profile, test::prompt_call(), Budget, false, std::nullopt, QStringLiteral("\n  Skill text. \n"));
  // Cutting off the suffix gives the point where the skill is inserted. Its outer white space and
  // newlines are trimmed and a single space is put before it.
  const QString Head = Without.chopped(SAFETY_SUFFIX.size());
  EXPECT_EQ(With, Head + QStringLiteral(" Skill text.") + SAFETY_SUFFIX.toString());
  // Blank skill text is no skill at all.
  EXPECT_EQ(build_system_prompt(Profile, test::prompt_call(), Budget, false, std::nullopt, QStringLiteral(" \n")),
            Without);
}

TEST(SectionSystemPromptTest, GivenBudgetIsNeverReplaced) {
  const NGOProfile Profile = test::prompt_profile();
  // A squeezed budget: no grant-call tokens, so the key points drop out but the short facts stay.
  const PromptBudget Squeezed = ai_budgets::allocate(1024, 900);
  // Precondition for the rest: with any grant-call tokens left, key points might appear and the
  // text below would not match.
  ASSERT_EQ(Squeezed.GrantCall, 0);
  const QString Prompt =
      build_system_prompt(Profile, test::prompt_call(), Squeezed, false, std::nullopt, QStringLiteral("Skill."));
  // "Skill." follows the deadline directly, which shows that no key points stand between them.
  EXPECT_TRUE(Prompt.contains(QStringLiteral(
      " This proposal responds to grant call 'Girls' Secondary Education Fund 2026'; donor Northbridge Foundation; "
      "focus areas: Girls' education, Rural districts; maximum funding INR 50,00,000; deadline 2026-03-31. Skill.")))
      << Prompt.toStdString();
  // The organisation part must equal one compiled with the same squeezed budget, so a builder that
  // quietly allocated its own would fail here.
  EXPECT_TRUE(Prompt.contains(compile_system_prompt(Profile, Squeezed)));
}

// ---- grant-call block ----

TEST(GrantCallBlockTest, BitsAndKeyPoints) {
  using detail::compile_intake_context;
  EXPECT_EQ(compile_intake_context(std::nullopt), QString());
  EXPECT_EQ(compile_intake_context(GrantCall{}), QString());
  // The block starts with a space, so it can be appended to the organisation text as it is. Its
  // parts are joined with "; " and closed with one full stop; the title is trimmed before it is
  // quoted.
  GrantCall TitleOnly;
  TitleOnly.Title = QStringLiteral("  Water for All ");
  EXPECT_EQ(compile_intake_context(TitleOnly), QStringLiteral(" This proposal responds to grant call 'Water for All'."));

  GrantCall PointsOnly;
  PointsOnly.KeyPoints = QStringLiteral("  Work with schools  ");
  EXPECT_EQ(compile_intake_context(PointsOnly),
            QStringLiteral(" This proposal responds to key points: Work with schools."));
  // Key points that already end in a full stop do not get a second one.
  PointsOnly.KeyPoints = QStringLiteral("Work with schools.");
  EXPECT_EQ(compile_intake_context(PointsOnly),
            QStringLiteral(" This proposal responds to key points: Work with schools."));
  // No tokens for key points and nothing else: no block at all.
  EXPECT_EQ(compile_intake_context(PointsOnly, 0), QString());

  // With key points cleared, the short facts appear in fixed order: title, donor, focus areas,
  // funding, deadline. The apostrophe in the title stays as it is, since this is plain text and
  // not HTML.
  GrantCall Call = test::prompt_call();
  Call.KeyPoints.clear();
  EXPECT_EQ(compile_intake_context(Call),
            QStringLiteral(" This proposal responds to grant call 'Girls' Secondary Education Fund 2026'; donor "
                           "Northbridge Foundation; focus areas: Girls' education, Rural districts; maximum funding "
                           "INR 50,00,000; deadline 2026-03-31."));
}

TEST(GrantCallBlockTest, KeyPointsGiveGroundByWholeSentences) {
  GrantCall Call;
  Call.DonorName = QStringLiteral("Fund");
  // The double space and the newline show whether the text is passed on untouched; the three
  // sentences end in three different marks.
  Call.KeyPoints = QStringLiteral("First rule here.  Second rule is longer than the first!\nThird?");
  // " This proposal responds to donor Fund" is 37 characters (9 tokens); the reserve is 3 tokens.
  const QString Lead = QStringLiteral(" This proposal responds to donor Fund; key points: ");
  // 100 tokens remain for the key points, so they go in whole with their spacing. Only a final
  // full stop suppresses the added one, so this text ends in "Third?.".
  EXPECT_EQ(detail::compile_intake_context(Call, 12 + 100), Lead + Call.KeyPoints + QLatin1Char('.'));
  // 4 tokens left: only the first sentence (16 characters).
  EXPECT_EQ(detail::compile_intake_context(Call, 12 + 4), Lead + QStringLiteral("First rule here."));
  // 3 tokens left: the first sentence alone is too long, so no key points; the donor stays.
  EXPECT_EQ(detail::compile_intake_context(Call, 12 + 3), QStringLiteral(" This proposal responds to donor Fund."));
}

TEST(GrantCallBlockTest, FitSentences) {
  using detail::fit_sentences;
  // A token counts as four characters, rounded down. The first two sentences with their space are
  // 29 characters, which is 7 tokens and just fits a limit of 7; adding "Seven?" would make 9.
  const QString Text = QStringLiteral("One two. Three four five six!\n\nSeven? Eight.");
  EXPECT_EQ(fit_sentences(Text, 0), QString());
  EXPECT_EQ(fit_sentences(Text, -5), QString());
  EXPECT_EQ(fit_sentences(Text, 100), Text);  // whole, line breaks kept
  EXPECT_EQ(fit_sentences(Text, 7), QStringLiteral("One two. Three four five six!"));
  // A later, shorter sentence is never tried once one does not fit.
  EXPECT_EQ(fit_sentences(QStringLiteral("Short. A much longer second sentence. Tiny."), 3), QStringLiteral("Short."));
  // The first sentence is 30 characters, or 7 tokens, over the limit of 2. The result is empty,
  // although "B." alone would fit.
  EXPECT_EQ(fit_sentences(QStringLiteral("A first sentence that is long. B."), 2), QString());
}

// ---- user prompt ----

TEST(SectionUserPromptTest, BudgetWithMaximumFunding) {
  // Budget takes only the funding ceiling from the call, trimmed. The donor name is set to show
  // that it stays out, and the whole list is compared, so an extra line would fail too.
  GrantCall Call;
  Call.MaxFunding = QStringLiteral(" USD 20,000 ");
  Call.DonorName = QStringLiteral("Not for the budget");
  const QStringList Lines = lines_of(build_user_prompt(QStringLiteral("Budget"), NGOProfile{}, Call));
  EXPECT_EQ(Lines, (QStringList{
                       QStringLiteral("Write the 'Budget' section of a grant proposal."),
                       QStringLiteral("Maximum funding: USD 20,000"),
                       DEFAULT_LENGTH,
                       QStringLiteral("Open with one short paragraph, then give the details as a list -- one item per "
                                      "line, each line starting with \"- \" -- and end with the last item."),
                       NO_CLOSING,
                   }));
}

// A cover letter gets neither the list instruction nor the no-closing line. With no contact
// details, the no-placeholders line takes index 1, and the generic no-data line is not added. Once
// an email or website is set, the contact line takes that place, with the email trimmed.
TEST(SectionUserPromptTest, CoverLetterWithoutCallOrContact) {
  NGOProfile Profile;
  Profile.NGOName = QStringLiteral("Asha");
  EXPECT_EQ(lines_of(build_user_prompt(QStringLiteral("Cover Letter"), Profile, std::nullopt)),
            (QStringList{QStringLiteral("Write the 'Cover Letter' section of a grant proposal."), NO_PLACEHOLDERS,
                         DEFAULT_LENGTH}));
  Profile.Email = QStringLiteral(" a@b.org ");
  Profile.Website = QStringLiteral("b.org");
  EXPECT_EQ(lines_of(build_user_prompt(QStringLiteral("Cover Letter"), Profile, std::nullopt)).at(1),
            QStringLiteral("Contact details (use exactly as written): Email: a@b.org; Website: b.org"));
}

TEST(SectionUserPromptTest, NoDataLineOnlyWhenNothingElseWasAdded) {
  const NGOProfile Profile = test::prompt_profile();
  // Not in the table and not a closing section: the generic line with or without a call.
  for (const std::optional<GrantCall>& Call : {std::optional<GrantCall>(), std::optional<GrantCall>(test::prompt_call())})
    EXPECT_EQ(lines_of(build_user_prompt(QStringLiteral("Risk Analysis"), Profile, Call)).at(1), NO_DATA);
  // A conclusion-like section outside the table already has its never-placeholders line.
  const QString WayForward = build_user_prompt(QStringLiteral("Way Forward"), Profile, test::prompt_call());
  // "Way Forward" is treated as a closing section, so the instruction not to conclude would
  // contradict it and must be absent.
  EXPECT_FALSE(WayForward.contains(NO_DATA));
  EXPECT_FALSE(WayForward.contains(NO_CLOSING));
  EXPECT_TRUE(WayForward.contains(NO_PLACEHOLDERS));
  // In the table, but the call is not linked and the section takes no geography.
  EXPECT_EQ(lines_of(build_user_prompt(QStringLiteral("Executive Summary"), Profile, std::nullopt)).at(1), NO_DATA);
  // Geography comes from the profile even without a call: districts as stored, else the state.
  EXPECT_EQ(lines_of(build_user_prompt(QStringLiteral("Methodology"), Profile, std::nullopt)).at(1),
            QStringLiteral("Geography: Ranchi,  , Khunti"));
  // With no districts stored, the state takes their place. When districts exist they are joined as
  // they are, so the blank one in the shared profile shows above as a gap between two commas.
  NGOProfile StateOnly;
  StateOnly.State = QStringLiteral("Goa");
  EXPECT_EQ(lines_of(build_user_prompt(QStringLiteral("Methodology"), StateOnly, std::nullopt)).at(1),
            QStringLiteral("Geography: Goa"));
}

TEST(SectionUserPromptTest, ToneLineOnlyForADifferentSectionTone) {
  NGOProfile Profile;
  // A reference, not a copy: the rules set through A must land in Profile, which is what the
  // builder reads.
  AIWritingPreferences& A = Profile.AIPreferences;
  // "Formal" matches the tone the profile has by default, so Timeline gets no tone line. "SIMPLE"
  // differs and is written in lower case as the last line of the prompt.
  A.SectionRules = {SectionRule{.SectionName = QStringLiteral("Timeline"), .Tone = QStringLiteral("Formal")},
                    SectionRule{.SectionName = QStringLiteral("Methodology"), .Tone = QStringLiteral("SIMPLE")}};
  EXPECT_FALSE(build_user_prompt(QStringLiteral("Timeline"), Profile, std::nullopt).contains(QStringLiteral(" tone.")));
  EXPECT_TRUE(build_user_prompt(QStringLiteral("Methodology"), Profile, std::nullopt)
                  .endsWith(QStringLiteral("\nWrite this section in a simple tone.")));
}

// Conflicting settings are raised, not rejected. Paragraphs 0 to 0 become 1 to 1, and a sentence
// maximum of 2 rises to the minimum of 4. The section's own minimum of 180 words lifts the target
// from 100 to 180. AllowHeadingEcho removes the sentence that forbids repeating the heading.
TEST(SectionUserPromptTest, LengthInstructionRaisesInconsistentSettings) {
  AIWritingPreferences A;
  A.MinParagraphs = 0;
  A.MaxParagraphs = 0;
  A.MinSentencesPerParagraph = 4;
  A.MaxSentencesPerParagraph = 2;
  A.TargetWords = 100;
  A.AllowHeadingEcho = true;
  A.SectionRules = {SectionRule{.SectionName = QStringLiteral("Budget"), .MinWords = 180}};
  EXPECT_EQ(detail::length_instruction(A, QStringLiteral("Budget")),
            QStringLiteral("Write at least 180 words (aim for about 180). Use 1 to 1 full paragraphs of connected prose, "
                           "each 4-4 sentences long, and separate every paragraph with a BLANK LINE. Start a new "
                           "paragraph whenever the point changes. Write plain formal English in complete sentences. "
                           "Do not use markdown, headings or bold, and do not add a closing note about the text "
                           "itself."));
  // The same section name with default preferences gives the default text, so the changes above
  // come from the settings and not from the name.
  EXPECT_EQ(detail::length_instruction(AIWritingPreferences{}, QStringLiteral("Budget")), DEFAULT_LENGTH);
}

TEST(SectionUserPromptTest, ListInstructionEndings) {
  AIWritingPreferences A;
  // An empty marker falls back to "- "; otherwise the prompt would ask for lines starting with
  // nothing.
  A.ListMarker = QString();
  const QString Start = QStringLiteral(
      "Open with one short paragraph, then give the details as a list -- one item per line, each line starting "
      "with \"- \"");
  // No section name and a conclusion both end with a closing paragraph. Timeline ends with its
  // last item, as Budget does in the user prompt above, because the proposal goes on after it.
  EXPECT_EQ(detail::list_instruction(A), Start + QStringLiteral(" -- and close with one short paragraph."));
  EXPECT_EQ(detail::list_instruction(A, QStringLiteral("Conclusion")),
            Start + QStringLiteral(" -- and close with one short paragraph."));
  EXPECT_EQ(detail::list_instruction(A, QStringLiteral("Timeline")), Start + QStringLiteral(" -- and end with the last item."));
  // The marker is quoted as stored, trailing space included, so the model sees the gap wanted
  // after the number.
  A.ListMarker = QStringLiteral("1. ");
  EXPECT_TRUE(detail::list_instruction(A, QStringLiteral("Timeline")).contains(QStringLiteral("starting with \"1. \" --")));
}

// ---- continuation and rewrite ----

TEST(ContinuationPromptTest, AsksForAtLeastSixtyWordsAfterTheTail) {
  const QString Head = QStringLiteral(
      "Continue the 'Methodology' section of the grant proposal below. Add at least ");
  const QString Fixed = QStringLiteral(
      " more words of new material in one or two paragraphs. Do not repeat sentences that are already there, do "
      "not summarise, and do not restate the heading. Do not end with a conclusion or thank-you: the section "
      "continues into the next one.\n\nSection so far:\n");
  // 12 missing words are raised to the floor of 60, while 140 below is used as given and -3 also
  // becomes 60. The draft is trimmed before it is quoted.
  EXPECT_EQ(build_continuation_prompt(QStringLiteral("Methodology"), QStringLiteral("  Draft.\n"), 12),
            Head + QStringLiteral("60") + Fixed + QStringLiteral("Draft."));
  // With an empty draft the prompt simply ends after "Section so far:" and its newline.
  EXPECT_EQ(build_continuation_prompt(QStringLiteral("Methodology"), QString(), 140), Head + QStringLiteral("140") + Fixed);
  EXPECT_TRUE(build_continuation_prompt(QStringLiteral("Methodology"), QString(), -3).contains(QStringLiteral("least 60 more")));

  // 2,000 characters, with trailing white space that does not count, and a non-BMP letter
  // (two UTF-16 units) that counts once.
  const QString Draft = QStringLiteral("x").repeated(1199) + QStringLiteral("\U0001D400") +
                        QStringLiteral("y").repeated(800) + QStringLiteral("  \n\n");
  const QString Prompt = build_continuation_prompt(QStringLiteral("Methodology"), Draft, 100);
  EXPECT_TRUE(Prompt.endsWith(QStringLiteral("Section so far:\n") + QStringLiteral("y").repeated(800)));
  // Here the wide letter is the first of the last 800 characters, which take 801 UTF-16 units. A
  // cut by units would keep only its second half and produce broken text.
  const QString Draft2 = QStringLiteral("x").repeated(1200) + QStringLiteral("\U0001D400") + QStringLiteral("y").repeated(799);
  EXPECT_TRUE(build_continuation_prompt(QStringLiteral("M"), Draft2, 100)
                  .endsWith(QStringLiteral(":\n\U0001D400") + QStringLiteral("y").repeated(799)));
}

TEST(RewritePromptTest, ModesAndPassage) {
  // These rules follow each instruction, and the trimmed passage comes last, so nothing stands
  // after the user's text.
  const QString Rules = QStringLiteral(
      " Reply with the rewritten passage only. No preamble, no explanation, no surrounding quotation marks, no "
      "markdown, no heading, and no closing note about what you changed.\n\nPassage:\n");
  const QString Rewrite = QStringLiteral(
      "Rewrite the passage below so it reads as clear, confident, formal grant-proposal prose. Improve the wording "
      "and flow. Keep the meaning and roughly the same length.");
  const QString Paraphrase = QStringLiteral(
      "Rewrite the passage below using different words and different sentence structure, keeping the meaning "
      "exactly the same. Keep roughly the same length.");
  // The declared return type matters when Qt's string builder is enabled: + then yields a lazy
  // expression that refers to temporaries, and returning QString builds the text before they are
  // gone.
  const auto Tone = [](const char* Name) -> QString {
    return QStringLiteral("Rewrite the passage below in a ") + QString::fromUtf8(Name) +
           QStringLiteral(" tone appropriate for a grant proposal submitted to an institutional donor. Keep the "
                          "meaning and roughly the same length.");
  };
  // Modes are matched exactly and in lower case; anything unknown, such as "shorten", "Paraphrase"
  // or "Tone:Simple", falls back to a plain rewrite. After the "tone:" prefix the rest is trimmed
  // and lowered, and an empty tone becomes "formal". Only the prefix's colon separates, so "warm:
  // but firm" survives whole.
  const std::pair<const char*, QString> Cases[] = {
      {"rewrite", Rewrite},
      {"paraphrase", Paraphrase},
      {"", Rewrite},
      {"Rewrite", Rewrite},
      {"Paraphrase", Rewrite},
      {"Tone:Simple", Rewrite},
      {"shorten", Rewrite},
      {"tone:PERSUASIVE", Tone("persuasive")},
      {"tone:   Academic  ", Tone("academic")},
      {"tone:", Tone("formal")},
      {"tone:  ", Tone("formal")},
      {"tone:warm: but firm", Tone("warm: but firm")},
  };
  for (const auto& [Mode, Instruction] : Cases)
    EXPECT_EQ(build_rewrite_prompt(QString::fromUtf8(Mode), QStringLiteral("\n\n  Our passage.  \n")),
              Instruction + Rules + QStringLiteral("Our passage."))
        << Mode;
}

TEST(RewritePromptTest, SystemPromptIsPersonaAndSafety) {
  EXPECT_EQ(build_rewrite_system_prompt(), PERSONA_EDITOR_IN_CHIEF_REWRITE.toString() + SAFETY_SUFFIX.toString());
  // The office-assistant names must stay equal to the editor-in-chief ones, so code using either
  // name sends the same persona.
  EXPECT_EQ(PERSONA_OFFICE_ASSISTANT_EDITOR, PERSONA_EDITOR_IN_CHIEF_REWRITE);
  EXPECT_EQ(PERSONA_OFFICE_ASSISTANT, PERSONA_EDITOR_IN_CHIEF);
  // The same 350 words appear as the aim in DEFAULT_LENGTH, so the two have to change together.
  EXPECT_EQ(TARGET_SECTION_WORD_COUNT, 350);
}

}  // namespace
}  // namespace qz
