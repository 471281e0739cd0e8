#pragma once

// An ordinary proposal as an office writer makes one, written as a Word file: the shape the import
// hand-over is timed on and the import's tests read.

#include "services/docx/package.h"
#include "support/proposal_shapes.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

namespace qz::test {

// Ninety words of proposal prose, the timing programs' paragraph; Seed picks where the cycle starts.
inline QStringList proposal_paragraph_words(int Seed) { return shapes::prose(Seed, 90).split(u' '); }

// A chart as a writer pastes one into a proposal: a PNG of 900 x 450 pixels with six bars.
inline QByteArray chart_png() {
  QImage Chart(900, 450, QImage::Format_RGB32);
  Chart.fill(Qt::white);
  QPainter Painter(&Chart);
  for (int Bar = 0; Bar < 6; ++Bar)
    Painter.fillRect(60 + Bar * 135, 400 - (Bar + 2) * 40, 90, (Bar + 2) * 40, QColor(40, 90 + Bar * 25, 160));
  Painter.end();
  QByteArray Png;
  QBuffer Out(&Png);
  Out.open(QIODevice::WriteOnly);
  Chart.save(&Out, "PNG");
  return Png;
}

// An ordinary proposal as an office writer makes one, of about Words words: a title, then
// sections under a styled Heading 1, each of six to twelve paragraphs of seventy to a hundred and
// fifty words with a Heading 2 now and then, every third section a chart 16 cm wide after its
// first paragraph, and every fourth section a table of costs (a bold header row and six to
// sixteen rows of three columns) under its bold title; on A4 with 2.5 cm margins and no page
// breaks of the writer's. As a donor's template (IsTemplate), each section opens with what the donor
// asks for in it, within a word limit, and a blank to fill in, and the import reads it as one: its
// whole text goes into the editor. Returns the words written.
inline qint64 write_proposal_docx(const QString& Path, qint64 Words, bool IsTemplate = false) {
  docx::Package Package = docx::Package::create_empty();
  Package.set_default_content_type(QStringLiteral("png"), QStringLiteral("image/png"));
  Package.set_part(QStringLiteral("/word/media/chart1.png"), chart_png(), QStringLiteral("image/png"));
  const QByteArray ChartId =
      Package.add_relationship(QStringLiteral("/word/document.xml"), docx::rel::IMAGE, QStringLiteral("media/chart1.png"))
          .toUtf8();
  const QByteArray Chart = "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"5760000\" cy=\"2880000\"/><a:graphic>"
                           "<a:graphicData><a:blip r:embed=\"" + ChartId +
                           "\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
  const auto Run = [](const QString& Text, bool IsBold = false) -> QByteArray {
    return QByteArray("<w:r>") + (IsBold ? "<w:rPr><w:b/></w:rPr>" : "") + "<w:t xml:space=\"preserve\">" +
           Text.toHtmlEscaped().toUtf8() + "</w:t></w:r>";
  };
  const auto Styled = [&](const char* Style, const QString& Text) -> QByteArray {
    return QByteArray("<w:p><w:pPr><w:pStyle w:val=\"") + Style + "\"/></w:pPr>" + Run(Text) + "</w:p>";
  };
  const auto Cell = [&](const QString& Text, int Twips, bool IsBold) -> QByteArray {
    return "<w:tc><w:tcPr><w:tcW w:w=\"" + QByteArray::number(Twips) + "\" w:type=\"dxa\"/></w:tcPr><w:p>" +
           Run(Text, IsBold) + "</w:p></w:tc>";
  };
  QByteArray Body = Styled("Title", QStringLiteral("Clean Water for Every School"));
  Body += "<w:p>" + Run(QStringLiteral("Asha Trust, submitted to the Example Foundation")) + "</w:p>";
  qint64 Written = 10;
  int Seed = 0;
  for (int Section = 0; Written < Words; ++Section) {
    Body += Styled("Heading1", QStringLiteral("%1. Section of the proposal").arg(Section + 1));
    if (IsTemplate) {
      Body += "<w:p>" + Run(QStringLiteral("Please describe the work of this section (maximum 500 words).")) + "</w:p>";
      Body += "<w:p>" + Run(QStringLiteral("Person responsible: ________")) + "</w:p>";
      Written += 12;
    }
    const int Paragraphs = 6 + (Section * 5) % 7;
    for (int P = 0; P < Paragraphs && Written < Words; ++P) {
      if (P == 3 && Section % 2 == 1) Body += Styled("Heading2", QStringLiteral("%1.1 Activities").arg(Section + 1));
      QStringList Text = proposal_paragraph_words(++Seed);
      Text += proposal_paragraph_words(Seed + 5);
      Text = Text.mid(0, 70 + (Seed * 13) % 81);
      Written += Text.size();
      Body += "<w:p>" + Run(Text.join(u' ') + QLatin1Char('.')) + "</w:p>";
      if (P == 0 && Section % 3 == 2) Body += Chart;
    }
    if (Section % 4 != 0) continue;
    const int Rows = 6 + (Section * 7) % 11;
    Body += "<w:p>" + Run(QStringLiteral("Table %1: Costs of the activities").arg(Section / 4 + 1), true) + "</w:p>";
    Body += "<w:tbl><w:tblPr><w:tblW w:w=\"9000\" w:type=\"dxa\"/><w:tblBorders>"
            "<w:top w:val=\"single\" w:sz=\"4\"/><w:left w:val=\"single\" w:sz=\"4\"/>"
            "<w:bottom w:val=\"single\" w:sz=\"4\"/><w:right w:val=\"single\" w:sz=\"4\"/>"
            "<w:insideH w:val=\"single\" w:sz=\"4\"/><w:insideV w:val=\"single\" w:sz=\"4\"/>"
            "</w:tblBorders></w:tblPr><w:tblGrid><w:gridCol w:w=\"2500\"/><w:gridCol w:w=\"4700\"/>"
            "<w:gridCol w:w=\"1800\"/></w:tblGrid>";
    Body += "<w:tr>" + Cell(QStringLiteral("Activity"), 2500, true) + Cell(QStringLiteral("Means of verification"), 4700, true) +
            Cell(QStringLiteral("Cost (USD)"), 1800, true) + "</w:tr>";
    for (int R = 0; R < Rows; ++R) {
      const QStringList Means = proposal_paragraph_words(Seed + R).mid(0, 4 + R % 9);
      Written += 2 + Means.size() + 1;
      Body += "<w:tr>" + Cell(QStringLiteral("Activity %1").arg(R + 1), 2500, false) + Cell(Means.join(u' '), 4700, false) +
              Cell(QString::number((R + 1) * 250), 1800, false) + "</w:tr>";
    }
    Body += "</w:tbl>";
  }
  Body += "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1417\" w:right=\"1417\" "
          "w:bottom=\"1417\" w:left=\"1417\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr>";
  const QByteArray Namespace =
      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
      "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";
  const QByteArray Styles =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:styles " + Namespace +
      "><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
      "<w:rPr><w:sz w:val=\"22\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/><w:rPr><w:b/><w:sz w:val=\"48\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
      "<w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/>"
      "<w:pPr><w:outlineLvl w:val=\"1\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"26\"/></w:rPr></w:style></w:styles>";
  Package.set_default_content_type(QStringLiteral("rels"),
                                   QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
  Package.set_default_content_type(QStringLiteral("xml"), QStringLiteral("application/xml"));
  Package.set_part(QStringLiteral("/word/document.xml"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document " + Namespace +
                       "><w:body>" + Body + "</w:body></w:document>",
                   QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"));
  Package.set_part(QStringLiteral("/word/styles.xml"), Styles,
                   QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"));
  Package.add_relationship(QStringLiteral("/"), docx::rel::OFFICE_DOCUMENT, QStringLiteral("word/document.xml"));
  Package.add_relationship(QStringLiteral("/word/document.xml"), docx::rel::STYLES, QStringLiteral("styles.xml"));
  Package.save(Path);
  return Written;
}

}  // namespace qz::test
