// Times the document-structure queries that run on every refresh of the Sections panel
// (detect_sections, document_custom_names, body_start_position) and the new-page question asked
// when a section is added at the end, on a generated proposal of about 100 printed pages: a
// cover, a template Contents table, the standard sections and a few custom ones, each with
// paragraphs, a bulleted list and a table. Then the drafting queue's use of the kept print clone:
// a section drafted at the end, and the new-page question for the next one, asked at once or
// after the clone was brought up to the document ahead (the interface thread's share: the copy of
// the changed tail it hands to the clone's worker).
//
//   build/bench/document_structure
//
// Aims: the three panel queries under 30 ms together; the new-page question under 0.5 s; the kept
// clone's question after a drafted section, and its hand-over ahead, under 50 ms.
#include "bench_support.h"
#include "models/proposal.h"
#include "services/document/body_typography.h"
#include "services/document/proposal_sections.h"
#include "services/document/section_page_break.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr double PX_PER_CM = 96.0 / 2.54;
using qz::bench::median;
using qz::bench::ms_since;
using qz::bench::RUNS;

QString paragraph(int Seed) { return qz::bench::paragraph_html(qz::bench::paragraph_words(Seed)); }

QString proposal_html() {
  QStringList Sections;
  for (const qz::SectionDefinition& Definition : qz::proposal::STANDARD_SECTIONS()) {
    Sections << Definition.Name;
    for (const QString& Sub : Definition.SubSections) Sections << Sub;
  }
  Sections << QStringLiteral("About Us") << QStringLiteral("Our Team") << QStringLiteral("Our Partners");

  QString Html = QStringLiteral(
      "<h1>Clean Water for Every School</h1><p>Asha Trust</p>"
      "<p style='page-break-after:always'>Submitted to the Example Foundation</p>"
      "<h1>Contents</h1><table>");
  for (int I = 0; I < Sections.size(); ++I) {
    Html += QStringLiteral("<tr><td><a name='qz-contents-%1'>%2. %3</a></td><td>%4</td></tr>")
                .arg(I)
                .arg(I + 1)
                .arg(Sections[I])
                .arg(I * 5 + 2);
  }
  Html += QStringLiteral("</table>");
  int Seed = 0;
  for (int I = 0; I < Sections.size(); ++I) {
    const bool IsSub =
        Sections[I] == QLatin1String("General Objective") || Sections[I] == QLatin1String("Specific Objectives");
    Html += IsSub ? QStringLiteral("<h2>%1. %2</h2>").arg(I + 1).arg(Sections[I])
                  : QStringLiteral("<h1 style='page-break-before:always'>%1. %2</h1>").arg(I + 1).arg(Sections[I]);
    for (int P = 0; P < 14 + I % 2; ++P) Html += paragraph(++Seed);
    Html += QStringLiteral("<ul><li>First point of the list</li><li>Second point</li><li>Third point</li></ul>");
    Html += qz::bench::cost_table_html();
    for (int P = 0; P < 7; ++P) Html += paragraph(++Seed);
  }
  return Html;
}

}  // namespace

int main(int argc, char** argv) {
  qz::bench::PrivateHome Home;
  QGuiApplication App(argc, argv);

  QTextDocument Document;
  QFont Font(QStringLiteral("DejaVu Sans"));
  Font.setPointSizeF(12.0);
  Document.setDefaultFont(Font);
  Document.setHtml(proposal_html());

  // The printed text area of an A4 page with the default margins, in layout pixels.
  const QSizeF ContentSize((21.0 - 2 * qz::proposal::DEFAULT_MARGIN_LEFT_CM) * PX_PER_CM,
                           (29.7 - 2 * qz::proposal::DEFAULT_MARGIN_TOP_CM) * PX_PER_CM);
  {
    std::unique_ptr<QTextDocument> Paged(Document.clone());
    Paged->setDocumentMargin(0);
    Paged->setPageSize(ContentSize);
    std::printf("document: %d blocks, %d printed pages\n", Document.blockCount(), Paged->pageCount());
  }

  std::vector<double> Panel;
  std::vector<double> NewPage;
  qsizetype Rows = 0;
  qsizetype Custom = 0;
  bool IsBreak = false;
  for (int Run = 0; Run < RUNS; ++Run) {
    const auto Start = std::chrono::steady_clock::now();
    const auto Sections = qz::proposal_sections::detect_sections(Document);
    const QStringList Names = qz::proposal_sections::document_custom_names(Document);
    const int BodyStart = qz::body_typography::body_start_position(Document);
    Panel.push_back(ms_since(Start));
    Rows = qsizetype(Sections.size());
    Custom = Names.size();
    (void)BodyStart;

    const auto PageStart = std::chrono::steady_clock::now();
    IsBreak = qz::section_page_break::should_start_new_page(Document, Document.characterCount() - 1, ContentSize);
    NewPage.push_back(ms_since(PageStart));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  std::printf("rows %lld, custom names %lld, new page at the end: %s\n", static_cast<long long>(Rows),
              static_cast<long long>(Custom), IsBreak ? "yes" : "no");
  std::printf("detect_sections + document_custom_names + body_start_position: median %.2f ms (aim < 30 ms)\n",
              median(Panel));
  std::printf("should_start_new_page at the end: median %.1f ms (aim < 500 ms)\n", median(NewPage));

  qz::section_page_break::KeptClone Kept;
  Kept.should_start_new_page(Document, Document.characterCount() - 1, ContentSize);
  int Drafted = 0;
  int Seed = 1000;
  const auto draft_a_section = [&Document, &Drafted, &Seed] {
    QTextCursor End(&Document);
    End.movePosition(QTextCursor::End);
    End.insertBlock();
    QString Html = QStringLiteral("<h1>Drafted section %1</h1>").arg(++Drafted);
    for (int P = 0; P < 6; ++P) Html += paragraph(++Seed);
    End.insertHtml(Html);
  };
  std::vector<double> AskedAtOnce;
  std::vector<double> HandedAhead;
  for (int Run = 0; Run < RUNS; ++Run) {
    draft_a_section();
    const auto Asked = std::chrono::steady_clock::now();
    Kept.should_start_new_page(Document, Document.characterCount() - 1, ContentSize);
    AskedAtOnce.push_back(ms_since(Asked));
    draft_a_section();
    const auto Handed = std::chrono::steady_clock::now();
    Kept.prepare(Document, ContentSize);
    HandedAhead.push_back(ms_since(Handed));
    Kept.should_start_new_page(Document, Document.characterCount() - 1, ContentSize);
  }
  std::printf("kept clone, question after a drafted section: median %.1f ms (aim < 50 ms)\n", median(AskedAtOnce));
  std::printf("kept clone, hand-over ahead of the question: median %.2f ms (aim < 50 ms)\n", median(HandedAhead));
  return 0;
}
