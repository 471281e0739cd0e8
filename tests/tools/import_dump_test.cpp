/*
 * Calls the import dump directly and checks its exit codes, the JSON it prints and the page images
 * it draws. Two tests hand corpus files to import_dump::run and compare or parse the text it
 * writes to the output stream, with the error stream shown when a run fails. Another gives run an
 * empty file and then no file at all. The last one goes past run and hands render_pages a result
 * built in memory, then reads the images back from the temporary directory.
 */
#include "import_dump/import_dump.h"

#include "support/temp_dir.h"

#include <QBuffer>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

namespace qz {
namespace {

using json_text::Json;

class ImportDumpTest : public test::TempDirTest {};

TEST_F(ImportDumpTest, PrintsTheResultFieldsAndTheSummary) {
  QString OutText, ErrText;
  QTextStream Out(&OutText), Err(&ErrText);
  const QString Source = test::corpus_path(QStringLiteral("docx/tika_testWORD_various.docx"));
  ASSERT_EQ(import_dump::run({Source}, Out, Err), 0) << ErrText.toStdString();
  const std::optional<Json> Parsed = json_text::loads(OutText);
  ASSERT_TRUE(Parsed.has_value());
  const Json& R = *Parsed;
  std::vector<std::string> Keys;
  // The items come in the order they were printed, so the checks on front and back pin the first
  // and last field of the dump.
  for (const auto& Item : R.items()) Keys.push_back(Item.key());
  ASSERT_GE(Keys.size(), 3u);
  EXPECT_EQ(Keys.front(), "Title");
  EXPECT_EQ(Keys.back(), "SummaryText");
  EXPECT_EQ(R["SummaryText"], "111 words · 0 headings · 1 table");
  EXPECT_EQ(R["FileKind"], "docx");
  EXPECT_EQ(R["SourceFileName"], "tika_testWORD_various.docx");
  EXPECT_EQ(R["TableCount"], 1);
  EXPECT_TRUE(R["MarginTopCm"].is_number());
  ASSERT_TRUE(R["Blocks"].is_array());
  // The cell check runs for table blocks alone, so without this flag a dump with no table block
  // would pass.
  bool HasTable = false;
  for (const Json& B : R["Blocks"])
    if (B["Kind"] == "table") {
      HasTable = true;
      EXPECT_EQ(B["Rows"][0][0], "Row 1 Col 1");
    }
  EXPECT_TRUE(HasTable);
}

// A stream that writes to a device gets the dump's UTF-8 bytes as they are; the same bytes as the
// text a string stream collects.
TEST_F(ImportDumpTest, ADeviceGetsTheSameDumpAsAString) {
  const QString Source = test::corpus_path(QStringLiteral("pdf/pdfplumber_2023-06-20-PV_fr.pdf"));
  for (const QStringList& Arguments : {QStringList{Source}, QStringList{QStringLiteral("--canonical"), Source}}) {
    QString OutText, ErrText;
    QTextStream Out(&OutText), Err(&ErrText);
    ASSERT_EQ(import_dump::run(Arguments, Out, Err), 0) << ErrText.toStdString();
    QBuffer Device;
    // Nothing here flushes DeviceOut before Device.data() is read, so the comparison also needs
    // run to have pushed all its output to the device.
    Device.open(QIODevice::WriteOnly);
    QTextStream DeviceOut(&Device);
    ASSERT_EQ(import_dump::run(Arguments, DeviceOut, Err), 0) << ErrText.toStdString();
    EXPECT_TRUE(OutText.contains(u'é')) << Arguments.join(u' ').toStdString();
    EXPECT_EQ(QString::fromUtf8(Device.data()), OutText) << Arguments.join(u' ').toStdString();
  }
}

TEST_F(ImportDumpTest, ImportErrorGoesToStandardErrorWithExitOne) {
  QString OutText, ErrText;
  QTextStream Out(&OutText), Err(&ErrText);
  const QString Empty = write_file(QStringLiteral("empty.docx"), {});
  EXPECT_EQ(import_dump::run({Empty}, Out, Err), 1);
  EXPECT_TRUE(OutText.isEmpty());
  EXPECT_EQ(ErrText, QStringLiteral("That file is empty. Choose the proposal, template or outline file again.\n"));
  // A call without a file gives 2, apart from the 1 of a file that cannot be imported.
  EXPECT_EQ(import_dump::run({}, Out, Err), 2);
}

TEST_F(ImportDumpTest, DrawsTheContentOnA4Pages) {
  ImportedProposal R;
  QString Html;
  for (int I = 0; I < 120; ++I) Html += QStringLiteral("<p>Paragraph %1 of the proposal body.</p>").arg(I);
  R.ContentHtml = Html;
  const QString Pages = path(QStringLiteral("pages"));
  const int Count = import_dump::render_pages(R, Pages);
  EXPECT_GT(Count, 1);
  const QStringList Files = QDir(Pages).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
  ASSERT_EQ(Files.size(), Count);
  EXPECT_EQ(Files.front(), QStringLiteral("page-001.png"));
  const QImage First(QDir(Pages).filePath(Files.front()));
  // A4 is 210 by 297 mm; at 96 dots per inch that is 793.7 by 1122.5, rounded to 794 by 1123.
  EXPECT_EQ(First.size(), QSize(794, 1123));
  // Ink inside the margins only: the top-left margin corner stays white.
  EXPECT_EQ(First.pixel(10, 10), qRgb(255, 255, 255));
  bool HasInk = false;
  for (int Y = 96; Y < 200 && !HasInk; ++Y)
    for (int X = 96; X < 400 && !HasInk; ++X) HasInk = First.pixel(X, Y) != qRgb(255, 255, 255);
  EXPECT_TRUE(HasInk);
}

}  // namespace
}  // namespace qz
