// The three values of every request the imported section writer sends: system prompt, user
// prompt and reply length.
#include <gtest/gtest.h>

#include "services/ai/content_guard.h"
#include "services/ai/prompt_builder.h"
#include "services/import/writing/generation.h"
#include "services/rules/house_rules.h"
#include "utils/json_text.h"

namespace qz {
namespace {

using namespace import_generation;

// Decodes as UTF-8, so literals with characters beyond ASCII survive.
QString qs(const char* S) { return QString::fromUtf8(S); }

// The brief's JSON: the user prompt's last line.
json_text::Json brief_of(const PromptTriple& Prompt) {
  // Relies on the brief being written on one line; a brief spread over several would leave just
  // its tail to parse.
  return json_text::Json::parse(Prompt.User.split(u'\n').last().toStdString());
}

// The numbers fit 1.82 tokens a word plus 40, cut to a whole number and held between 120 and 900.
// 100 words give 182 + 40 = 222; 44 give 120.08, so 120, and 45 give 121.9, so 121. The pairs
// 44/45 and 472/473 sit at the two limits.
TEST(ImportPrompts, ReplyLengthFollowsTheWordCount) {
  for (const auto& [Words, Tokens] : std::vector<std::pair<int, int>>{
           {0, 120}, {44, 120}, {45, 121}, {100, 222}, {150, 313}, {200, 404}, {300, 586}, {472, 899}, {473, 900}, {5000, 900}})
    EXPECT_EQ(num_predict_for(Words), Tokens) << Words;
}

TEST(ImportPrompts, SystemPromptAndTone) {
  // The order of the parts is fixed here as well as their text: persona, craft rules, house rules,
  // then the rule about facts.
  const QString Base = ai_prompt_builder::PERSONA_EDITOR_IN_CHIEF.toString() + u' ' + grantsmanship::CRAFT_RULES + u' ' +
                       proposal_house_rules::HOUSE_RULES +
                       qs(" Use only the facts given. Never state a number, date, place or name that is not in the facts.");
  // Drops the suffix's first character, so that the expectations below spell out the space before
  // it themselves.
  const QString Safety = ai_content_guard::SAFETY_SUFFIX.toString().mid(1);
  EXPECT_EQ(system_prompt(), Base + u' ' + Safety);
  // Extra instructions are trimmed and placed before the safety text, which stays last.
  EXPECT_EQ(system_prompt(qs("  Keep it short. ")), Base + qs(" Keep it short. ") + Safety);

  ParagraphPattern Pattern;
  // An untouched pattern already gives a complete tone.
  EXPECT_EQ(tone_text(Pattern), qs("neutral and confident, formal, written as \"we\""));
  // "tentative" is not passed on: the tone stays neutral and confident, while "urgent" further
  // down comes through as given.
  Pattern.Stance = qs("tentative");
  Pattern.Register = qs("plain");
  Pattern.Voice = qs("third-person");
  const QString Voice = qs("written about the organisation: name it once, then \"the organisation\" or \"it\"");
  EXPECT_EQ(tone_line(Pattern), qs("Tone: neutral and confident, plain, ") + Voice + u'.');
  EXPECT_EQ(tone_text(Pattern), qs("neutral and confident, plain, ") + Voice);
  Pattern.Stance = qs("urgent");
  // An unrecognised voice falls back to "we".
  Pattern.Voice = qs("unknown");
  EXPECT_EQ(tone_text(Pattern), qs("urgent, plain, written as \"we\""));
}

TEST(ImportPrompts, PatternBriefs) {
  ParagraphPattern Pattern;
  // The brief asks for 25 words instead of 18. At that length the reply limit would be 85, so the
  // lower bound of 120 applies.
  Pattern.Words = 18;
  Pattern.Role = qs("summary");
  const FactMap Facts{{qs("NGOName"), qs("Asha Trust")}, {qs("Villages"), qs("12")}};
  PromptTriple Prose = build_pattern_prompt(qs("Need"), std::nullopt, Pattern, Facts);
  json_text::Json Brief = brief_of(Prose);
  EXPECT_EQ(Brief["write"]["words"], 25);
  EXPECT_EQ(Brief["write"]["sentences"], 1);
  EXPECT_EQ(Brief["job"], "explains the work");
  // With no sentence plan the order still holds one step.
  EXPECT_EQ(Brief["write"]["order"], json_text::Json::array({"sets the scene"}));
  // NGOName reaches the model under the label "Organisation", while Villages keeps its own name.
  EXPECT_EQ(Brief["facts"]["Organisation"], "Asha Trust");
  EXPECT_EQ(Brief["facts"]["Villages"], "12");
  EXPECT_EQ(Prose.NumPredict, 120);

  // Plan labels are turned into instructions one for one and in order; "aside" becomes "adds a
  // detail".
  Pattern.SentencePlan = {qs("context"), qs("evidence"), qs("aside")};
  Brief = brief_of(build_pattern_prompt(qs("Need"), std::nullopt, Pattern, Facts));
  EXPECT_EQ(Brief["write"]["order"],
            json_text::Json::array({"sets the scene", "gives a fact or figure from the facts", "adds a detail"}));

  // 4 items of 3 words are 12 words, far below the length where the reply limit starts to grow.
  const PromptTriple Short = build_pattern_prompt(qs("Need"), std::nullopt, Pattern, Facts, qs("bullet"), 4, 3);
  EXPECT_EQ(Short.NumPredict, 120);
  EXPECT_EQ(brief_of(Short)["write"]["format"], "list");
  EXPECT_EQ(brief_of(Short)["write"]["words_per_item"], 3);
  // 10 items of 12 words are 120 words: 218.4 + 40, cut to 258.
  EXPECT_EQ(build_pattern_prompt(qs("Need"), std::nullopt, Pattern, Facts, qs("number"), 10, 12).NumPredict, 258);
}

TEST(ImportPrompts, RequirementAndBlueprintBriefs) {
  Requirement Question;
  Question.Question = qs("Describe the budget.");
  Question.LimitMax = 150;
  Question.LimitUnit = qs("words");
  PromptTriple Prompt = build_requirement_prompt(Question, std::nullopt, {}, {}, {}, 120);
  // 313 is the limit for 150 words, so the question's own maximum decides here and not the 120
  // passed as the last argument.
  EXPECT_EQ(Prompt.NumPredict, 313);
  EXPECT_EQ(brief_of(Prompt)["limit"], "150 words, never more");
  EXPECT_FALSE(brief_of(Prompt)["purpose"].is_null());

  // Characters, pages and the defaults: (max, unit, target) to the word count asked for.
  for (const auto& [Max, Unit, Words] : std::vector<std::tuple<int, const char*, int>>{
           {1200, "characters", 200}, {60, "characters", 15}, {2, "pages", 200}}) {
    // The same question is reused and changed on each pass. 1200 characters count as 200 words,
    // six characters to a word.
    Question.LimitMax = Max;
    Question.LimitUnit = qs(Unit);
    EXPECT_EQ(build_requirement_prompt(Question, std::nullopt, {}).NumPredict, num_predict_for(Words)) << Unit;
  }
  Question.MustCover = {qs("cost per beneficiary")};
  Question.Format = qs("bullets");
  const json_text::Json Brief = brief_of(build_requirement_prompt(Question, std::nullopt, {}));
  // With points to cover and a format set, the brief has no purpose, unlike the first one.
  EXPECT_FALSE(Brief.contains("purpose"));
  EXPECT_EQ(Brief["format"], "a list, one item per line, each starting with '- '");
  // Depends on the last pass of the loop above, which left 2 pages in the question; reordering
  // those cases changes this text.
  EXPECT_EQ(Brief["limit"], "2 pages, never more");

  const json_text::Json Blueprint =
      brief_of(build_blueprint_prompt(qs("Budget"), qs("budget"), {}, 3, 300, {qs("lines"), qs("total")}));
  // The same words as tone_text gives for a default pattern.
  EXPECT_EQ(Blueprint["tone"], "neutral and confident, formal, written as \"we\"");
  EXPECT_EQ(Blueprint["cover_in_order"], json_text::Json::array({"lines", "total"}));
}

TEST(ImportPrompts, SectionTextJoinsNonEmptyBlocks) {
  SectionResult Section{qs("s1")};
  EXPECT_EQ(Section.Text(), QString());
  GeneratedBlock Empty{0, qs("paragraph")};
  Empty.IsEmpty = true;
  GeneratedBlock Flagged{1, qs("paragraph"), qs("Still counted.")};
  // Text() goes by the text and not by this flag: the flagged block is still joined in, while the
  // block without text adds neither words nor a blank line.
  Flagged.IsEmpty = true;
  // Blocks are joined in list order, so the one numbered 2 comes first.
  Section.Blocks = {GeneratedBlock{2, qs("paragraph"), qs("One.")}, Empty, Flagged};
  EXPECT_EQ(Section.Text(), qs("One.\n\nStill counted."));
  // Records never share their lists.
  GeneratedBlock A{0, qs("paragraph")}, B{0, qs("paragraph")};
  A.Soft << qs("x");
  EXPECT_TRUE(B.Soft.isEmpty());
}

}  // namespace
}  // namespace qz
