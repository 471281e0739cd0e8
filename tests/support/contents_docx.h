#pragma once

// Word files whose first pages hold a table of contents as the word processors write one: inside a
// "Table of Contents" content control, a title, then one row per heading ("1. Activity area 1",
// a tab, the page number) linked to the heading's bookmark; then the headings, each with a line of
// text. One shape is the way Word writes it (a "TOC Heading" title kept out of the outline, rows
// in "toc 1" with a PAGEREF field for each page number), the other the way the office suite
// saves one to Word (a "Contents Heading" title, rows in "Contents 1" with the number typed after
// the tab, the page break inside the first heading's paragraph).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "services/docx/docx_fixtures.h"

namespace qz::test {

enum class ContentsMaker { Word, OfficeSuite };

struct ContentsDocx {
  ContentsMaker Maker = ContentsMaker::Word;
  int Rows = 10;           // headings, each listed by one row
  bool HasCover = false;   // a title page ended by a page break before the contents page
};

// The entries the contents page lists, in order: "1. Activity area 1", ...
inline QStringList contents_entries(int Rows) {
  QStringList Entries;
  for (int I = 1; I <= Rows; ++I) Entries << QStringLiteral("%1. Activity area %1").arg(I);
  return Entries;
}

// The page number the source's row I shows: 3 and on, forty rows to a page.
inline int source_page(int I) { return 3 + I / 40; }

inline QByteArray contents_docx(const ContentsDocx& Shape) {
  const bool IsWord = Shape.Maker == ContentsMaker::Word;
  const QByteArray Styles =
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:rPr><w:sz w:val=\"56\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:pPr><w:keepNext/><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>" +
      QByteArray(IsWord
                     ? "<w:style w:type=\"paragraph\" w:styleId=\"TOCHeading\"><w:name w:val=\"TOC Heading\"/>"
                       "<w:basedOn w:val=\"Heading1\"/><w:next w:val=\"Normal\"/><w:pPr><w:outlineLvl w:val=\"9\"/>"
                       "</w:pPr></w:style>"
                       "<w:style w:type=\"paragraph\" w:styleId=\"TOC1\"><w:name w:val=\"toc 1\"/>"
                       "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:pPr><w:spacing w:after=\"100\"/>"
                       "</w:pPr></w:style>"
                       "<w:style w:type=\"character\" w:styleId=\"Hyperlink\"><w:name w:val=\"Hyperlink\"/>"
                       "<w:rPr><w:color w:val=\"0563C1\"/><w:u w:val=\"single\"/></w:rPr></w:style>"
                     : "<w:style w:type=\"paragraph\" w:styleId=\"ContentsHeading\"><w:name w:val=\"TOC Heading\"/>"
                       "<w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>"
                       "<w:style w:type=\"paragraph\" w:styleId=\"Contents1\"><w:name w:val=\"TOC 1\"/><w:pPr>"
                       "<w:tabs><w:tab w:val=\"right\" w:pos=\"9638\" w:leader=\"dot\"/></w:tabs></w:pPr></w:style>"
                       "<w:style w:type=\"character\" w:styleId=\"InternetLink\"><w:name w:val=\"Hyperlink\"/>"
                       "<w:rPr><w:color w:val=\"000080\"/><w:u w:val=\"single\"/></w:rPr></w:style>");
  const auto Bookmark = [](int I) -> QByteArray { return QByteArray("_Toc") + QByteArray::number(100000 + I); };
  const QByteArray PageBreak = "<w:r><w:br w:type=\"page\"/></w:r>";
  const QStringList Entries = contents_entries(Shape.Rows);
  QByteArray Body;
  if (Shape.HasCover)
    Body += "<w:p><w:pPr><w:pStyle w:val=\"Title\"/><w:jc w:val=\"center\"/></w:pPr><w:r><w:t>Clean Water for the "
            "Valley</w:t></w:r></w:p><w:p>" + PageBreak + "</w:p>";
  Body += "<w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val=\"Table of Contents\"/><w:docPartUnique/>"
          "</w:docPartObj></w:sdtPr><w:sdtContent>";
  Body += IsWord ? "<w:p><w:pPr><w:pStyle w:val=\"TOCHeading\"/></w:pPr><w:r><w:t>Contents</w:t></w:r></w:p>"
                 : "<w:p><w:pPr><w:pStyle w:val=\"ContentsHeading\"/></w:pPr><w:r><w:rPr><w:b/><w:sz w:val=\"32\"/>"
                   "</w:rPr><w:t>Table of Contents</w:t></w:r></w:p>";
  const QByteArray FieldBegin = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">"
                                " TOC \\o \"1-3\" \\h \\z \\u </w:instrText></w:r><w:r><w:fldChar "
                                "w:fldCharType=\"separate\"/></w:r>";
  const QByteArray FieldEnd = "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  for (int I = 1; I <= Shape.Rows; ++I) {
    const QByteArray Entry = Entries[I - 1].toUtf8();
    const QByteArray Page = QByteArray::number(source_page(I));
    Body += IsWord ? "<w:p><w:pPr><w:pStyle w:val=\"TOC1\"/><w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" "
                     "w:pos=\"9016\"/></w:tabs></w:pPr>"
                   : "<w:p><w:pPr><w:pStyle w:val=\"Contents1\"/></w:pPr>";
    if (I == 1) Body += FieldBegin;
    Body += "<w:hyperlink w:anchor=\"" + Bookmark(I) + "\" w:history=\"1\">";
    if (IsWord)
      Body += "<w:r><w:rPr><w:rStyle w:val=\"Hyperlink\"/></w:rPr><w:t>" + Entry +
              "</w:t></w:r><w:r><w:rPr><w:webHidden/></w:rPr><w:tab/></w:r>"
              "<w:r><w:rPr><w:webHidden/></w:rPr><w:fldChar w:fldCharType=\"begin\"/></w:r>"
              "<w:r><w:rPr><w:webHidden/></w:rPr><w:instrText xml:space=\"preserve\"> PAGEREF " +
              Bookmark(I) +
              " \\h </w:instrText></w:r><w:r><w:rPr><w:webHidden/></w:rPr><w:fldChar w:fldCharType=\"separate\"/>"
              "</w:r><w:r><w:rPr><w:webHidden/></w:rPr><w:t>" +
              Page + "</w:t></w:r><w:r><w:rPr><w:webHidden/></w:rPr><w:fldChar w:fldCharType=\"end\"/></w:r>";
    else
      Body += "<w:r><w:rPr><w:rStyle w:val=\"InternetLink\"/></w:rPr><w:t>" + Entry + "</w:t><w:tab/><w:t>" + Page +
              "</w:t></w:r>";
    Body += "</w:hyperlink>" + QByteArray(!IsWord && I == Shape.Rows ? FieldEnd : QByteArray()) + "</w:p>";
  }
  if (IsWord) Body += "<w:p>" + FieldEnd + "</w:p>";
  Body += "</w:sdtContent></w:sdt>";
  if (IsWord) Body += "<w:p>" + PageBreak + "</w:p>";
  for (int I = 1; I <= Shape.Rows; ++I) {
    const QByteArray Entry = Entries[I - 1].toUtf8();
    Body += "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>" + (!IsWord && I == 1 ? PageBreak : QByteArray()) +
            "<w:bookmarkStart w:id=\"" + QByteArray::number(I) + "\" w:name=\"" + Bookmark(I) + "\"/><w:r><w:t>" +
            Entry + "</w:t></w:r><w:bookmarkEnd w:id=\"" + QByteArray::number(I) + "\"/></w:p>" +
            "<w:p><w:r><w:t>Our work in area " + QByteArray::number(I) +
            " reaches the families of the valley and lasts beyond the grant.</w:t></w:r></w:p>";
  }
  Body += "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" "
          "w:left=\"1440\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr>";
  return make_docx(Body, {}, {}, Styles);
}

}  // namespace qz::test
