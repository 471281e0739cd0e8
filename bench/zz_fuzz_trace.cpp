// Builds a proposal and a run of edits from arbitrary bytes and lays its pages out as the editor
// does: the page rules (breaks before headings kept with their text, pictures sized to stay on
// their page, table rows kept whole) over the whole document, then after each edit again from
// where the edit reached, with the memo the pass before left. Built only with clang and
// -DQZ_FUZZ=ON; run by hand under a time limit per input, so that a walk that never ends is
// found, once with each font set the machine can have (each matches the families the blocks name
// to other faces), e.g.
//   FONTCONFIG_FILE=$PWD/tools/fonts/base-fonts.conf build-fuzz/fuzz/page_rules_fuzz -timeout=10 -max_total_time=600 fuzz/seeds/page_rules
// (again with tools/fonts/urw-fonts.conf, and without FONTCONFIG_FILE). A finding is a crash (an
// exception out of the rules too), a walk of the rules that passed its bound (walks_cut_short
// grew), or pages after the last edit that differ from those of a pass over the whole edited
// document.
//
// The input, read byte by byte (a byte past its end reads as 0):
//   sheet:  margins (low nibble top and bottom, high nibble left and right, 1 to 4.75 cm), page
//           height (A4 when below 128, else 50 to 96 % of it), type (family of the default font,
//           its size, a running header, the spacing the editor gives printed blocks), block count;
//   blocks: two bytes each, kind (low nibble: a heading of level 1 to 3, a paragraph, a bold
//           caption, a one-row banner table, a table of rows, a list, a picture, a paragraph with
//           a break of the writer's, a template guide line, an empty paragraph; high nibble: its
//           font family) and detail (its length, line height, size);
//   edits:  an edit count, then three bytes each: kind (words typed or deleted, a paragraph added,
//           removed, joined or split, a section inserted or removed, a picture resized, a break of
//           the writer's set or taken away), where by blocks, detail.
// The seeds in fuzz/seeds/page_rules are such inputs: a catalogue template's banners, guides,
// headings and short tables; pictures; long tables; the writer's breaks and lists; a mix as the
// corpus has it.
// Documents stay small (tens of blocks, a few edits), so that each input takes milliseconds.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "models/proposal.h"
#include "services/document/print_layout.h"
#include "services/document/print_layout_tracker.h"
#include "services/document/proposal_text_format.h"
#include "services/visuals/document_visuals.h"
#include "support/page_rule_state.h"
#include "support/proposal_shapes.h"
#include "services/document/print_layout_detail.h"
#include "services/document/print_page_rule_pass.h"
#include <QTextTable>
#include <cstring>
#include <QFile>
#include <QAbstractTextDocumentLayout>

namespace {

namespace print_layout = qz::print_layout;
void compare_fresh(QTextDocument& Document);
int fresh_pages(QTextDocument& Document);

constexpr int MAX_BLOCKS = 40;
constexpr int MAX_EDITS = 8;
const char* const PICTURE = "picture.png";

class Bytes {
 public:
  Bytes(const std::uint8_t* Data, std::size_t Size) : data_(Data), size_(Size) {}
  int next() { return at_ < size_ ? data_[at_++] : 0; }
  bool at_end() const { return at_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The families the writer's documents name most, and none: the default font's own.
const char* const FAMILIES[] = {nullptr, "Arial", "Helvetica", "Times New Roman"};

QString family_style(int Which) {
  const char* Family = FAMILIES[Which % 4];
  return Family == nullptr ? QString() : QStringLiteral("font-family:\"%1\";").arg(QLatin1String(Family));
}

// Proportional line heights from single to double and beyond, and the fixed and least heights a
// source document can carry.
QString line_height_style(int Which) {
  switch (Which % 6) {
    case 0: return QString();
    case 1: return QStringLiteral("line-height:138%;");
    case 2: return QStringLiteral("line-height:115%;");
    case 3: return QStringLiteral("line-height:250%;");
    case 4: return QStringLiteral("line-height:%1px; -qt-line-height-type:fixed;").arg(14 + Which % 23);
    default: return QStringLiteral("line-height:%1px; -qt-line-height-type:minimum;").arg(18 + Which % 29);
  }
}

QString heading_html(int Level, int Number, int Kind, int Detail) {
  return QStringLiteral("<h%1 style='%2 margin-top:16pt; margin-bottom:6pt'>Section %3 %4</h%1>")
      .arg(Level)
      .arg(family_style(Kind >> 4))
      .arg(Number)
      .arg(qz::shapes::prose(Number, Detail % 7));
}

QString paragraph_html(int Number, int Kind, int Detail) {
  return QStringLiteral("<p style='%1 %2 margin-bottom:8pt'>%3.</p>")
      .arg(family_style(Kind >> 4))
      .arg(line_height_style(Detail >> 5))
      .arg(qz::shapes::prose(Number, 1 + (Detail % 32) * 4));
}

QString table_html(int Number, int Detail) {
  const int Rows = 2 + Detail % 24;
  const bool HasHeader = (Detail & 0x80) != 0;
  QString Html = QStringLiteral("<table border='1' cellpadding='%1' width='100%'>").arg(2 + Detail % 5);
  if (HasHeader) Html += QStringLiteral("<tr><th>Activity</th><th>Means of verification</th><th>Cost</th></tr>");
  for (int Row = 0; Row < Rows; ++Row)
    Html += QStringLiteral("<tr><td>Activity %1</td><td>%2</td><td>%3</td></tr>")
                .arg(Row + 1)
                .arg(qz::shapes::prose(Number + Row, 1 + (Row * 7 + Detail) % (Detail % 3 == 0 ? 40 : 9)))
                .arg((Row + 1) * 250);
  return Html + QStringLiteral("</table>");
}

QString block_html(int Number, int Kind, int Detail) {
  switch (Kind & 15) {
    case 0:
    case 1:
    case 2: return heading_html(1 + (Kind & 15), Number, Kind, Detail);
    case 3:
    case 4:
    case 5:
    case 14:
    case 15: return paragraph_html(Number, Kind, Detail);
    case 6:
      return QStringLiteral("<p style='%1'><b>Table %2: %3</b></p>")
          .arg(family_style(Kind >> 4))
          .arg(Number)
          .arg(qz::shapes::prose(Number, 1 + Detail % 12));
    case 7:
      return QStringLiteral("<table border='0' cellpadding='6' width='100%' bgcolor='#1f4e79'><tr><td><b>%1</b></td></tr></table>")
          .arg(qz::shapes::prose(Number, 1 + Detail % 5).toUpper());
    case 8: return table_html(Number, Detail);
    case 9: return qz::shapes::list_html(Number, 1 + Detail % 6, 2 + (Detail >> 3) % 20, (Detail & 0x80) != 0);
    case 10:
      return QStringLiteral("<p><img src='%1' width='%2' height='%3'></p>")
          .arg(QLatin1String(PICTURE))
          .arg(40 + (Detail % 16) * 40)
          .arg(40 + (Detail >> 4) * 60);
    case 11:
      return QStringLiteral("<p style='page-break-%1:always'>%2.</p>")
          .arg((Detail & 1) != 0 ? QStringLiteral("before") : QStringLiteral("after"))
          .arg(qz::shapes::prose(Number, 1 + Detail % 20));
    case 12:
      return QStringLiteral("<p style='color:#6b7280'><i>%1: %2</i></p>")
          .arg(qz::proposal_text_format::TEMPLATE_GUIDE_PREFIX())
          .arg(qz::shapes::prose(Number, 3 + Detail % 30));
    default: return QStringLiteral("<p></p>");  // an empty line
  }
}

// The block Where (0 to 255) points at, by its share of the blocks, table cells included.
QTextBlock block_at(QTextDocument& Document, int Where) {
  const QTextBlock Block = Document.findBlockByNumber(Document.blockCount() * Where / 256);
  return Block.isValid() ? Block : Document.lastBlock();
}

// The cursor at Detail's share of Block's text.
QTextCursor cursor_in(const QTextBlock& Block, int Detail) {
  QTextCursor Cursor(Block);
  Cursor.setPosition(Block.position() + Detail % Block.length());
  return Cursor;
}

// The top-level heading at or after Block, and where its section ends: at the next heading of
// its level or above, or at the document's end.
void remove_section(QTextDocument& Document, QTextBlock Block) {
  while (Block.isValid() && (Block.blockFormat().headingLevel() == 0 || QTextCursor(Block).currentTable() != nullptr))
    Block = Block.next();
  if (!Block.isValid()) return;
  const int Level = Block.blockFormat().headingLevel();
  QTextBlock End = Block.next();
  while (End.isValid() && !(End.blockFormat().headingLevel() > 0 && End.blockFormat().headingLevel() <= Level &&
                            QTextCursor(End).currentTable() == nullptr))
    End = End.next();
  QTextCursor Cursor(Block);
  Cursor.setPosition(End.isValid() ? End.position() : Document.characterCount() - 1, QTextCursor::KeepAnchor);
  Cursor.removeSelectedText();
}

void resize_picture(QTextDocument& Document, int Which, int Detail) {
  const std::vector<std::pair<int, QString>> Pictures = qz::document_visuals::image_positions(Document);
  if (Pictures.empty()) return;
  const int Position = Pictures[std::size_t(Which) % Pictures.size()].first;
  QTextCursor Cursor(&Document);
  Cursor.setPosition(Position);
  Cursor.setPosition(Position + 1, QTextCursor::KeepAnchor);
  QTextImageFormat Format = Cursor.charFormat().toImageFormat();
  if (!Format.isValid()) return;
  Format.setWidth(40 + (Detail % 16) * 40);
  Format.setHeight(40 + (Detail >> 4) * 60);
  Cursor.setCharFormat(Format);
}

// A break of the writer's before the block, or before the table it stands in, set or taken away.
void toggle_break(const QTextBlock& Block) {
  QTextCursor Cursor(Block);
  if (QTextTable* Table = Cursor.currentTable()) {
    QTextTableFormat Format = Table->format();
    Format.setPageBreakPolicy(print_layout::page_break_before(Format) ? QTextFormat::PageBreak_Auto
                                                                      : QTextFormat::PageBreak_AlwaysBefore);
    Table->setFormat(Format);
    return;
  }
  QTextBlockFormat Format = Block.blockFormat();
  Format.setPageBreakPolicy(print_layout::page_break_before(Format) ? QTextFormat::PageBreak_Auto
                                                                    : QTextFormat::PageBreak_AlwaysBefore);
  Cursor.setBlockFormat(Format);
}

void make_edit(QTextDocument& Document, int Kind, int Where, int Detail, int Number) {
  const QTextBlock Block = block_at(Document, Where);
  QTextCursor Cursor = cursor_in(Block, Detail);
  switch (Kind % 10) {
    case 0: Cursor.insertText(QStringLiteral(" %1 ").arg(qz::shapes::prose(Number, 1 + Detail % 24))); break;
    case 1:
      Cursor.setPosition(std::min(Cursor.position() + 1 + Detail % 60, Document.characterCount() - 1),
                         QTextCursor::KeepAnchor);
      Cursor.removeSelectedText();
      break;
    case 2:
      Cursor.movePosition(QTextCursor::EndOfBlock);
      Cursor.insertBlock();
      Cursor.insertText(qz::shapes::prose(Number, 1 + Detail % 80));
      break;
    case 3:
      Cursor.select(QTextCursor::BlockUnderCursor);
      Cursor.removeSelectedText();
      break;
    case 4:
      Cursor.movePosition(QTextCursor::EndOfBlock);
      Cursor.insertBlock();
      Cursor.insertHtml(heading_html(1 + Detail % 3, Number, Detail, Detail) + paragraph_html(Number, Detail, Detail) +
                        ((Detail & 0x40) != 0 ? table_html(Number, Detail) : QString()));
      break;
    case 5: remove_section(Document, Block); break;
    case 6: resize_picture(Document, Where, Detail); break;
    case 7: toggle_break(Block); break;
    case 8:
      // Two paragraphs joined, as a delete at a paragraph's end joins them.
      Cursor.movePosition(QTextCursor::EndOfBlock);
      Cursor.deleteChar();
      break;
    default: Cursor.insertBlock(); break;  // a paragraph split where the writer pressed Enter
  }
}

// The heading sizes and, when the writer has it on, the spacing of printed blocks, from where the
// document changed, then the page rules from there: as the editor lays its pages out after an edit.
void lay_out_as_the_editor(QTextDocument& Document, print_layout::PageRuleTracker& Rules, bool IsSpacedAsPrinted,
                           int& SpacedCoverEnd) {
  Document.pageCount();
  const auto [From, To] = Rules.pending_range(Document);
  print_layout::size_headings_as_printed(Document, From, To);
  if (IsSpacedAsPrinted) {
    const int CoverEnd = print_layout::cover_end_position(Document);
    if (From > 0 && CoverEnd == SpacedCoverEnd) {
      print_layout::space_blocks_as_printed(Document, From, To);
    } else {
      print_layout::space_blocks_as_printed(Document);
    }
    SpacedCoverEnd = CoverEnd;
  }
  if (const char* Out = std::getenv("QZ_TRACE_SAVE")) { QFile F(QString::fromUtf8(Out)); F.open(QIODevice::WriteOnly); F.write(Document.toHtml().toUtf8()); }
  if (std::getenv("QZ_TRACE_EDITS")) { std::fprintf(stderr, "   before the pass: pages %d fresh %d\n", Document.pageCount(), fresh_pages(Document)); compare_fresh(Document); }
  if (std::getenv("QZ_TRACE_TCHANGE")) for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It) if (auto* T = qobject_cast<QTextTable*>(It.currentFrame())) { const auto Band = qz::print_layout::detail::page_band(Document); const double PH = Document.pageSize().height(), TH = Band.Height - Band.Top - Band.Bottom; const QRectF Box = Document.documentLayout()->frameBoundingRect(T); std::fprintf(stderr, "   before: table %d box %.2f..%.2f space %.2f kept_end %.2f (page %d) row0 space %.2f ph %.2f th %.2f bottom %.2f\n", T->firstPosition(), Box.top(), Box.bottom(), qz::print_layout::detail::row_space_of(*T), qz::print_layout::detail::kept_table_end(Document, *T, PH, TH), qz::print_layout::page_index_at(qz::print_layout::detail::kept_table_end(Document, *T, PH, TH), PH), T->cellAt(0,0).format().doubleProperty(qz::print_layout::COMPUTED_ROW_SPACE_PROPERTY), PH, TH, Band.Bottom); }
  int No = 0;
  const print_layout::FormatChangeRunner Watch = [&](const std::function<void(QTextCursor&)>& Change) {
    { QTextCursor C(&Document); C.beginEditBlock(); Change(C); C.endEditBlock(); }
    ++No;
    if (std::getenv("QZ_TRACE_TCHANGE")) { std::fprintf(stderr, "   pass change %d: marks %.80s\n", No, qz::print_layout::detail::computed_marks(Document).constData()); for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It) if (auto* T = qobject_cast<QTextTable*>(It.currentFrame())) { const auto Band = qz::print_layout::detail::page_band(Document); const double PH = Document.pageSize().height(), TH = Band.Height - Band.Top - Band.Bottom; const QRectF Box = Document.documentLayout()->frameBoundingRect(T); std::fprintf(stderr, "     table %d box %.2f..%.2f space %.2f kept_end %.2f (page %d) row0 space %.2f\n", T->firstPosition(), Box.top(), Box.bottom(), qz::print_layout::detail::row_space_of(*T), qz::print_layout::detail::kept_table_end(Document, *T, PH, TH), qz::print_layout::page_index_at(qz::print_layout::detail::kept_table_end(Document, *T, PH, TH), PH), T->cellAt(0,0).format().doubleProperty(qz::print_layout::COMPUTED_ROW_SPACE_PROPERTY)); } }
    if (std::getenv("QZ_TRACE_EDITS")) { std::fprintf(stderr, "   pass change %d: pages %d fresh %d marks %s\n", No, Document.pageCount(), fresh_pages(Document), qz::print_layout::detail::computed_marks(Document).constData()); compare_fresh(Document); }
  };
  Rules.lay_out_pages(Document, Watch);
}

void found(const char* What, const QStringList& Detail = {}) {
  std::fprintf(stderr, "page_rules: %s\n", What);
  for (const QString& Line : Detail) std::fprintf(stderr, "  %s\n", Line.toUtf8().constData());
  std::fflush(stderr);
  std::exit(1);
}


QStringList formats_of(QTextDocument& Document) {
  QStringList Out;
  const auto props = [](const QTextFormat& F) {
    QString S;
    const auto M = F.properties();
    for (auto It = M.begin(); It != M.end(); ++It) S += QStringLiteral("%1=%2 ").arg(It.key(), 0, 16).arg(It.value().toString());
    return S;
  };
  for (QTextBlock B = Document.begin(); B.isValid(); B = B.next()) {
    Out << QStringLiteral("block %1 [%2] %3").arg(B.position()).arg(B.text().left(10)).arg(props(B.blockFormat()));
    for (auto It = B.begin(); !It.atEnd(); ++It) Out << QStringLiteral("   frag %1 %2").arg(It.fragment().position()).arg(props(It.fragment().charFormat()));
  }
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It)
    if (auto* T = It.currentFrame()) Out << QStringLiteral("frame %1 %2").arg(T->firstPosition()).arg(props(T->frameFormat()));
  return Out;
}
qz::Proposal* SheetRecord = nullptr;
int fresh_pages(QTextDocument& Document) {
  std::unique_ptr<QTextDocument> Copy(Document.clone());
  Copy->setDefaultFont(Document.defaultFont());
  print_layout::set_on_sheet(*Copy, *SheetRecord);
  Copy->setPageSize(Document.pageSize());
  qz::document_visuals::fit_pictures_to_text_width(*Copy);
  return Copy->pageCount();
}
void compare_fresh(QTextDocument& Document) {
  std::unique_ptr<QTextDocument> Copy(Document.clone());
  Copy->setDefaultFont(Document.defaultFont());
  print_layout::set_on_sheet(*Copy, *SheetRecord);
  Copy->setPageSize(Document.pageSize());
  qz::document_visuals::fit_pictures_to_text_width(*Copy);
  Copy->pageCount();
  Document.pageCount();
  for (QTextBlock A = Document.begin(), B = Copy->begin(); A.isValid() && B.isValid(); A = A.next(), B = B.next()) {
    const QRectF RA = Document.documentLayout()->blockBoundingRect(A), RB = Copy->documentLayout()->blockBoundingRect(B);
    if (std::getenv("QZ_TRACE_ALL")) std::fprintf(stderr, "  ALL block %d [%s] doc %.2f+%.2f (l0 %.2f) fresh %.2f+%.2f (l0 %.2f) ph %.2f tm %.2f bm %.2f pb %d\n", A.position(), A.text().left(12).toUtf8().constData(), RA.top(), RA.height(), A.layout()->lineCount() ? A.layout()->lineAt(0).y() : -1., RB.top(), RB.height(), B.layout()->lineCount() ? B.layout()->lineAt(0).y() : -1., Document.pageSize().height(), A.blockFormat().topMargin(), A.blockFormat().bottomMargin(), int(A.blockFormat().pageBreakPolicy()));
    if (RA != RB) std::fprintf(stderr, "  block %d [%s] lines %d/%d: doc %.2f+%.2f fresh %.2f+%.2f\n", A.position(), A.text().left(12).toUtf8().constData(), A.layout()->lineCount(), B.layout()->lineCount(), RA.top(), RA.height(), RB.top(), RB.height());
  }
}
bool TRACE = std::getenv("QZ_TRACE") != nullptr;
void dump(const char* What, QTextDocument& Document) {
  if (!TRACE) return;
  std::fprintf(stderr, "---- %s: pages %d, marks %s\n", What, Document.pageCount(), qz::print_layout::detail::computed_marks(Document).constData());
  if (std::getenv("QZ_TRACE_TABLES")) for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It)
    if (auto* T = qobject_cast<QTextTable*>(It.currentFrame()))
      std::fprintf(stderr, "  table %d rows %d hdr %d spaces %s key %s\n", T->firstPosition(), T->rows(), T->format().headerRowCount(),
        qz::print_layout::detail::row_spaces_key(*T).constData(), T->format().property(qz::print_layout::COMPUTED_ROW_SPACE_KEY_PROPERTY).toByteArray().constData());
  if (std::getenv("QZ_TRACE_TABLEFIT")) for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It)
    if (auto* T = qobject_cast<QTextTable*>(It.currentFrame())) {
      const auto Band = qz::print_layout::detail::page_band(Document);
      const double PH = Document.pageSize().height(), TH = Band.Height - Band.Top - Band.Bottom;
      const QRectF Box = Document.documentLayout()->frameBoundingRect(T);
      double Sum = 0; for (int R = 0; R < T->rows(); ++R) Sum += qz::print_layout::detail::row_text_height(*T, R);
      std::fprintf(stderr, "  table %d box %.2f..%.2f h %.2f space %.2f rowtext %.2f TH %.2f kept_end %.2f onepage %.2f\n", T->firstPosition(), Box.top(), Box.bottom(), Box.height(), qz::print_layout::detail::row_space_of(*T), Sum, TH, qz::print_layout::detail::kept_table_end(Document, *T, PH, TH), qz::print_layout::detail::one_page_height(Document, *T, PH).value_or(-1));
    }
  if (std::getenv("QZ_TRACE_STATE")) for (const QString& L : qz::test::page_rule_state(Document)) std::fprintf(stderr, "  %s\n", L.toUtf8().constData());
}
}  // namespace

// The fonts Qt loads stay cached for the rest of the process, and it leaves them for the process's
// end to free: they are no leak of an input.


extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication App(*Argc, *Argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  Bytes In(Data, Size);
  const int Margins = In.next();
  const int Height = In.next();
  const int Type = In.next();
  const int Blocks = 1 + In.next() % MAX_BLOCKS;

  qz::Proposal Record;
  SheetRecord = &Record;
  Record.MarginTopCm = Record.MarginBottomCm = 1.0 + (Margins & 15) * 0.25;
  Record.MarginLeftCm = Record.MarginRightCm = 1.0 + (Margins >> 4) * 0.25;
  if ((Type & 0x40) != 0) Record.HeaderText = QStringLiteral("{title}");
  QString Html;
  for (int Number = 0; Number < Blocks; ++Number) {
    const int Kind = In.next();
    const int Det = In.next();
    if (TRACE) std::fprintf(stderr, "block %d kind %d fam %d detail %d\n", Number, Kind & 15, Kind >> 4, Det);
    Html += block_html(Number, Kind, Det);
  }
  auto Document = std::make_unique<QTextDocument>();
  Document->setHtml(Html);
  QImage Picture(60, 40, QImage::Format_RGB32);
  Picture.fill(Qt::darkCyan);
  Document->addResource(QTextDocument::ImageResource, QUrl(QLatin1String(PICTURE)), Picture);
  QFont Font = Document->defaultFont();
  if (FAMILIES[Type % 4] != nullptr) Font.setFamily(QLatin1String(FAMILIES[Type % 4]));
  Font.setPointSizeF(10.0 + ((Type >> 2) & 3));
  Document->setDefaultFont(Font);
  print_layout::set_on_sheet(*Document, Record);
  if (Height >= 128) {
    const QSizeF Sheet = print_layout::sheet_size_px();
    Document->setPageSize(QSizeF(Sheet.width(), Sheet.height() * (0.5 + (Height - 128) * 0.0036)));
  }
  const bool IsSpacedAsPrinted = (Type & 0x80) != 0;
  if (TRACE) std::fprintf(stderr, "margins %d height %d type %d (family %d size %d header %d spaced %d) blocks %d\n", Margins, Height, Type, Type%4, (Type>>2)&3, (Type>>6)&1, IsSpacedAsPrinted, Blocks);
  if (std::getenv("QZ_TRACE_HTML")) std::fprintf(stderr, "%s\n", Html.toUtf8().constData());

  const std::size_t CutShort = print_layout::walks_cut_short();
  print_layout::PageRuleTracker Rules;
  int SpacedCoverEnd = -1;
  lay_out_as_the_editor(*Document, Rules, IsSpacedAsPrinted, SpacedCoverEnd);
  if (print_layout::walks_cut_short() != CutShort) found("a walk over the whole document passed its bound");
  dump("first pass", *Document);
  if (TRACE) std::fprintf(stderr, "  fresh %d\n", fresh_pages(*Document));

  const int Edits = In.at_end() ? 0 : 1 + In.next() % MAX_EDITS;
  for (int Edit = 0; Edit < Edits && !In.at_end(); ++Edit) {
    const int Kind = In.next();
    const int Where = In.next();
    const int Det = In.next();
    if (TRACE) std::fprintf(stderr, "edit %d kind %d where %d detail %d\n", Edit, Kind % 10, Where, Det);
    make_edit(*Document, Kind, Where, Det, Blocks + Edit);
    if (std::getenv("QZ_TRACE_WHOLE_EACH")) { auto C = Document->clone(); }
    lay_out_as_the_editor(*Document, Rules, IsSpacedAsPrinted, SpacedCoverEnd);
    if (print_layout::walks_cut_short() != CutShort) found("a walk after an edit passed its bound");
    dump("after edit", *Document);
    if (TRACE) std::fprintf(stderr, "  fresh %d\n", fresh_pages(*Document));
  }

  const QStringList AfterEdits = qz::test::page_rule_state(*Document);
  const QStringList FormatsAfter = formats_of(*Document);
  if (std::getenv("QZ_TRACE_RELAYOUT")) {
    std::unique_ptr<QTextDocument> Copy(Document->clone());
    Copy->setPageSize(Document->pageSize());
    Copy->setDefaultFont(Document->defaultFont());
    print_layout::set_on_sheet(*Copy, Record);
    if (Height >= 128) Copy->setPageSize(Document->pageSize());
    qz::document_visuals::fit_pictures_to_text_width(*Copy);
    std::fprintf(stderr, "fresh copy pages %d (doc %d)\n", Copy->pageCount(), Document->pageCount());
    Document->markContentsDirty(0, Document->characterCount());
    std::fprintf(stderr, "relaid out pages %d\n", Document->pageCount());
  }
  print_layout::clear_computed_layout(*Document);
  if (std::getenv("QZ_TRACE_CHANGES")) compare_fresh(*Document);
  if (TRACE) std::fprintf(stderr, "whole: cleared pages %d fresh %d\n", Document->pageCount(), fresh_pages(*Document));
  int ChangeNo = 0;
  const print_layout::FormatChangeRunner Watch = [&](const std::function<void(QTextCursor&)>& Change) {
    { QTextCursor C(Document.get()); C.beginEditBlock(); Change(C); C.endEditBlock(); }
    ++ChangeNo;
    if (std::getenv("QZ_TRACE_CHANGES")) { std::fprintf(stderr, "   change %d: pages %d fresh %d marks %s\n", ChangeNo, Document->pageCount(), fresh_pages(*Document), qz::print_layout::detail::computed_marks(*Document).constData()); compare_fresh(*Document); }
  };
  print_layout::lay_out_pages(*Document, Watch);
  if (TRACE) std::fprintf(stderr, "whole: laid out pages %d fresh %d marks %s\n", Document->pageCount(), fresh_pages(*Document), qz::print_layout::detail::computed_marks(*Document).constData());
  print_layout::keep_table_rows_whole(*Document);
  if (print_layout::walks_cut_short() != CutShort) found("a walk over the whole edited document passed its bound");
  dump("whole pass", *Document);
  if (std::getenv("QZ_TRACE_COMPARE")) compare_fresh(*Document);
  if (std::getenv("QZ_TRACE_RELAYOUT")) { Document->markContentsDirty(0, Document->characterCount()); std::fprintf(stderr, "whole pass relaid out: pages %d\n", Document->pageCount()); }
  if (std::getenv("QZ_TRACE_FORMATS")) { const QStringList W = formats_of(*Document); for (qsizetype I = 0; I < std::max(W.size(), FormatsAfter.size()); ++I) { const QString A = I < FormatsAfter.size() ? FormatsAfter[I] : QString(); const QString B = I < W.size() ? W[I] : QString(); if (A != B) std::fprintf(stderr, "FMT after: %s\nFMT whole: %s\n", A.toUtf8().constData(), B.toUtf8().constData()); } }
  const QStringList Whole = qz::test::page_rule_state(*Document);
  if (std::getenv("QZ_TRACE_TWICE")) { print_layout::clear_computed_layout(*Document); print_layout::lay_out_pages(*Document); print_layout::keep_table_rows_whole(*Document); dump("second whole pass", *Document); if (qz::test::page_rule_state(*Document) != Whole) std::fprintf(stderr, "TWO WHOLE PASSES DIFFER\n"); }
  if (AfterEdits != Whole) {
    QStringList Detail;
    for (qsizetype Line = 0; Line < std::max(AfterEdits.size(), Whole.size()); ++Line) {
      const QString A = Line < AfterEdits.size() ? AfterEdits[Line] : QString();
      const QString B = Line < Whole.size() ? Whole[Line] : QString();
      if (A != B) Detail << QStringLiteral("after the edits: %1 | whole pass: %2").arg(A, B);
    }
    found("the pages after the edits differ from those of a pass over the whole document", Detail);
  }
  return 0;
}

#include <fstream>
#include <iterator>
int main(int argc, char** argv) {
  LLVMFuzzerInitialize(&argc, &argv);
  std::ifstream F(argv[1], std::ios::binary);
  std::vector<char> D((std::istreambuf_iterator<char>(F)), {});
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(D.data()), D.size());
  std::fprintf(stderr, "no finding\n");
  return 0;
}
