#include "services/export/docx_exporter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <iostream>

#include "models/proposal.h"
#include "services/docx/document.h"
#include "services/document/print_layout.h"
#include "services/document/proposal_document.h"
#include "services/import/readers/pdf_document.h"
#include "services/import/readers/proposal_import.h"
#include "support/temp_dir.h"
#include "utils/text.h"

namespace qz {
namespace {

using docx::Document;
using docx::Element;

Proposal proposal(const QString& Html) {
  Proposal Record;
  Record.ContentHtml = Html;
  Record.ShowPageNumbers = false;
  return Record;
}

// The head of a biographical sketch as an import stores it: five grid columns, the title across
// all of them, a name across two, a degree held over two rows, a field of study across two
// columns and down two rows.
const QString BIOSKETCH = QStringLiteral(
    "<p>Senior personnel</p>"
    "<table border=\"1\" cellspacing=\"0\" cellpadding=\"6\" width=\"100%\">"
    "<tr><th align=\"left\" colspan=\"5\"><b>BIOGRAPHICAL SKETCH</b></th></tr>"
    "<tr><td width=\"30%\">NAME</td><td colspan=\"2\" width=\"30%\">Asha Rao</td><td width=\"20%\">eRA COMMONS</td>"
    "<td width=\"20%\">ARAO</td></tr>"
    "<tr><td>INSTITUTION AND LOCATION</td><td>DEGREE</td><td>YEAR</td><td colspan=\"2\">FIELD OF STUDY</td></tr>"
    "<tr><td rowspan=\"2\">University of Ghana, Accra</td><td colspan=\"2\">PhD</td>"
    "<td colspan=\"2\" rowspan=\"2\">Public Health Nutrition</td></tr>"
    "<tr><td colspan=\"2\">MPH 2011</td></tr>"
    "<tr><td>Makerere University</td><td>BSc</td><td>2006</td><td colspan=\"2\">Nursing</td></tr>"
    "</table>"
    "<table border=\"1\"><tr><td>Plain</td><td>table</td></tr></table>");

// The words a reader of the exported body finds, paragraph by paragraph (tables included).
int export_words(const Document& Doc) {
  int Words = 0;
  for (const Element& P : Doc.body().xpath(QStringLiteral(".//w:p"))) Words += text::word_count(Doc.paragraph(P).text());
  return Words;
}

// Each row of a table as its cells are written, "<text>|<gridSpan>|<vMerge>", one entry per cell.
QStringList written_rows(const docx::Table& Table) {
  QStringList Out;
  for (const docx::Row& Row : Table.rows()) {
    QStringList Line;
    for (const Element& Tc : Row.element().children(u"w:tc")) {
      const docx::Cell Cell(nullptr, Tc);
      Line << Cell.text() + u'|' + QString::number(Cell.grid_span()) + u'|' + Cell.vertical_merge().value_or(QString());
    }
    Out << Line.join(QStringLiteral(", "));
  }
  return Out;
}

QString cell_text(const QTextDocument& Document, const QTextTableCell& Cell) {
  QTextCursor Cursor(const_cast<QTextDocument*>(&Document));
  Cursor.setPosition(Cell.firstCursorPosition().position());
  Cursor.setPosition(Cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
  return Cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// The same rows as the print copy's table holds them: a merged cell once, where it starts, and
// an empty cell that continues it in each row below.
QStringList source_rows(const QTextDocument& Document, const QTextTable& Table) {
  QStringList Out;
  for (int Row = 0; Row < Table.rows(); ++Row) {
    QStringList Line;
    for (int Column = 0; Column < Table.columns(); ++Column) {
      const QTextTableCell Cell = Table.cellAt(Row, Column);
      if (Cell.column() != Column) continue;
      const bool Starts = Cell.row() == Row;
      const int Span = std::min(Cell.columnSpan(), Table.columns() - Column);
      const bool Down = std::min(Cell.rowSpan(), Table.rows() - Cell.row()) > 1;
      Line << (Starts ? cell_text(Document, Cell) : QString()) + u'|' + QString::number(Span) + u'|' +
                  (Down ? (Starts ? QStringLiteral("restart") : QStringLiteral("continue")) : QString());
    }
    Out << Line.join(QStringLiteral(", "));
  }
  return Out;
}

// The print copy's tables in document order, as the export walks them.
std::vector<const QTextTable*> source_tables(QTextDocument& Document) {
  std::vector<const QTextTable*> Out;
  for (const DocumentBlock& Block : proposal_document::walk_document_blocks(Document)) {
    if (Block.Kind != QLatin1String(proposal_document::KIND_TABLE)) continue;
    QTextCursor Cursor(&Document);
    Cursor.setPosition(Block.StartPosition);
    Out.push_back(Cursor.currentTable());
  }
  return Out;
}

// Every cell of every exported table is as wide as the grid columns it spans together.
void expect_cells_as_wide_as_their_columns(const Document& Doc) {
  for (const docx::Table& Table : Doc.tables()) {
    const std::vector<std::optional<long long>> Widths = Table.column_widths_twips();
    for (const docx::Row& Row : Table.rows()) {
      size_t Column = 0;
      for (const Element& Tc : Row.element().children(u"w:tc")) {
        const int Span = docx::Cell(nullptr, Tc).grid_span();
        long long Sum = 0;
        for (size_t I = Column; I < Column + size_t(Span) && I < Widths.size(); ++I) Sum += Widths[I].value_or(0);
        EXPECT_EQ(Tc.xpath_strings(QStringLiteral("string(w:tcPr/w:tcW/@w:w)")).value(0), QString::number(Sum));
        EXPECT_EQ(Tc.xpath_strings(QStringLiteral("string(w:tcPr/w:tcW/@w:type)")).value(0), QStringLiteral("dxa"));
        Column += size_t(Span);
      }
      EXPECT_EQ(Column, Widths.size()) << "a row covers every grid column";
    }
  }
}

// The export against the print copy it was written from: the same tables, each cell once with
// its spans, every cell as wide as its columns.
void expect_tables_written_as_laid_out(const Proposal& Record, const Document& Doc) {
  const std::unique_ptr<QTextDocument> Source = print_layout::build_print_document(Record);
  const std::vector<const QTextTable*> Tables = source_tables(*Source);
  const std::vector<docx::Table> Written = Doc.tables();
  ASSERT_EQ(Written.size(), Tables.size());
  for (size_t I = 0; I < Tables.size(); ++I) {
    ASSERT_NE(Tables[I], nullptr);
    EXPECT_EQ(written_rows(Written[I]), source_rows(*Source, *Tables[I])) << "table " << I;
  }
  expect_cells_as_wide_as_their_columns(Doc);
}

class DocxExportMergedTest : public test::TempDirTest {};

TEST_F(DocxExportMergedTest, AMergedCellIsWrittenOnceWithItsSpansAndAsWideAsItsColumns) {
  const Proposal Record = proposal(BIOSKETCH);
  const Document Doc = docx_exporter::build_docx(Record);
  const std::vector<docx::Table> Tables = Doc.tables();
  ASSERT_EQ(Tables.size(), 2u);
  EXPECT_EQ(written_rows(Tables[0]),
            QStringList({"BIOGRAPHICAL SKETCH|5|",
                         "NAME|1|, Asha Rao|2|, eRA COMMONS|1|, ARAO|1|",
                         "INSTITUTION AND LOCATION|1|, DEGREE|1|, YEAR|1|, FIELD OF STUDY|2|",
                         "University of Ghana, Accra|1|restart, PhD|2|, Public Health Nutrition|2|restart",
                         "|1|continue, MPH 2011|2|, |2|continue",
                         "Makerere University|1|, BSc|1|, 2006|1|, Nursing|2|"}));
  EXPECT_EQ(written_rows(Tables[1]), QStringList({"Plain|1|, table|1|"}));
  // The grid takes the widths the table asks for (30, 15, 15, 20 and 20 % of the text width);
  // the title spans all of it.
  const long long TextWidth = Doc.text_width_twips();
  const std::vector<std::optional<long long>> Widths = Tables[0].column_widths_twips();
  ASSERT_EQ(Widths.size(), 5u);
  const double Shares[] = {0.30, 0.15, 0.15, 0.20, 0.20};
  long long Sum = 0;
  for (size_t I = 0; I < 5; ++I) {
    EXPECT_NEAR(double(Widths[I].value_or(0)), Shares[I] * double(TextWidth), 1.0) << "column " << I;
    Sum += Widths[I].value_or(0);
  }
  EXPECT_EQ(Sum, TextWidth);
  EXPECT_EQ(Tables[0].rows().at(0).element().xpath_strings(QStringLiteral("string(w:tc/w:tcPr/w:tcW/@w:w)")).value(0),
            QString::number(TextWidth));
  // A table that asks for no widths shares the text width equally.
  EXPECT_EQ(Tables[1].column_widths_twips(),
            (std::vector<std::optional<long long>>{TextWidth / 2 + TextWidth % 2, TextWidth / 2}));
  expect_tables_written_as_laid_out(Record, Doc);
  // Each word of the document once: as many words as the text it was written from.
  const std::unique_ptr<QTextDocument> Source = print_layout::build_print_document(Record);
  EXPECT_EQ(export_words(Doc), text::word_count(Source->toPlainText()));
  EXPECT_EQ(Doc.body().xpath(QStringLiteral(".//w:t[contains(., 'PhD')]")).size(), 1u);
  EXPECT_EQ(Doc.body().xpath(QStringLiteral(".//w:t[contains(., 'BIOGRAPHICAL SKETCH')]")).size(), 1u);
}

// Spans a hand-written or damaged page may carry: more columns or rows than the table has, a
// span of nothing, a table in a merged cell, fixed widths wider than the page. Each still
// exports, every cell once, each row covering the whole grid.
TEST_F(DocxExportMergedTest, SpansPastTheTableOrOfNothingStillWriteEachCellOnce) {
  struct Case {
    const char* What;
    const char* Html;
    // The walk gives a cell's text with a table inside it run together with the cell's own
    // words, so the two count as one.
    int WordsLeftOut = 0;
  };
  const Case Cases[] = {
      {"wider than the table", "<table border='1'><tr><td colspan='40'>wide</td></tr><tr><td>a</td><td>b</td></tr></table>"},
      {"deeper than the table", "<table border='1'><tr><td rowspan='30'>deep</td><td>a</td></tr><tr><td>b</td></tr></table>"},
      {"of nothing", "<table border='1'><tr><td colspan='0' rowspan='0'>none</td><td>a</td></tr></table>"},
      {"a table inside",
       "<table border='1'><tr><td colspan='2'>outer<table border='1'><tr><td>inner</td></tr></table></td></tr>"
       "<tr><td>c</td><td>d</td></tr></table>",
       1},
      {"fixed widths past the page", "<table border='1'><tr><td width='4000'>x</td><td width='3000' colspan='2'>y</td></tr>"
                                     "<tr><td>1</td><td>2</td><td>3</td></tr></table>"},
      {"percentages past the whole", "<table width='100%' border='1'><tr><td width='90%'>x</td><td width='90%'>y</td>"
                                     "<td>z</td></tr></table>"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    const Proposal Record = proposal(QString::fromLatin1(C.Html));
    const Document Doc = docx_exporter::build_docx(Record);
    expect_tables_written_as_laid_out(Record, Doc);
    const std::unique_ptr<QTextDocument> Source = print_layout::build_print_document(Record);
    EXPECT_EQ(export_words(Doc), text::word_count(Source->toPlainText()) - C.WordsLeftOut);
    // No grid column wider than the text, and a written file that reads back.
    for (const std::optional<long long>& W : Doc.tables().at(0).column_widths_twips())
      EXPECT_LE(W.value_or(0), Doc.text_width_twips());
    EXPECT_NO_THROW(Document::open_bytes(Doc.to_bytes(), QStringLiteral("spans.docx")));
  }
}

// A converted legacy file needs the office suite; without it the built-in reader reads no merged
// cells and the case has nothing to show.
bool needs_office(const QString& Relative) { return Relative.endsWith(QLatin1String(".doc")); }

class DocxExportMergedCorpusTest : public test::TempDirTest, public ::testing::WithParamInterface<const char*> {};

// Real documents with merged cells, imported and exported: each merged cell once, as wide as
// its columns, and the export's words within a few percent of the import's.
TEST_P(DocxExportMergedCorpusTest, ImportedMergedCellsExportOnce) {
  const QString Relative = QString::fromLatin1(GetParam());
  if (needs_office(Relative) && QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
    GTEST_SKIP() << "soffice is not installed; the legacy file is not converted";
  const ImportedProposal Imported = import_proposal_document(test::corpus_path(Relative));
  ASSERT_FALSE(Imported.ContentHtml.isEmpty());
  ASSERT_TRUE(Imported.ContentHtml.contains(QLatin1String("colspan")) || Imported.ContentHtml.contains(QLatin1String("rowspan")))
      << "the import carries the merged cells";
  Proposal Record = proposal(Imported.ContentHtml);
  Record.PreserveSourceFormatting = Imported.PreserveSourceFormatting;
  const QString Path = path(QStringLiteral("export.docx"));
  docx_exporter::export_docx(Record, Path);
  const Document Doc = Document::open(Path);
  expect_tables_written_as_laid_out(Record, Doc);
  EXPECT_FALSE(Doc.body().xpath(QStringLiteral(".//w:gridSpan | .//w:vMerge")).empty());
  const int Words = export_words(Doc);
  std::cout << "[ words    ] " << GetParam() << ": import " << Imported.WordCount << ", export " << Words << "\n";
  EXPECT_LE(std::abs(Words - Imported.WordCount) * 100, 3 * Imported.WordCount) << Imported.WordCount << " vs " << Words;
}

INSTANTIATE_TEST_SUITE_P(Corpus, DocxExportMergedCorpusTest,
                         ::testing::Values("doc/poi_table-merges.doc", "doc/poi_53379_application-guidance.doc",
                                           "docx/tbl-cell-access.docx",
                                           "docx/poi_form_footnotes_visa-form-pt-en.docx"),
                         [](const auto& Info) {
                           QString Name = QString::fromLatin1(Info.param).section(QChar(u'/'), -1).section(QChar(u'.'), 0, 0);
                           for (QChar& C : Name)
                             if (!C.isLetterOrNumber()) C = u'_';
                           return Name.toStdString();
                         });

// The independent reader: the office suite opens the export and prints each merged cell's text
// once.
TEST_F(DocxExportMergedTest, AnOfficeSuitePrintsEachMergedCellOnce) {
  const QString Office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (Office.isEmpty()) GTEST_SKIP() << "soffice is not installed; the independent reading is skipped";
  const QString Path = path(QStringLiteral("biosketch.docx"));
  docx_exporter::export_docx(proposal(BIOSKETCH), Path);
  const QString Profile = path(QStringLiteral("office-profile"));
  QDir().mkpath(Profile);
  QProcess Convert;
  Convert.start(Office, {QStringLiteral("--headless"),
                         QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(Profile).toString(),
                         QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), path(), Path});
  ASSERT_TRUE(Convert.waitForFinished(180000));
  const QString Pdf = path(QStringLiteral("biosketch.pdf"));
  ASSERT_TRUE(QFile::exists(Pdf)) << Convert.readAllStandardOutput().toStdString() << Convert.readAllStandardError().toStdString();
  const std::unique_ptr<PdfDocument> Read = PdfDocument::open(Pdf);
  ASSERT_TRUE(Read);
  ASSERT_EQ(Read->page_count(), 1);
  const QString Text = text::collapse(Read->page_text(0));
  for (const char* Once : {"BIOGRAPHICAL SKETCH", "PhD", "Public Health Nutrition", "Asha Rao", "FIELD OF STUDY", "Nursing"})
    EXPECT_EQ(Text.count(QString::fromLatin1(Once)), 1) << Once << " in: " << Text.toStdString();
}

}  // namespace
}  // namespace qz
