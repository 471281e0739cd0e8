// Times what the window does with an imported document once its reading is done, on generated
// Word files of P paragraphs of W words each: the stored version's word count, by a rich-text
// document (what the count used to cost) and by the one pass over the HTML; the editor alone
// taking the imported HTML in (setHtml, then the pages laid out as the proposal maker shows
// them); and the whole hand-over on the proposal maker screen, settled first with what it opened
// (the reading's result turned into the new proposal, until the Sections checklist lists every
// section and the editor has read its pages), or the refusal of a document too large for it,
// with the longest time the window went without answering meanwhile and that time as a multiple
// of the editor's own.
// Beside each case: the imported HTML's size and its text's measure, which the size check reads,
// and the floor: one layout of the document the import built by the text layout alone. A case
// whose pages after the hand-over are not those the same text laid out whole gets says so.
// The default cases end with documents just under the size limit made of one-word paragraphs
// under a heading every 2nd and every 10th paragraph (P given as 0 picks that count).
// Then an ordinary proposal just under the limit (some 105,000 words under styled headings, a
// chart every third section and a table of costs every fourth, on A4 with 2.5 cm margins and no
// page breaks of the writer's), its hand-over timed five times: the median of the hand-over and
// of the longest time the window went without answering, the processor time of the turn whose
// change put the text in the editor (the take-in), the largest document the editor laid
// out meanwhile, and beside them the floor: one layout of the document the import built by the
// text layout alone, its page size set once. Printed once before them: one layout of its
// untouched import in the editor, which the built document replaces.
//
//   build/bench/import_handover                       the default cases
//   build/bench/import_handover [-h N] P W [P W ...]  cases of your own, a heading every N
//                                                     paragraphs (10 by default, 0 for none)
//   build/bench/import_handover --measure FILE...     only the size check's measure of each file
//   build/bench/import_handover --proposal [WORDS]    only the ordinary proposal, of about WORDS
//                                                     words (by default just under the limit)
//   build/bench/import_handover --template [WORDS]    the same as a donor's template, read as one
//   build/bench/import_handover --write-proposal FILE [WORDS]
//                                                     only writes that proposal's Word file
//   build/bench/import_handover --write-template FILE [WORDS]
//                                                     only writes the donor's template's
//
// The import's size limit is chosen from these figures.
#include "bench_editor.h"
#include "bench_hand_over.h"
#include "core/qt_connect.h"
#include "bench_support.h"
#include "repositories/ngo_profile_repository.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/panels/sections_checklist.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "bench_docx.h"
#include "services/docx/package.h"
#include "services/document/print_layout.h"
#include "services/import/readers/import_size.h"
#include "services/import/readers/proposal_import.h"
#include "support/editor_block_pages.h"
#include "support/proposal_docx.h"
#include "utils/html.h"
#include "utils/text.h"
#include "widgets/prompter.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

using namespace qz;

namespace {

// A Word package of Paragraphs paragraphs of Words words, every HeadingEvery-th a bold short
// heading (none for 0).
void write_docx(const QString& Path, int Paragraphs, int Words, int HeadingEvery) {
  QByteArray Body;
  int Seed = 0;
  for (int I = 0; I < Paragraphs; ++I) {
    if (HeadingEvery > 0 && I % HeadingEvery == 0) {
      Body += "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Section " + QByteArray::number(I / HeadingEvery + 1) +
              "</w:t></w:r></w:p>";
      continue;
    }
    QStringList Text;
    while (Text.size() < Words) Text += bench::paragraph_words(++Seed);
    Body += "<w:p><w:r><w:t>" + Text.mid(0, Words).join(u' ').toUtf8() + "</w:t></w:r></w:p>";
  }
  bench::write_body_docx(Path, Body);
}

}  // namespace

// How much of the import's size limit a document of measure M takes: the larger of its words' and
// its blocks' share (each block standing for a paragraph, as the limit counts them).
double share_of_limit(const html::TextMeasure& M) {
  return std::max(double(M.Words) / double(import_size::MAX_IMPORT_WORDS),
                  double(M.Blocks) / double(import_size::MAX_IMPORT_PARAGRAPHS));
}

// The measure the import's size check takes of each file, beside its limit, and the words of its
// HTML as a rich-text document counts them (the stored version's count must be the same).
int print_measures(const QStringList& Paths) {
  std::printf("%9s %8s %9s %9s %7s  %s\n", "chars", "of max", "words", "doc words", "blocks", "file");
  for (const QString& Path : Paths) {
    try {
      const QString Html = import_proposal_document(Path).ContentHtml;
      const html::TextMeasure M = html::measure_text(Html);
      QTextDocument Document;
      Document.setHtml(Html);
      const qint64 DocumentWords = text::split(Document.toPlainText()).size();
      // The editor's own HTML of it, as the later versions store it, counts the same.
      const bool IsSame = DocumentWords == M.Words && html::measure_text(Document.toHtml()).Words == DocumentWords;
      const qint64 Weight = M.Characters;
      std::printf("%9lld %7.0f%% %9lld %9lld %7lld  %s%s\n", qlonglong(Weight), 100.0 * share_of_limit(M), qlonglong(M.Words),
                  qlonglong(DocumentWords), qlonglong(M.Blocks), qPrintable(Path),
                  IsSame ? "" : "  (counts differ)");
    } catch (const std::exception& E) {
      std::printf("%9s %8s %9s %7s  %s (not read: %s)\n", "-", "-", "-", "-", qPrintable(Path), E.what());
    }
  }
  return 0;
}

// The share of the size limit the imported HTML of a file takes.
double weight_of(const QString& Path) { return share_of_limit(html::measure_text(import_proposal_document(Path).ContentHtml)); }

// About the most paragraphs of Words words, a heading every HeadingEvery-th, that stay under the
// import's size limit.
int paragraphs_under_limit(const QString& Path, int Words, int HeadingEvery) {
  constexpr int SAMPLE = 2000;
  write_docx(Path, SAMPLE, Words, HeadingEvery);
  return int(0.98 * double(SAMPLE) / weight_of(Path));
}

// About the most words of the ordinary proposal that stay under the import's size limit.
qint64 proposal_words_under_limit(const QString& Path, bool IsTemplate) {
  constexpr qint64 SAMPLE = 20000;
  const qint64 Written = test::write_proposal_docx(Path, SAMPLE, IsTemplate);
  return qint64(0.98 * double(Written) / weight_of(Path));
}

// One layout of the untouched import of the file at Path in an editor on the proposal's page:
// what the hand-over would add laying it out before the built document replaces it.
double untouched_layout_ms(QApplication& App, const QString& Path) {
  ProposalEditor Editor;
  bench::prepare_editor(Editor, QStringLiteral("<p></p>"));
  App.processEvents();
  Editor.setHtml(import_proposal_document(Path).ContentHtml);
  const auto Start = std::chrono::steady_clock::now();
  Editor.set_page_metrics(editor::PAGE_WIDTH_CM, editor::PAGE_HEIGHT_CM, 2.5, 2.5, 1.905, 0.988);
  return bench::ms_since(Start);
}

// The ordinary proposal (or the donor's template) of about Words words (0: just under the size
// limit), its hand-over timed RUNS times.
int time_proposal(QApplication& App, bench::CasePrompter& Ask, const QString& Path, qint64 Words, bool IsTemplate) {
  if (Words <= 0) Words = proposal_words_under_limit(Path, IsTemplate);
  const qint64 Written = test::write_proposal_docx(Path, Words, IsTemplate);
  std::printf("%s of %lld words with tables, %.0f%% of the size limit (%s); its untouched import "
              "laid out once in the editor: %.0f ms\n",
              IsTemplate ? "a donor's template" : "an ordinary proposal", qlonglong(Written), 100.0 * weight_of(Path),
              qPrintable(Path), untouched_layout_ms(App, Path));
  std::vector<double> Ms, Longest, Floor, TakeIn;
  bench::HandOver Last;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    Last = bench::time_hand_over(Ask, Path);
    if (Last.IsRefused) {
      std::printf("refused: %s\n", qPrintable(Ask.Shown));
      return 1;
    }
    Ms.push_back(Last.Ms);
    Longest.push_back(Last.LongestMs);
    Floor.push_back(Last.FloorMs);
    TakeIn.push_back(Last.TakeInCpuMs);
    std::printf("  run %d: hand-over %.0f ms, longest turn %.0f ms, take-in turn %.1f ms of processor time, floor %.0f ms, "
                "largest layout %d pages%s\n", Run + 1, Last.Ms, Last.LongestMs, Last.TakeInCpuMs, Last.FloorMs, Last.LargestPages,
                Last.IsWholeLayout ? "" : ", its pages NOT those of a whole layout");
    std::fflush(stdout);
  }
  std::printf("read as %s, built document of %lld words on %d pages: hand-over median %.0f ms, longest turn median %.0f ms, "
              "take-in turn median %.1f ms of processor time; "
              "floor (one layout of it by the text layout alone, the page size set once) median %.0f ms; "
              "longest / floor %.1fx\n",
              qPrintable(Last.Kind), qlonglong(Last.Words), Last.Pages, bench::median(Ms), bench::median(Longest),
              bench::median(TakeIn), bench::median(Floor), bench::median(Longest) / std::max(bench::median(Floor), 1.0));
  return 0;
}

struct Case {
  int Paragraphs;
  int Words;
  int HeadingEvery;
};

int main(int argc, char** argv) {
  bench::PrivateHome Home;
  QApplication App(argc, argv);
  if (argc > 1 && QByteArray(argv[1]) == "--measure") return print_measures(App.arguments().mid(2));
  if (argc > 2 && (QByteArray(argv[1]) == "--write-proposal" || QByteArray(argv[1]) == "--write-template")) {
    const QString Path = App.arguments().at(2);
    const bool IsTemplateFile = QByteArray(argv[1]) == "--write-template";
    const qint64 Words = argc > 3 ? std::atoll(argv[3]) : proposal_words_under_limit(Path, IsTemplateFile);
    std::printf("%lld words\n", qlonglong(test::write_proposal_docx(Path, Words, IsTemplateFile)));
    return 0;
  }
  const bool IsTemplate = argc > 1 && QByteArray(argv[1]) == "--template";
  const bool IsProposalOnly = argc > 1 && (QByteArray(argv[1]) == "--proposal" || IsTemplate);
  const qint64 ProposalWords = IsProposalOnly && argc > 2 ? std::atoll(argv[2]) : 0;
  std::vector<Case> Cases;
  int First = 1;
  int HeadingEvery = 10;
  if (argc > 2 && QByteArray(argv[1]) == "-h") {
    HeadingEvery = std::atoi(argv[2]);
    First = 3;
  }
  for (int I = First; I + 1 < argc && !IsProposalOnly; I += 2) Cases.push_back({std::atoi(argv[I]), std::atoi(argv[I + 1]), HeadingEvery});
  if (Cases.empty() && !IsProposalOnly)
    Cases = {{1000, 100, 10}, {2000, 100, 10}, {4000, 100, 10}, {5000, 1, 10}, {19990, 1, 10},
             {19990, 20, 10}, {0, 1, 2},        {0, 1, 10}};

  proposal_maker_screen::register_screen();
  NGOProfileRepository Profiles;
  NGOProfile Profile = Profiles.get_or_create();
  Profile.NGOName = QStringLiteral("Asha Trust");
  Profiles.save(Profile);
  auto Ask = std::make_shared<bench::CasePrompter>();
  prompter::set_current(Ask);
  QTemporaryDir Files;
  const QString ProposalPath = Files.filePath(QStringLiteral("ordinary_proposal.docx"));
  if (IsProposalOnly) {
    const int Code = time_proposal(App, *Ask, ProposalPath, ProposalWords, IsTemplate);
    prompter::set_current(nullptr);
    return Code;
  }

  // pages: those of the editor alone taking the HTML in; handed: those the hand-over ends with.
  std::printf("%6s %5s %4s %8s %8s %7s %10s %9s %9s %10s %10s %7s %8s %6s %6s\n", "paras", "words", "head", "html KB",
              "text KB", "blocks", "doc count", "pass", "editor", "hand-over", "longest", "/editor", "floor", "pages",
              "handed");
  for (Case Each : Cases) {
    const QString Path = Files.filePath(QStringLiteral("case_%1_%2_%3.docx").arg(Each.Paragraphs).arg(Each.Words).arg(Each.HeadingEvery));
    if (Each.Paragraphs == 0) Each.Paragraphs = paragraphs_under_limit(Path, Each.Words, Each.HeadingEvery);
    const auto [Paragraphs, Words, HeadingEvery] = Each;
    write_docx(Path, Paragraphs, Words, HeadingEvery);
    QString Html;
    try {
      Html = import_proposal_document(Path).ContentHtml;
    } catch (const ImportTooLargeError&) {
      std::printf("%6d %5d %4d  refused while it is read, past the size limit\n", Paragraphs, Words, HeadingEvery);
      continue;
    }

    auto Start = std::chrono::steady_clock::now();
    qint64 DocumentWords = 0;
    {
      QTextDocument Document;
      Document.setHtml(Html);
      DocumentWords = text::split(Document.toPlainText()).size();
    }
    const double DocumentMs = bench::ms_since(Start);
    Start = std::chrono::steady_clock::now();
    const html::TextMeasure Measure = html::measure_text(Html);
    const double PassMs = bench::ms_since(Start);
    if (Measure.Words != DocumentWords)
      std::printf("counts differ: %lld by the document, %lld by the pass\n", qlonglong(DocumentWords),
                  qlonglong(Measure.Words));

    double EditorMs = 0.0;
    int Pages = 0;
    {
      ProposalEditor Editor;
      bench::prepare_editor(Editor, QStringLiteral("<p></p>"));
      App.processEvents();
      Start = std::chrono::steady_clock::now();
      Editor.setHtml(Html);
      // As opening a proposal does: the page set-up applied again lays the pages out.
      Editor.set_page_metrics(editor::PAGE_WIDTH_CM, editor::PAGE_HEIGHT_CM, 2.5, 2.5, 1.905, 0.988);
      App.processEvents();
      EditorMs = bench::ms_since(Start);
      Pages = Editor.page_count();
    }

    const bench::HandOver Timed = bench::time_hand_over(*Ask, Path);
    std::printf("%6d %5d %4d %8.0f %8.0f %7lld %8.0fms %7.1fms %7.0fms %8.0fms %8.0fms %6.1fx %6.0fms %6d %6d%s%s\n", Paragraphs,
                Words, HeadingEvery, double(Html.size()) * 2.0 / 1024.0, double(Measure.Characters) / 1024.0,
                qlonglong(Measure.Blocks), DocumentMs, PassMs, EditorMs, Timed.Ms, Timed.LongestMs,
                EditorMs > 0.0 ? Timed.LongestMs / EditorMs : 0.0, Timed.FloorMs, Pages, Timed.Pages, Timed.IsRefused ? "  (refused)" : "",
                Timed.IsWholeLayout ? "" : "  (pages NOT those of a whole layout)");
    std::fflush(stdout);
  }
  // Only when the cases were the default ones: cases of one's own are timed alone.
  const int Code = argc > 1 ? 0 : time_proposal(App, *Ask, ProposalPath, ProposalWords, false);
  prompter::set_current(nullptr);
  return Code;
}
