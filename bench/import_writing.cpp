// Times the imported section writer's own work on the 33-page corpus proposal: every section the
// plan gives to the model written through a completion function that answers at once (so the
// figure is the writer's checks, fixes, lint and house rules per reply), then the whole-document
// check of the result. The PDF is read and planned once, outside the timing.
// Run by hand: build/bench/import_writing [FILE].
#include "bench_import.h"
#include "bench_support.h"
#include "services/import/writing/generation.h"
#include "services/import/writing/pipeline.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

using namespace qz;
namespace oc = import_output_check;

namespace {

// Visits a node first and then its children, depth first, so nested sections can be looked up as
// directly as top ones. The map holds addresses inside the outline: the outline must not be moved,
// copied over or changed while the map is in use. If two nodes share an id, the one visited later
// replaces the earlier one.
void collect(const OutlineNode& Node, std::map<QString, const OutlineNode*>& Nodes) {
  Nodes[Node.Id] = &Node;
  for (const OutlineNode& Child : Node.Children) collect(Child, Nodes);
}

// An instant model: a list for a list brief, otherwise two sentences from the profile's facts
// with the paragraph's own seed so that sections differ.
Complete instant_model(std::atomic<int>& Replies) {
  // The counter is captured by reference, so it has to outlive whatever holds the returned
  // function.
  return [&Replies](const QString&, const QString& User, int, double) -> std::optional<QString> {
    const int N = ++Replies;
    // The brief is recognised by this exact text, with no space after the colon; a brief spelled
    // in another way gets the prose answer.
    if (User.contains(QStringLiteral("\"format\":\"list\"")))
      return QStringLiteral("- We work through village education committees\n- Every child in our districts learns to read");
    const QStringList Words = bench::paragraph_words(N);
    // The reply's number picks the words, of which at most the first 20 are used.
    return QStringLiteral("We work through village education committees in Pune. ") + Words.mid(0, 20).join(u' ') +
           QStringLiteral(".");
  };
}

}  // namespace

int main(int argc, char** argv) {
  qz::bench::PrivateHome Home;
  QGuiApplication App(argc, argv);
  const QString Path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : bench::default_import_path();
  const std::optional<ImportedProposal> Loaded = bench::import_once(Path);
  if (!Loaded) return 1;

  // The canned replies repeat the mission, the approach and the district Pune from here, so a
  // change to these values needs the same change in instant_model if its replies are still to rest
  // on the profile's facts.
  NGOProfile Profile;
  Profile.NGOName = QStringLiteral("Asha Trust");
  Profile.Mission = QStringLiteral("Every child in our districts learns to read");
  Profile.ApproachDescription = QStringLiteral("We work through village education committees");
  Profile.Districts = {QStringLiteral("Pune"), QStringLiteral("Nashik")};
  const OrgOutline Org = build_org_outline(OrgContext{Profile});
  ImportAnalysis Analysis;
  Analysis.Imported = *Loaded;
  // The order matters: the outline is built from the imported blocks after promotion, and the
  // classification takes that outline.
  Analysis.IsShortLinesPromoted = import_template::promote_short_lines_to_headings(Analysis.Imported.Blocks);
  Analysis.Outline = import_outline::build_source_outline(Analysis.Imported);
  Analysis.Classification = import_template::classify_import_document(Analysis.Outline, Analysis.Imported.FormFields);
  const PreparedImport Prepared = import_pipeline::prepare_import(Analysis, QStringLiteral("proposal"), Org, Profile);
  std::map<QString, const OutlineNode*> Nodes;
  for (const OutlineNode& Section : Analysis.Outline.Sections) collect(Section, Nodes);
  std::vector<const PlanItem*> Work;
  // Keeps the plan's order and leaves out items whose id has no node in the outline; without that
  // test, Nodes.at in the timed loop could throw. The pointers lead into Prepared, which has to
  // stay unchanged through all the runs.
  for (const PlanItem& Item : Prepared.Plan.Items)
    if (Item.Action == QLatin1String(import_plan::ACTION_FILL_AI) && Nodes.count(Item.SourceId)) Work.push_back(&Item);

  QStringList FactTexts;
  for (const auto& [Key, Value] : Org.AllFacts) FactTexts << Value;
  const AllowedFacts Allowed = import_fact_check::build_allowed_facts(FactTexts);
  // Made once, ahead of the timing, and shared by each run's writer.
  const auto Hashes = std::make_shared<const QSet<quint64>>(Analysis.Outline.SourceShingleHashes);
  const std::vector<oc::SectionExpectation> Expectations =
      oc::expectations_from_plan(Prepared.Plan, Prepared.Requirements, oc::slotted_ids(Prepared.Build.Slots));
  // Takes in every item of the plan, not just those in Work.
  QStringList HeadingOrder;
  for (const PlanItem& Item : Prepared.Plan.Items) HeadingOrder << Item.SourceId;

  std::vector<double> PerReply, CheckTimes;
  int Replies = 0;
  size_t Problems = 0;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    // Declared before the writer because the writer's completion function refers to it; locals are
    // destroyed in reverse order, so the counter goes last. Both are new in each run, so no run
    // begins with what an earlier writer gathered.
    std::atomic<int> Count{0};
    import_generation::ImportSectionWriter Writer(instant_model(Count), Allowed, Analysis.Outline.ForeignNames, Hashes,
                                                  std::nullopt, {}, QString(), Profile.NGOName);
    oc::SectionLines Written;
    const auto Start = std::chrono::steady_clock::now();
    for (const PlanItem* Item : Work) {
      const import_generation::SectionResult R = Writer.write_from_pattern(*Item, *Nodes.at(Item->SourceId));
      QStringList Paragraphs;
      for (const auto& Block : R.Blocks)
        if (!Block.IsEmpty) Paragraphs << Block.Text;
      // A section whose blocks are all empty still gets its entry, with no paragraphs.
      Written.emplace_back(R.SourceId, Paragraphs);
    }
    // Divides by replies, not by sections: 300 ms for 40 sections that took 60 replies gives 5 ms.
    // With no reply at all the divisor is 1, which avoids a division by zero.
    PerReply.push_back(bench::ms_since(Start) / std::max(1, Count.load()));
    Replies = Count.load();

    oc::DocumentInputs Inputs;
    Inputs.ForeignNames = Analysis.Outline.ForeignNames;
    Inputs.SourceHashes = *Hashes;
    Inputs.Allowed = &Allowed;
    Inputs.OrgName = Profile.NGOName;
    Inputs.Meaning = Writer.Meaning;
    // A point on the monotonic clock, set anew in each run; one set before the loop would be
    // partly used up by the earlier runs.
    Inputs.Deadline = oc::monotonic_s() + oc::CHECK_TIME_LIMIT_S;
    const auto CheckStart = std::chrono::steady_clock::now();
    const oc::DocumentCheck Check = oc::check_written_document(Written, Expectations, HeadingOrder, Inputs);
    CheckTimes.push_back(bench::ms_since(CheckStart));
    Problems = Check.Problems.size();
  }
  // The times are medians, but the counts of replies and problems are those of the last run. The
  // aims are only printed: a slower result still exits with 0.
  std::printf("writing %s (%zu sections, %d replies): median %.2f ms per reply over %d runs (aim < 20 ms)\n",
              qPrintable(QFileInfo(Path).fileName()), Work.size(), Replies, bench::median(PerReply), bench::RUNS);
  std::printf("whole-document check (%zu expectations, %zu with problems): median %.1f ms (aim < 1000 ms)\n",
              Expectations.size(), Problems, bench::median(CheckTimes));
  return 0;
}
