#include "services/export/docx_exporter.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "models/proposal.h"
#include "services/docx/docx_errors.h"
#include "services/export/docx_exporter_furniture.h"
#include "services/document/print_layout.h"
#include "services/document/proposal_document.h"

namespace qz::docx_exporter {

namespace pl = print_layout;
using detail::xml_safe;

namespace {

QString list_style_name(const QString& ListStyle) {
  if (ListStyle == QLatin1String("bullet")) return QStringLiteral("List Bullet");
  if (ListStyle == QLatin1String("number")) return QStringLiteral("List Number");
  return {};
}

// The child Local of Parent, made at the end when missing.
docx::Element child(const docx::Element& Parent, QStringView Local) {
  const QString Name = QStringLiteral("w:") + Local;
  if (const docx::Element Found = Parent.first_child(Name)) return Found;
  return Parent.append(Name);
}

// Body family and size, space after and line spacing of "Normal"; the rest stays the template's.
void apply_normal_style(docx::Document& Output, const ThemeDefinition& Theme) {
  const std::optional<docx::Style> Normal = Output.style_by_name(QStringLiteral("Normal"));
  if (!Normal) throw docx::DocxStyleMissingError(QStringLiteral("No paragraph style named 'Normal'"));
  const docx::Element StyleElement = Normal->element();
  docx::Element RPr = StyleElement.first_child(u"w:rPr");
  docx::Element PPr = StyleElement.first_child(u"w:pPr");
  if (!PPr) {
    PPr = StyleElement.create(u"w:pPr");
    if (RPr)
      RPr.insert_before(PPr);
    else
      StyleElement.append(PPr);
  }
  if (!RPr) {
    RPr = StyleElement.create(u"w:rPr");
    PPr.insert_after(RPr);
  }
  const docx::Element Spacing = child(PPr, u"spacing");
  Spacing.set_attribute(u"w:after", QString::number(std::llround(PARAGRAPH_SPACE_AFTER_PT * 20.0)));
  Spacing.set_attribute(u"w:line", QString::number(std::llround(LINE_SPACING * 240.0)));
  Spacing.set_attribute(u"w:lineRule", QStringLiteral("auto"));
  docx::Element Fonts = RPr.first_child(u"w:rFonts");
  if (!Fonts) Fonts = RPr.prepend(u"w:rFonts");
  Fonts.set_attribute(u"w:ascii", Theme.BodyFontFamily);
  Fonts.set_attribute(u"w:hAnsi", Theme.BodyFontFamily);
  const QString Half = QString::number(std::llround(pl::BODY_POINT_SIZE * 2.0));
  child(RPr, u"sz").set_attribute(u"w:val", Half);
  child(RPr, u"szCs").set_attribute(u"w:val", Half);
}

void apply_font(const docx::Paragraph& Paragraph, const QString& FontFamily) {
  for (const docx::Run& Run : Paragraph.runs()) Run.set_font_family(FontFamily);
}

// Only what the source run carries is written; the paragraph's style gives the rest.
void apply_run_appearance(const docx::Run& DocxRun, const TextRun& Run) {
  if (!Run.FontFamily.isEmpty()) DocxRun.set_font_family(xml_safe(Run.FontFamily));
  if (Run.PointSize != 0.0) DocxRun.set_size_pt(Run.PointSize);
  QString Color = Run.Color;
  while (Color.startsWith(u'#')) Color.remove(0, 1);
  if (Color.size() == 6) {
    try {
      DocxRun.set_color_rgb(Color.toUpper());
    } catch (const docx::DocxValueError&) {
      // Not a colour of six hex digits: the run keeps the style's colour.
    }
  }
}

QString image_path(const QString& Name) {
  const QString Local = Name.startsWith(QLatin1String("file:")) ? QUrl(Name).toLocalFile() : Name;
  if (Local.isEmpty()) return {};
  const QFileInfo Info(Local);
  return Info.exists() && Info.isFile() ? Local : QString();
}

// The bytes of a picture the run names: a readable local file, or a picture embedded as a
// Base64 data URI (the budget pie is written that way, and leaving it out would drop the chart
// from the exported file); anything else gives no bytes.
std::optional<QByteArray> picture_bytes(const QString& Name) {
  static const QLatin1String DataPrefixes[] = {QLatin1String("data:image/png;base64,"),
                                               QLatin1String("data:image/jpeg;base64,"),
                                               QLatin1String("data:image/gif;base64,")};
  for (const QLatin1String& Prefix : DataPrefixes) {
    if (!Name.startsWith(Prefix)) continue;
    const QByteArray::FromBase64Result Decoded = QByteArray::fromBase64Encoding(
        Name.mid(Prefix.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!Decoded || Decoded.decoded.isEmpty()) return std::nullopt;
    return Decoded.decoded;
  }
  const QString Path = image_path(Name);
  if (Path.isEmpty()) return std::nullopt;
  QFile File(Path);
  if (!File.open(QIODevice::ReadOnly)) return std::nullopt;
  return File.readAll();
}

// A picture at the writer's size in the document (its width, and its height where the writer set
// one too); one that is not a readable picture is left out and
// the export goes on.
void add_picture(const docx::Run& DocxRun, const TextRun& Run) {
  const std::optional<QByteArray> Bytes = picture_bytes(Run.ImageName);
  if (!Bytes) return;
  try {
    DocxRun.add_picture(*Bytes, Run.ImageWidthPx, Run.ImageHeightPx);
  } catch (const docx::DocxPictureError&) {
    // An unreadable or unsupported picture is left out.
  }
}

// A page break after everything written so far: at the end of the body's last paragraph, or in
// a new paragraph when the body is empty or ends with a table.
void add_page_break(docx::Document& Output) {
  docx::Element Last;
  for (const docx::Element& Child : Output.body().children())
    if (!Child.is(u"w:sectPr")) Last = Child;
  const docx::Paragraph Target = Last && Last.is(u"w:p") ? Output.paragraph(Last) : Output.add_paragraph();
  Target.add_run().add_break(docx::BreakKind::Page);
}

// The print copy's table a table block was read from; none when no table starts at the block's
// position or its grid is not the block's.
const QTextTable* source_table(QTextDocument& Source, const DocumentBlock& Block, int ColumnCount) {
  QTextCursor Cursor(&Source);
  Cursor.setPosition(std::clamp(Block.StartPosition, 0, std::max(0, Source.characterCount() - 1)));
  const QTextTable* Table = Cursor.currentTable();
  if (Table == nullptr || Table->firstPosition() != Block.StartPosition || Table->rows() != int(Block.TableRows.size()) ||
      Table->columns() != ColumnCount)
    return nullptr;
  return Table;
}

// A width the document gives in its own pixels (96 an inch), in twips.
double pixels_to_twips(double Pixels) { return Pixels * 1440.0 / DOCUMENT_DPI; }

// The grid column widths of a table set between margins TextWidth twips apart, as the table's
// format asks for them. The table is as wide as it says (a share of the text width, or fixed),
// or, saying nothing, the text width (only as wide as its columns when each of them is fixed).
// A column takes its percentage of the table or its fixed width; the columns that ask for
// nothing share what is left, never less than MIN_FREE_COLUMN_TWIPS each. Widths that then do
// not add up to the table's width are scaled to it, keeping their proportions, and rounded so
// that their sum is the table's width exactly.
std::vector<long long> column_widths_twips(const QTextTableFormat& Format, int Columns, long long TextWidth) {
  const QList<QTextLength> Asked = Format.columnWidthConstraints();
  const QTextLength TableWidth = Format.width();
  std::optional<double> Total;
  if (TableWidth.type() == QTextLength::PercentageLength)
    Total = double(TextWidth) * TableWidth.rawValue() / 100.0;
  else if (TableWidth.type() == QTextLength::FixedLength)
    Total = pixels_to_twips(TableWidth.rawValue());
  const double Base = Total.value_or(double(TextWidth));
  std::vector<std::optional<double>> Widths(static_cast<size_t>(Columns));
  double AskedSum = 0.0;
  int Free = 0;
  for (int C = 0; C < Columns; ++C) {
    const QTextLength Length = C < Asked.size() ? Asked.at(C) : QTextLength();
    if (Length.type() == QTextLength::PercentageLength)
      Widths[size_t(C)] = Base * Length.rawValue() / 100.0;
    else if (Length.type() == QTextLength::FixedLength)
      Widths[size_t(C)] = pixels_to_twips(Length.rawValue());
    if (Widths[size_t(C)])
      AskedSum += *Widths[size_t(C)];
    else
      ++Free;
  }
  if (!Total) Total = Free == 0 ? std::min(AskedSum, double(TextWidth)) : double(TextWidth);
  const double FreeShare = Free == 0 ? 0.0 : std::max((*Total - AskedSum) / Free, MIN_FREE_COLUMN_TWIPS);
  double Sum = 0.0;
  for (std::optional<double>& W : Widths) {
    if (!W) W = FreeShare;
    Sum += *W;
  }
  const double Scale = Sum > 0.0 ? *Total / Sum : 0.0;
  std::vector<long long> Out;
  double Running = 0.0;
  long long Written = 0;
  for (const std::optional<double>& W : Widths) {
    Running += Sum > 0.0 ? *W * Scale : *Total / Columns;
    const long long Edge = std::llround(Running);
    Out.push_back(Edge - Written);
    Written = Edge;
  }
  return Out;
}

// A table as the document lays it out: the grid columns as wide as the print copy's table asks,
// each merged cell written once, spanning its columns and rows, in the cell where it starts.
// A cell holding a picture: its text as a plain cell's (its paragraphs and lines parted by breaks),
// each picture in its place at its width, where the text alone would show a replacement mark.
void write_cell_with_pictures(const docx::Cell& Target, const QTextDocument& Source, const QTextTableCell& Cell) {
  Target.set_text(QString());
  const docx::Paragraph Paragraph = Target.paragraphs().front();
  QString Pending;
  const auto flush = [&] {
    if (!Pending.isEmpty()) Paragraph.add_run(xml_safe(Pending));
    Pending.clear();
  };
  const int Last = Cell.lastCursorPosition().position();
  for (QTextBlock Each = Source.findBlock(Cell.firstCursorPosition().position()); Each.isValid() && Each.position() <= Last;
       Each = Each.next()) {
    if (Each.position() > Cell.firstCursorPosition().position()) Pending += QLatin1Char('\n');
    for (const TextRun& Run : proposal_document::block_runs(Each)) {
      if (Run.ImageName.isEmpty()) {
        Pending += QString(Run.Text).replace(QChar::LineSeparator, QLatin1Char('\n'));
        continue;
      }
      flush();
      add_picture(Paragraph.add_run(), Run);
    }
  }
  flush();
}

void write_table(docx::Document& Output, QTextDocument& Source, const DocumentBlock& Block) {
  if (Block.TableRows.empty()) return;
  int ColumnCount = 0;
  for (const QStringList& Row : Block.TableRows) ColumnCount = std::max(ColumnCount, int(Row.size()));
  if (ColumnCount == 0) ColumnCount = 1;
  const QTextTable* From = source_table(Source, Block, ColumnCount);
  const docx::Table Table = Output.add_table(0, ColumnCount);
  if (From != nullptr) Table.set_column_widths_twips(column_widths_twips(From->format(), ColumnCount, Output.text_width_twips()));
  if (!Block.IsBorderless) Table.set_style(QStringLiteral("Table Grid"));
  // Rows kept whole across the pages, and the header rows repeated on each page the table goes on
  // to, as the printed pages keep them; a row taller than a page still runs on.
  const int HeaderRows = From != nullptr ? From->format().headerRowCount() : 0;
  std::vector<std::vector<docx::Cell>> Cells;
  for (size_t Row = 0; Row < Block.TableRows.size(); ++Row) {
    const docx::Row Added = Table.add_row();
    const docx::Element Properties = Added.element().prepend(u"w:trPr");
    Properties.append(u"w:cantSplit");
    if (int(Row) < HeaderRows) Properties.append(u"w:tblHeader");
    Cells.push_back(Added.cells());
  }
  const auto write_cell = [&](const docx::Cell& Target, const QString& Text, int Row, int Column) {
    if (From != nullptr && Text.contains(QChar::ObjectReplacementCharacter))
      write_cell_with_pictures(Target, Source, From->cellAt(Row, Column));
    else
      Target.set_text(xml_safe(Text));
  };
  struct Merged {
    int Row, Column, Rows, Columns;
  };
  std::vector<Merged> Merges;
  for (int Row = 0; Row < int(Block.TableRows.size()); ++Row) {
    const QStringList& Texts = Block.TableRows[size_t(Row)];
    for (int Column = 0; Column < Texts.size() && Column < ColumnCount; ++Column) {
      if (From != nullptr) {
        const QTextTableCell Cell = From->cellAt(Row, Column);
        // The walk repeats a merged cell's text at every place it covers; only the place where
        // it starts writes it.
        if (Cell.row() != Row || Cell.column() != Column) continue;
        const int Rows = std::min(Cell.rowSpan(), From->rows() - Row);
        const int Columns = std::min(Cell.columnSpan(), ColumnCount - Column);
        if (Rows > 1 || Columns > 1) {
          Merges.push_back({Row, Column, Rows, Columns});
          continue;
        }
      }
      write_cell(Cells[size_t(Row)][size_t(Column)], Texts[Column], Row, Column);
    }
  }
  // Merged once the single cells are written: a merge removes the cells it covers, and none of
  // those was written above.
  for (const Merged& M : Merges)
    write_cell(Table.merge(M.Row, M.Column, M.Rows, M.Columns), Block.TableRows[size_t(M.Row)][M.Column], M.Row, M.Column);
}

void write_text_run(const docx::Paragraph& Paragraph, const TextRun& Run, const ThemeDefinition& Theme, bool Preserve) {
  QString Text = xml_safe(Run.Text);
  Text.replace(QChar(0x2029), QChar(0x2028));
  const QStringList Lines = Text.split(QChar(0x2028));
  for (int LineIndex = 0; LineIndex < Lines.size(); ++LineIndex) {
    const docx::Run DocxRun = Paragraph.add_run();
    if (LineIndex > 0) DocxRun.add_break();
    DocxRun.add_text(Lines[LineIndex]);
    DocxRun.set_bold(Run.IsBold ? docx::Toggle::On : docx::Toggle::Off);
    DocxRun.set_italic(Run.IsItalic ? docx::Toggle::On : docx::Toggle::Off);
    DocxRun.set_underline(Run.IsUnderline ? docx::Toggle::On : docx::Toggle::Off);
    if (Preserve) {
      apply_run_appearance(DocxRun, Run);
    } else {
      DocxRun.set_font_family(Theme.BodyFontFamily);
      if (Run.PointSize != 0.0 && std::abs(Run.PointSize - pl::BODY_POINT_SIZE) > BODY_SIZE_TOLERANCE_PT)
        apply_run_appearance(DocxRun, Run);
    }
  }
}

void write_block(docx::Document& Output, QTextDocument& Source, const DocumentBlock& Block, const ThemeDefinition& Theme,
                 bool Preserve) {
  if (Block.Kind == QLatin1String(proposal_document::KIND_TABLE)) {
    write_table(Output, Source, Block);
    return;
  }
  if (Block.Kind == QLatin1String(proposal_document::KIND_HEADING)) {
    const int Level = std::min(std::max(Block.HeadingLevel, 1), MAX_HEADING_LEVEL);
    const docx::Paragraph Heading = Output.add_heading(xml_safe(Block.Text), Level);
    if (Preserve && !Block.Runs.empty()) {
      for (const docx::Run& Run : Heading.runs()) apply_run_appearance(Run, Block.Runs.front());
    } else {
      apply_font(Heading, Theme.HeaderFontFamily);
    }
    return;
  }
  const QString StyleName = list_style_name(Block.ListStyle);
  docx::Paragraph Paragraph;
  try {
    Paragraph = Output.add_paragraph({}, StyleName);
  } catch (const docx::DocxStyleMissingError&) {
    Paragraph = Output.add_paragraph();
  }
  if (Block.Alignment == QLatin1String("center") || Block.Alignment == QLatin1String("right"))
    Paragraph.set_alignment(Block.Alignment);
  for (const TextRun& Run : Block.Runs) {
    if (!Run.ImageName.isEmpty()) {
      add_picture(Paragraph.add_run(), Run);
      continue;
    }
    write_text_run(Paragraph, Run, Theme, Preserve);
  }
}

}  // namespace

docx::Document build_docx(const Proposal& Record) {
  const ThemeDefinition& Theme = pl::theme_for(Record);
  const std::unique_ptr<QTextDocument> Source = pl::build_print_document(Record);
  // The file breaks where the editor's and the PDF's pages break only once the copy is laid out
  // with the page rules: the stored text holds none of the breaks they set.
  detail::lay_out_printed_pages(*Source, Record);
  // A framed box pasted from another editor prints its text and pictures: the file holds them too.
  const std::vector<DocumentBlock> Blocks = proposal_document::walk_blocks_into_boxes(*Source);
  docx::Document Output = docx::Document::create();
  apply_normal_style(Output, Theme);
  Output.sections().at(0).set_margins_twips(docx::cm_to_twips(Record.MarginTopCm), docx::cm_to_twips(Record.MarginBottomCm),
                                            docx::cm_to_twips(Record.MarginLeftCm), docx::cm_to_twips(Record.MarginRightCm));
  const bool HasCover = Blocks.size() > 1 && pl::cover_page_count(*Source) > 0;
  detail::write_header_and_footer(Output, Record, HasCover);
  if (!Record.Title.isEmpty() && !Record.PreserveSourceFormatting && !HasCover)
    apply_font(Output.add_heading(xml_safe(Record.Title), 0), Theme.HeaderFontFamily);
  const bool Preserve = Record.PreserveSourceFormatting;
  for (size_t Index = 0; Index < Blocks.size(); ++Index) {
    if (Blocks[Index].PageBreakBefore && Index > 0) add_page_break(Output);
    write_block(Output, *Source, Blocks[Index], Theme, Preserve);
  }
  detail::mark_document_end(Output, HasCover);
  return Output;
}

void export_docx(const Proposal& Record, const QString& FilePath) {
  exporters::write_file(FilePath, build_docx(Record).to_bytes());
}

}  // namespace qz::docx_exporter
