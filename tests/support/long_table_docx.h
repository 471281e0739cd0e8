#pragma once

// A Word file of prose before and after a table of many rows whose cells hold one to three lines
// (a work plan: activity, who takes part, when), under headings: its rows meet the pages' feet at
// every place a row can. Margins gives the four page margins in twips (1440 an inch, 567 a
// centimetre).

#include "services/docx/docx_fixtures.h"

#include <QByteArray>

namespace qz::test {

// The work plan's table alone: a header row and Rows rows.
inline QByteArray long_table_body(int Rows) {
  const auto p = [](const QByteArray& Text, bool IsBold = false) -> QByteArray {
    return "<w:p><w:r>" + QByteArray(IsBold ? "<w:rPr><w:b/></w:rPr>" : "") + "<w:t xml:space=\"preserve\">" + Text +
           "</w:t></w:r></w:p>";
  };
  const auto cell = [&p](const QByteArray& Text, bool IsBold = false) -> QByteArray {
    return "<w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/></w:tcPr>" + p(Text, IsBold) + "</w:tc>";
  };
  QByteArray Table = "<w:tbl><w:tblPr><w:tblW w:w=\"9000\" w:type=\"dxa\"/></w:tblPr><w:tblGrid><w:gridCol "
                     "w:w=\"3000\"/><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>";
  Table += "<w:tr>" + cell("Activity", true) + cell("Who takes part", true) + cell("When", true) + "</w:tr>";
  for (int Row = 1; Row <= Rows; ++Row) {
    const QByteArray Number = QByteArray::number(Row);
    QByteArray Who = "Visit " + Number;
    if (Row % 3 == 0) Who = "Training session number " + Number + " for local farmers, young people and women";
    if (Row % 3 == 1) Who = "Meeting " + Number + " with partners";
    Table += "<w:tr>" + cell("Activity " + Number) + cell(Who) + cell("Month " + QByteArray::number(Row % 12 + 1)) +
             "</w:tr>";
  }
  Table += "</w:tbl>";
  return Table;
}

inline QByteArray long_table_docx(int Rows = 180, int Margins = 1440) {
  const auto p = [](const QByteArray& Text, bool IsBold = false) -> QByteArray {
    return "<w:p><w:r>" + QByteArray(IsBold ? "<w:rPr><w:b/></w:rPr>" : "") + "<w:t xml:space=\"preserve\">" + Text +
           "</w:t></w:r></w:p>";
  };
  const auto heading = [](const QByteArray& Text) -> QByteArray {
    return "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>" + Text + "</w:t></w:r></w:p>";
  };
  const QByteArray Table = long_table_body(Rows);
  QByteArray Prose;
  for (int Paragraph = 0; Paragraph < 3; ++Paragraph)
    Prose += p(QByteArray("This project helps communities in the region build lasting skills. ").repeated(4));
  const QByteArray Styles =
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>";
  const QByteArray Margin = QByteArray::number(Margins);
  const QByteArray Section = "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"" + Margin +
                             "\" w:right=\"" + Margin + "\" w:bottom=\"" + Margin + "\" w:left=\"" + Margin +
                             "\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr>";
  return make_docx(heading("Introduction") + Prose + heading("Work plan") + Prose + Table + heading("Sustainability") +
                       Prose + Section,
                   {}, {}, Styles);
}

}  // namespace qz::test
