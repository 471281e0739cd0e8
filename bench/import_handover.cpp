// Times what the window does with an imported document once its reading is done, on generated
// Word files of P paragraphs of W words each: the stored version's word count, by a rich-text
// document (what the count used to cost) and by the one pass over the HTML; the editor alone
// taking the imported HTML in (setHtml, then the pages laid out as the proposal maker shows
// them); and the whole hand-over on the proposal maker screen (the reading's result turned into
// the new proposal, until the Sections checklist lists every section), or the refusal of a
// document too large for it, with the longest time the window went without answering meanwhile
// and that time as a multiple of the editor's own.
// Beside each case: the imported HTML's size and its text's measure, which the size check reads.
// The default cases end with documents just under the size limit made of one-word paragraphs
// under a heading every 2nd and every 10th paragraph (P given as 0 picks that count).
//
//   build/bench/import_handover                       the default cases
//   build/bench/import_handover [-h N] P W [P W ...]  cases of your own, a heading every N
//                                                     paragraphs (10 by default, 0 for none)
//   build/bench/import_handover --measure FILE...     only the size check's measure of each file
//
// The import's size limit is chosen from these figures.
#include "bench_editor.h"
#include "bench_support.h"
#include "repositories/ngo_profile_repository.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/panels/sections_checklist.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "bench_docx.h"
#include "services/import/readers/proposal_import.h"
#include "utils/html.h"
#include "utils/text.h"
#include "widgets/prompter.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// Answers the file dialog with the file of the case at hand and notes the box an import shows.
class CasePrompter : public Prompter {
 public:
  QString get_open_file_name(QWidget*, const QString&, const QString&, const QString&) override { return Path; }
  int ask(QWidget*, const Box& Question) override {
    Shown = Question.Text;
    return 0;
  }
  QString Path;
  QString Shown;
};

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

struct Case {
  int Paragraphs;
  int Words;
  int HeadingEvery;
};

int main(int argc, char** argv) {
  bench::PrivateHome Home;
  QApplication App(argc, argv);
  if (argc > 1 && QByteArray(argv[1]) == "--measure") return print_measures(App.arguments().mid(2));
  std::vector<Case> Cases;
  int First = 1;
  int HeadingEvery = 10;
  if (argc > 2 && QByteArray(argv[1]) == "-h") {
    HeadingEvery = std::atoi(argv[2]);
    First = 3;
  }
  for (int I = First; I + 1 < argc; I += 2) Cases.push_back({std::atoi(argv[I]), std::atoi(argv[I + 1]), HeadingEvery});
  if (Cases.empty())
    Cases = {{1000, 100, 10}, {2000, 100, 10}, {4000, 100, 10}, {5000, 1, 10}, {19990, 1, 10},
             {19990, 20, 10}, {0, 1, 2},        {0, 1, 10}};

  proposal_maker_screen::register_screen();
  NGOProfileRepository Profiles;
  NGOProfile Profile = Profiles.get_or_create();
  Profile.NGOName = QStringLiteral("Asha Trust");
  Profiles.save(Profile);
  auto Ask = std::make_shared<CasePrompter>();
  prompter::set_current(Ask);
  QTemporaryDir Files;

  std::printf("%6s %5s %4s %8s %8s %7s %10s %9s %9s %10s %10s %7s %6s\n", "paras", "words", "head", "html KB",
              "text KB", "blocks", "doc count", "pass", "editor", "hand-over", "longest", "/editor", "pages");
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

    // The hand-over: the reading runs on its worker outside the timing, then the handling of its
    // result until the new proposal stands (or the refusal is shown); each turn of the event
    // loop is a time the window does not answer.
    double HandOverMs = 0.0;
    double LongestMs = 0.0;
    Ask->Path = Path;
    Ask->Shown.clear();
    {
      ZozozuviVazazScreen Screen;
      Screen.resize(1400, 900);
      Screen.show();
      App.processEvents();
      if (!Screen.import_existing_proposal()) return 1;
      Screen.import_workflow().import_worker()->wait();
      Start = std::chrono::steady_clock::now();
      // Until the new proposal stands and the Sections checklist, which builds its rows a share a
      // turn, lists them all.
      const SectionsPanel* Panel = Screen.findChild<SectionsPanel*>();
      while (Screen.import_workflow().import_worker() != nullptr || (Panel != nullptr && Panel->is_filling())) {
        const auto Turn = std::chrono::steady_clock::now();
        App.processEvents();
        LongestMs = std::max(LongestMs, bench::ms_since(Turn));
      }
      HandOverMs = bench::ms_since(Start);
    }

    std::printf("%6d %5d %4d %8.0f %8.0f %7lld %8.0fms %7.1fms %7.0fms %8.0fms %8.0fms %6.1fx %6d%s\n", Paragraphs,
                Words, HeadingEvery, double(Html.size()) * 2.0 / 1024.0, double(Measure.Characters) / 1024.0,
                qlonglong(Measure.Blocks), DocumentMs, PassMs, EditorMs, HandOverMs, LongestMs,
                EditorMs > 0.0 ? LongestMs / EditorMs : 0.0, Pages,
                Ask->Shown.isEmpty() ? "" : "  (refused)");
    std::fflush(stdout);
  }
  prompter::set_current(nullptr);
  return 0;
}
