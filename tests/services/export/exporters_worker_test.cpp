// The proposal maker writes its exports on a worker: every format writes there the file it writes
// on the interface thread, with no object used from a thread it does not belong to (the test
// main fails a test on any such warning of Qt's).
#include "services/export/exporter.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QObject>
#include <QUrl>

#include <initializer_list>
#include <memory>
#include <optional>

#include "core/background_task.h"
#include "core/registries.h"
#include "services/docx/document.h"
#include "services/document/contents_table.h"
#include "services/export/donor_template_exporter.h"
#include "services/import/readers/pdf_document.h"
#include "support/fonts.h"
#include "support/proposal_shapes.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "../docx/docx_fixtures.h"

namespace qz {
namespace {

QString png_data_uri(int Width, int Height, QRgb Colour) {
  QImage Picture(Width, Height, QImage::Format_ARGB32);
  Picture.fill(Colour);
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  Picture.save(&Buffer, "PNG");
  return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(Bytes.toBase64());
}

// What of a written file must not depend on the thread that wrote it: every byte of a text
// format and of the pictures written beside it; every part of a Word package (its archive carries
// the time it was written); of a PDF (whose header carries that time too) the text of each line
// with its place, and the pixels of each picture of each page.
QStringList contents_of(const QString& Path) {
  QStringList Out;
  if (Path.endsWith(QLatin1String(".docx")) || Path.endsWith(QLatin1String(".doc"))) {
    const docx::Document Written = docx::Document::open(Path);
    for (const QString& Part : Written.package().part_names())
      Out << Part + QLatin1Char('\n') + QString::fromLatin1(Written.package().part(Part).value_or(QByteArray()).toBase64());
    return Out;
  }
  if (Path.endsWith(QLatin1String(".pdf"))) {
    const std::unique_ptr<PdfDocument> Pdf = PdfDocument::open(Path);
    if (!Pdf) return {QStringLiteral("no PDF")};
    for (int Page = 0; Page < Pdf->page_count(); ++Page) {
      for (const PdfTextLine& Line : Pdf->page_lines(Page))
        Out << QStringLiteral("%1 %2,%3 %4x%5")
                   .arg(Line.Text)
                   .arg(Line.Box.x(), 0, 'f', 2)
                   .arg(Line.Box.y(), 0, 'f', 2)
                   .arg(Line.Box.width(), 0, 'f', 2)
                   .arg(Line.Box.height(), 0, 'f', 2);
      for (const PdfPicture& Picture : Pdf->page_pictures(Page)) {
        const QImage Pixels = QImage::fromData(Picture.Data).convertToFormat(QImage::Format_ARGB32);
        QByteArray Bytes(reinterpret_cast<const char*>(Pixels.constBits()), Pixels.sizeInBytes());
        Out << QStringLiteral("page %1 picture %2x%3 %4")
                   .arg(Page)
                   .arg(Pixels.width())
                   .arg(Pixels.height())
                   .arg(QString::fromLatin1(Bytes.toBase64()).left(4096));
      }
      Out << QStringLiteral("end of page %1").arg(Page);
    }
    return Out;
  }
  // A text format, and the folder of pictures the Markdown export writes beside its file.
  const QDir Folder = QFileInfo(Path).absoluteDir();
  QDirIterator Files(Folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  QStringList Names;
  while (Files.hasNext()) Names << Files.next();
  Names.sort();
  for (const QString& Name : Names) {
    QFile File(Name);
    if (!File.open(QIODevice::ReadOnly)) return {QStringLiteral("unreadable ") + Name};
    Out << Folder.relativeFilePath(Name) + QLatin1Char('\n') + QString::fromUtf8(File.readAll());
  }
  return Out;
}

class ExportersOnAWorkerTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    exporters::register_exporters();
    ASSERT_FALSE(test::register_dejavu_fonts().isEmpty());
  }

  // Writes Record as Key into Folder/Name on the calling thread, or on a worker of the project's
  // own (the one the screen starts), waited for here; returns what the worker failed with.
  QString write(const QString& Key, const Proposal& Record, const QString& Folder, const QString& Name,
                bool OnAWorker) {
    QDir().mkpath(path(Folder));
    const QString Target = QDir(path(Folder)).filePath(Name);
    std::shared_ptr<const BaseExporter> Format = ExportFactory::create(Key);
    if (!OnAWorker) {
      Format->export_(Record, Target);
      return {};
    }
    QObject Owner;
    bool IsDone = false;
    QString Failure;
    background::run<bool>(
        &Owner, QStringLiteral("export on a worker"),
        [Format, Record, Target] {
          Format->export_(Record, Target);
          return true;
        },
        [&IsDone](bool) { IsDone = true; },
        [&IsDone, &Failure](std::exception_ptr Error) {
          IsDone = true;
          try {
            std::rethrow_exception(Error);
          } catch (const std::exception& E) {
            Failure = QString::fromUtf8(E.what());
          }
        });
    EXPECT_TRUE(test::wait_until([&IsDone] { return IsDone; })) << Key.toStdString();
    return Failure;
  }
};

// A proposal of every kind of content an export meets: a cover and a template Contents page,
// strips with page tokens and a symbol no font of the PDF draws, a generated-text banner, lists,
// a table with merged cells, pictures from a file (one given its width only, as an import leaves
// some) and from a data address, then one of the generated mixes the page-rule tests use.
Proposal every_piece_proposal(const QString& PicturePath, std::uint32_t Seed) {
  Proposal Record;
  Record.Title = QStringLiteral("Clean Water for Every School");
  Record.DonorName = QStringLiteral("Water Aid Fund");
  Record.HeaderText = QStringLiteral("{title}\t{donor} \u2705");
  Record.FooterText = QStringLiteral("Asha Trust\t{page} of {pages}");
  Record.ShowPageNumbers = true;
  const QString File = QUrl::fromLocalFile(PicturePath).toString();
  shapes::Furniture With;
  With.Picture = QStringLiteral("<p><img src=\"%1\" width=\"320\" height=\"200\"></p>").arg(File);
  Record.ContentHtml =
      QStringLiteral("<h1>Clean Water for Every School</h1><p style='page-break-after:always'>Asha Trust</p>"
                     "<h1>Contents</h1>") +
      template_document::contents_table_html({QStringLiteral("Summary"), QStringLiteral("Costs")}) +
      QStringLiteral("<h1 style='page-break-before:always'>Summary</h1><p>\u26A1 AI-generated draft \u2014 review it</p>"
                     "<p>Caf\u00E9 \u2014 \u0939\u093F\u0928\u094D\u0926\u0940 \U0001F30D water \u2705 for all</p>"
                     "<ul><li>Twelve schools</li><li>Four districts</li></ul><ol><li>Wells</li><li>Pumps</li></ol>"
                     "<p><img src=\"%1\" width=\"250\"></p><p><img src=\"%2\" width=\"120\" height=\"80\"></p>"
                     "<h1>Costs</h1><table border=\"1\" width=\"100%\"><tr><th colspan=\"2\">Costs of the year</th></tr>"
                     "<tr><td rowspan=\"2\">Staff</td><td>4,000</td></tr><tr><td>2,500</td></tr></table>")
          .arg(File, png_data_uri(60, 40, qRgba(10, 120, 200, 180))) +
      shapes::mixed_proposal_html(Seed, 4, With);
  return Record;
}

// A proposal imported from a donor's Word form: the plan names the kept copy of the form, the
// text carries the import's section and answer anchors.
Proposal donor_form_proposal() {
  const QString Sources = donor_template_exporter::sources_dir();
  QDir().mkpath(Sources);
  const QString CopyName = QStringLiteral("0123456789abcdef.docx");
  QFile Copy(QDir(Sources).filePath(CopyName));
  if (!Copy.open(QIODevice::WriteOnly)) ADD_FAILURE() << "cannot keep the donor's form";
  Copy.write(test::make_docx("<w:p><w:r><w:t>Summary</w:t></w:r></w:p><w:p><w:r><w:t>Budget</w:t></w:r></w:p>"
                             "<w:p><w:r><w:t>Total: ____</w:t></w:r></w:p>"));
  Copy.close();
  Proposal Record;
  Record.ImportPlanJson = QStringLiteral(
                              R"({"kind":"template","source_copy":"%1","items":[{"heading":"Summary","source_id":"s"},)"
                              R"({"heading":"Budget","source_id":"b"}]})")
                              .arg(CopyName);
  Record.ContentHtml = QStringLiteral(
      "<h2><a name='qz-sec-s'>Summary</a></h2><p><a name='qz-slot-s--1'>Clean water for twelve schools.</a></p>"
      "<h2><a name='qz-sec-b'>Budget</a></h2><p>Total: 12,000</p><p><a name='qz-slot-b--1'>Four wells.</a></p>");
  return Record;
}

TEST_F(ExportersOnAWorkerTest, EveryFormatWritesOnAWorkerTheFileItWritesOnTheInterfaceThread) {
  QImage Chart(640, 400, QImage::Format_RGB32);
  Chart.fill(qRgb(240, 200, 40));
  const QString PicturePath = path(QStringLiteral("chart.png"));
  ASSERT_TRUE(Chart.save(PicturePath));
  struct Case {
    const char* Key;
    const char* Name;
    Proposal Record;
  };
  std::vector<Case> Cases;
  // Seeds of the generated mixes the page-rule tests name: one of every piece, one heavy with
  // tables and lists.
  for (const std::uint32_t Seed : {20U, 23U}) {
    const Proposal Record = every_piece_proposal(PicturePath, Seed);
    for (const auto& [Key, Name] : std::vector<std::pair<const char*, const char*>>{
             {"txt", "proposal.txt"}, {"html", "proposal.html"}, {"md", "proposal.md"}, {"json", "proposal.json"},
             {"docx", "proposal.docx"}, {"doc", "proposal.doc"}, {"pdf", "proposal.pdf"}})
      Cases.push_back({Key, Name, Record});
  }
  Cases.push_back({"donor_docx", "answered.docx", donor_form_proposal()});
  for (std::size_t Index = 0; Index < Cases.size(); ++Index) {
    const Case& Each = Cases[Index];
    SCOPED_TRACE(std::string(Each.Key) + ", case " + std::to_string(Index));
    const QString Key = QString::fromLatin1(Each.Key);
    const QString Name = QString::fromLatin1(Each.Name);
    const QString Folder = QStringLiteral("case-%1").arg(Index);
    ASSERT_EQ(write(Key, Each.Record, Folder + QStringLiteral("-here"), Name, false), QString());
    ASSERT_EQ(write(Key, Each.Record, Folder + QStringLiteral("-worker"), Name, true), QString());
    const QStringList Here = contents_of(QDir(path(Folder + QStringLiteral("-here"))).filePath(Name));
    const QStringList There = contents_of(QDir(path(Folder + QStringLiteral("-worker"))).filePath(Name));
    ASSERT_FALSE(Here.isEmpty());
    EXPECT_EQ(Here.size(), There.size());
    for (qsizetype I = 0; I < std::min(Here.size(), There.size()); ++I) {
      if (Here[I] == There[I]) continue;
      ADD_FAILURE() << "first difference at " << I << ":\n" << Here[I].left(300).toStdString() << "\n--- on the worker:\n"
                    << There[I].left(300).toStdString();
      break;
    }
  }
}

// The Markdown writer reads the font of every format it writes; a format that sets nothing of its
// font reads the application's, whose font data the interface thread holds. Once the fonts change
// (an import adds the fonts it brings), the interface thread's cache no longer holds that data's
// engines: read on a worker, they were dropped and their faces freed there, under the interface
// thread, whose next layout in that face read freed memory. Exports on the interface thread and
// on a worker between changes of the fonts leave every thread's fonts whole.
TEST_F(ExportersOnAWorkerTest, AnExportOnAWorkerAfterTheFontsChangedLeavesTheInterfaceThreadsFontsWhole) {
  QImage Chart(40, 30, QImage::Format_RGB32);
  Chart.fill(Qt::darkCyan);
  const QString PicturePath = path(QStringLiteral("chart.png"));
  ASSERT_TRUE(Chart.save(PicturePath));
  const Proposal Record = every_piece_proposal(PicturePath, 20U);
  Proposal Plain;
  for (int P = 0; P < 200; ++P)
    Plain.ContentHtml += QStringLiteral("<p>Paragraph %1 of a long proposal about safe water.</p>").arg(P);
  const auto write_each = [&](std::initializer_list<const char*> Keys, const Proposal& Of, const QString& Folder,
                              bool OnAWorker) {
    for (const char* Key : Keys) {
      const QString Format = QString::fromLatin1(Key);
      ASSERT_EQ(write(Format, Of, Folder, QStringLiteral("p.") + Format, OnAWorker), QString()) << Key;
    }
  };
  QFontDatabase::removeAllApplicationFonts();
  write_each({"txt", "html", "md"}, Record, QStringLiteral("first"), false);
  QFontDatabase::removeAllApplicationFonts();
  ASSERT_FALSE(test::register_dejavu_fonts().isEmpty());
  write_each({"txt", "html", "md", "json", "pdf"}, Plain, QStringLiteral("second"), false);
  QFontDatabase::removeAllApplicationFonts();
  ASSERT_FALSE(test::register_dejavu_fonts().isEmpty());
  for (const char* Key : {"txt", "html", "md", "docx"}) {
    write_each({Key}, Record, QStringLiteral("here"), false);
    write_each({Key}, Record, QStringLiteral("worker"), true);
  }
}

}  // namespace
}  // namespace qz
