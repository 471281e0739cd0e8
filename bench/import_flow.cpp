// The import's writing phase on a 100-page imported document: one overlay frame with three
// sections being written, one section result written into its slots, and the finish check
// (the written text read back by its anchors and judged). Medians of five runs, in ms.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextEdit>

#include <cstdio>

#include "bench_support.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/import/overlay.h"
#include "services/import/writing/flow.h"
#include "services/import/writing/generation.h"
#include "services/import/checks/output_check.h"

using namespace qz;

int main(int Argc, char** Argv) {
  qz::bench::PrivateHome Home;
  QApplication App(Argc, Argv);
  constexpr int SECTIONS = 100;
  constexpr int SLOTS = 4;
  QString Html;
  ImportPlan Plan;
  import_flow::SlotLists Slots;
  // Runs on across sections instead of restarting, so each of the 400 filler paragraphs is made
  // from its own seed, 1 to 400.
  int Seed = 0;
  for (int S = 0; S < SECTIONS; ++S) {
    const QString Id = QStringLiteral("s%1").arg(S);
    Html += QStringLiteral("<h1 style='page-break-before:always'><a name=\"qz-sec-%1\"></a>Section %2</h1>").arg(Id).arg(S);
    std::vector<SlotInfo> Section;
    for (int I = 0; I < SLOTS; ++I) {
      // The same string names the anchor in the HTML and goes into the slot list; the finish check
      // can find a slot's text only while the two agree.
      const QString Anchor = import_document_builder::slot_anchor(Id, I);
      // The zero-width space gives the anchor a character to sit on: Qt keeps an anchor name in
      // the format of text, and this paragraph has no other.
      Html += QStringLiteral("<p><a name=\"%1\">\u200B</a></p>").arg(Anchor);
      Html += bench::paragraph_html(bench::paragraph_words(++Seed));
      Section.push_back(SlotInfo{Anchor, Id, I, QStringLiteral("paragraph")});
    }
    Html += bench::cost_table_html();
    // Slots and Plan.Items grow by one entry per pass, so index S means the same section in both;
    // the timing loop below relies on this.
    Slots.emplace_back(Id, std::move(Section));
    PlanItem Item;
    Item.SourceId = Id;
    Item.Heading = QStringLiteral("Section %1").arg(S);
    Item.Action = QString::fromLatin1(import_plan::ACTION_FILL_AI);
    Plan.Items.push_back(Item);
  }
  // The proposal editor with its A4 pages, as the import writes into it: every section starts a
  // page, so the document is paginated as the user sees it.
  ProposalEditor Editor;
  Editor.resize(1000, 800);
  Editor.show();
  Editor.setHtml(Html);
  Editor.apply_document_margins_cm(2.5, 2.5, 2.5, 2.5);
  Editor.set_page_metrics(editor::PAGE_WIDTH_CM, editor::PAGE_HEIGHT_CM, 2.5, 2.5, 1.905, 0.988);
  // Lets the events queued by showing and filling the editor run now, not inside the first timing.
  App.processEvents();
  std::printf("document: %d blocks, %d pages\n", Editor.document()->blockCount(), Editor.document()->pageCount());

  auto* Overlay = new ImportProgressOverlay(&Editor);
  Overlay->show_writing_many({"s0", "s1", "s2"}, 5, SECTIONS, {});
  QImage Frame(Overlay->size(), QImage::Format_ARGB32_Premultiplied);
  // Captures by reference, so each call times the overlay in whatever state it is then. Clearing
  // the image stays outside the clock; opening and ending the painter count.
  const auto time_frames = [&] {
    std::vector<double> Ms;
    for (int Run = 0; Run < bench::RUNS; ++Run) {
      Frame.fill(Qt::transparent);
      const auto Start = std::chrono::steady_clock::now();
      QPainter Painter(&Frame);
      Overlay->paint_frame(Painter);
      Painter.end();
      Ms.push_back(bench::ms_since(Start));
    }
    return bench::median(Ms);
  };
  // Must be taken before show_checking() below switches the overlay away from the three sections.
  const double FrameMs = time_frames();
  std::vector<double> ApplyMs, CheckMs;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    // Five runs give sections 40, 50, 60, 70 and 80, so each run writes into slots no earlier run
    // has filled. A seventh would give 100, past the end of Slots and Plan.Items.
    const int S = 40 + Run * 10;
    import_generation::SectionResult Result{Slots[std::size_t(S)].first};
    // Section 40 takes seeds 400 to 403 and section 50 takes 500 to 503: with fewer than ten
    // slots, no two blocks share one.
    for (int I = 0; I < SLOTS; ++I)
      Result.Blocks.push_back(import_generation::GeneratedBlock{
          I, QStringLiteral("paragraph"), bench::paragraph_words(S * 10 + I).join(u' ') + QLatin1Char('.')});
    const auto Start = std::chrono::steady_clock::now();
    import_flow::apply_section_result(*Editor.document(), Plan.Items[std::size_t(S)], Result,
                                      Slots[std::size_t(S)].second);
    ApplyMs.push_back(bench::ms_since(Start));
  }
  const auto Expectations =
      import_output_check::expectations_from_plan(
          Plan, std::vector<std::pair<QString, import_output_check::RequirementJson>>{}, import_output_check::slotted_ids(Slots));
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    const auto Start = std::chrono::steady_clock::now();
    // Made anew in each run, so every check starts with the full 15 seconds; reading the slots and
    // judging them share this one deadline.
    const import_output_check::DocumentInputs Inputs{{}, {}, nullptr, import_output_check::monotonic_s() + 15.0};
    const auto Written = import_flow::written_slot_texts(*Editor.document(), Slots, Inputs.Deadline);
    const auto Check = import_output_check::check_written_document(
        Written, Expectations, import_flow::section_heading_order(*Editor.document()), Inputs);
    CheckMs.push_back(bench::ms_since(Start));
    // Printed after the run's time is stored, so the output costs the figure nothing.
    if (Run == 0) std::printf("check: %zu sections with problems\n", Check.Problems.size());
  }
  Overlay->show_checking();
  std::printf("overlay frame, pill alone: %.3f ms\n", time_frames());
  std::vector<double> RangesMs;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    const auto Start = std::chrono::steady_clock::now();
    (void)import_flow::section_ranges(*Editor.document());
    RangesMs.push_back(bench::ms_since(Start));
  }
  std::printf("section_ranges: %.3f ms\n", bench::median(RangesMs));
  std::printf("overlay frame, three sections: %.3f ms (budget 5)\n", FrameMs);
  std::printf("apply_section_result: %.3f ms (budget 20)\n", bench::median(ApplyMs));
  std::printf("finish check: %.3f ms (budget 500)\n", bench::median(CheckMs));
  // The budgets are only printed beside the medians: exceeding one leaves the exit code at 0.
  return 0;
}
