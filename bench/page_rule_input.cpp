// Timing of the page rules over one input of the page-rule fuzz target (fuzz/page_rules.cpp),
// replayed as tests/support/page_rule_input.h builds it: for each of its edits, the layout's own
// relayout of the edit (the edit made and the document laid out to its end: the floor), the page
// rules after it as the editor runs them, and how many changes the page rules wrote in that pass
// (each a layout of the document from its first position on). The whole input is replayed five
// times; medians of five.
//
//   build/bench/page_rule_input [--once] FILE...   (a file of the input's bytes, e.g. one of
//                                                   fuzz/seeds/page_rules; --once: one replay
//                                                   each, to pick the slow ones of many inputs)
//   build/bench/page_rule_input --state FILE...    (no timing: what the page rules leave after the
//                                                   input's first layout and after each of its
//                                                   edits, as lines to compare two builds by)
//
// With QZ_TRACE set, each change of every pass is written to standard error: the marks of each
// item it changed, before and after, from a little before where they first differ.
#include "bench_support.h"
#include "core/qt_connect.h"
#include "services/document/print_layout_detail.h"
#include "support/page_rule_input.h"
#include "support/page_rule_state.h"

#include <QGuiApplication>
#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using qz::bench::median;
using qz::bench::ms_since;
using qz::bench::RUNS;
namespace input = qz::test::page_rule_input;

struct EditFigures {
  std::vector<double> Floors;
  std::vector<double> Passes;
  int Changes = 0;
  // Changes that left the marks of the page rules as they stood before an earlier change of the
  // same pass: a round trip, each a layout for nothing.
  int Returns = 0;
  int Pages = 0;
};

// One replay of Data: the figures of each edit appended to Figures.
void replay(const QByteArray& Data, std::vector<EditFigures>& Figures) {
  input::Bytes In(reinterpret_cast<const std::uint8_t*>(Data.constData()), std::size_t(Data.size()));
  const std::unique_ptr<input::Built> Made = input::read_proposal(In, input::OFFICE_FAMILIES);
  QTextDocument& Document = *Made->Document;
  input::lay_out_as_the_editor(*Made);
  const int Edits = In.at_end() ? 0 : 1 + In.next() % input::MAX_EDITS;
  for (int Edit = 0; Edit < Edits && !In.at_end(); ++Edit) {
    const int Kind = In.next();
    const int Where = In.next();
    const int Detail = In.next();
    if (Figures.size() <= std::size_t(Edit)) Figures.emplace_back();
    EditFigures& Here = Figures[std::size_t(Edit)];
    const auto Relayout = std::chrono::steady_clock::now();
    input::make_edit(input::OFFICE_FAMILIES, Document, Kind, Where, Detail, Made->Blocks + Edit);
    Document.pageCount();
    Here.Floors.push_back(ms_since(Relayout));
    int Changes = 0;
    int Returns = 0;
    std::vector<QByteArray> Seen{qz::print_layout::detail::computed_marks(Document)};
    QObject Watch;
    qz::connect(&Document, &QTextDocument::contentsChange, &Watch, [&](int, int, int) {
      ++Changes;
      QByteArray Marks = qz::print_layout::detail::computed_marks(Document);
      if (std::find(Seen.begin(), Seen.end() - 1, Marks) != Seen.end() - 1) ++Returns;
      if (std::getenv("QZ_TRACE") != nullptr) {
        const QList<QByteArray> Was = Seen.back().split('|');
        const QList<QByteArray> Now = Marks.split('|');
        std::fprintf(stderr, "edit %d change %d:\n", Edit + 1, Changes);
        for (qsizetype I = 0; I < std::max(Was.size(), Now.size()); ++I) {
          // Each item's marks from a little before where the two first differ: a table's spaces
          // run long, and a change far into them shows there.
          const QByteArray A = I < Was.size() ? Was[I] : QByteArray();
          const QByteArray B = I < Now.size() ? Now[I] : QByteArray();
          if (A == B) continue;
          qsizetype Differs = 0;
          while (Differs < A.size() && Differs < B.size() && A[Differs] == B[Differs]) ++Differs;
          const qsizetype From = std::max<qsizetype>(0, Differs - 60);
          std::fprintf(stderr, "   %lld (from character %lld): %s\n  -> %s\n", (long long)I, (long long)From,
                       A.mid(From, 200).constData(), B.mid(From, 200).constData());
        }
      }
      Seen.push_back(std::move(Marks));
    });
    const auto Start = std::chrono::steady_clock::now();
    input::lay_out_as_the_editor(*Made);
    Here.Passes.push_back(ms_since(Start));
    QObject::disconnect(&Document, nullptr, &Watch, nullptr);
    Here.Changes = Changes;
    Here.Returns = Returns;
    Here.Pages = Document.pageCount();
  }
}

// What the page rules leave on Data's proposal after its first layout and after each edit.
void print_states(const QByteArray& Data) {
  input::Bytes In(reinterpret_cast<const std::uint8_t*>(Data.constData()), std::size_t(Data.size()));
  const std::unique_ptr<input::Built> Made = input::read_proposal(In, input::OFFICE_FAMILIES);
  int Edit = 0;
  const auto print_state = [&] {
    std::printf("  after edit %d:\n", Edit++);
    for (const QString& Line : qz::test::page_rule_state(*Made->Document))
      std::printf("    %s\n", Line.toUtf8().constData());
  };
  input::lay_out_as_the_editor(*Made);
  print_state();
  input::make_edits(*Made, In, input::OFFICE_FAMILIES, print_state);
}

}  // namespace

int main(int argc, char** argv) {
  qz::bench::PrivateHome Home;
  QGuiApplication App(argc, argv);
  const bool IsOnce = argc > 1 && QByteArray(argv[1]) == "--once";
  const bool IsState = argc > 1 && QByteArray(argv[1]) == "--state";
  for (int Arg = IsOnce || IsState ? 2 : 1; Arg < argc; ++Arg) {
    QFile File(QString::fromLocal8Bit(argv[Arg]));
    if (!File.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "page_rule_input: cannot read %s\n", argv[Arg]);
      return 1;
    }
    const QByteArray Data = File.readAll();
    if (IsState) {
      std::printf("%s:\n", argv[Arg]);
      print_states(Data);
      continue;
    }
    std::vector<EditFigures> Figures;
    for (int Run = 0; Run < (IsOnce ? 1 : RUNS); ++Run) replay(Data, Figures);
    std::printf("%s:\n", argv[Arg]);
    double Slowest = 0;
    double SlowestFloor = 0;
    for (std::size_t Edit = 0; Edit < Figures.size(); ++Edit) {
      const double Pass = median(Figures[Edit].Passes);
      const double Floor = median(Figures[Edit].Floors);
      std::printf("  edit %zu: page rules %7.1f ms, relayout %6.1f ms, %d changes in the pass (%d back to marks it left), %d pages\n",
                  Edit + 1, Pass, Floor, Figures[Edit].Changes, Figures[Edit].Returns, Figures[Edit].Pages);
      if (Pass > Slowest) {
        Slowest = Pass;
        SlowestFloor = Floor;
      }
    }
    std::printf("  slowest pass %.1f ms (relayout %.1f ms)\n", Slowest, SlowestFloor);
  }
  return 0;
}
