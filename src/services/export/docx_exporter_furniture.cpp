#include "services/export/docx_exporter_furniture.h"

#include <QSizeF>
#include <QTextDocument>

#include "models/proposal.h"
#include "services/docx/document.h"
#include "services/document/print_layout.h"
#include "services/templates/document.h"
#include "utils/regex.h"

namespace qz::docx_exporter::detail {

namespace pl = print_layout;

namespace {

// "{pages}" before "{page}", so that a total is never read as a page number and a tail.
const QRegularExpression& page_field_pattern() {
  static const QRegularExpression Pattern = regex::make(QStringLiteral("(\\{pages\\}|\\{page\\})"));
  return Pattern;
}

const QString PAGES_FIELD = QStringLiteral("NUMPAGES");
// The page total less the cover page.
const QString PAGES_LESS_COVER_FIELD = QStringLiteral("= {NUMPAGES} - 1");

// The elements that follow `w:pgNumType` in the section properties.
const QStringList& page_number_successors() {
  static const QStringList Names{QStringLiteral("cols"),     QStringLiteral("formProt"),      QStringLiteral("vAlign"),
                                 QStringLiteral("noEndnote"), QStringLiteral("titlePg"),      QStringLiteral("textDirection"),
                                 QStringLiteral("bidi"),     QStringLiteral("rtlGutter"),     QStringLiteral("docGrid")};
  return Names;
}

void field_char(const docx::Element& Run, const QString& Kind) {
  Run.append(u"w:fldChar").set_attribute(u"w:fldCharType", Kind);
}

void field_code(const docx::Element& Run, const QString& Code) {
  const docx::Element Instruction = Run.append(u"w:instrText");
  Instruction.set_attribute(u"xml:space", QStringLiteral("preserve"));
  Instruction.set_text(Code);
}

// { = { NUMPAGES } - 1 }. Word computes it when it lays the pages out, so the outer field stores
// only a placeholder result; the inner one stores none (a reader that shows stored results would
// print it in front of the outer one).
void add_formula_field(const docx::Paragraph& Paragraph) {
  const docx::Element Run = Paragraph.add_run().element();
  field_char(Run, QStringLiteral("begin"));
  field_code(Run, QStringLiteral(" = "));
  field_char(Run, QStringLiteral("begin"));
  field_code(Run, QStringLiteral(" NUMPAGES "));
  field_char(Run, QStringLiteral("end"));
  field_code(Run, QStringLiteral(" - 1 "));
  field_char(Run, QStringLiteral("separate"));
  Run.append(u"w:t").set_text(QStringLiteral("1"));
  field_char(Run, QStringLiteral("end"));
}

// One field without a result: Word fills the value in when it lays out the page.
void add_field(const docx::Paragraph& Paragraph, const QString& FieldCode) {
  if (FieldCode.startsWith(QStringLiteral("= {NUMPAGES}"))) {
    add_formula_field(Paragraph);
    return;
  }
  const docx::Element Run = Paragraph.add_run().element();
  field_char(Run, QStringLiteral("begin"));
  field_code(Run, QStringLiteral(" ") + FieldCode + QStringLiteral(" "));
  field_char(Run, QStringLiteral("end"));
}

void size_runs(const docx::Paragraph& Paragraph) {
  for (const docx::Run& Run : Paragraph.runs()) Run.set_size_pt(pl::HEADER_FOOTER_POINT_SIZE);
}

void fill_strip_paragraph(const docx::Paragraph& Paragraph, const QString& Text, const QString& PagesField) {
  for (const QString& Piece : regex::split(page_field_pattern(), Text)) {
    if (Piece == QLatin1String("{page}"))
      add_field(Paragraph, QStringLiteral("PAGE"));
    else if (Piece == QLatin1String("{pages}"))
      add_field(Paragraph, PagesField);
    else if (!Piece.isEmpty())
      Paragraph.add_run(Piece);
  }
  size_runs(Paragraph);
}

// The cover shows no strip (a different first page with no first-page header or footer) and is
// page 0, so the page after it is page 1.
void write_cover_settings(const docx::Section& Section) {
  Section.set_title_page(true);
  const docx::Element SectPr = Section.element();
  const docx::Element NumberType = SectPr.create(u"w:pgNumType");
  NumberType.set_attribute(u"w:start", QStringLiteral("0"));
  for (const docx::Element& Child : SectPr.children()) {
    if (Child.namespace_uri() == docx::ns::W && page_number_successors().contains(Child.local_name())) {
      Child.insert_before(NumberType);
      return;
    }
  }
  SectPr.append(NumberType);
}

}  // namespace

QString xml_safe(const QString& Text) {
  QString Out;
  Out.reserve(Text.size());
  for (qsizetype I = 0; I < Text.size(); ++I) {
    const char16_t C = Text.at(I).unicode();
    if (QChar::isHighSurrogate(C)) {
      if (I + 1 < Text.size() && QChar::isLowSurrogate(Text.at(I + 1).unicode())) {
        Out += Text.at(I);
        Out += Text.at(++I);
      }
      continue;
    }
    if (QChar::isLowSurrogate(C)) continue;
    if (C < 0x20 && C != u'\t' && C != u'\n' && C != u'\r') continue;
    if (C == 0xFFFE || C == 0xFFFF) continue;
    Out += QChar(C);
  }
  return Out;
}

QSizeF content_area_px(const Proposal& Record) {
  const auto [HeaderPt, FooterPt] = pl::header_footer_heights_pt(Record);
  const double Width = (pl::PAGE_WIDTH_CM - Record.MarginLeftCm - Record.MarginRightCm) / pl::CM_PER_INCH * pl::LAYOUT_DPI;
  const double Height = (pl::PAGE_HEIGHT_CM - Record.MarginTopCm - Record.MarginBottomCm) / pl::CM_PER_INCH * pl::LAYOUT_DPI -
                        (HeaderPt + FooterPt) / pl::POINTS_PER_INCH * pl::LAYOUT_DPI;
  return {Width, Height};
}

void number_contents_page(QTextDocument& Document, const Proposal& Record) {
  if (!template_document::has_contents_table(Document)) return;
  const QSizeF Area = content_area_px(Record);
  Document.setPageSize(Area);
  (void)pl::refresh_export_contents_numbers(Document, Area.height(), pl::cover_page_count(Document));
}

void write_header_and_footer(docx::Document& Output, const Proposal& Record, bool HasCover) {
  const docx::Section Section = Output.sections().at(0);
  const QString PagesField = HasCover ? PAGES_LESS_COVER_FIELD : PAGES_FIELD;
  if (HasCover) write_cover_settings(Section);

  const QString HeaderText = xml_safe(pl::resolve_static_tokens(Record.HeaderText, Record));
  if (!HeaderText.isEmpty()) fill_strip_paragraph(Section.ensure_header().paragraphs().at(0), HeaderText, PagesField);

  const QString FooterText = xml_safe(pl::resolve_static_tokens(Record.FooterText, Record));
  if (FooterText.isEmpty() && !Record.ShowPageNumbers) return;
  const docx::Paragraph Paragraph = Section.ensure_footer().paragraphs().at(0);
  fill_strip_paragraph(Paragraph, FooterText, PagesField);
  if (Record.ShowPageNumbers) {
    if (!FooterText.isEmpty()) Paragraph.add_run().add_tab();
    Paragraph.add_run().add_text(QStringLiteral("Page "));
    add_field(Paragraph, QStringLiteral("PAGE"));
    Paragraph.add_run().add_text(QStringLiteral(" of "));
    add_field(Paragraph, PagesField);
  }
  size_runs(Paragraph);
}

}  // namespace qz::docx_exporter::detail
