// The attempt loop, the shared state of one writing pass and the writer on several threads.
#include <gtest/gtest.h>

#include <QThread>

#include <memory>
#include <thread>

#include "core/guarded.h"
#include "services/import/writer_fixtures.h"
#include "services/rules/sentence_meaning.h"

namespace qz {
namespace {

using namespace import_generation;
using test::ScriptedCompletion;
using test::WriterProbe;

QString qs(const char* S) { return QString::fromUtf8(S); }

const QString Clean = qs("We support 450 families in Ranchi with clean water every single day.");
// The first sentence equals the text above and holds up, while 9000 is not among the
// organisation's facts. The check can therefore remove the second sentence and keep the first.
const QString Invented =
    qs("We support 450 families in Ranchi with clean water every single day. We reached 9000 more homes last year.");
// Without its full stop the draft gets a soft line, so it can be kept but is still worth another
// attempt.
const QString Unfinished = qs("We support 450 families in Ranchi with clean water every single day");
const QString Meta = qs("Here is the paragraph. We support 450 families in Ranchi with clean water.");

// FailedSeen gets one entry each time a prompt is built, so its size is also the number of
// attempts that were begun.
struct LoopRun {
  std::vector<QStringList> FailedSeen;
  WriterProbe::Written Out;
};

// One piece written through the loop: the prompt records what it was asked to fix.
LoopRun run_loop(WriterProbe& Writer) {
  LoopRun Run;
  // The lambda writes into Run by reference, which works because write_one uses it only while this
  // function is running.
  const WriterProbe::PromptFn Prompt = [&Run](const QStringList& Failed) {
    Run.FailedSeen.push_back(Failed);
    return PromptTriple{qs("system"), qs("user ") + Failed.join(u'|'), 200};
  };
  const WriterProbe::CheckFn Check = [&Writer](const QString& Raw) {
    // The loop leaves judging to this function, and the check uses the writer's own allowed facts,
    // so the tests can repeat the same validation afterwards and compare.
    return validate_generated_paragraph(Raw, std::nullopt, Writer.Allowed);
  };
  Run.Out = Writer.write_one(Prompt, Check, std::nullopt, {});
  return Run;
}

TEST(WriterLoop, NoModelAndFailingModelLeaveThePieceWaiting) {
  ScriptedCompletion Failing;
  Failing.otherwise({ScriptedCompletion::THROW});
  // A missing model and one that throws must look the same from outside: no draft, no exception,
  // and a piece that waits.
  for (const std::optional<Complete>& Fn : {std::optional<Complete>(), std::optional<Complete>(Failing.fn())}) {
    WriterProbe Writer(Fn, test::writer_facts());
    Writer.begin(test::plan_item(qs("s1")));
    const LoopRun Run = run_loop(Writer);
    EXPECT_FALSE(Run.Out.Best.has_value());
    EXPECT_TRUE(Run.Out.Issues.isEmpty());
    EXPECT_TRUE(Run.Out.IsUnavailable);
    // The prompt is built once even when there is no model, and a failed first attempt is not
    // repeated.
    EXPECT_EQ(Run.FailedSeen.size(), 1u);
    // The budget counts retries, and a first attempt is not one. The section thus keeps its whole
    // budget for the time when the model is back.
    EXPECT_TRUE(Writer.RetryBudget->Used.isEmpty());
  }
}

// Replies in turn and what the loop keeps: the chosen reply (by its index), how many replies it
// asked for, whether the kept draft ends discarded, and the retries charged to the section.
struct LoopCase {
  const char* Name;
  std::vector<std::optional<QString>> Replies;
  int BestIndex;
  size_t Calls;
  bool IsDiscarded;
  int RetriesUsed;
};

TEST(WriterLoop, RetriesKeepTheBestDraft) {
  // A section has five retries, so a reply that never passes costs 1 + 5 = 6 calls. The loop ends
  // sooner when a draft has no failed lines or when a retry gets no reply. That last retry is
  // still charged, which is why the final case shows 1.
  const std::vector<LoopCase> Cases{
      {"a clean first reply costs one call", {Clean}, 0, 1, false, 0},
      {"an empty reply is a reply and is asked again", {qs(""), Clean}, 1, 2, false, 1},
      {"a kept draft beats a discarded one, soft lines and all", {qs(""), Unfinished, Clean}, 2, 3, false, 2},
      {"an invented figure is removed and asked again", {Invented, Clean}, 1, 2, false, 1},
      {"equal drafts keep the earliest; the budget ends the loop", {Unfinished}, 0, 6, false, 5},
      {"unusable output that survives every attempt is discarded", {Meta}, 0, 6, true, 5},
      {"a silent retry returns the first draft as it stands", {Meta, std::nullopt}, 0, 2, false, 1},
  };
  for (const LoopCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    ScriptedCompletion Model;
    // The last reply repeats when the list runs out, so a row with one reply can still feed six
    // calls.
    Model.otherwise(Case.Replies);
    WriterProbe Writer(Model.fn(), test::writer_facts());
    Writer.begin(test::plan_item(qs("s1")));
    const LoopRun Run = run_loop(Writer);
    ASSERT_TRUE(Run.Out.Best.has_value());
    EXPECT_FALSE(Run.Out.IsUnavailable);
    EXPECT_EQ(Model.calls().size(), Case.Calls);
    EXPECT_EQ(Run.Out.Best->IsDiscarded, Case.IsDiscarded);
    EXPECT_EQ(Writer.RetryBudget->Used.value(qs("s1")), Case.RetriesUsed);
    // The chosen reply is validated again by itself, and its lines are compared with those of the
    // kept draft. IsDiscarded is checked against the table instead, because for unusable output it
    // is the loop and not this check that discards the draft at the end.
    const Validation Expected = validate_generated_paragraph(*Case.Replies[size_t(Case.BestIndex)], std::nullopt,
                                                             Writer.Allowed);
    EXPECT_EQ(Run.Out.Best->Hard, Expected.Hard);
    EXPECT_EQ(Run.Out.Best->Soft, Expected.Soft);
    // A kept draft's sentences become the section's own; a discarded one adds none.
    EXPECT_EQ(Writer.section_so_far().isEmpty(), Case.IsDiscarded || (Case.Calls == 2 && !Case.Replies[1]));
    const std::vector<double> Temperatures = Model.temperatures();
    // The first attempt runs at 0.3 and each retry at 0.45, which gives the model more room to
    // answer differently.
    for (size_t I = 0; I < Temperatures.size(); ++I) EXPECT_DOUBLE_EQ(Temperatures[I], I == 0 ? 0.3 : 0.45);
  }
}

TEST(WriterLoop, FailedLinesAreNamedOnceAndFeedbackOpensARewrite) {
  ScriptedCompletion Model;
  // Both a hard and a soft line, and the hard line twice over (two list items): named once.
  Model.otherwise({qs("- We reached 9000 families\n- We reached 9000 homes in Ranchi here\n- We have 450 families"),
                   qs("- We support 450 families\n- We give clean water in Ranchi")});
  WriterProbe Writer(Model.fn(), test::writer_facts());
  // Feedback is looked up by section id, so it has to be in place under the same id that begin
  // receives.
  Writer.Feedback = {{qs("s1"), {qs("repeats another section")}}};
  Writer.begin(test::plan_item(qs("s1")));
  std::vector<QStringList> Seen;
  const WriterProbe::PromptFn Prompt = [&Seen](const QStringList& Failed) {
    Seen.push_back(Failed);
    return PromptTriple{qs("s"), qs("u"), 120};
  };
  ValidationOptions List;
  List.Kind = qs("bullet");
  List.ExpectedItems = 2;
  const WriterProbe::CheckFn Check = [&Writer, List](const QString& Raw) {
    return validate_generated_paragraph(Raw, std::nullopt, Writer.Allowed, List);
  };
  Writer.write_one(Prompt, Check, std::nullopt, {});
  // A shorter list would make Seen[1] below read past the end, so the test stops here in that
  // case.
  ASSERT_GE(Seen.size(), 2u);
  EXPECT_EQ(Seen[0], QStringList{qs("repeats another section")});
  // The prompt for a retry names what the last draft failed on, hard lines before soft ones. The
  // feedback that opened the rewrite is not carried into it.
  EXPECT_EQ(Seen[1], (QStringList{HARD_FACT.toString(), SOFT_FORMAT.toString() + qs(": 2 items")}));
}

TEST(WriterLoop, TheBudgetBelongsToTheSectionAcrossPiecesAndPasses) {
  ScriptedCompletion Model;
  Model.otherwise({Unfinished});
  WriterProbe Writer(Model.fn(), test::writer_facts());
  Writer.begin(test::plan_item(qs("s1")));
  run_loop(Writer);
  EXPECT_EQ(Model.calls().size(), 6u);
  // The first piece used all five retries, so the second piece of the same section gets its first
  // attempt and nothing more: 6 + 1 = 7 calls.
  run_loop(Writer);
  EXPECT_EQ(Model.calls().size(), 7u);

  // A later pass shares the screen's budget: the spent section gets one attempt per piece.
  WriterProbe Next(Model.fn(), test::writer_facts());
  // The budget is held through a shared pointer, and copying that pointer is what ties the two
  // writers together. It must be done before the first piece is written, or Next would spend a
  // fresh budget.
  Next.RetryBudget = Writer.RetryBudget;
  Next.begin(test::plan_item(qs("s1")));
  run_loop(Next);
  EXPECT_EQ(Model.calls().size(), 8u);
  // Another section has its own five retries, so this piece costs six calls and brings the total
  // from 8 to 14. The count can be read through the first writer as well.
  Next.begin(test::plan_item(qs("s2")));
  run_loop(Next);
  EXPECT_EQ(Model.calls().size(), 14u);
  EXPECT_EQ(Writer.RetryBudget->Used.value(qs("s2")), 5);
}

TEST(WriterState, AlreadySaidAndEarlierSentencesFollowTheStoredOrder) {
  {
    // What this thread stored for a writer that is gone is not the next writer's.
    WriterProbe Gone(std::nullopt, test::writer_facts());
    Gone.begin(test::plan_item(qs("old")));
  }
  WriterProbe Writer(std::nullopt, test::writer_facts());
  // On a thread that never began a section.
  EXPECT_EQ(Writer.current_id(), QString());
  EXPECT_TRUE(Writer.current_feedback().isEmpty());
  Writer.begin(test::plan_item(qs("a")));
  EXPECT_TRUE(Writer.already_said().isEmpty());
  // Four records are stored, of which one is empty and one belongs to the current section. Neither
  // of these gives already_said a line; the others give their first sentence, the latest section
  // first.
  Writer.written_by_section_ = {{qs("x"), {qs("X1."), qs("X2.")}}, {qs("empty"), {}}, {qs("y"), {qs("Y1.")}},
                             {qs("a"), {qs("Old A.")}}};
  EXPECT_EQ(Writer.already_said(), (QStringList{qs("Y1."), qs("X1.")}));
  ScriptedCompletion Model;
  Model.otherwise({qs("We support 450 families. We give clean water in Ranchi.")});
  WriterProbe Live(Model.fn(), test::writer_facts());
  Live.written_by_section_ = Writer.written_by_section_;
  Live.begin(test::plan_item(qs("a")));
  run_loop(Live);
  // The section's own opening sentence now leads the list, ahead of the other sections.
  EXPECT_EQ(Live.already_said(), (QStringList{qs("We support 450 families."), qs("Y1."), qs("X1.")}));
  // Here every sentence counts, in the order it was written, with the current section at the end.
  // "Old A." is missing because it is the record that this rewrite is going to replace.
  EXPECT_EQ(Live.earlier_sentences(), (QStringList{qs("X1."), qs("X2."), qs("Y1."), qs("We support 450 families."),
                                                   qs("We give clean water in Ranchi.")}));
  EXPECT_EQ(Live.other_sections().size(), 2u);
}

// A checker that records what it is asked to prepare.
class RecordingChecker : public LexicalMeaningChecker {
 public:
  // The base version is not called, so nothing is prepared in advance. Comparing sentences is
  // still done by the base class, and the removals below come from it.
  void prepare(const QStringList& Sentences) override { Prepared.push_back(Sentences); }
  std::vector<QStringList> Prepared;
};

TEST(WriterState, SameMeaningRemovalAddsOneLine) {
  auto Checker = std::make_shared<RecordingChecker>();
  WriterProbe Writer(std::nullopt, test::writer_facts(), {}, nullptr, std::nullopt, {}, QString(), QString(), Checker);
  Writer.begin(test::plan_item(qs("a")));
  Writer.written_by_section_ = {{qs("x"), {qs("We support 450 families in Ranchi with clean water.")}}};
  // The second sentence repeats section x word for word, and the third differs from it only in its
  // end mark. Both are removed, while the first is about water too but says something else.
  Validation Draft{qs("We bring water to families. We support 450 families in Ranchi with clean water. "
                      "We support 450 families in Ranchi with clean water!")};
  Writer.drop_same_meaning(Draft);
  EXPECT_EQ(Draft.Text, qs("We bring water to families."));
  EXPECT_EQ(Draft.Removed.size(), 2);
  const QString Line = SOFT_OUTPUT.toString() + qs(": ") + import_output_check::P_SAME_MEANING.toString();
  EXPECT_EQ(Draft.Soft, QStringList{Line});
  // One request's worth: the draft's sentences, then every earlier sentence.
  ASSERT_EQ(Checker->Prepared.size(), 1u);
  // Three draft sentences and one earlier sentence make four, handed over in a single call, so a
  // checker that has to ask a model needs one request and not one per pair.
  EXPECT_EQ(Checker->Prepared[0].size(), 4);
  EXPECT_EQ(Checker->Prepared[0].last(), qs("We support 450 families in Ranchi with clean water."));
  Draft.Text += qs(" We support 450 families in Ranchi with clean water.");
  // The repeated sentence is removed a second time, but the line is already in Soft and is not
  // added again.
  Writer.drop_same_meaning(Draft);
  EXPECT_EQ(Draft.Soft, QStringList{Line});
}

TEST(WriterFixes, ParagraphsAndListItemsKeepTheirBreaks) {
  AIWritingPreferences Preferences;
  Preferences.DoNotMention = {qs("lottery")};
  Preferences.Glossary = {{qs("WASH"), qs("water, sanitation and hygiene")}};
  WriterProbe Writer(std::nullopt, test::writer_facts(), {}, nullptr, Preferences);
  const auto Fixed = [&Writer](const QString& Text) { return Writer.finish(Validation{Text}, std::nullopt, {}).Text; };
  // Only the sentence with the banned word goes, and the rest of its paragraph stays in place
  // between the two breaks. The glossary writes the long form first and puts the acronym in
  // brackets.
  EXPECT_EQ(Fixed(qs("We run WASH camps.\n\nA lottery paid for it. We train staff.\n\nWe report.")),
            qs("We run water, sanitation and hygiene (WASH) camps.\n\nWe train staff.\n\nWe report."));
  // The acronym is written out once for the whole document.
  EXPECT_EQ(Fixed(qs("- WASH kits\n- A lottery ticket\n- clean water")), qs("- WASH kits\n- Clean water"));
}

// Four workers on one writer, each writing its own section from its blueprint.
TEST(WriterThreads, FourSectionsAtOnceKeepTheirOwnState) {
  ScriptedCompletion Model;
  const QStringList Headings{qs("Water"), qs("Schools"), qs("Clinics"), qs("Roads")};
  // Each reply is tied to a heading in the prompt, so it does not matter in which order the four
  // threads reach the model.
  for (const QString& Heading : Headings)
    Model.on(qs("\"section\":\"") + Heading + u'"',
             {Heading + qs(" matter to the 450 families we support in Ranchi every day.\n\nWe plan ") + Heading.toLower() +
              qs(" work with each family in Ranchi this year and the next.")});
  WriterProbe Writer(Model.fn(), test::writer_facts());
  // The vector has its full size before any thread starts. Each worker then writes to its own
  // element and nothing is moved in memory, so no lock is needed around the results.
  std::vector<SectionResult> Results(4, SectionResult{QString()});
  std::vector<std::unique_ptr<QThread>> Threads;
  for (int I = 0; I < 4; ++I) {
    Threads.emplace_back(QThread::create([&Writer, &Results, &Headings, I] {
      guarded(qs("section_worker"), [&] {
        Results[size_t(I)] = Writer.write_from_blueprint(test::plan_item(qs("s") + QString::number(I)), Headings[I]);
      });
    }));
    Threads.back()->start();
  }
  // All threads have to finish before the results are read. Destroying a QThread that is still
  // running would also bring the program down.
  for (auto& Thread : Threads) Thread->wait();
  for (int I = 0; I < 4; ++I) {
    const SectionResult& R = Results[size_t(I)];
    EXPECT_EQ(R.SourceId, qs("s") + QString::number(I));
    ASSERT_EQ(R.Blocks.size(), 2u);
    // A reply or current section mixed up between threads would show here as text that starts with
    // another heading.
    EXPECT_TRUE(R.Blocks[0].Text.startsWith(Headings[I])) << R.Blocks[0].Text.toStdString();
  }
  // The record of written sections is shared by all workers, and no entry may be lost. The threads
  // may finish in any order, so the test checks the number of records and not their sequence.
  EXPECT_EQ(Writer.written_by_section_.size(), 4u);
  // One call per section means that no draft needed a retry, not even because of what another
  // section had just said.
  EXPECT_EQ(Model.calls().size(), 4u);
}

}  // namespace
}  // namespace qz
