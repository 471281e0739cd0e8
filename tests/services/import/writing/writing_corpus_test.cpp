// A real proposal imported, planned and written section by section on four worker threads
// through the model server's stand-in, then judged as a whole document.
#include <gtest/gtest.h>

#include <QThread>

#include <nlohmann/json.hpp>

#include <atomic>
#include <map>

#include "core/guarded.h"
#include "services/ai/provider_fixture.h"
#include "services/import/writing/generation.h"
#include "services/import/writing/pipeline.h"
#include "services/rules/sentence_meaning.h"
#include "support/proposal_ai_fixture.h"
#include "support/temp_dir.h"

namespace qz {
namespace {

using namespace import_generation;
namespace oc = import_output_check;
using test::ModelServerStandIn;

enum class Script { Good, Invented, Meta, Silent };

// Walks the tree depth first, storing a parent before its children, so the node visited last wins
// if an id occurs twice. The map holds pointers into the outline, which must therefore outlive it
// and stay unmodified.
void collect(const OutlineNode& Node, std::map<QString, const OutlineNode*>& Nodes) {
  Nodes[Node.Id] = &Node;
  for (const OutlineNode& Child : Node.Children) collect(Child, Nodes);
}

// The section named in a request's brief and whether it asks for a list.
std::pair<QString, bool> brief_of(const std::string& Body) {
  // The brief is taken from the last line of the second message, so this works only while the
  // prompt ends with its JSON on a single line.
  const auto Request = nlohmann::ordered_json::parse(Body);
  const QString User = QString::fromStdString(Request["messages"][1]["content"].get<std::string>());
  const auto Brief = nlohmann::ordered_json::parse(User.split(u'\n').last().toStdString());
  // A brief without "write", or without a "format" in it, counts as a request for prose.
  const bool IsList = Brief.contains("write") && Brief["write"].value("format", std::string()) == "list";
  return {QString::fromStdString(Brief["section"].get<std::string>()), IsList};
}

// One vector per text, the same for the same text, far apart for different ones.
std::vector<std::vector<double>> vectors_for(const nlohmann::ordered_json& Texts) {
  std::vector<std::vector<double>> Vectors;
  for (const auto& Text : Texts) {
    // Each vector has a single 1.0 at the text's hash modulo 16. Equal texts thus have cosine
    // similarity 1, and texts landing on different positions have 0.
    std::vector<double> V(16, 0.0);
    V[std::hash<std::string>{}(Text.get<std::string>()) % 16] = 1.0;
    Vectors.push_back(V);
  }
  return Vectors;
}

class ImportWritingCorpus : public test::ProviderServerTest {};

TEST_F(ImportWritingCorpus, FourWorkersWriteTheTenPageProposalAndTheDocumentCheckNamesTheFaults) {
  ImportAnalysis Analysis = import_pipeline::analyse_import(test::corpus_path("pdf/ogrants_barker_michelle_2021_sloan.pdf"));
  const NGOProfile Profile = test::full_profile();
  const OrgOutline Org = build_org_outline(OrgContext{Profile});
  const PreparedImport Prepared = import_pipeline::prepare_import(Analysis, QStringLiteral("proposal"), Org, Profile);
  std::map<QString, const OutlineNode*> Nodes;
  for (const OutlineNode& Section : Analysis.Outline.Sections) collect(Section, Nodes);

  // These pointers lead into Prepared.Plan.Items, so the plan must not change while workers or
  // checks use them.
  std::vector<const PlanItem*> Work;
  std::map<QString, Script> Scripts;
  for (const PlanItem& Item : Prepared.Plan.Items) {
    // Leaving out items without an outline node here is what lets the workers call Nodes.at
    // without it throwing.
    if (Item.Action != QLatin1String(import_plan::ACTION_FILL_AI) || !Nodes.count(Item.SourceId)) continue;
    // Keyed by heading because a request's brief names its section that way, not by id. The size
    // is read before the push, so the first item gets script 0, the fifth 0 again. A repeated
    // heading would replace the earlier script.
    Scripts[Nodes.at(Item.SourceId)->Heading] = Script(int(Work.size() % 4));
    Work.push_back(&Item);
  }
  // With four items every script is given out at least once.
  ASSERT_GE(Work.size(), 4u);

  const QString Good = QStringLiteral("We work through village education committees in Pune and Nashik.");
  const QString GoodList =
      QStringLiteral("- We work through village education committees\n- Every child in our districts learns to read");
  // Scripts is filled before any worker starts and only read from then on, so the handler needs no
  // lock for it.
  Server.server().route("POST", "/api/chat", [&](const test::RecordedRequest& Request) {
    const auto [Section, IsList] = brief_of(Request.Body);
    const auto Found = Scripts.find(Section);
    const Script Kind = Found == Scripts.end() ? Script::Good : Found->second;
    const QString Text = IsList ? GoodList : Good;
    switch (Kind) {
      case Script::Silent:
        return ModelServerStandIn::status(500);
      case Script::Invented:
        // The invented claim is appended to otherwise good text, as its own sentence or list item,
        // so the test can tell removal of that claim from acceptance of the whole reply.
        return ModelServerStandIn::chat_reply(
            QString(Text + (IsList ? u"\n- We trained 9000 teachers in 2011" : u" We trained 9000 teachers in 2011."))
                .toStdString());
      case Script::Meta:
        return ModelServerStandIn::chat_reply("As an AI language model, I think we work with village committees.");
      case Script::Good:
        break;
    }
    return ModelServerStandIn::chat_reply(Text.toStdString());
  });
  std::atomic<int> EmbedCalls{0};
  Server.server().route("POST", "/api/embed", [&EmbedCalls](const test::RecordedRequest& Request) {
    ++EmbedCalls;
    return ModelServerStandIn::embeddings(vectors_for(nlohmann::ordered_json::parse(Request.Body)["input"]));
  });

  QStringList FactTexts;
  for (const auto& [Key, Value] : Org.AllFacts) FactTexts << Value;
  // The checker embeds through the same provider, so its calls arrive at the route above and are
  // counted. The writer and the document check at the end share it.
  auto Meaning = MeaningCheckerFactory::create([this](const QStringList& Texts) { return Provider.embed(Texts); });
  const AllowedFacts Allowed = import_fact_check::build_allowed_facts(FactTexts);
  // One writer serves all four threads, so write_from_pattern has to stand being called
  // concurrently.
  ImportSectionWriter Writer(Complete([this](const QString& S, const QString& U, int N, double T) {
                               return Provider.complete(S, U, N, T);
                             }),
                             Allowed, Analysis.Outline.ForeignNames,
                             std::make_shared<const QSet<quint64>>(Analysis.Outline.SourceShingleHashes), std::nullopt,
                             {}, QString(), Profile.NGOName, Meaning);

  // Sized before the threads start: each worker assigns to its own element and the vector never
  // reallocates under them.
  std::vector<SectionResult> Results(Work.size(), SectionResult{QString()});
  std::atomic<size_t> Next{0};
  std::vector<std::unique_ptr<QThread>> Workers;
  for (int I = 0; I < 4; ++I) {
    Workers.emplace_back(QThread::create([&] {
      guarded(QStringLiteral("section_worker"), [&] {
        // Next++ yields the old value atomically, so no index goes to two workers. With five
        // items, indices 0 to 4 are each taken once, and a worker that draws 5 or more stops.
        for (size_t At = Next++; At < Work.size(); At = Next++)
          Results[At] = Writer.write_from_pattern(*Work[At], *Nodes.at(Work[At]->SourceId));
      });
    }));
    Workers.back()->start();
  }
  // Results may be read only after every thread has finished; the wait also makes the workers'
  // writes visible here.
  for (auto& Worker : Workers) ASSERT_TRUE(Worker->wait(120000));

  oc::SectionLines Written;
  QStringList Silent;
  for (size_t I = 0; I < Work.size(); ++I) {
    const SectionResult& R = Results[I];
    const Script Kind = Script(int(I % 4));
    SCOPED_TRACE(R.SourceId.toStdString() + " " + std::to_string(int(Kind)) + " " + R.Reason.toStdString());
    EXPECT_EQ(R.SourceId, Work[I]->SourceId);
    EXPECT_FALSE(R.Blocks.empty());
    EXPECT_FALSE(R.Marker.isEmpty());
    QStringList Paragraphs;
    for (const GeneratedBlock& Block : R.Blocks)
      if (!Block.IsEmpty) Paragraphs << Block.Text;
    // A section gets its entry even when it has no paragraphs left, and the entries follow the
    // plan's order, whichever worker finished first.
    Written.emplace_back(R.SourceId, Paragraphs);
    switch (Kind) {
      case Script::Silent:
        Silent << R.SourceId;
        EXPECT_TRUE(R.IsModelUnavailable);
        EXPECT_EQ(R.Marker, QStringLiteral("EMPTY"));
        EXPECT_EQ(R.Reason, QStringLiteral("Waiting for the AI model"));
        break;
      case Script::Invented:
        EXPECT_EQ(R.Marker, QStringLiteral("REVIEW"));
        EXPECT_TRUE(R.Reason.contains(QStringLiteral("Some sentences were removed because they contained facts")));
        EXPECT_FALSE(R.Text().contains(QStringLiteral("9000")));
        break;
      case Script::Meta:
        EXPECT_FALSE(R.Text().contains(QStringLiteral("As an AI")));
        // A reply that talks about being a model may end in fallback wording, noted in the reason,
        // or in an empty section; either is accepted.
        EXPECT_TRUE(R.Reason.contains(FALLBACK_NOTE()) || R.Marker == QStringLiteral("EMPTY"));
        break;
      case Script::Good:
        EXPECT_FALSE(R.IsModelUnavailable);
        EXPECT_FALSE(R.Reason.contains(QStringLiteral("removed")));
        EXPECT_TRUE(R.Text().contains(QStringLiteral("village education committees")));
        break;
    }
  }
  EXPECT_GT(EmbedCalls.load(), 0);

  // The written document as the editor would hold it, judged against the plan as prepared.
  const std::vector<oc::SectionExpectation> Expectations =
      oc::expectations_from_plan(Prepared.Plan, Prepared.Requirements, oc::slotted_ids(Prepared.Build.Slots));
  // The order covers all plan items, including those the model was never asked to write.
  QStringList HeadingOrder;
  for (const PlanItem& Item : Prepared.Plan.Items) HeadingOrder << Item.SourceId;
  oc::DocumentInputs Inputs;
  Inputs.ForeignNames = Analysis.Outline.ForeignNames;
  Inputs.SourceHashes = Analysis.Outline.SourceShingleHashes;
  // Only the address is stored, so Allowed must live until the check has returned.
  Inputs.Allowed = &Allowed;
  Inputs.OrgName = Profile.NGOName;
  Inputs.Meaning = Meaning;
  // The deadline is a point on the monotonic clock, not a duration, and so is set right before the
  // check.
  Inputs.Deadline = oc::monotonic_s() + oc::CHECK_TIME_LIMIT_S;
  const oc::DocumentCheck Check = oc::check_written_document(Written, Expectations, HeadingOrder, Inputs);
  EXPECT_FALSE(Check.IsTimedOut);
  EXPECT_FALSE(Check.IsPassed());
  for (const oc::SectionExpectation& E : Expectations) {
    if (!Silent.contains(E.SourceId)) continue;
    const QStringList* Problems = oc::find_lines(Check.Problems, E.SourceId);
    if (E.IsExpectedText) {
      ASSERT_NE(Problems, nullptr) << E.SourceId.toStdString();
      // Comparing the whole list shows that a silent section is reported as missing and for
      // nothing else.
      EXPECT_EQ(*Problems, QStringList{oc::P_MISSING.toString()});
    }
  }
  // The same paragraph in many sections: every later one repeats an earlier sentence; nothing the
  // writer kept names the source organisation or copies its wording.
  int Repeats = 0;
  for (const auto& [Id, Problems] : Check.Problems) {
    // The bool adds 0 or 1, so a section counts once however many of its sentences repeat.
    Repeats += Problems.contains(oc::P_REPEATS_EARLIER.toString());
    EXPECT_FALSE(Problems.contains(oc::P_FOREIGN.toString())) << Id.toStdString();
    EXPECT_FALSE(Problems.contains(oc::P_COPY.toString())) << Id.toStdString();
  }
  // Silent sections have nothing to repeat, and two more are allowed for, such as the first to use
  // a wording. With eight items, two of them silent, at least 8 - 2 - 2 = 4 must be reported.
  EXPECT_GE(Repeats, int(Work.size() - Silent.size()) - 2);
}

}  // namespace
}  // namespace qz
