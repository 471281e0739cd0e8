/*
 * Follows a passage through rewrite(): it is trimmed, measured and checked by the guard, then sent
 * with the rewrite prompts, and the reply is cleaned and tested before it is used. A reply that
 * fails on length, content or figures is dropped for the offline wording, with a log code that
 * names the reason and the mode. Accepted replies still pass through polish_wording(). Reply
 * cleaning and the comparison of numbers also have tests of their own that need no server.
 */
#include "services/ai/text_provider.h"

#include "core/ai_model_manager.h"
#include "services/ai/prompt_builder.h"
#include "services/ai/provider_fixture.h"
#include "services/ai/ngo_profile_ai.h"
#include "services/ai/proposal_ai.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

using namespace ai_text_provider;
using test::ModelServerStandIn;

QString qs(const char* S) { return QString::fromUtf8(S); }

// Text of exactly Count characters: a sentence of letters, ending in a full stop.
QString of_length(int Count) {
  QString Text = qs("We help families");
  while (Text.size() < Count - 1) Text += qs(" and more");
  // Cuts to Count - 1 and adds the stop, possibly in mid-word: for 12 the text is "We help fam"
  // and a full stop.
  Text = Text.left(Count - 1) + u'.';
  return Text;
}

class RewriteTest : public test::ProviderServerTest {};

TEST_F(RewriteTest, PassageLengthDecidesWhetherTheModelIsAsked) {
  struct Case {
    int Chars;
    bool AsksModel;
  };
  // Both limits are inclusive: passages of 12 to 4000 characters go to the model, and one
  // character outside either end keeps them offline.
  for (const Case C : {Case{11, false}, Case{12, true}, Case{4000, true}, Case{4001, false}}) {
    SCOPED_TRACE(C.Chars);
    Server.server().clear_requests();
    const QString Passage = of_length(C.Chars);
    // The reply repeats the passage, so its length and figures match and nothing is rejected on
    // those grounds.
    Server.chat({ModelServerStandIn::chat_reply(Passage.toStdString())});
    // The three added blanks test that length is taken after trimming. Counted with them, 11
    // characters would be 14 and reach the model, while 4000 would be 4003 and be refused.
    const QString Out = Provider.rewrite(qs("  ") + Passage + qs("\n"));
    EXPECT_EQ(Server.bodies().size(), C.AsksModel ? 1u : 0u);
    if (!C.AsksModel) {
      EXPECT_EQ(Out, proposal_ai::rewrite_wording(Passage));
    }
  }
  EXPECT_TRUE(test::ai_error_codes().isEmpty());
  EXPECT_EQ(Provider.rewrite(qs(" \n\t ")), proposal_ai::rewrite_wording(QString()));
}

TEST_F(RewriteTest, RequestCarriesTheRewritePromptsAndTheTemperatureFloor) {
  AIWritingPreferences Preferences;
  // High creativity leads to the 0.6 expected in the body below; default preferences give 0.4, as
  // the second request shows.
  Preferences.Creativity = qs("High");
  const QString Passage = qs("We help 1,200 families every year.");
  Server.chat({ModelServerStandIn::chat_reply("We support 1200 families each year.")});
  EXPECT_EQ(Provider.rewrite(Passage, qs("paraphrase"), Preferences),
            ngo_profile_ai::polish_wording(qs("We support 1200 families each year."), Preferences));
  EXPECT_EQ(Server.bodies().at(0),
            test::expected_chat_body(Provider.model_tag(), ai_prompt_builder::build_rewrite_system_prompt(),
                                     ai_prompt_builder::build_rewrite_prompt(qs("paraphrase"), Passage), 0.6, 700, 2048,
                                     "5m"));
  Server.chat({ModelServerStandIn::chat_reply("We support 1200 families each year.")});
  (void)Provider.rewrite(Passage);
  EXPECT_NE(Server.bodies().at(1).find("\"temperature\": 0.4"), std::string::npos);
}

TEST(RewriteCleaningTest, FencesHeadingsPreamblesAndQuotesGo) {
  struct Case {
    const char* Raw;
    const char* Clean;
  };
  // The first row needs the steps in order: the fence goes, then the preamble, and just then do
  // the quotes stand at the ends. A preamble is not recognised with a curly apostrophe in "Here's"
  // or with a line break before the colon. A heading mark has at most six signs, so one of seven
  // is left. Quotes at the two ends need not match, but a lone quote is kept.
  const std::vector<Case> Cases{
      {"```\nSure, here is the rewritten text: \u201CWe help 1,200 families.\u201D\n```", "We help 1,200 families."},
      {"Here is the text: We help.", "We help."},
      {"Here\u2019s the text: We help.", "Here\u2019s the text: We help."},
      {"Certainly, the passage reads as follows: We help.", "We help."},
      {"Sure\nthe passage: We help.", "Sure\nthe passage: We help."},
      {"####### Seven marks", "# Seven marks"},
      {"## Heading\nText\n### Other", "Heading\nText\nOther"},
      {"'We help.\u201D", "We help."},
      {"\"", "\""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Raw);
    EXPECT_EQ(test::ProviderProbe::postprocess_rewrite(qs(C.Raw)), qs(C.Clean));
  }
  // The colon must come within 80 characters of the opening word.
  const QString Within = qs("Sure") + QString(76, u'x') + qs(": We help.");
  // In Within the colon stands at index 4 + 76 = 80 and the preamble goes; here it stands at 4 +
  // 81 = 85, so the text stays whole.
  const QString Beyond = qs("Sure") + QString(81, u'x') + qs(": We help.");
  EXPECT_EQ(test::ProviderProbe::postprocess_rewrite(Within), qs("We help."));
  EXPECT_EQ(test::ProviderProbe::postprocess_rewrite(Beyond), Beyond);
}

TEST_F(RewriteTest, RepliesAreAcceptedOnlyWithinTheLengthRatio) {
  // With 100 characters the reply's length reads directly as the ratio: 40 is 0.40 and 250 is
  // 2.50, both still accepted.
  const QString Passage = of_length(100);
  struct Case {
    int ReplyChars;
    const char* Code;  // "" accepted
  };
  // The 11-character reply would have a ratio of 0.11 but gets the other code, so the minimum
  // length is tested before the ratio.
  const std::vector<Case> Cases{{39, "rewrite_rejected_length:rewrite:0.39"},
                                {40, ""},
                                {250, ""},
                                {251, "rewrite_rejected_length:rewrite:2.51"},
                                {11, "rewrite_rejected_empty_or_unsafe:rewrite"}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.ReplyChars);
    QFile::remove(ai_model_manager::LOG_FILE());
    const QString Reply = of_length(C.ReplyChars);
    Server.chat({ModelServerStandIn::chat_reply(Reply.toStdString())});
    const QString Out = Provider.rewrite(Passage);
    if (*C.Code) {
      EXPECT_EQ(Out, proposal_ai::rewrite_wording(Passage));
      EXPECT_EQ(test::ai_error_codes(), QStringList{qs(C.Code)});
    } else {
      EXPECT_EQ(Out, ngo_profile_ai::polish_wording(Reply));
      EXPECT_TRUE(test::ai_error_codes().isEmpty());
    }
  }
  // Too short whatever the passage: no ratio is worked out for an 11-character reply.
  QFile::remove(ai_model_manager::LOG_FILE());
  // Measured against 12 characters the ratio would be about 0.92, well inside the limits, and the
  // reply is still refused.
  Server.chat({ModelServerStandIn::chat_reply("Tiny reply.")});
  (void)Provider.rewrite(of_length(12));
  EXPECT_EQ(test::ai_error_codes(), QStringList{qs("rewrite_rejected_empty_or_unsafe:rewrite")});
}

TEST_F(RewriteTest, GuardAndFiguresSendThePassageOffline) {
  // The mode has a colon of its own and is appended to the log code as it stands.
  const QString Mode = qs("tone:Formal");
  const QString Passage = qs("In 2023 we trained 3 nurses and 1,200 mothers.");
  struct Case {
    const char* Reply;
    const char* Code;
  };
  // A figure written out as a word counts as changed, while a new order or a dropped thousands
  // comma does not. The third reply also lacks 1,200 yet is logged as unsafe, so the guard comes
  // before the comparison of figures.
  const std::vector<Case> Cases{
      {"In 2023 we trained three nurses and 1,200 mothers.", "rewrite_rejected_numbers_changed:tone:Formal"},
      {"We trained 1200 mothers and 3 nurses in 2023.", ""},
      {"In 2023 we trained 3 nurses about sexual health.", "rewrite_rejected_empty_or_unsafe:tone:Formal"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Reply);
    QFile::remove(ai_model_manager::LOG_FILE());
    Server.chat({ModelServerStandIn::chat_reply(C.Reply)});
    const QString Out = Provider.rewrite(Passage, Mode);
    EXPECT_EQ(Out, *C.Code ? proposal_ai::rewrite_wording(Passage, Mode) : ngo_profile_ai::polish_wording(qs(C.Reply)));
    EXPECT_EQ(test::ai_error_codes(), *C.Code ? QStringList{qs(C.Code)} : QStringList{});
  }

  // An unsafe passage is never sent; a failed request logs only its own line.
  Server.server().clear_requests();
  QFile::remove(ai_model_manager::LOG_FILE());
  EXPECT_EQ(Provider.rewrite(qs("A passage about pornography sites."), Mode),
            proposal_ai::rewrite_wording(qs("A passage about pornography sites."), Mode));
  EXPECT_TRUE(Server.bodies().empty());
  EXPECT_EQ(test::ai_error_codes(), QStringList{qs("guard_blocked_rewrite_input:tone:Formal")});
  QFile::remove(ai_model_manager::LOG_FILE());
  Server.chat({ModelServerStandIn::status(500)});
  EXPECT_EQ(Provider.rewrite(Passage), proposal_ai::rewrite_wording(Passage));
  // No rejection code follows, because there was no reply to judge.
  EXPECT_EQ(test::ai_error_codes(), QStringList{qs("chat_failed:http_status")});
}

TEST(NumericFingerprintTest, NumbersCompareByDigitsInAnyOrder) {
  struct Case {
    const char* Text;
    QStringList Expected;
  };
  // Commas between digits are dropped, so "1,5" equals "15", whereas a space splits a number in
  // two. A point stays inside a number but not at its end. The parts are sorted as text, which
  // puts "000" before "12", and digits of other scripts are kept as written.
  const std::vector<Case> Cases{
      {"1,200 families", {qs("1200")}},
      {"1200 families", {qs("1200")}},
      {"12 000", {qs("000"), qs("12")}},
      {"3.5 litres", {qs("3.5")}},
      {"in 2023.", {qs("2023")}},
      {"1,5", {qs("15")}},
      {"", {}},
      {"no numbers", {}},
      {"\u0967\u0968 Devanagari", {qs("\u0967\u0968")}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(numeric_fingerprint(qs(C.Text)), C.Expected);
  }
  // Repeated numbers are kept, so losing one of two equal figures is noticed. Sorting as text puts
  // "30" before "7".
  EXPECT_EQ(numeric_fingerprint(qs("7 of 30 and 30")), QStringList({qs("30"), qs("30"), qs("7")}));
  EXPECT_NE(numeric_fingerprint(qs("3 nurses")), numeric_fingerprint(qs("three nurses")));
  EXPECT_EQ(numeric_fingerprint(qs("3 nurses in 2023")), numeric_fingerprint(qs("in 2023, 3 nurses")));
}

TEST_F(RewriteTest, PolishNeverAsksTheModel) {
  const QString Clean = qs("We train teachers in two districts.");
  EXPECT_EQ(Provider.polish(Clean), Clean);
  // Looks at requests of every kind, not just chat, to show that polishing is done locally.
  EXPECT_TRUE(Server.server().requests().empty());
}

}  // namespace
}  // namespace qz
