/*
 * Checks which provider the factory returns, then what the offline provider and the house rules do
 * to a text. create() looks at the preference first, then at the readiness of the manager, then at
 * free memory, and asks for the installed models when memory is too low for the larger one.
 * FactoryTest replaces the outside parts through process-wide hooks: the readiness check, the
 * machine readings, the server settings and the transport. These outlive a single test, so SetUp
 * installs them and TearDown puts them back. The later tests need no server and compare texts
 * directly.
 */
#include "services/ai/text_provider.h"

#include "core/config.h"
#include "core/ai_model_manager.h"
#include "services/ai/provider_fixture.h"
#include "services/rules/house_rules.h"
#include "support/http_stand_in.h"
#include "support/model_server_stand_in.h"
#include "support/proposal_ai_fixture.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>

namespace qz {
namespace {

using namespace ai_text_provider;
using ai_model_manager::MODEL_TAG_LARGE;
using ai_model_manager::MODEL_TAG_SMALL;
using test::StandInReply;

QString qs(const char* S) { return QString::fromUtf8(S); }

// Tells the providers apart by their concrete class. A null pointer also gives "offline", so a
// test that cares must check for null separately.
QString tag_of(const std::unique_ptr<AiTextProvider>& Provider) {
  const auto* Model = dynamic_cast<const QwenTextProvider*>(Provider.get());
  return Model != nullptr ? Model->model_tag() : qs("offline");
}

// The factory over a manager of the given model, a readiness check that answers as told and
// counts its calls, and the installed models listed by a stand-in of the server's /api/tags.
class FactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QFile::remove(ai_model_manager::LOG_FILE());
    ai_model_manager::set_server_settings({QString::fromStdString(Tags.base_url()), 3, 0.05, 2});
    installed({MODEL_TAG_LARGE, MODEL_TAG_SMALL});
    // The lambda reads Manager and State when it is called, not when it is installed. A test can
    // therefore change State or swap the manager through on() without installing it again.
    detail::set_readiness_check([this](AiModelManager& Asked) {
      // The factory must ask about the manager named in the transport, not about one of its own.
      EXPECT_EQ(&Asked, Manager.get());
      ++Checks;
      return State;
    });
    on(MODEL_TAG_LARGE);
    free_memory(8000);
  }
  void TearDown() override {
    // The check holds a pointer to this fixture and has to be gone before the fixture is
    // destroyed. The transport is cleared before the manager shuts down for a similar reason: it
    // was given the manager's address.
    detail::set_readiness_check({});
    set_transport({});
    ai_model_manager::set_machine_readings({});
    ai_model_manager::set_server_settings({});
    Manager->shutdown();
  }
  void on(const char* Tag) {
    // The old manager is shut down before it is replaced, and the transport is then set again
    // because it was given the old one's address.
    if (Manager) Manager->shutdown();
    Manager = std::make_unique<AiModelManager>(qs(Tag));
    set_transport({qs("http://127.0.0.1:9"), 1, 1, Manager.get()});
  }
  void installed(const std::vector<std::string>& Names) {
    std::string Body = R"({"models":[)";
    // Joins the names into the server's list format: names a and b give
    // {"models":[{"name":"a"},{"name":"b"}]}, with a comma before each entry but the first.
    for (std::size_t I = 0; I < Names.size(); ++I) Body += (I ? "," : "") + std::string(R"({"name":")") + Names[I] + "\"}";
    Tags.route("GET", "/api/tags", StandInReply::json(Body + "]}"));
  }
  static void free_memory(std::optional<qint64> Mb) {
    // The other two readings stay fixed, so free memory is the one value that differs between
    // cases. Mb is captured by value because the callable is used after this function has
    // returned; an empty value stands for memory that cannot be measured.
    ai_model_manager::set_machine_readings({[] { return std::optional<qint64>(16384); }, [Mb] { return Mb; },
                                            [] { return std::optional<qint64>(50000); }});
  }
  int tag_requests() const {
    int Count = 0;
    for (const auto& Request : Tags.requests()) Count += Request.Path == "/api/tags";
    return Count;
  }
  static AppConfig config(bool UseSlm) {
    // The override is made on a loaded copy and is not saved, so the stored preferences stay as
    // they are.
    AppConfig Config = AppConfig::load();
    Config.use_slm = UseSlm;
    return Config;
  }

  // Members are destroyed in reverse order, so the manager goes before the server that its
  // settings point to.
  test::StandInServer Tags;
  std::unique_ptr<AiModelManager> Manager;
  // What the readiness check answers. It starts as READY so that a test reaches the model path
  // unless it says otherwise.
  AiModelState State = AiModelState::READY;
  int Checks = 0;
};

TEST_F(FactoryTest, ModelSwitchedOffNeverAsksTheManager) {
  EXPECT_EQ(tag_of(AiTextProviderFactory::create(config(false))), qs("offline"));
  EXPECT_EQ(Checks, 0);
  EXPECT_EQ(tag_requests(), 0);

  // Without an argument the stored preferences are read afresh on every call.
  AppConfig Stored = AppConfig::load();
  Stored.use_slm = false;
  Stored.save();
  EXPECT_EQ(tag_of(AiTextProviderFactory::create()), qs("offline"));
  EXPECT_EQ(Checks, 0);
  // The same call now takes the other branch because of the saved file alone, and the count of
  // checks goes from 0 to 1.
  Stored.use_slm = true;
  Stored.save();
  EXPECT_EQ(tag_of(AiTextProviderFactory::create()), qs(MODEL_TAG_LARGE));
  EXPECT_EQ(Checks, 1);
}

TEST_F(FactoryTest, EveryStateButReadyGivesTheOfflineProvider) {
  for (const AiModelState Each : ai_model_manager::ALL_STATES()) {
    SCOPED_TRACE(ai_model_manager::state_value(Each).toStdString());
    State = Each;
    const auto Provider = AiTextProviderFactory::create(config(true));
    EXPECT_EQ(tag_of(Provider), Each == AiModelState::READY ? qs(MODEL_TAG_LARGE) : qs("offline"));
    // Needed beside the line above, since tag_of() would report a null pointer as "offline" too.
    EXPECT_NE(Provider, nullptr);
  }
  // A model that is not ready is no error: the offline provider is chosen without a log line.
  EXPECT_TRUE(test::ai_error_codes().isEmpty());
}

TEST_F(FactoryTest, LowFreeMemoryMovesTheBatchOffTheLargerModel) {
  struct Case {
    const char* Name;
    const char* InUse;
    std::optional<qint64> FreeMb;
    std::vector<std::string> Installed;
    const char* Expected;
    const char* Logged;  // "" for nothing
    // Whether the installed models are looked up. That happens when the larger model is in use and
    // memory is short, because just then the smaller one must be known to exist.
    bool AsksTags;
  };
  // The floor is 3200 MB and belongs to the allowed side: 3199 moves the batch away, 3200 does
  // not. Memory that cannot be measured counts as enough. With the smaller model already in use,
  // 2300 MB changes nothing and asks nothing.
  const std::vector<Case> Cases{
      {"one below the floor, smaller model installed", MODEL_TAG_LARGE, 3199, {MODEL_TAG_LARGE, MODEL_TAG_SMALL},
       MODEL_TAG_SMALL, "batch_on_small_model:low_free_ram", true},
      {"one below the floor, smaller model missing", MODEL_TAG_LARGE, 3199, {MODEL_TAG_LARGE}, "offline",
       "batch_offline:low_free_ram", true},
      {"exactly at the floor", MODEL_TAG_LARGE, 3200, {MODEL_TAG_LARGE, MODEL_TAG_SMALL}, MODEL_TAG_LARGE, "", false},
      {"memory that cannot be measured", MODEL_TAG_LARGE, std::nullopt, {MODEL_TAG_LARGE}, MODEL_TAG_LARGE, "", false},
      {"smaller model in use, little memory", MODEL_TAG_SMALL, 2300, {MODEL_TAG_SMALL}, MODEL_TAG_SMALL, "", false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    QFile::remove(ai_model_manager::LOG_FILE());
    // The request count below is exact, so the requests of the earlier cases must go.
    Tags.clear_requests();
    on(C.InUse);
    installed(C.Installed);
    free_memory(C.FreeMb);
    EXPECT_EQ(tag_of(AiTextProviderFactory::create(config(true))), qs(C.Expected));
    EXPECT_EQ(test::ai_error_codes(), *C.Logged ? QStringList{qs(C.Logged)} : QStringList{});
    EXPECT_EQ(tag_requests(), C.AsksTags ? 1 : 0);
    // The switch holds for that one provider: the manager keeps its model.
    EXPECT_EQ(Manager->model_tag(), qs(C.InUse));
  }
}

TEST_F(FactoryTest, EveryCallMakesANewProviderAfterItsOwnCheck) {
  const auto First = AiTextProviderFactory::create(config(true));
  // First is still alive at this point, so the second provider cannot be given the same address by
  // chance and the comparison means something.
  const auto Second = AiTextProviderFactory::create(config(true));
  EXPECT_NE(First.get(), Second.get());
  EXPECT_EQ(Checks, 2);
}

TEST_F(FactoryTest, RealReadinessCheckStartsTheServerAndSettlesTheModel) {
  // No stand-in check: the manager finds the server's executable, starts it and lists its models.
  detail::set_readiness_check({});
  test::OllamaStandIn Ollama;
  // The models are set before create() runs, since the real check lists them as part of starting
  // up.
  Ollama.set_models({qs(MODEL_TAG_LARGE), qs(MODEL_TAG_SMALL)});
  ai_model_manager::set_server_settings({Ollama.base_url(), 5, 0.05, 2});
  // One below the floor, so the same call also goes through the lookup for the smaller model.
  free_memory(3199);
  EXPECT_EQ(tag_of(AiTextProviderFactory::create(config(true))), qs(MODEL_TAG_SMALL));
  EXPECT_EQ(Manager->state(), AiModelState::READY);
  EXPECT_EQ(Ollama.record(qs("starts")).count(QLatin1Char('\n')), 1);
  EXPECT_EQ(test::ai_error_codes(), QStringList{qs("batch_on_small_model:low_free_ram")});
  // Ollama is a local object and is gone by the time TearDown runs, so the manager is shut down
  // while the server still exists. TearDown then calls shutdown() a second time.
  Manager->shutdown();
}

// Every offline section is padded from one pool of paragraphs; what another section of the same
// document already says is not said again, except a line's first sentence, which always stays.
TEST(OfflineProviderTest, SentencesOfTheOtherSectionsAreNotRepeated) {
  OfflineTextProvider Offline;
  const NGOProfile Profile = test::full_profile();
  const GrantCall Call = test::full_call();
  const QString Summary = Offline.generate_section(qs("Executive Summary"), Profile, Call);
  const QStringList Said = proposal_house_rules::split_sentences(Summary);
  const auto repeats = [&](const QString& Text) {
    int Count = 0;
    for (const QString& Line : Text.split(u'\n')) {
      const QStringList Sentences = proposal_house_rules::split_sentences(Line);
      // Starts at 1 to leave out the first sentence of the line, which may repeat: of "A. B. C."
      // just B and C are compared.
      for (qsizetype I = 1; I < Sentences.size(); ++I)
        Count += std::any_of(Said.begin(), Said.end(), [&](const QString& Before) {
          return proposal_house_rules::is_near_duplicate(Sentences[I], Before);
        });
    }
    return Count;
  };
  for (const QString& Section : {qs("Beneficiaries"), qs("Sustainability")}) {
    const QString Alone = Offline.generate_section(Section, Profile, Call);
    // The last argument carries the text of the other sections, here the summary.
    const QString After = Offline.generate_section(Section, Profile, Call, false, QString(), {Summary});
    // Guards the next check: if the section repeated nothing on its own, a count of zero
    // afterwards would prove nothing.
    EXPECT_GT(repeats(Alone), 0) << Section.toStdString();
    EXPECT_EQ(repeats(After), 0) << Section.toStdString();
    EXPECT_LT(After.size(), Alone.size());
  }
}

// The letter names the organisation once in its body and signs with its name, not "Our organisation".
TEST(OfflineProviderTest, ACoverLetterIsSignedWithTheOrganisationsName) {
  const NGOProfile Profile = test::full_profile();
  const QString Letter = OfflineTextProvider().generate_section(qs("Cover Letter"), Profile, test::full_call());
  const qsizetype SignOff = Letter.indexOf(qs("Sincerely,\n"));
  // Fails both when the sign-off is missing (-1) and when no body comes before it (0), so the
  // slices below are meaningful.
  ASSERT_GT(SignOff, 0) << Letter.toStdString();
  EXPECT_TRUE(Letter.mid(SignOff).startsWith(qs("Sincerely,\n") + Profile.NGOName + u'\n')) << Letter.toStdString();
  EXPECT_TRUE(Letter.mid(SignOff).contains(Profile.Email));
  EXPECT_FALSE(Letter.contains(qs("Our organisation")));
  // Counts in the part above the sign-off, so the signature does not add to the number.
  EXPECT_EQ(proposal_house_rules::count_name_mentions(Letter.left(SignOff), Profile.NGOName), 1);
  // In a section that is no letter the rule holds on every line.
  const QString Plain = Profile.NGOName + qs(" runs clinics.\n\nSincerely,\n") + Profile.NGOName;
  EXPECT_EQ(proposal_house_rules::count_name_mentions(with_house_rules(Plain, Profile, qs("Methodology")),
                                                      Profile.NGOName),
            1);
  // Plain has the name twice, in the body and under the sign-off. The letter keeps both, while the
  // other section above keeps one.
  EXPECT_EQ(proposal_house_rules::count_name_mentions(with_house_rules(Plain, Profile, qs("Cover Letter")),
                                                      Profile.NGOName),
            2);
}

TEST(OfflineProviderTest, RegenerateAndSkillTextChangeNothing) {
  OfflineTextProvider Offline;
  const NGOProfile Profile = test::full_profile();
  const GrantCall Call = test::full_call();
  const QString Plain = Offline.generate_section(qs("Executive Summary"), Profile, Call);
  EXPECT_FALSE(Plain.isEmpty());
  EXPECT_EQ(Offline.generate_section(qs("Executive Summary"), Profile, Call, true), Plain);
  EXPECT_EQ(Offline.generate_section(qs("Executive Summary"), Profile, Call, false, qs("Keep the imported wording.")),
            Plain);
  // The section has already been through the house rules, so applying them again must change
  // nothing.
  EXPECT_EQ(Plain, with_house_rules(Plain, Profile, qs("Executive Summary")));

  // The offline provider has no model to ask: completion and embedding are absent, and end_batch()
  // has no error to report.
  EXPECT_EQ(Offline.complete(qs("s"), qs("u"), 10), std::nullopt);
  EXPECT_EQ(Offline.embed({qs("a sentence")}), std::nullopt);
  EXPECT_EQ(Offline.end_batch(), std::nullopt);
  Offline.warm_up();
  EXPECT_EQ(Offline.polish(qs("We train teachers.")), qs("We train teachers."));
  EXPECT_EQ(Offline.rewrite(qs("   ")), QString());
}

TEST(WithHouseRulesTest, BlankTextComesBackAsItWas) {
  NGOProfile Profile = test::full_profile();
  for (const QString& Blank : {QString(), qs(""), qs(" \n\t ")}) {
    const QString Out = with_house_rules(Blank, Profile, qs("Executive Summary"));
    EXPECT_EQ(Out, Blank);
    // QString treats a null and an empty string as equal, so the comparison above cannot tell
    // whether a null string stayed null.
    EXPECT_EQ(Out.isNull(), Blank.isNull());
  }
}

TEST(WithHouseRulesTest, ClosingGoesContactsAreFilledAndLaterMentionsBecomeWe) {
  NGOProfile Profile = test::full_profile();
  // The name occurs three times: the first stays, the second becomes "we", and the third goes
  // together with its closing sentence.
  const QString Text = qs(
      "Asha Trust runs reading clubs in Pune. Asha Trust trains volunteers every month. "
      "Write to us at [Email Address].\n\nIn conclusion, Asha Trust is ready to begin.");
  const QString Out = with_house_rules(Text, Profile, qs("Project Description"));
  EXPECT_TRUE(Out.startsWith(qs("Asha Trust runs reading clubs in Pune.")));
  EXPECT_EQ(Out.count(qs("Asha Trust")), 1);
  EXPECT_TRUE(Out.contains(qs("info@asha.org")));
  EXPECT_FALSE(Out.contains(qs("In conclusion")));
  EXPECT_FALSE(Out.contains(u'['));

  // Without a name the rules still run: the closing and the placeholder go, nothing is renamed.
  Profile.NGOName.clear();
  const QString Nameless = with_house_rules(Text, Profile, qs("Project Description"));
  // Three mentions less the one in the removed closing leaves two, which shows that the whole
  // sentence goes and not just its opening words.
  EXPECT_EQ(Nameless.count(qs("Asha Trust")), 2);
  EXPECT_FALSE(Nameless.contains(qs("In conclusion")));
  EXPECT_FALSE(Nameless.contains(u'['));
}

}  // namespace
}  // namespace qz
