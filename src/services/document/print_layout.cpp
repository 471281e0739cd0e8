#include "services/document/print_layout.h"

#include "models/proposal.h"
#include "services/document/contents_page.h"
#include "services/document/contents_table.h"
#include "services/document/print_layout_detail.h"
#include "utils/text.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>

// The page geometry, the cover tests, where the layout puts a page and the painting of the
// paginated print copy sheet by sheet. The rest of the module lives beside it: the header and
// footer strips (print_header_footer.cpp), the typesetting of the print copy
// (print_typesetting.cpp) and the page rules of the layout pass (print_pagination.cpp and the
// files it draws on).
namespace qz::print_layout {
using namespace detail;
namespace {

// Block and frame formats keep their page-break policy in the same property.
QTextFormat::PageBreakFlags page_break_policy(const QTextFormat& Format) {
  return QTextFormat::PageBreakFlags(Format.intProperty(QTextFormat::PageBreakPolicy));
}

// Whether Format asks for a break of the writer's own (writers_page_breaks): a break a pass set
// would close a short first page as a cover, which the next pass then spaces and breaks as one.
bool writer_asks_break(const QTextFormat& Format, QTextFormat::PageBreakFlag Flag) {
  return writers_page_breaks(Format).testFlag(Flag);
}

// The words of a child frame, counted paragraph by paragraph. A selection over a table gives its
// cells' texts with nothing between them, so counting the frame's blocks one by one is what keeps
// the words of neighbouring cells from running together.
int frame_words(const QTextDocument& Document, const QTextFrame& Frame) {
  int Words = 0;
  for (QTextBlock Block = Document.findBlock(Frame.firstPosition());
       Block.isValid() && Block.position() <= Frame.lastPosition(); Block = Block.next()) {
    Words += words_of(Block.text());
  }
  return Words;
}

// Whether a top-level item (a block, or a child frame with all its blocks) belongs to a Contents
// page by itself: its Contents heading or one of its anchored rows.
bool holds_contents_page(const QTextDocument& Document, const QTextFrame::iterator& It) {
  const QTextFrame* Frame = It.currentFrame();
  if (Frame == nullptr) return contents_page::names_contents_page(It.currentBlock());
  for (QTextBlock Block = Document.findBlock(Frame->firstPosition());
       Block.isValid() && Block.position() <= Frame->lastPosition(); Block = Block.next()) {
    if (contents_page::names_contents_page(Block)) return true;
  }
  return false;
}

}  // namespace

namespace detail {

int words_of(const QString& Text) {
  // The runs of characters between spaces, a zero-width space counting as one: counted in place,
  // with nothing copied, for every pass counts the words of the paragraphs a cover may hold.
  int Words = 0;
  bool IsInWord = false;
  for (const QChar Character : Text) {
    const bool IsSpace = text::is_space(Character) || Character == ZERO_WIDTH;
    if (!IsSpace && !IsInWord) ++Words;
    IsInWord = !IsSpace;
  }
  return Words;
}

}  // namespace detail

bool page_break_before(const QTextFormat& Format) {
  return (page_break_policy(Format) & QTextFormat::PageBreak_AlwaysBefore) != 0;
}

bool page_break_after(const QTextFormat& Format) {
  return (page_break_policy(Format) & QTextFormat::PageBreak_AlwaysAfter) != 0;
}

bool has_text_from(QTextFrame::iterator It) {
  for (; !It.atEnd(); ++It) {
    if (It.currentFrame() != nullptr) return true;
    if (!text::strip(QString(It.currentBlock().text()).remove(ZERO_WIDTH)).isEmpty()) return true;
  }
  return false;
}

bool block_prints(const QTextBlock& Block) {
  if (Block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) return true;
  return !text::is_blank(QString(Block.text()).remove(ZERO_WIDTH));
}

void end_at_last_printed_item(QTextDocument& Document) {
  QTextBlock End = Document.lastBlock();
  while (End.isValid() && !block_prints(End)) {
    const QTextBlock Previous = End.previous();
    if (!Previous.isValid()) return;
    // The last cell of a table (or of a frame of another kind): the paragraph after it stays.
    if (QTextCursor(Previous).currentFrame() != Document.rootFrame()) break;
    End = Previous;
  }
  const int From = End.position() + End.length() - 1;
  const int To = Document.characterCount() - 1;
  // A change lays the whole copy out once more before it is set on its sheet: none is made when
  // nothing follows the last printing item, as in most proposals.
  if (From >= To) return;
  const QTextBlockFormat Format = End.blockFormat();
  const QTextCharFormat Characters = End.charFormat();
  QTextCursor Cursor(&Document);
  Cursor.setPosition(From);
  Cursor.setPosition(To, QTextCursor::KeepAnchor);
  Cursor.beginEditBlock();
  Cursor.removeSelectedText();
  // The blank paragraphs merged into the last one that prints leave it their formats: it gets its
  // own back, the rule drawn under it among them.
  Cursor.setBlockFormat(Format);
  Cursor.setBlockCharFormat(Characters);
  Cursor.endEditBlock();
}

int cover_page_count(const QTextDocument& Document) {
  int Words = 0;
  bool IsFirst = true;
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It) {
    const QTextFrame* Frame = It.currentFrame();
    const QTextFormat Format =
        Frame != nullptr ? QTextFormat(Frame->frameFormat()) : QTextFormat(It.currentBlock().blockFormat());
    const int ItemWords = Frame != nullptr ? frame_words(Document, *Frame) : words_of(It.currentBlock().text());
    // A break before an item that only empty paragraphs precede does not end a cover.
    if (!IsFirst && writer_asks_break(Format, QTextFormat::PageBreak_AlwaysBefore)) {
      return Words > 0 && Words <= COVER_MAX_WORDS && has_text_from(It) ? 1 : 0;
    }
    // A first page that holds the Contents page is that page, short and closed by a break as it
    // is: it is numbered, carries the header and footer, and is never sized like a cover.
    if (holds_contents_page(Document, It)) return 0;
    Words += ItemWords;
    if (Words > COVER_MAX_WORDS) return 0;
    if (writer_asks_break(Format, QTextFormat::PageBreak_AlwaysAfter)) {
      QTextFrame::iterator Next = It;
      ++Next;
      return Words > 0 && has_text_from(Next) ? 1 : 0;
    }
    IsFirst = IsFirst && ItemWords == 0 && Frame == nullptr;
  }
  return 0;
}

namespace detail {

QChar first_kept_character_in(const QTextDocument& Document, int From, int End, bool SkipsZeroWidth) {
  for (int Position = From; Position < End; ++Position) {
    const QChar Character = Document.characterAt(Position);
    if (text::is_space(Character) || (SkipsZeroWidth && Character == ZERO_WIDTH)) continue;
    return Character;
  }
  return {};
}

}  // namespace detail

QChar first_kept_character(const QTextBlock& Block, bool SkipsZeroWidth) {
  const QTextDocument* Document = Block.document();
  if (Document == nullptr) return {};
  // A block's position is looked up through the whole document: once.
  const int Position = Block.position();
  return detail::first_kept_character_in(*Document, Position, Position + Block.length() - 1, SkipsZeroWidth);
}

int cover_end_position(const QTextDocument& Document) {
  if (cover_page_count(Document) == 0) return 0;
  for (QTextBlock Block = Document.firstBlock().next(); Block.isValid(); Block = Block.next()) {
    const QTextBlock Previous = Block.previous();
    const bool IsAfterBreak =
        Previous.isValid() && writer_asks_break(Previous.blockFormat(), QTextFormat::PageBreak_AlwaysAfter);
    if (writer_asks_break(Block.blockFormat(), QTextFormat::PageBreak_AlwaysBefore) || IsAfterBreak)
      return Block.position();
  }
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It) {
    const QTextFrame* Frame = It.currentFrame();
    if (Frame != nullptr && writer_asks_break(Frame->frameFormat(), QTextFormat::PageBreak_AlwaysBefore))
      return Frame->firstPosition();
  }
  return 0;
}

std::pair<double, double> header_footer_heights_pt(const Proposal& Record) {
  const double Header = text::strip(Record.HeaderText).isEmpty() ? 0.0 : HEADER_HEIGHT_PT;
  const double Footer =
      (!text::strip(Record.FooterText).isEmpty() || Record.ShowPageNumbers) ? FOOTER_HEIGHT_PT : 0.0;
  return {Header, Footer};
}

double header_footer_height_cm(const Proposal& Record) {
  const auto [Header, Footer] = header_footer_heights_pt(Record);
  return (Header + Footer) / POINTS_PER_INCH * CM_PER_INCH;
}

namespace {
constexpr double LAYOUT_PX_PER_CM = LAYOUT_DPI / CM_PER_INCH;
}  // namespace

QSizeF sheet_size_px() { return {PAGE_WIDTH_CM * LAYOUT_PX_PER_CM, PAGE_HEIGHT_CM * LAYOUT_PX_PER_CM}; }

QMarginsF sheet_margins_px(const Proposal& Record) {
  const auto [HeaderPt, FooterPt] = header_footer_heights_pt(Record);
  return {Record.MarginLeftCm * LAYOUT_PX_PER_CM, Record.MarginTopCm * LAYOUT_PX_PER_CM + HeaderPt * PT_TO_LAYOUT_PX,
          Record.MarginRightCm * LAYOUT_PX_PER_CM, Record.MarginBottomCm * LAYOUT_PX_PER_CM + FooterPt * PT_TO_LAYOUT_PX};
}

double header_height_cm(const Proposal& Record) {
  return header_footer_heights_pt(Record).first / POINTS_PER_INCH * CM_PER_INCH;
}

double as_laid_out(double Length) {
  constexpr double LAYOUT_UNITS_PER_PX = 64.0;
  return std::trunc(Length * LAYOUT_UNITS_PER_PX) / LAYOUT_UNITS_PER_PX;
}

int page_index_at(double Y, double PageHeight) {
  const double Height = as_laid_out(PageHeight);
  return Height > 0 ? int(std::floor(Y / Height)) : 0;
}

double first_line_top(const QTextDocument& Document, const QTextBlock& Block) {
  const double Top = Document.documentLayout()->blockBoundingRect(Block).top();
  const QTextLayout* Lines = Block.layout();
  return Lines != nullptr && Lines->lineCount() > 0 ? Top + Lines->lineAt(0).y() : Top;
}

int sheet_count(const QTextDocument& Document, SheetEnd End) {
  // The layout's own count runs to the foot of everything it laid out, the room below the last
  // line included; it is also what finishes the layout before any place is read.
  const int Laid = std::max(Document.pageCount(), 1);
  const double PageHeight = Document.pageSize().height();
  if (Laid == 1 || PageHeight <= 0) return Laid;
  QAbstractTextDocumentLayout* Layout = Document.documentLayout();
  QTextFrame* Root = Document.rootFrame();
  // From the end, so that only the blank lines after the last item are looked at.
  for (QTextFrame::iterator It = Root->end(); It != Root->begin();) {
    --It;
    double Top = 0;
    double Bottom = 0;
    QTextFormat Format;
    if (QTextFrame* Frame = It.currentFrame()) {
      // A table prints down to its bottom border, whatever its cells hold.
      const QRectF Box = Layout->frameBoundingRect(Frame);
      Top = Box.top();
      Bottom = Box.bottom() - Frame->frameFormat().bottomMargin();
      Format = Frame->frameFormat();
    } else {
      const QTextBlock Block = It.currentBlock();
      // The empty paragraph the document keeps after a table at its end: the layout gives it no
      // room of its own, and the table ends the sheets.
      const bool IsAfterFrame = Block.previous().isValid() && QTextCursor(Block.previous()).currentFrame() != Root;
      // An imported section's empty writing place (a zero-width space, nothing that prints) is
      // text still to come, not a line the writer left: it opens no sheet the PDF leaves out (the
      // editor still shows paper under it, where the caret goes). An empty line the writer left
      // counts.
      const bool IsEmptyWritingPlace = End == SheetEnd::LastLine && Block.text().contains(ZERO_WIDTH);
      if ((End == SheetEnd::LastPrintedItem || IsAfterFrame || IsEmptyWritingPlace) && !block_prints(Block))
        continue;
      const QTextLayout* Lines = Block.layout();
      Top = Layout->blockBoundingRect(Block).top();
      if (Lines != nullptr && Lines->lineCount() > 0) {
        // The line's own height: the layout moves a line whose glyphs do not fit to the next
        // sheet, but lets the room a taller line height adds below it run past the foot.
        const QTextLine Last = Lines->lineAt(Lines->lineCount() - 1);
        Top += Last.y();
        Bottom = Top + Last.height();
      } else {
        Bottom = Top;
      }
      Format = Block.blockFormat();
    }
    // A bottom that meets a sheet's end exactly is still on that sheet.
    constexpr double LAYOUT_UNIT_PX = 1.0 / 64;
    const int Sheet = std::max(page_index_at(Top, PageHeight), page_index_at(Bottom - LAYOUT_UNIT_PX, PageHeight));
    return std::clamp(Sheet + 1 + (page_break_after(Format) ? 1 : 0), 1, Laid);
  }
  return 1;
}

int refresh_export_contents_numbers(QTextDocument& Document, double PageHeight, int CoverPages) {
  PageHeight = std::max(PageHeight, 1.0);
  return template_document::refresh_contents_numbers(Document, [&Document, PageHeight, CoverPages](const QTextBlock& Block) {
    return page_index_at(first_line_top(Document, Block), PageHeight) + 1 - CoverPages;
  });
}

namespace {

// A device of LAYOUT_DPI to lay the print copy out on. Never freed: a document layout keeps a raw
// pointer to its device.
QPaintDevice* layout_device() {
  static QImage* const Device = [] {
    auto* Image = new QImage(1, 1, QImage::Format_RGB32);
    const int DotsPerMeter = int(std::lround(LAYOUT_DPI / 0.0254));
    Image->setDotsPerMeterX(DotsPerMeter);
    Image->setDotsPerMeterY(DotsPerMeter);
    return Image;
  }();
  return Device;
}

}  // namespace

void set_on_sheet(QTextDocument& Document, const Proposal& Record) {
  Document.documentLayout()->setPaintDevice(layout_device());
  const QMarginsF Margins = sheet_margins_px(Record);
  QTextFrameFormat Root = Document.rootFrame()->frameFormat();
  Root.setLeftMargin(Margins.left());
  Root.setTopMargin(Margins.top());
  Root.setRightMargin(Margins.right());
  Root.setBottomMargin(Margins.bottom());
  Document.rootFrame()->setFrameFormat(Root);
  Document.setPageSize(sheet_size_px());
}

int paginate_onto_printer(QTextDocument& Document, QPagedPaintDevice& Device, QPainter& Painter,
                          const Proposal& Record) {
  // Laid out in layout pixels, as the editor and the preview lay it out, and painted scaled up to
  // the device. The layout rounds every line's height up to a whole pixel of its device: laid out
  // at the device's resolution the lines would stand a little closer than on the screen, and the
  // pages would break where the preview does not show them breaking.
  set_on_sheet(Document, Record);
  const int Resolution = Device.logicalDpiY();
  const double Scale = Resolution / LAYOUT_DPI;
  const double DevicePixelsPerPoint = Resolution / POINTS_PER_INCH;
  const auto [HeaderPt, FooterPt] = header_footer_heights_pt(Record);
  const double HeaderHeight = HeaderPt * DevicePixelsPerPoint;
  const double FooterHeight = FooterPt * DevicePixelsPerPoint;
  // The sheet and its margins as the editor lays them out, not the device's printable area: the
  // writer's A4 is a whole number of points and its area whole device pixels, a few tenths of a
  // pixel off, and a line that wraps or breaks a page differently moves every page after it.
  const QSizeF Sheet = sheet_size_px();
  const QMarginsF Margins = sheet_margins_px(Record);
  // The layout places the root frame's margins at whole pixels, so its text band can be up to a
  // pixel wider than the margins leave; it is painted a hair smaller to stay inside them.
  const double PageHeight = as_laid_out(Sheet.height());
  const double LaidLeft = std::round(Margins.left());
  const double LaidTop = std::round(Margins.top());
  const double LaidWidth = Sheet.width() - LaidLeft - std::round(Margins.right());
  const double LaidHeight = std::max(Sheet.height() - LaidTop - std::round(Margins.bottom()), 1.0);
  const double ContentWidth = (Sheet.width() - Margins.left() - Margins.right()) * Scale;
  const double ContentHeight = (Sheet.height() - Margins.top() - Margins.bottom()) * Scale;
  const double Fit = LaidWidth > 0 ? std::min(1.0, ContentWidth / Scale / LaidWidth) : 1.0;
  // Each block keeps the glyphs its last layout shaped, so that painting the pages draws them as
  // laid out instead of shaping every line's text again; a layout again shapes the text anew.
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) Block.layout()->setCacheEnabled(true);
  lay_out_pages_and_rows(Document);
  const int PageCount = sheet_count(Document, SheetEnd::LastPrintedItem);
  const int CoverPages = PageCount > 1 ? cover_page_count(Document) : 0;
  refresh_export_contents_numbers(Document, Sheet.height(), CoverPages);
  const Proposal Strips = with_printable_strips(Record, strip_font(Painter, &Record));
  for (int PageIndex = 0; PageIndex < PageCount; ++PageIndex) {
    if (PageIndex > 0) Device.newPage();
    const QRectF SourceRect(LaidLeft, PageIndex * PageHeight + LaidTop, LaidWidth, LaidHeight);
    Painter.save();
    Painter.translate(0, HeaderHeight);
    Painter.scale(Scale * Fit, Scale * Fit);
    Painter.translate(-SourceRect.left(), -SourceRect.top());
    Painter.setClipRect(SourceRect);
    Document.drawContents(&Painter, SourceRect);
    Painter.restore();
    const auto Label = page_number_label(PageIndex, PageCount, CoverPages);
    if (!Label) continue;
    const auto [Number, Total] = *Label;
    if (HeaderHeight != 0) draw_header(Painter, &Strips, Number, Total, ContentWidth, HeaderHeight);
    if (FooterHeight != 0)
      draw_footer(Painter, &Strips, Number, Total, ContentWidth, HeaderHeight + ContentHeight, FooterHeight);
  }
  return PageCount;
}

}  // namespace qz::print_layout
