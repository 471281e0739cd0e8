#pragma once

// Word files that mix what the import meets in proposals: a cover, a Contents page, pictures, a
// long table, runs of headings with nothing between them, paragraphs kept with the next, page
// breaks before and after, a header and a footer, on A4 or Letter; and a two-page biosketch (a
// name block, a table of positions, headed bulleted and numbered lists).

#include <QByteArray>
#include <QString>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "services/docx/docx_fixtures.h"
#include "support/long_table_docx.h"

namespace qz::test {

// What a mixed Word file holds; each part is left out unless asked for.
struct DocxMix {
  const char* Name;            // the case's name, letters and digits
  bool IsLetter = false;       // Letter pages, else A4
  bool HasCover = false;       // a title page ended by a page break
  bool HasContents = false;    // a Contents page listing the headings, ended by a page break
  bool HasPictures = false;    // a picture on the cover (or first page) and one in the body
  int TableRows = 0;           // a work plan of this many rows under its heading
  bool HasHeadingRun = false;  // headings of three levels straight after one another
  bool HasKeepChain = false;   // paragraphs each kept with the next, down to a heading
  bool HasBreaks = false;      // a heading with a page break before it, a paragraph with one after
  bool HasHeaderFooter = false;
  bool IsBiosketch = false;    // the biosketch in place of the proposal's body
  bool IsBreakRendered = false;  // the biosketch's second page starts where it was last laid out
};

inline void PrintTo(const DocxMix& Mix, std::ostream* Out) { *Out << Mix.Name; }

namespace mixed_docx_detail {

inline QByteArray run(const QByteArray& Text, const QByteArray& Props = {}) {
  return "<w:r>" + (Props.isEmpty() ? QByteArray() : "<w:rPr>" + Props + "</w:rPr>") +
         "<w:t xml:space=\"preserve\">" + Text + "</w:t></w:r>";
}
inline QByteArray para(const QByteArray& Runs, const QByteArray& Props = {}) {
  return "<w:p>" + (Props.isEmpty() ? QByteArray() : "<w:pPr>" + Props + "</w:pPr>") + Runs + "</w:p>";
}
inline QByteArray styled(const char* Style, const QByteArray& Text, const QByteArray& More = {}) {
  return para(run(Text), "<w:pStyle w:val=\"" + QByteArray(Style) + "\"/>" + More);
}
inline QByteArray page_break() { return "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>"; }
inline QByteArray picture(const char* Id, int WidthEmu, int HeightEmu) {
  return "<w:r><w:drawing><wp:inline><wp:extent cx=\"" + QByteArray::number(WidthEmu) + "\" cy=\"" +
         QByteArray::number(HeightEmu) +
         "\"/><a:graphic><a:graphicData><a:blip r:embed=\"" + Id +
         "\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}
inline QByteArray prose(const QByteArray& Topic, int Sentences = 4) {
  const QByteArray Sentence = "Our work on " + Topic + " reaches the families of the valley and lasts beyond the grant. ";
  return para(run(Sentence.repeated(Sentences)));
}
inline QByteArray cell(const QByteArray& Text, int Width, bool IsBold = false) {
  return "<w:tc><w:tcPr><w:tcW w:w=\"" + QByteArray::number(Width) + "\" w:type=\"dxa\"/></w:tcPr>" +
         para(run(Text, IsBold ? "<w:b/>" : "")) + "</w:tc>";
}

inline const QByteArray& styles() {
  static const QByteArray Styles =
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:rPr><w:b/><w:sz w:val=\"56\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:pPr><w:keepNext/><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:pPr><w:keepNext/><w:outlineLvl w:val=\"1\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"28\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading3\"><w:name w:val=\"heading 3\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:pPr><w:keepNext/><w:outlineLvl w:val=\"2\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"24\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"TOC1\"><w:name w:val=\"toc 1\"/><w:basedOn w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"ListBullet\"><w:name w:val=\"List Bullet\"/>"
      "<w:basedOn w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"ListNumber\"><w:name w:val=\"List Number\"/>"
      "<w:basedOn w:val=\"Normal\"/></w:style>";
  return Styles;
}

// The biosketch's two pages: the name block, the positions' table and the headed lists; the second
// page starts with a page break, or IsBreakRendered where the word processor last laid it out.
inline QByteArray biosketch_body(bool IsBreakRendered) {
  QByteArray Body = para(run("Amara N. Okafor", "<w:sz w:val=\"28\"/>")) + para(run("Associate Professor of Hydrology")) +
                    para(run("Department of Civil Engineering, Lakeside University")) +
                    para(run("amara.okafor@lakeside.example")) + para(run("+1 555 010 2030"));
  QByteArray Table = "<w:tbl><w:tblPr><w:tblW w:w=\"9000\" w:type=\"dxa\"/></w:tblPr><w:tblGrid><w:gridCol "
                     "w:w=\"1800\"/><w:gridCol w:w=\"3600\"/><w:gridCol w:w=\"3600\"/></w:tblGrid>";
  Table += "<w:tr>" + cell("Years", 1800, true) + cell("Position", 3600, true) + cell("Institution", 3600, true) + "</w:tr>";
  const char* Positions[][3] = {{"2019 - present", "Associate Professor", "Lakeside University"},
                                {"2013 - 2019", "Assistant Professor", "Lakeside University"},
                                {"2010 - 2013", "Postdoctoral Fellow", "Institute for Water Studies"},
                                {"2008 - 2010", "Research Engineer", "Delta Water Authority"}};
  for (const auto& Row : Positions)
    Table += "<w:tr>" + cell(Row[0], 1800) + cell(Row[1], 3600) + cell(Row[2], 3600) + "</w:tr>";
  Body += Table + "</w:tbl>";
  Body += styled("Heading1", "Education");
  for (const char* Degree : {"PhD, Civil Engineering, Northfield University, 2008",
                             "MSc, Environmental Engineering, Northfield University, 2004",
                             "BSc, Civil Engineering, Coastal Institute of Technology, 2002"})
    Body += styled("ListBullet", Degree);
  Body += styled("Heading1", "Selected publications");
  for (int Number = 1; Number <= 14; ++Number)
    Body += (Number != 8            ? QByteArray()
             : IsBreakRendered ? QByteArray("<w:p><w:r><w:lastRenderedPageBreak/></w:r></w:p>")
                               : page_break()) +
            styled("ListNumber", "Okafor A. N., Reyes L. and Chen M. (" + QByteArray::number(2024 - Number) +
                                     "). Groundwater recharge in semi-arid valleys, part " + QByteArray::number(Number) +
                                     ". Journal of Water Resources " + QByteArray::number(40 + Number) + ", " +
                                     QByteArray::number(100 + 7 * Number) + "-" + QByteArray::number(118 + 7 * Number) +
                                     ".");
  Body += styled("Heading1", "Synergistic activities");
  for (const char* Activity : {"Chair of the regional water users' forum since 2020.",
                               "Runs a summer school on field hydrology for secondary school teachers.",
                               "Reviewer for three national funding agencies."})
    Body += styled("ListBullet", Activity);
  return Body;
}

}  // namespace mixed_docx_detail

// The Word package of Mix.
inline QByteArray mixed_docx(const DocxMix& Mix) {
  using namespace mixed_docx_detail;
  QByteArray Rels;
  std::vector<std::pair<QByteArray, QByteArray>> Parts;
  if (Mix.HasPictures) {
    Rels += "<Relationship Id=\"rIdImg\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "image\" Target=\"media/image1.png\"/>";
    Parts.emplace_back("word/media/image1.png", png(120, 60));
  }
  QByteArray Section;
  if (Mix.HasHeaderFooter) {
    Rels += "<Relationship Id=\"rIdH\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "header\" Target=\"header1.xml\"/>"
            "<Relationship Id=\"rIdF\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "footer\" Target=\"footer1.xml\"/>";
    Parts.emplace_back("word/header1.xml", QByteArray("<?xml version=\"1.0\"?><w:hdr ") + W_NS_DECL + ">" +
                                               para(run("Riverbank Trust - Clean water for the valley")) + "</w:hdr>");
    Parts.emplace_back("word/footer1.xml", QByteArray("<?xml version=\"1.0\"?><w:ftr ") + W_NS_DECL + ">" +
                                               para(run("Confidential proposal")) + "</w:ftr>");
    Section += "<w:headerReference w:type=\"default\" r:id=\"rIdH\"/><w:footerReference w:type=\"default\" r:id=\"rIdF\"/>";
  }
  Section += Mix.IsLetter ? "<w:pgSz w:w=\"12240\" w:h=\"15840\"/>" : "<w:pgSz w:w=\"11906\" w:h=\"16838\"/>";
  Section += "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\" "
             "w:footer=\"708\" w:gutter=\"0\"/>";

  QByteArray Body;
  if (Mix.HasCover) {
    if (Mix.HasPictures) Body += para(picture("rIdImg", 1143000, 571500), "<w:jc w:val=\"center\"/>");
    Body += styled("Title", "Clean Water for the Valley", "<w:jc w:val=\"center\"/>") +
            para(run("A proposal to the Northfield Foundation"), "<w:jc w:val=\"center\"/>") +
            para(run("Submitted by Riverbank Trust"), "<w:jc w:val=\"center\"/>") +
            para(run("12 March 2024"), "<w:jc w:val=\"center\"/>") + page_break();
  }
  if (Mix.HasContents) {
    Body += styled("Heading1", "Table of Contents");
    int Page = 2;
    for (const char* Entry : {"Introduction", "Work plan", "Budget", "Sustainability"})
      Body += styled("TOC1", QByteArray(Entry) + "\t" + QByteArray::number(Page++));
    Body += page_break();
  }
  if (Mix.IsBiosketch) {
    Body += biosketch_body(Mix.IsBreakRendered);
  } else {
    Body += styled("Heading1", "Introduction") + prose("clean water");
    if (!Mix.HasCover && Mix.HasPictures) Body += para(picture("rIdImg", 2286000, 1143000));
    if (Mix.HasHeadingRun)
      Body += styled("Heading1", "Project description") + styled("Heading2", "Aims") + styled("Heading3", "First aim") +
              prose("the first aim", 3);
    if (Mix.HasKeepChain)
      Body += para(run("Key figures for the valley:"), "<w:keepNext/>") +
              para(run("Households without safe water: 4,200."), "<w:keepNext/>") +
              para(run("Hand pumps out of order: 37."), "<w:keepNext/>") + styled("Heading2", "Why now") +
              prose("the dry season", 6);
    Body += styled("Heading1", "Work plan", Mix.HasBreaks ? "<w:pageBreakBefore/>" : "") + prose("the work plan", 2);
    if (Mix.TableRows > 0) Body += long_table_body(Mix.TableRows);
    if (Mix.HasPictures && Mix.HasCover) Body += para(picture("rIdImg", 2286000, 1143000));
    Body += styled("Heading1", "Budget") + prose("the budget", 3);
    if (Mix.HasBreaks) Body += para(run("The budget ends here.") + "<w:r><w:br w:type=\"page\"/></w:r>");
    Body += styled("Heading1", "Sustainability") + prose("maintenance", 5);
  }
  return make_docx(Body + "<w:sectPr>" + Section + "</w:sectPr>", Rels, std::move(Parts), styles());
}

}  // namespace qz::test
