// Timing of the page rules after one edit: the editor's recompute_page_breaks (headings kept with
// their text, tables with their title and header row, pictures kept on their page) after a word
// typed into a paragraph and after a paragraph added, at 1 %, 50 % and 99 % of proposals of about
// 100, 150 and 200 of the editor's pages, of several shapes: one whose headings often end a page;
// plain ones as an office writer makes them (no page break of the writer's): tables, lists,
// pictures and empty lines; sections closing with costs tables, titled and not; a five-item list
// closing every section and a twelve-row table every fifth; the same without the lists; and six of the mixes the page-rule tests generate (headings,
// prose, lists, tables of 3 to 40 rows with and without titles, pictures, empty paragraphs), one
// of every piece, one heavy with tables and lists, and four whose edits move tables that cross
// pages and the breaks behind them. Each edit is undone (untimed) before the next run, so every
// run starts from the same pages. Beside each figure it prints the layout's own relayout of the
// same edit (the edit made and the document laid out to its end, timed before the page rules
// run: the floor), the page rules over that floor, and how many changes the page rules wrote in
// that pass (each a layout of the document from its first position on). Medians of five.
//
//   build/bench/page_rules [SHAPE [PAGES]]   (SHAPE: a part of a shape's name, to time that one
//                                             only, or "generated mix N" for the mix of seed N;
//                                             PAGES: that size only, of any number of pages)
//
// Under valgrind --tool=callgrind --instr-atstart=no only the floor and the page rules are
// counted, each run in a dump of its own named after the shape, the edit and the figure:
// bench/page_rules_instructions.sh runs it so and prints the medians of both counts of
// instructions and their ratio beside each other, a figure that does not follow the machine's
// load. (A first run may lay out alone tables that the later runs find kept.)
//
// Aims: any single edit under 40 ms at 150 pages; the page rules of any edit of every shape at
// most 1.1 times the layout's own relayout of it, in one change.
#include "bench_editor.h"
#include "core/qt_connect.h"
#include "support/proposal_shapes.h"
#include "screens/proposal_maker/editor/editor.h"

#include <QApplication>
#include <QByteArray>
#include <QObject>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(Name)
#endif

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace {

using qz::bench::median;
using qz::bench::ms_since;
using qz::bench::RUNS;

// Sections laid out to find how many make a page of each shape.
constexpr int PROBE_SECTIONS = 60;

// The first paragraph of prose at or after Fraction of the blocks.
QTextBlock paragraph_at(QTextDocument& Document, double Fraction) {
  QTextBlock Block = Document.findBlockByNumber(int(Document.blockCount() * Fraction));
  while (Block.isValid() && Block.text().size() < 150) Block = Block.next();
  if (!Block.isValid()) Block = Document.lastBlock();
  while (Block.isValid() && Block.text().size() < 150) Block = Block.previous();
  return Block;
}

struct Edit {
  const char* Name;
  // Makes the edit at Block and gives the cursor span to select and remove to undo it.
  std::function<std::pair<int, int>(QTextBlock)> Make;
};

struct Proposal {
  const char* Name;
  std::function<QString(int)> Html;
};

// How many sections of P make about Pages of the editor's pages.
int sections_for(const Proposal& P, int Pages) {
  static std::map<const Proposal*, double> PerPage;
  if (!PerPage.count(&P)) {
    qz::ProposalEditor Editor;
    qz::bench::prepare_editor(Editor, P.Html(PROBE_SECTIONS));
    Editor.recompute_page_breaks();
    PerPage[&P] = double(PROBE_SECTIONS) / std::max(Editor.page_count(), 1);
  }
  return std::max(int(Pages * PerPage[&P] + 0.5), 1);
}

// Under callgrind: the instructions from here to the end of the scope, dumped under Name.
class Counted {
 public:
  explicit Counted(QByteArray Name) : name_(std::move(Name)) {
    if (!RUNNING_ON_VALGRIND) return;
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_ZERO_STATS;
  }
  ~Counted() {
    if (!RUNNING_ON_VALGRIND) return;
    CALLGRIND_DUMP_STATS_AT(name_.constData());
    CALLGRIND_STOP_INSTRUMENTATION;
  }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;

 private:
  QByteArray name_;
};

// The pictures of the generated mixes: the plain proposal's chart.
const qz::shapes::Furniture& mix_furniture() {
  static const qz::shapes::Furniture With = [] {
    qz::shapes::Furniture Made;
    Made.Picture = QStringLiteral("<p><img src=\"") + qz::bench::picture_data_uri(640, 400) +
                   QStringLiteral("\" width=\"400\" height=\"250\"></p>");
    return Made;
  }();
  return With;
}

// Sections of a heading and two paragraphs of prose, every fourth closing with a titled costs table
// of 8 to 29 rows and every other one between with a table of 6 to 17 rows right under its prose:
// tables that fit on a page alone but not under their title, and tables sent on to the next page
// by a break the paragraph in front holds.
QString costed_sections_html(int Sections) {
  QString Html = QStringLiteral("<h1>Clean Water for Every School</h1><p>Asha Trust</p>");
  for (int Section = 0; Section < Sections; ++Section) {
    Html += QStringLiteral("<h1>%1. Section</h1>").arg(Section + 1);
    Html += qz::shapes::paragraph_html(Section * 2, 40 + (Section * 7) % 9 * 15);
    Html += qz::shapes::paragraph_html(Section * 2 + 1, 15 + (Section * 5) % 6 * 15);
    if (Section % 4 == 3) {
      Html += qz::shapes::table_html(Section, 8 + (Section * 13) % 22, QStringLiteral("Table %1: Costs").arg(Section + 1));
    } else if (Section % 4 == 1) {
      Html += qz::shapes::table_html(Section, 6 + (Section * 13) % 12, QString());
    }
  }
  return Html;
}

}  // namespace

int main(int argc, char** argv) {
  qz::bench::PrivateHome Home;
  QApplication App(argc, argv);
  const Edit Edits[] = {
      {"a word typed",
       [](QTextBlock Block) {
         QTextCursor Cursor(Block);
         Cursor.insertText(QStringLiteral("more "));
         return std::pair{Block.position(), Block.position() + 5};
       }},
      {"a paragraph added",
       [](QTextBlock Block) {
         QTextCursor Cursor(Block);
         Cursor.movePosition(QTextCursor::EndOfBlock);
         const int Start = Cursor.position();
         Cursor.insertBlock();
         Cursor.insertText(qz::bench::paragraph_words(3).join(u' '));
         return std::pair{Start, Cursor.position()};
       }},
  };
  const Proposal Proposals[] = {
      {"kept headings", qz::bench::kept_headings_proposal_html},
      {"plain proposal", qz::bench::plain_proposal_html},
      {"costed sections", costed_sections_html},
      {"lists closing sections", [](int Sections) { return qz::shapes::closing_lists_html(Sections, true); }},
      {"prose and tables", [](int Sections) { return qz::shapes::closing_lists_html(Sections, false); }},
      {"generated mix 20", [](int Sections) { return qz::shapes::mixed_proposal_html(20, Sections, mix_furniture()); }},
      {"generated mix 23", [](int Sections) { return qz::shapes::mixed_proposal_html(23, Sections, mix_furniture()); }},
      {"generated mix 5", [](int Sections) { return qz::shapes::mixed_proposal_html(5, Sections, mix_furniture()); }},
      {"generated mix 8", [](int Sections) { return qz::shapes::mixed_proposal_html(8, Sections, mix_furniture()); }},
      {"generated mix 9", [](int Sections) { return qz::shapes::mixed_proposal_html(9, Sections, mix_furniture()); }},
      {"generated mix 12", [](int Sections) { return qz::shapes::mixed_proposal_html(12, Sections, mix_furniture()); }},
  };
  const QString Only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  const int OnlyPages = argc > 2 ? std::atoi(argv[2]) : 0;
  std::vector<Proposal> Shapes(std::begin(Proposals), std::end(Proposals));
  // Any other mix by its seed.
  const QString MixName = QStringLiteral("generated mix ");
  const QByteArray Named = Only.toLatin1();
  bool IsSeed = false;
  const std::uint32_t Seed = Only.startsWith(MixName) ? Only.mid(MixName.size()).toUInt(&IsSeed) : 0;
  if (IsSeed && std::none_of(Shapes.begin(), Shapes.end(), [&](const Proposal& P) { return Only == QLatin1String(P.Name); }))
    Shapes.push_back({Named.constData(), [Seed](int Sections) { return qz::shapes::mixed_proposal_html(Seed, Sections, mix_furniture()); }});
  for (const Proposal& P : Shapes) {
    if (IsSeed ? Only != QLatin1String(P.Name) : !QString::fromLatin1(P.Name).contains(Only)) continue;
    for (const int Pages : OnlyPages > 0 ? std::vector<int>{OnlyPages} : std::vector<int>{100, 150, 200}) {
      qz::ProposalEditor Editor;
      qz::bench::prepare_editor(Editor, P.Html(sections_for(P, Pages)));
      Editor.recompute_page_breaks();
      QTextDocument& Document = *Editor.document();
      std::printf("%s, %d pages (%d blocks):\n", P.Name, Editor.page_count(), Document.blockCount());
      for (const Edit& E : Edits) {
        for (const double Fraction : {0.01, 0.5, 0.99}) {
          std::vector<double> Times;
          std::vector<double> Floors;
          int Writes = 0;
          const QByteArray Name = QByteArray(P.Name) + '|' + QByteArray::number(Pages) + '|' + E.Name + '|' +
                                  QByteArray::number(Fraction * 100);
          for (int Run = 0; Run < RUNS; ++Run) {
            const QTextBlock Block = paragraph_at(Document, Fraction);
            // The layout's own relayout of the edit, to the document's end: it runs in the edit.
            std::pair<int, int> Made;
            {
              const Counted Count("floor|" + Name);
              const auto Relayout = std::chrono::steady_clock::now();
              Made = E.Make(Block);
              Document.pageCount();
              Floors.push_back(ms_since(Relayout));
            }
            const auto [From, To] = Made;
            int Changes = 0;
            QObject Watch;
            qz::connect(&Document, &QTextDocument::contentsChange, &Watch, [&Changes](int, int, int) { ++Changes; });
            {
              const Counted Count("rules|" + Name);
              const auto Start = std::chrono::steady_clock::now();
              Editor.recompute_page_breaks();
              Times.push_back(ms_since(Start));
            }
            Writes = Changes;
            QObject::disconnect(&Document, nullptr, &Watch, nullptr);
            QTextCursor Undo(&Document);
            Undo.setPosition(From);
            Undo.setPosition(To, QTextCursor::KeepAnchor);
            Undo.removeSelectedText();
            Editor.recompute_page_breaks();
          }
          const double Time = median(Times);
          const double Floor = median(Floors);
          std::printf("  %-18s at %2.0f %%: page rules %6.1f ms, relayout %6.1f ms, ratio %4.2f, %d changes in the pass\n",
                      E.Name, Fraction * 100, Time, Floor, Floor > 0 ? Time / Floor : 0.0, Writes);
        }
      }
    }
  }
  std::printf("aims: every edit under 40 ms at 150 pages; on every shape a ratio of at most 1.10, in one change\n");
  return 0;
}
