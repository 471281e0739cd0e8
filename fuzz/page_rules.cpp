// Builds a proposal and a run of edits from arbitrary bytes and lays its pages out as the editor
// does: the page rules (breaks before headings kept with their text, pictures sized to stay on
// their page, table rows kept whole) over the whole document, then after each edit again from
// where the edit reached, with the memo the pass before left. Built only with clang and
// -DQZ_FUZZ=ON; run by hand under a time limit per input, so that a walk that never ends is
// found, once with each font set the machine can have (each matches the families the blocks name
// to other faces), e.g.
//   FONTCONFIG_FILE=$PWD/tools/fonts/base-fonts.conf build-fuzz/fuzz/page_rules_fuzz -timeout=10 -max_total_time=600 fuzz/seeds/page_rules
// (again with tools/fonts/urw-fonts.conf, and without FONTCONFIG_FILE). A finding is a crash (an
// exception out of the rules too), a walk of the rules that passed its bound (walks_cut_short
// grew), or pages after the last edit that differ from those of a pass over the whole edited
// document.
//
// The input is read as tests/support/page_rule_input.h describes; the page-rule tests replay the
// inputs it found faults with through the same builder.
// The seeds in fuzz/seeds/page_rules are such inputs: a catalogue template's banners, guides,
// headings and short tables; pictures; long tables; the writer's breaks and lists; a mix as the
// corpus has it; and the inputs it found faults with, named after what they hold.
// Documents stay small (tens of blocks, a few edits), so that each input takes milliseconds.
#include <QGuiApplication>
#include <QString>
#include <QStringList>
#include <QTextDocument>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "services/document/print_layout.h"
#include "services/document/print_layout_detail.h"
#include "support/page_rule_input.h"
#include "support/page_rule_state.h"

namespace {

namespace print_layout = qz::print_layout;
namespace input = qz::test::page_rule_input;

[[noreturn]] void found(const char* What, const QStringList& Detail = {}) {
  std::fprintf(stderr, "page_rules: %s\n", What);
  for (const QString& Line : Detail) std::fprintf(stderr, "  %s\n", Line.toUtf8().constData());
  std::abort();
}

}  // namespace

// The fonts Qt loads stay cached for the rest of the process, and it leaves them for the process's
// end to free: they are no leak of an input.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt6Gui.so\nleak:libfreetype.so\nleak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication App(*Argc, *Argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  input::Bytes In(Data, Size);
  const std::unique_ptr<input::Built> Made = input::read_proposal(In, input::OFFICE_FAMILIES);
  QTextDocument& Document = *Made->Document;

  const std::size_t CutShort = print_layout::walks_cut_short();
  input::lay_out_as_the_editor(*Made);
  if (print_layout::walks_cut_short() != CutShort) found("a walk over the whole document passed its bound");
  input::make_edits(*Made, In, input::OFFICE_FAMILIES, [CutShort] {
    if (print_layout::walks_cut_short() != CutShort) found("a walk after an edit passed its bound");
  });

  const QStringList AfterEdits = qz::test::page_rule_state(Document);
  const QByteArray MarksAfterEdits = print_layout::detail::computed_marks(Document);
  print_layout::clear_computed_layout(Document);
  print_layout::lay_out_pages(Document);
  print_layout::keep_table_rows_whole(Document);
  if (print_layout::walks_cut_short() != CutShort) found("a walk over the whole edited document passed its bound");
  const QStringList Whole = qz::test::page_rule_state(Document);
  if (AfterEdits != Whole) {
    QStringList Detail;
    const auto differing = [&Detail](const QStringList& After, const QStringList& OfAWholePass, const QString& What) {
      for (qsizetype Line = 0; Line < std::max(After.size(), OfAWholePass.size()); ++Line) {
        const QString A = Line < After.size() ? After[Line] : QString();
        const QString B = Line < OfAWholePass.size() ? OfAWholePass[Line] : QString();
        if (A != B) Detail << QStringLiteral("%1after the edits: %2 | whole pass: %3").arg(What, A, B);
      }
    };
    differing(AfterEdits, Whole, QString());
    // The marks of every item, the spaces of the tables' rows too, which the pages show only by
    // their count: what tells a row spaced otherwise.
    differing(QString::fromLatin1(MarksAfterEdits).split(u'|'),
              QString::fromLatin1(print_layout::detail::computed_marks(Document)).split(u'|'), QStringLiteral("marks "));
    found("the pages after the edits differ from those of a pass over the whole document", Detail);
  }
  return 0;
}
