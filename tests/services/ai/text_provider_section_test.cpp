#include "services/ai/text_provider.h"

#include "core/ai_model_manager.h"
#include "core/locale_service.h"
#include "services/ai/prompt_builder.h"
#include "services/ai/provider_fixture.h"
#include "services/ai/proposal_ai.h"
#include "services/rules/house_rules.h"
#include "support/proposal_ai_fixture.h"
#include "utils/text.h"

#include <gtest/gtest.h>

#include <thread>

namespace qz {
namespace {

using namespace ai_text_provider;
using test::ModelServerStandIn;

QString qs(const char* S) { return QString::fromUtf8(S); }
std::string ss(const QString& S) { return S.toStdString(); }

// Also the suffix of logged codes such as empty_output: and unapproved_figures[2]:, so the
// expectations below are built from it.
const QString SECTION = QStringLiteral("Executive Summary");

// Count words, each its own, in sentences of ten; From numbers the first.
QString prose(int Count, int From = 0) {
  QStringList Words;
  for (int I = 0; I < Count; ++I) {
    QString Word = qs("word") + QString::number(From + I);
    // Each sentence opens with a capitalised marker: prose(100, 1000) holds Item1000, Item1010 and
    // so on to Item1090. Tests look for these markers to learn which reply reached the output, so
    // replies need ranges that don't overlap.
    if (I % 10 == 0) Word = qs("Item") + QString::number(From + I);
    // The last word gets a full stop even if Count is no multiple of ten, so the text doesn't end
    // in the middle of a sentence.
    if (I % 10 == 9 || I == Count - 1) Word += u'.';
    Words << Word;
  }
  return Words.join(u' ');
}

class SectionTest : public test::ProviderServerTest {
 protected:
  void SetUp() override {
    ProviderServerTest::SetUp();
    // Without the top-up a short reply costs a single request. The continuation tests switch the
    // loop on by setting MinWords themselves.
    Profile = test::without_top_up(test::full_profile());
  }
  QString generate(bool IsRegenerate = false) { return Provider.generate_section(SECTION, Profile, Call, IsRegenerate); }
  // The expected fallback: the offline draft put through the same house rules as a model draft.
  // Call it after changing a preference, not before.
  QString offline(bool IsRegenerate = false) {
    return with_house_rules(OfflineTextProvider().generate_section(SECTION, Profile, Call, IsRegenerate), Profile, SECTION);
  }
  // Rebuilds the system prompt a request should carry. The budget uses 2048, the same context size
  // as the expected bodies, and trailing whitespace is trimmed before the house rules are joined
  // with one space, because the bodies are compared whole.
  QString system_prompt() const {
    const PromptBudget Budget = ai_budgets::allocate(2048, SECTION_NUM_PREDICT, Profile.AIPreferences.TokenBudget, false);
    return text::rstrip(ai_prompt_builder::build_system_prompt(Profile, Call, Budget, false,
                                                               LocaleService::instance().region())) +
           u' ' + proposal_house_rules::HOUSE_RULES;
  }

  NGOProfile Profile;
  std::optional<GrantCall> Call = test::full_call();
};

TEST_F(SectionTest, DraftIsAskedOnceCleanedAndPassedThroughTheHouseRules) {
  const std::string Reply = "We run reading clubs in Pune for girls who left school early.";
  Server.chat({ModelServerStandIn::chat_reply("```markdown\n" + Reply + "\n```")});
  const QString Fenced = generate();
  ASSERT_EQ(Server.bodies().size(), 1u);
  // Comparing the complete body pins the request settings along with both prompts, so a changed
  // default fails here.
  EXPECT_EQ(Server.bodies()[0],
            test::expected_chat_body(Provider.model_tag(), system_prompt(),
                                     ai_prompt_builder::build_user_prompt(SECTION, Profile, Call), 0.3, 900, 2048,
                                     "5m"));
  Server.chat({ModelServerStandIn::chat_reply(Reply)});
  EXPECT_EQ(Fenced, generate());
  // The house rules leave this sentence unchanged, so the bare reply can serve as the expected
  // text.
  EXPECT_EQ(Fenced, qs(Reply.c_str()));
  EXPECT_TRUE(test::ai_error_codes().isEmpty());

  // A fence inside the reply is the model's text and stays.
  EXPECT_TRUE(test::ProviderProbe::postprocess(qs("We run clubs.\n```\nIn the middle.\n```\nAnd more text here."))
                  .contains(qs("```")));
}

TEST_F(SectionTest, SkillTextAndAWarmerRegenerateReachTheRequest) {
  Server.chat({ModelServerStandIn::chat_reply("We run reading clubs in Pune for girls who left school early.")});
  (void)Provider.generate_section(SECTION, Profile, Call, true, qs("Keep the imported headings."));
  // at() throws when no request was recorded, which fails the test instead of reading past the end
  // of the list.
  const std::string Body = Server.bodies().at(0);
  EXPECT_NE(Body.find("Keep the imported headings."), std::string::npos);
  // A regenerate asks at 0.6 where a first draft uses 0.3. The value of the seed is not checked,
  // only that one is sent.
  EXPECT_NE(Body.find("\"temperature\": 0.6"), std::string::npos);
  EXPECT_NE(Body.find("\"seed\": "), std::string::npos);
}

TEST(SectionCutTest, LongRepliesAreCutBackToASentenceEnd) {
  // The cut goes back to the last sentence mark within the limit of 6000: the stop at index 5890
  // wins over the mark at 100, and 5891 characters remain.
  QString SevenThousand = QString(7000, u'a');
  SevenThousand[5890] = u'.';
  SevenThousand[100] = u'!';
  EXPECT_EQ(detail::cut_to_sentence_end(SevenThousand, MAX_OUTPUT_CHARS).size(), 5891);
  EXPECT_EQ(detail::cut_to_sentence_end(QString(6500, u'a'), MAX_OUTPUT_CHARS).size(), 6000);
  // Cutting at a mark in the first position would leave one character, so the plain cut at the
  // limit applies, as it does for text with no mark.
  QString MarkFirst = QString(6500, u'a');
  MarkFirst[0] = u'?';
  EXPECT_EQ(detail::cut_to_sentence_end(MarkFirst, MAX_OUTPUT_CHARS).size(), 6000);
  // Code points, not UTF-16 units: 6000 emoji stay whole.
  QString Emoji;
  // Each emoji takes two UTF-16 units, so counting units would keep only 3000 of these 6001.
  for (int I = 0; I < 6001; ++I) Emoji += QString::fromUcs4(U"\U0001F600", 1);
  EXPECT_EQ(text::code_point_length(detail::cut_to_sentence_end(Emoji, MAX_OUTPUT_CHARS)), 6000);
  const QString Short = qs("Short. Text");
  EXPECT_EQ(detail::cut_to_sentence_end(Short, MAX_OUTPUT_CHARS), Short);
}

TEST_F(SectionTest, RejectedDraftsFallBackToTheOfflineDraftWithTheirReason) {
  const QString Offline = offline();
  struct Case {
    const char* Name;
    std::string Reply;
    QStringList Approved;
    QString Code;  // empty: accepted
  };
  // Twenty code points is the shortest reply accepted here. With 500 approved, 1,200 and 3,400
  // remain, hence the [2] in the code; with an empty approved list the same sentence passes.
  const std::vector<Case> Cases{
      {"19 characters", "We train 4 farmers.", {}, qs("empty_output:") + SECTION},
      {"20 characters", "We train 40 farmers.", {}, QString()},
      {"empty", "  ", {}, qs("empty_output:") + SECTION},
      {"unsafe reply", "Our clinic counsels survivors of sexual violence every week.", {},
       qs("guard_blocked_output:") + SECTION},
      {"two unapproved figures", "We reached 1,200 girls and 3,400 boys in 500 villages last year.", {qs("500")},
       qs("unapproved_figures[2]:") + SECTION},
      {"no approved list", "We reached 1,200 girls and 3,400 boys in 500 villages last year.", {}, QString()},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The codes are compared as a complete list, so an entry left by the previous case would fail
    // this one.
    QFile::remove(ai_model_manager::LOG_FILE());
    Profile.AIPreferences.ApprovedFigures = C.Approved;
    Server.chat({ModelServerStandIn::chat_reply(C.Reply)});
    // The counter runs on through the loop, so only its growth is compared.
    const int StandInsBefore = Provider.offline_stand_ins();
    const QString Out = generate();
    // The caller learns that the offline draft stood in, so it can tell the writer.
    EXPECT_EQ(Provider.offline_stand_ins() - StandInsBefore, C.Code.isEmpty() ? 0 : 1);
    if (C.Code.isEmpty()) {
      EXPECT_NE(Out, Offline);
      EXPECT_TRUE(test::ai_error_codes().isEmpty());
    } else {
      // Computed afresh because ApprovedFigures differs between cases and the offline draft is
      // built from the same profile.
      EXPECT_EQ(Out, offline());
      EXPECT_EQ(test::ai_error_codes(), QStringList{C.Code});
    }
  }
  // Cleaning must leave the two boundary replies at 19 and 20 code points, or the first two cases
  // would no longer sit on either side of the limit.
  ASSERT_EQ(text::code_point_length(test::ProviderProbe::postprocess(qs("We train 4 farmers."))), 19);
  ASSERT_EQ(text::code_point_length(test::ProviderProbe::postprocess(qs("We train 40 farmers."))), 20);
}

TEST_F(SectionTest, BlockedUserPromptNeverReachesTheModel) {
  const QString Section = qs("Suicide Prevention Plan");
  const QString Out = Provider.generate_section(Section, Profile, Call);
  EXPECT_TRUE(Server.bodies().empty());
  EXPECT_EQ(test::ai_error_codes(), QStringList{qs("guard_blocked_input:") + Section});
  // offline() is tied to SECTION, so the expected draft for this title is built by hand.
  EXPECT_EQ(Out, with_house_rules(OfflineTextProvider().generate_section(Section, Profile, Call), Profile, Section));
}

TEST_F(SectionTest, FailedModelGivesTheOfflineDraftOrTheEmptyTextAsTheWriterChose) {
  Server.chat({ModelServerStandIn::status(500)});
  // The regenerate flag goes to both sides, since the fallback receives it too.
  EXPECT_EQ(generate(true), offline(true));
  EXPECT_EQ(test::ai_error_codes(), QStringList{qs("chat_failed:http_status")});

  // No content in the reply: the same answer, logged by nobody.
  QFile::remove(ai_model_manager::LOG_FILE());
  Server.chat({ModelServerStandIn::chat_without_content()});
  EXPECT_EQ(generate(), offline());
  EXPECT_TRUE(test::ai_error_codes().isEmpty());

  // The server down, and the writer chose to leave failed sections empty.
  QFile::remove(ai_model_manager::LOG_FILE());
  Profile.AIPreferences.OnFailure = qs("Leave the section empty");
  use(test::refused_base_url(), 1.0);
  EXPECT_EQ(generate(), QString());
  // The refused server is restarted once first (there is none to start here).
  EXPECT_EQ(test::ai_error_codes().filter(qs("chat_failed")), QStringList{qs("chat_failed:connection")});
}

TEST_F(SectionTest, ShortDraftIsContinuedTwiceAtMost) {
  Profile.AIPreferences.MinWords = 300;
  // With 120 of 300 words present, the first continuation asks for 180. Its 100 words leave 80 to
  // ask for, and the 90 that follow bring the total to 310, so the fourth reply stays unused.
  const QString Draft = prose(120);
  const QString First = prose(100, 1000);
  const QString Second = prose(90, 2000);
  Server.chat({ModelServerStandIn::chat_reply(ss(Draft)), ModelServerStandIn::chat_reply(ss(First)),
               ModelServerStandIn::chat_reply(ss(Second)), ModelServerStandIn::chat_reply(ss(prose(50, 3000)))});
  const QString Out = generate();
  const std::vector<std::string> Bodies = Server.bodies();
  ASSERT_EQ(Bodies.size(), 3u);
  const QString Cleaned = test::ProviderProbe::postprocess(Draft, SECTION, Profile.AIPreferences);
  ASSERT_EQ(proposal_ai::word_count(Cleaned), 120);
  EXPECT_EQ(Bodies[1], test::expected_chat_body(Provider.model_tag(), system_prompt(),
                                                ai_prompt_builder::build_continuation_prompt(SECTION, Cleaned, 180), 0.3,
                                                600, 2048, "5m"));
  // The second request must quote the draft together with the first continuation, cleaned in
  // continuation mode and joined by a blank line.
  const QString Extended = Cleaned + qs("\n\n") + test::ProviderProbe::postprocess(First, SECTION, Profile.AIPreferences, true);
  EXPECT_EQ(Bodies[2], test::expected_chat_body(Provider.model_tag(), system_prompt(),
                                                ai_prompt_builder::build_continuation_prompt(SECTION, Extended, 80), 0.3,
                                                600, 2048, "5m"));
  // Item2080 opens the last sentence of the second continuation, so finding it shows that text was
  // kept to its end.
  EXPECT_TRUE(Out.contains(qs("Item2080")));
  EXPECT_FALSE(Out.contains(qs("Item3000")));
  EXPECT_TRUE(test::ai_error_codes().isEmpty());
}

TEST_F(SectionTest, ContinuationStopsAtARepeatOrAFailure) {
  Profile.AIPreferences.MinWords = 300;
  const QString Draft = prose(120);
  // The model repeats a sentence of the draft, in other letter case.
  Server.chat({ModelServerStandIn::chat_reply(ss(Draft)),
               ModelServerStandIn::chat_reply(ss(prose(10, 50).toUpper())),
               ModelServerStandIn::chat_reply(ss(prose(100, 1000)))});
  const QString Out = generate();
  // The repeated sentence, Item50 to word59, ends the loop, so the third reply is not requested.
  // The repeat itself is dropped as well.
  EXPECT_EQ(Server.bodies().size(), 2u);
  EXPECT_FALSE(Out.contains(qs("ITEM50")));

  // A failed continuation keeps the draft so far; only chat() logs.
  Server.server().clear_requests();
  Server.chat({ModelServerStandIn::chat_reply(ss(Draft)), ModelServerStandIn::status(503)});
  // Item110 opens the last sentence of the draft.
  EXPECT_TRUE(generate().contains(qs("Item110")));
  EXPECT_EQ(Server.bodies().size(), 2u);
  EXPECT_EQ(test::ai_error_codes(), QStringList{qs("chat_failed:http_status")});

  // A continuation that is only a courtesy line comes back empty and ends the loop; as a draft
  // the same line is kept and judged by its length.
  Server.server().clear_requests();
  QFile::remove(ai_model_manager::LOG_FILE());
  const QString Courtesy = qs("Thank you for your kind consideration of this proposal.");
  EXPECT_TRUE(test::ProviderProbe::postprocess(Courtesy, SECTION, std::nullopt, true).isEmpty());
  EXPECT_FALSE(test::ProviderProbe::postprocess(Courtesy, SECTION).isEmpty());
  Server.chat({ModelServerStandIn::chat_reply(ss(Draft)), ModelServerStandIn::chat_reply(ss(Courtesy)),
               ModelServerStandIn::chat_reply(ss(prose(100, 1000)))});
  EXPECT_FALSE(generate().contains(qs("Item1000")));
  EXPECT_EQ(Server.bodies().size(), 2u);

  // A draft already long enough is not continued.
  Server.server().clear_requests();
  // The target equals the draft's 120 words, which counts as reached.
  Profile.AIPreferences.MinWords = 120;
  Server.chat({ModelServerStandIn::chat_reply(ss(Draft))});
  (void)generate();
  EXPECT_EQ(Server.bodies().size(), 1u);
}

TEST_F(SectionTest, ReducedMemoryProfileSqueezesAndLogsEveryBudget) {
  test::ProviderProbe Probe(Provider.model_tag());
  EXPECT_FALSE(Probe.budget(Profile.AIPreferences).Squeezed);
  EXPECT_TRUE(test::ai_error_codes().isEmpty());
  free_memory(3000);
  const PromptBudget Budget = Probe.budget(Profile.AIPreferences);
  EXPECT_TRUE(Budget.Squeezed);
  (void)Probe.budget(Profile.AIPreferences);
  // Both squeezed calls leave an entry; a repeat is not suppressed.
  EXPECT_EQ(test::ai_error_codes(),
            QStringList({qs("prompt_budget_squeezed:num_ctx=1024"), qs("prompt_budget_squeezed:num_ctx=1024")}));
}

TEST_F(SectionTest, TwoSectionsAtOnceDoNotInterfere) {
  Server.chat({ModelServerStandIn::chat_reply("We run reading clubs in Pune for girls who left school early.", 100)});
  QString A;
  QString B;
  // Each thread writes its own string, and both are joined before either is read.
  std::thread First([&] { A = generate(); });
  std::thread Second([&] { B = generate(); });
  First.join();
  Second.join();
  EXPECT_EQ(A, B);
  EXPECT_EQ(A, qs("We run reading clubs in Pune for girls who left school early."));
  // The shared counter must return to zero, or later calls would see requests that have already
  // ended.
  EXPECT_EQ(detail::requests_in_flight(), 0);
}

}  // namespace
}  // namespace qz
