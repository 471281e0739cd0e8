// Times the version work on a generated proposal of about 100 printed pages (a cover, a
// Contents table, the standard sections and a few custom ones, each with paragraphs, a bulleted
// list and a table). One function per measurement; each prints its median of RUNS runs.
//
//   build/bench/version_compare
//
// Aims: the compare dialog on two 100-page versions under 1 s.
#include "bench_support.h"
#include "models/proposal.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/versions/dialogs.h"

#include <QApplication>
#include <QFont>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr double PX_PER_CM = 96.0 / 2.54;
using qz::bench::median;
using qz::bench::ms_since;
using qz::bench::RUNS;

QString paragraph(int Seed, bool IsEdited) {
  QStringList Text = qz::bench::paragraph_words(Seed);
  // An edited paragraph has a few words changed and one inserted, as a writer's revision would.
  if (IsEdited) {
    Text[10] = QStringLiteral("families");
    Text[40] = QStringLiteral("clinics");
    Text.insert(60, QStringLiteral("rural"));
  }
  return qz::bench::paragraph_html(Text);
}

// Variant 0 is the older version; variant 1 edits every fifth paragraph, drops one custom
// section and adds another.
QString proposal_html(int Variant) {
  QStringList Sections;
  for (const qz::SectionDefinition& Definition : qz::proposal::STANDARD_SECTIONS()) {
    Sections << Definition.Name;
    for (const QString& Sub : Definition.SubSections) Sections << Sub;
  }
  Sections << QStringLiteral("About Us") << QStringLiteral("Our Team");
  Sections << (Variant == 0 ? QStringLiteral("Our Partners") : QStringLiteral("Lessons Learned"));

  QString Html = QStringLiteral(
      "<h1>Clean Water for Every School</h1><p>Asha Trust</p>"
      "<p style='page-break-after:always'>Submitted to the Example Foundation</p>"
      "<h1>Contents</h1><table>");
  for (int I = 0; I < Sections.size(); ++I)
    Html += QStringLiteral("<tr><td>%1. %2</td><td>%3</td></tr>").arg(I + 1).arg(Sections[I]).arg(I * 5 + 2);
  Html += QStringLiteral("</table>");
  int Seed = 0;
  for (int I = 0; I < Sections.size(); ++I) {
    Html += QStringLiteral("<h1 style='page-break-before:always'>%1. %2</h1>").arg(I + 1).arg(Sections[I]);
    for (int P = 0; P < 14 + I % 2; ++P) {
      ++Seed;
      Html += paragraph(Seed, Variant == 1 && Seed % 5 == 0);
    }
    Html += QStringLiteral("<ul><li>First point of the list</li><li>Second point</li><li>Third point</li></ul>");
    Html += qz::bench::cost_table_html();
    for (int P = 0; P < 7; ++P) {
      ++Seed;
      Html += paragraph(Seed, Variant == 1 && Seed % 5 == 0);
    }
  }
  return Html;
}

int printed_pages(const QString& Html) {
  QTextDocument Document;
  QFont Font(QStringLiteral("DejaVu Sans"));
  Font.setPointSizeF(12.0);
  Document.setDefaultFont(Font);
  Document.setHtml(Html);
  Document.setDocumentMargin(0);
  Document.setPageSize(QSizeF((21.0 - 2 * qz::proposal::DEFAULT_MARGIN_LEFT_CM) * PX_PER_CM,
                              (29.7 - 2 * qz::proposal::DEFAULT_MARGIN_TOP_CM) * PX_PER_CM));
  return Document.pageCount();
}

qz::ProposalVersion version(std::int64_t Number, const QString& Html) {
  qz::ProposalVersion V;
  V.Id = Number;
  V.VersionNumber = Number;
  V.ContentHtml = Html;
  V.Trigger = QStringLiteral("manual");
  return V;
}

// Building the compare dialog: four HTML parses, the section comparison and the word diff.
void time_compare_dialog() {
  const QString Older = proposal_html(0);
  const QString Newer = proposal_html(1);
  std::printf("versions: %d and %d printed pages, %lld and %lld bytes of HTML\n", printed_pages(Older),
              printed_pages(Newer), static_cast<long long>(Older.size()), static_cast<long long>(Newer.size()));
  const qz::ProposalVersion A = version(1, Older);
  const qz::ProposalVersion B = version(2, Newer);

  std::vector<double> Dialog;
  std::vector<double> Shown;
  std::vector<double> Sections;
  std::vector<double> Words;
  std::size_t Changes = 0;
  for (int Run = 0; Run < RUNS; ++Run) {
    const auto Start = std::chrono::steady_clock::now();
    {
      qz::CompareDialog Compare(A, B);
      Dialog.push_back(ms_since(Start));
      // What the user waits for: the dialog on screen with both panes laid out to their ends.
      Compare.show();
      Compare.left_pane->moveCursor(QTextCursor::End);
      Compare.right_pane->moveCursor(QTextCursor::End);
      Compare.left_pane->ensureCursorVisible();
      Compare.right_pane->ensureCursorVisible();
      Shown.push_back(ms_since(Start));
    }

    const auto SectionStart = std::chrono::steady_clock::now();
    Changes = qz::version_dialogs::compute_section_changes(Older, Newer).size();
    Sections.push_back(ms_since(SectionStart));

    const QString PlainA = qz::version_dialogs::build_document(Older)->toPlainText();
    const QString PlainB = qz::version_dialogs::build_document(Newer)->toPlainText();
    const auto WordStart = std::chrono::steady_clock::now();
    (void)qz::version_dialogs::word_diff_html(PlainA, PlainB);
    Words.push_back(ms_since(WordStart));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  std::printf("section changes: %zu\n", Changes);
  std::printf("  of which compute_section_changes: median %.1f ms; word_diff_html: median %.1f ms\n",
              median(Sections), median(Words));
  std::printf("CompareDialog built: median %.1f ms\n", median(Dialog));
  std::printf("CompareDialog on two 100-page versions, built and shown with both panes laid out: median %.1f ms "
              "(aim < 1000 ms)\n",
              median(Shown));
}

// One autosave of the open 100-page proposal, as the screen makes it every 12 s and 800 ms after
// typing pauses: the editor's whole HTML into the record, then one save of the row (its own
// connection and transaction) into a database of its own in a temporary folder.
void time_autosave() {
  QTemporaryDir Folder;
  const qz::ProposalRepository Store(Folder.filePath(QStringLiteral("proposals.db")));
  qz::ProposalEditor Editor;
  Editor.resize(1000, 800);
  Editor.setHtml(proposal_html(0));
  Editor.set_page_metrics(21.0, 29.7, 2.5, 2.5);
  qz::Proposal Record;
  Record.Title = QStringLiteral("Clean Water for Every School");
  Record.ContentHtml = Editor.toHtml();
  Record.Id = Store.save(Record);
  std::vector<double> Saves;
  for (int Run = 0; Run < RUNS; ++Run) {
    QTextCursor(Editor.document()).insertText(QStringLiteral("x"));
    const auto Start = std::chrono::steady_clock::now();
    Record.ContentHtml = Editor.toHtml();
    Record.Id = Store.save(Record);
    Saves.push_back(ms_since(Start));
  }
  std::printf("autosave of a 100-page proposal (toHtml and one save): median %.1f ms (aim < 100 ms)\n",
              median(Saves));
}

}  // namespace

int main(int argc, char** argv) {
  qz::bench::PrivateHome Home;
  QApplication App(argc, argv);
  time_compare_dialog();
  time_autosave();
  return 0;
}
