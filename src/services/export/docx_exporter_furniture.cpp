#include "services/export/docx_exporter_furniture.h"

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

// A hidden bookmark (its name starts with "_", so Word's list of bookmarks leaves it out) at the
// end of the body, on the proposal's last page.
const QString END_BOOKMARK = QStringLiteral("_ProposalEnd");

const QString PAGES_FIELD = QStringLiteral("NUMPAGES");
// With a cover the total is the page number of the proposal's last page: the cover is page 0,
// so the last page's number is the count of the pages after it. Every reader that numbers pages
// computes the page of a bookmark; a formula over the document's page count is computed by some
// only, and the others print its parts side by side.
const QString PAGES_LESS_COVER_FIELD = QStringLiteral("PAGEREF ") + END_BOOKMARK;
// What the page of the last page shows until the reader lays the pages out.
const QString PAGES_LESS_COVER_PLACEHOLDER = QStringLiteral("1");

// The elements that follow `w:pgNumType` in the section properties.
const QStringList& page_number_successors() {
  static const QStringList Names{QStringLiteral("cols"),     QStringLiteral("formProt"),      QStringLiteral("vAlign"),
                                 QStringLiteral("noEndnote"), QStringLiteral("titlePg"),      QStringLiteral("textDirection"),
                                 QStringLiteral("bidi"),     QStringLiteral("rtlGutter"),     QStringLiteral("docGrid")};
  return Names;
}

// Each part of a field stands in a run of its own, and every run carries the strips' size: a
// reader that takes the value's look from another part than the run holding them all printed
// the digits in the paragraph style's size, larger than the text around them.
void field_char(const docx::Paragraph& Paragraph, const QString& Kind) {
  Paragraph.add_run().element().append(u"w:fldChar").set_attribute(u"w:fldCharType", Kind);
}

void field_code(const docx::Paragraph& Paragraph, const QString& Code) {
  const docx::Element Instruction = Paragraph.add_run().element().append(u"w:instrText");
  Instruction.set_attribute(u"xml:space", QStringLiteral("preserve"));
  Instruction.set_text(Code);
}

// One field: begin, instruction, end, each in its run. The page number and the page count have
// no stored result, the reader fills the value in when it lays out the page; the total less the
// cover stores a placeholder between "separate" and "end".
void add_field(const docx::Paragraph& Paragraph, const QString& FieldCode) {
  field_char(Paragraph, QStringLiteral("begin"));
  field_code(Paragraph, QStringLiteral(" ") + FieldCode + QStringLiteral(" "));
  if (FieldCode == PAGES_LESS_COVER_FIELD) {
    field_char(Paragraph, QStringLiteral("separate"));
    Paragraph.add_run(PAGES_LESS_COVER_PLACEHOLDER);
  }
  field_char(Paragraph, QStringLiteral("end"));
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

void lay_out_printed_pages(QTextDocument& Document, const Proposal& Record) {
  pl::set_on_sheet(Document, Record);
  pl::lay_out_pages_and_rows(Document);
  if (!template_document::has_contents_table(Document)) return;
  (void)pl::refresh_export_contents_numbers(Document, pl::sheet_size_px().height(), pl::cover_page_count(Document));
}

void mark_document_end(docx::Document& Output, bool HasCover) {
  if (!HasCover) return;
  const docx::Element Body = Output.body();
  docx::Element Last;
  docx::Element Properties;
  for (const docx::Element& Child : Body.children()) {
    if (Child.is(u"w:sectPr"))
      Properties = Child;
    else
      Last = Child;
  }
  const docx::Element Start = Body.create(u"w:bookmarkStart");
  Start.set_attribute(u"w:id", QStringLiteral("0"));
  Start.set_attribute(u"w:name", END_BOOKMARK);
  const docx::Element End = Body.create(u"w:bookmarkEnd");
  End.set_attribute(u"w:id", QStringLiteral("0"));
  // At the end of the last paragraph, or after a last table in the body itself.
  if (Last && Last.is(u"w:p")) {
    Last.append(Start);
    Last.append(End);
  } else if (Properties) {
    Properties.insert_before(Start);
    Properties.insert_before(End);
  } else {
    Body.append(Start);
    Body.append(End);
  }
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
