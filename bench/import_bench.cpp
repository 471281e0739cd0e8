// Times the import of a generated 50-page proposal written by the Word exporter: the whole
// import_proposal_document call on the .docx (file check, body walk, blocks and editor HTML);
// then the same proposal written by the PDF exporter, imported step by step and whole, beside
// `mutool draw -F stext` on that file when mutool is on the PATH, and in process and as a whole
// process beside mutool run by run (import_bench_mutool.h); then the new document an import
// builds of the 33-page corpus proposal for a demo organisation (the build alone, on a plan made
// outside the timing); last, the whole building of the imported proposal on the screen from that
// file's analysis (it blocks the window; aim under 1.5 s); at the end, every corpus PDF that opens
// without a password imported beside mutool the same way.
// Run by hand: build/bench/import_bench [OUTPUT.docx [OUTPUT.pdf]] (generated files are kept when named)
//          or: build/bench/import_bench --corpus [FILE.pdf...] (only the table beside mutool, of the
//              named files, or of every corpus PDF and a generated one-page scan)
//          or: build/bench/import_bench --export FILE.pdf (only writes the 50-page proposal's PDF)
//          or: build/bench/import_bench --scan FILE.pdf (only writes the generated scan)
#include "bench_import.h"
#include "import_bench_mutool.h"
#include "bench_support.h"
#include "import_dump/import_dump.h"
#include "services/import/assembly/document_builder.h"
#include "services/import/plan/plan.h"
#include "services/import/plan/template.h"
#include "models/proposal.h"
#include "services/export/docx_exporter.h"
#include "services/export/pdf_exporter.h"
#include "services/import/readers/pdf_layout_reader.h"
#include "services/import/readers/proposal_import.h"
#include "repositories/ngo_profile_repository.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "widgets/prompter.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QApplication>
#include <QThread>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <vector>

using namespace qz;

namespace {

// A cover, then 12 sections of a sub-heading, twelve paragraphs, a bullet list and a table: about
// fifty printed pages.
QString fifty_page_html() {
  QString Html = QStringLiteral(
      "<h1>Clean Water for Every School</h1><p>Asha Trust</p>"
      "<p style='page-break-after:always'>Submitted to the Example Foundation</p>");
  int Seed = 0;
  for (int Section = 0; Section < 12; ++Section) {
    Html += QStringLiteral("<h1 style='page-break-before:always'>%1. Section</h1>").arg(Section + 1);
    for (int P = 0; P < 12; ++P) {
      if (P == 6) Html += QStringLiteral("<h2>%1.1 Approach</h2>").arg(Section + 1);
      Html += bench::paragraph_html(bench::paragraph_words(++Seed));
    }
    Html += QStringLiteral("<ul><li>Train teachers</li><li>Repair pumps</li><li>Report each term</li></ul>");
    Html += qz::bench::cost_table_html();
  }
  return Html;
}

}  // namespace

// Answers every file dialog with the same file.
class SameFilePrompter : public Prompter {
 public:
  explicit SameFilePrompter(QString Path) : path_(std::move(Path)) {}
  QString get_open_file_name(QWidget*, const QString&, const QString&, const QString&) override { return path_; }
  int ask(QWidget*, const Box& Question) override {
    std::fprintf(stderr, "%s: %s\n", qPrintable(Question.Title), qPrintable(Question.Text));
    return 0;
  }

 private:
  QString path_;
};

int main(int argc, char** argv) {
  bench::PrivateHome Home;
  QApplication App(argc, argv);
  if (argc == 3 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--scan")) {
    QFile Scan(QString::fromLocal8Bit(argv[2]));
    return Scan.open(QIODevice::WriteOnly) && Scan.write(bench::scan_pdf()) > 0 ? 0 : 1;
  }
  if (argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--corpus")) {
    QStringList Paths;
    for (int I = 2; I < argc; ++I) Paths << QString::fromLocal8Bit(argv[I]);
    QTemporaryDir Scans;
    return bench::print_import_against_mutool(Paths.isEmpty() ? bench::corpus_and_scan(Scans) : Paths) ? 0 : 1;
  }
  QTemporaryDir Dir;
  Proposal Record;
  Record.Title = QStringLiteral("Clean Water for Every School");
  Record.HeaderText = QStringLiteral("{title}\tAsha Trust");
  Record.ShowPageNumbers = true;
  Record.ContentHtml = fifty_page_html();
  if (argc == 3 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--export")) {
    PdfExporter().export_(Record, QString::fromLocal8Bit(argv[2]));
    return 0;
  }
  const QString Path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : Dir.filePath(QStringLiteral("proposal.docx"));
  docx_exporter::export_docx(Record, Path);

  std::vector<double> Import;
  ImportedProposal Result;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    const auto Start = std::chrono::steady_clock::now();
    Result = import_proposal_document(Path);
    Import.push_back(bench::ms_since(Start));
  }
  std::printf("import of a 50-page proposal (%lld KB, %s): median %.0f ms over %d runs\n",
              static_cast<long long>(QFileInfo(Path).size() / 1024), Result.summary_text().toUtf8().constData(),
              bench::median(Import), bench::RUNS);

  // The PDF import of the same proposal, each step on its own and then whole.
  const QString PdfPath = argc > 2 ? QString::fromLocal8Bit(argv[2]) : Dir.filePath(QStringLiteral("proposal.pdf"));
  PdfExporter().export_(Record, PdfPath);
  // Each whole import is followed at once by mutool's read of the same file, so that both of a
  // pair meet the same moment of a shared machine.
  const QString Mupdf = QStandardPaths::findExecutable(QStringLiteral("mutool"));
  std::vector<double> Layout, Furniture, Walk, Render, Fields, Whole, Mutool;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    auto Start = std::chrono::steady_clock::now();
    pdf_layout_reader::LayoutResult Read = pdf_layout_reader::read_pdf_layout(PdfPath);
    Layout.push_back(bench::ms_since(Start));
    Start = std::chrono::steady_clock::now();
    const proposal_import::PageFurniture Running = proposal_import::detail::extract_running_lines(Read.Pages);
    Furniture.push_back(bench::ms_since(Start));
    Start = std::chrono::steady_clock::now();
    const std::vector<proposal_import::Block> Blocks = proposal_import::detail::pages_to_blocks(Read.Pages);
    Walk.push_back(bench::ms_since(Start));
    Start = std::chrono::steady_clock::now();
    (void)proposal_import::detail::build_result(Blocks, QString(), PdfPath.toStdString(), Read.Warnings);
    Render.push_back(bench::ms_since(Start));
    Start = std::chrono::steady_clock::now();
    (void)proposal_import::detail::pdf_form_fields(PdfPath);
    Fields.push_back(bench::ms_since(Start));
    Start = std::chrono::steady_clock::now();
    Result = import_proposal_document(PdfPath);
    Whole.push_back(bench::ms_since(Start));
    if (!Mupdf.isEmpty()) Mutool.push_back(bench::time_mutool(Mupdf, PdfPath));
    (void)Running;
  }
  std::printf("PDF import of the same proposal (%lld KB, %s), medians of %d runs:\n"
              "  layout read %.0f ms, running lines %.0f ms, page walk %.0f ms, result %.0f ms, form fields %.0f ms\n"
              "  whole import %.0f ms\n",
              static_cast<long long>(QFileInfo(PdfPath).size() / 1024), Result.summary_text().toUtf8().constData(),
              bench::RUNS, bench::median(Layout), bench::median(Furniture), bench::median(Walk), bench::median(Render),
              bench::median(Fields), bench::median(Whole));
  if (Mutool.empty()) std::printf("  mutool is not installed: no reference time\n");
  else std::printf("  mutool draw -F stext: %.0f ms (import / mutool = %.2f; 50 pages under 1 s)\n",
                   bench::median(Mutool), bench::median(Whole) / bench::median(Mutool));
  bench::print_import_against_mutool({PdfPath});

  // The new document of the 33-page corpus proposal.
  const std::optional<ImportedProposal> Corpus = bench::import_once(bench::default_import_path());
  if (!Corpus) return 1;
  ImportAnalysis Analysis;
  Analysis.Imported = *Corpus;
  import_template::promote_short_lines_to_headings(Analysis.Imported.Blocks);
  Analysis.Outline = import_outline::build_source_outline(Analysis.Imported);
  const import_dump::DemoOrganisation Demo = import_dump::demo_organisation();
  const OrgOutline Org = build_org_outline(OrgContext{Demo.Profile, Demo.Call, Demo.Budget});
  std::vector<double> Build;
  BuildResult Built;
  ImportPlan Plan;
  for (int Run = 0; Run < bench::RUNS; ++Run) {
    Plan = import_plan::build_import_plan(Analysis.Outline.Sections, Org, Analysis.Outline.File, QStringLiteral("proposal"));
    BuildContext Context = bench::demo_build_context(Demo, Org);
    const auto Start = std::chrono::steady_clock::now();
    Built = import_document_builder::build_import_html(Analysis.Imported, Analysis.Outline, Plan, Context);
    Build.push_back(bench::ms_since(Start));
  }
  std::printf("new document of the 33-page corpus proposal (%zu blocks, %zu plan items, %zu frames, %lld KB of HTML): "
              "median %.1f ms over %d runs\n",
              Analysis.Imported.Blocks.size(), Plan.Items.size(), static_cast<size_t>(Built.FrameIds.size()),
              static_cast<long long>(Built.Html.size() * 2 / 1024), bench::median(Build), bench::RUNS);

  // The imported proposal built on the screen: each run reads the file on the worker outside the
  // timing, then times the handling of its result (plan, document, History, saves, the toast).
  proposal_maker_screen::register_screen();
  NGOProfileRepository Profiles;
  NGOProfile Profile = Profiles.get_or_create();
  Profile.NGOName = Demo.Profile.NGOName.isEmpty() ? QStringLiteral("Asha Trust") : Demo.Profile.NGOName;
  Profiles.save(Profile);
  prompter::set_current(std::make_shared<SameFilePrompter>(bench::default_import_path()));
  std::vector<double> Ready;
  {
    ZozozuviVazazScreen Screen;
    Screen.resize(1400, 900);
    Screen.show();
    QApplication::processEvents();
    for (int Run = 0; Run < bench::RUNS; ++Run) {
      if (!Screen.import_existing_proposal()) return 1;
      Screen.import_workflow().import_worker()->wait();
      const auto Start = std::chrono::steady_clock::now();
      while (Screen.import_workflow().import_worker() != nullptr) QApplication::processEvents();
      Ready.push_back(bench::ms_since(Start));
    }
  }
  prompter::set_current(nullptr);
  std::printf("imported proposal built on the screen from the 33-page corpus proposal: median %.0f ms over %d runs\n",
              bench::median(Ready), bench::RUNS);
  QTemporaryDir Scans;
  bench::print_import_against_mutool(bench::corpus_and_scan(Scans));
  return 0;
}
