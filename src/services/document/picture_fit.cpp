// Pictures laid out no wider than the text column they stand in, small enough that a line holding
// one, on a paragraph of the page's own text, of a table's cell or of a framed box, fits in the
// room such a line gets on a page, and at the smaller size the page layout may give one to keep it
// on its page.

#include "services/document/picture_fit.h"

#include "services/document/print_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextObjectInterface>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace qz::document_visuals {

namespace {

// Wraps the layout's own picture handler: the picture is drawn by it, only its size is bounded.
class FittedImageHandler final : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

 public:
  FittedImageHandler(QTextObjectInterface* Inner, QObject* Parent) : QObject(Parent), inner_(Inner) {}

  QSizeF intrinsicSize(QTextDocument* Document, int Position, const QTextFormat& Format) override {
    const QTextImageFormat Image = with_both_sides(Document, Position, Format.toImageFormat());
    const QSizeF Size = inner_->intrinsicSize(Document, Position, Image);
    if (Document == nullptr || Size.width() <= 0) return Size;
    const double Available = available_width(*Document, Position, device_scale(*Document, Image, Size));
    QSizeF Fitted = Available <= 0 || Size.width() <= Available ? Size : Size * (Available / Size.width());
    // A line taller than a page's text the layout leaves where it starts, across the page's foot,
    // and print cuts off what falls in the margins: a picture that would make its line so tall is
    // shown smaller, in proportion, so that its line fits on a page whole.
    const double Tallest = tallest_on_page(*Document, Position);
    if (const QTextBlock Block = Document->findBlock(Position);
        Tallest > 0 && Document->frameAt(Position) == Document->rootFrame() && Block.blockFormat().headingLevel() > 0) {
      Fitted = fitted_in_heading(Block, Position, Tallest, Fitted, device_scale(*Document, Image, Size));
    } else if (Tallest > 0 && Fitted.height() > Tallest) {
      Fitted *= Tallest / Fitted.height();
    }
    const double PageScale = Format.doubleProperty(PICTURE_LAYOUT_SCALE_PROPERTY);
    return PageScale > 0 && PageScale < 1 ? Fitted * PageScale : Fitted;
  }

  void drawObject(QPainter* Painter, const QRectF& Rect, QTextDocument* Document, int Position,
                  const QTextFormat& Format) override {
    inner_->drawObject(Painter, Rect, Document, Position, Format);
  }

 private:
  // A picture given one side only gets the other from its own proportions. Left to the layout's
  // handler, that holds on the interface thread alone: on any other thread the handler takes the
  // missing side from the picture as it is, and a text laid out on a worker would wrap and break
  // otherwise than the same text in the editor.
  QTextImageFormat with_both_sides(QTextDocument* Document, int Position, QTextImageFormat Image) const {
    const bool HasWidth = Image.hasProperty(QTextFormat::ImageWidth);
    const bool HasHeight = Image.hasProperty(QTextFormat::ImageHeight);
    if (Document == nullptr || HasWidth == HasHeight) return Image;
    QTextImageFormat Own = Image;
    Own.clearProperty(QTextFormat::ImageWidth);
    Own.clearProperty(QTextFormat::ImageHeight);
    const QSizeF Natural = inner_->intrinsicSize(Document, Position, Own);
    if (Natural.width() <= 0 || Natural.height() <= 0) return Image;
    // The given side is taken in whole pixels, as the layout takes it.
    if (HasWidth)
      Image.setHeight(std::round(Image.width()) * Natural.height() / Natural.width());
    else
      Image.setWidth(std::round(Image.height()) * Natural.width() / Natural.height());
    return Image;
  }

  // Layout units per document pixel: the layout scales every length (margins, picture sizes) by
  // its paint device, which the zoom of the editor changes.
  static double device_scale(const QTextDocument& Document, const QTextFormat& Format, const QSizeF& Size) {
    const QTextImageFormat Image = Format.toImageFormat();
    if (Image.width() > 0) return Size.width() / Image.width();
    const QPaintDevice* Device = Document.documentLayout()->paintDevice();
    return Device != nullptr ? Device->logicalDpiY() / 96.0 : 1.0;
  }

  // The width of the lines of the block at Position, before the layout has measured them: the
  // page's text width less the frames' and the block's own margins. Inside a table the columns
  // are sized from their content, so only the page's text width bounds the picture there.
  static double available_width(const QTextDocument& Document, int Position, double Scale) {
    const double PageWidth = Document.pageSize().width();
    if (PageWidth <= 0) return 0;
    // Asked while the layout runs: nothing here may lay the document out again (no cursor).
    double Taken = 0;
    bool IsInTable = false;
    for (QTextFrame* Frame = Document.frameAt(Position); Frame != nullptr; Frame = Frame->parentFrame()) {
      if (qobject_cast<QTextTable*>(Frame) != nullptr) {
        IsInTable = true;
        Taken = 0;
        continue;
      }
      if (IsInTable && Frame->parentFrame() != nullptr) continue;
      const QTextFrameFormat FrameFormat = Frame->frameFormat();
      Taken += FrameFormat.leftMargin() + FrameFormat.rightMargin() + 2 * (FrameFormat.padding() + FrameFormat.border());
    }
    if (!IsInTable) {
      const QTextBlock Block = Document.findBlock(Position);
      const QTextBlockFormat Format = Block.blockFormat();
      double Indent = Format.indent();
      if (const QTextList* List = Block.textList()) Indent += List->format().indent();
      Taken += Format.leftMargin() + Format.rightMargin() + Indent * Document.indentWidth() +
               std::max(0.0, Format.textIndent());
    }
    return PageWidth - Taken * Scale;
  }

  // How tall a picture at Position may be laid out so that its line fits on a page: the room a
  // line of its frame gets on a page, less a hair as the layout rounds line heights up to whole
  // pixels, and less what the text of its paragraph reaches below the line's base, on which the
  // picture stands. A line of the root frame gets the page's text height, and the layout moves it
  // on to the next page whole when it does not fit in the rest of its page; a line of a table's
  // cell gets less, what the table keeps around the cell's lines on every page (around_cell_lines),
  // and the layout moves it on only when it fits in that: a taller one stays where it starts,
  // across the page's foot, and print cuts off what falls in the margins. A line of any other
  // frame (a framed box pasted from another rich-text editor) gets what the frame keeps around its
  // lines on every page (around_frame_lines), with the same rule: what each frame around it keeps
  // counts, a table's or a box's. 0 for a document not laid out in pages.
  static double tallest_on_page(const QTextDocument& Document, int Position) {
    const double PageHeight = Document.pageSize().height();
    if (!(PageHeight > 0) || !std::isfinite(PageHeight)) return 0;
    // The layout scales the root frame's margins by its paint device and places them at whole
    // pixels.
    const QPaintDevice* Device = Document.documentLayout()->paintDevice();
    const double Scale = Device != nullptr ? Device->logicalDpiY() / 96.0 : 1.0;
    const QTextFrameFormat Root = Document.rootFrame()->frameFormat();
    double Room = PageHeight - std::round(Root.topMargin() * Scale) - std::round(Root.bottomMargin() * Scale);
    // Asked while the layout runs: the frames and formats are read, nothing is laid out.
    for (const QTextFrame* Frame = Document.frameAt(Position); Frame != Document.rootFrame();
         Frame = Frame->parentFrame()) {
      const auto* Table = qobject_cast<const QTextTable*>(Frame);
      Room -= Table != nullptr ? around_cell_lines(Document, *Table, Table->cellAt(Position), Scale)
                               : around_frame_lines(Frame->frameFormat(), Scale);
    }
    return Room - 1.0 - depth_below_base(Document.findBlock(Position), Device);
  }

  // The size of a picture at Position in the heading's paragraph Block, Fitted being its size in
  // the text column and Tallest how tall its line may be on a page: the heading goes on to the next
  // page with its picture, so the two stand whole on one page, opened by the heading. They share
  // it with the heading's top margin (or the bottom margin of the paragraph in front, when larger:
  // the layout keeps the larger of the two on a page it opens too) and the lines of the heading's
  // words above the picture's line, each with the paragraph's line height.
  // A picture too wide to stand beside the words in front of it on their line goes on to the next
  // one, and the layout makes the line it leaves as tall as the picture was when it tried it
  // there: asked for that line, the picture is as wide as it is and no taller than a pixel, so the
  // words keep a line of their own height, and it gets its size when asked for its own line. One
  // that may just fit beside them, whose line is not known before the layout, shares the room with
  // that line, each as tall as the other. Pixel: a pixel of the document in layout units.
  // Asked while the layout runs, each time it lays out a line the picture may stand on: the lines
  // above that one are laid out already, and each line starts where the one before it ends.
  static QSizeF fitted_in_heading(const QTextBlock& Block, int Position, double Tallest, QSizeF Fitted, double Pixel) {
    const QTextDocument& Document = *Block.document();
    const QPaintDevice* Device = Document.documentLayout()->paintDevice();
    const double LayoutScale = Device != nullptr ? Device->logicalDpiY() / 96.0 : 1.0;
    const QTextBlockFormat Format = Block.blockFormat();
    double Margin = Format.topMargin();
    const QTextBlock InFront = Block.previous();
    if (InFront.isValid() && Document.frameAt(InFront.position()) == Document.rootFrame())
      Margin = std::max(Margin, InFront.blockFormat().bottomMargin());
    double Left = Tallest - Margin * LayoutScale;
    const int Offset = Position - Block.position();
    const QTextLayout* Lines = Block.layout();
    int Line = 0;
    if (Lines != nullptr) {
      for (; Line + 1 < Lines->lineCount() && Lines->lineAt(Line + 1).textStart() <= Offset; ++Line)
        Left -= Format.lineHeight(Lines->lineAt(Line).height(), LayoutScale);
    }
    const auto shown_at_most = [&Fitted](double Height) {
      return Fitted.height() > Height ? Fitted * (Height / Fitted.height()) : Fitted;
    };
    // Words that fill a page's text leave it no room: it is shown as on a page of its own.
    if (Left <= 0) return shown_at_most(Tallest);
    const QSizeF Alone = shown_at_most(Left);
    if (Lines == nullptr || Line >= Lines->lineCount() || Lines->lineAt(Line).textStart() >= Offset) return Alone;
    // Words in front of it on the line: how much of the line they leave it.
    const QTextLine Words = Lines->lineAt(Line);
    if (const std::optional<double> InFrontWidth = advance_of(Block, Words.textStart(), Offset, Device)) {
      const double Beside = Words.width() - *InFrontWidth;
      // A pixel either way for how the layout shapes the words.
      if (Alone.width() > Beside + 1) return {Alone.width(), std::min(Alone.height(), Pixel)};
      if (Alone.width() < Beside - 1) return Alone;
    }
    const double Proportion =
        Format.lineHeightType() == QTextBlockFormat::ProportionalHeight ? std::max(Format.lineHeight() / 100.0, 1.0) : 1.0;
    return shown_at_most(Left / (1.0 + Proportion));
  }

  // How wide the text of Block from the offset From up to To is laid out on Device, in its fonts;
  // nothing where another picture stands in it.
  static std::optional<double> advance_of(const QTextBlock& Block, int From, int To, const QPaintDevice* Device) {
    double Width = 0;
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (!Fragment.isValid()) continue;
      const int Start = std::max(From, Fragment.position() - Block.position());
      const int End = std::min(To, Fragment.position() - Block.position() + Fragment.length());
      if (Start >= End) continue;
      if (Fragment.charFormat().isImageFormat()) return std::nullopt;
      Width += QFontMetricsF(Fragment.charFormat().font(), Device)
                   .horizontalAdvance(Block.text().mid(Start, End - Start));
    }
    return Width;
  }

  // What Table keeps of every page above and below the lines of its cell Cell, in layout units:
  // its top margin, border and padding on either side (its bottom margin counts for nothing
  // there: the layout keeps its top margin at the foot too), the spacing and the cell's borders
  // and paddings, and under the header rows the writer gave it, which the layout repeats at the
  // top of every page, their height. The space the page rules put under a row to start the next
  // one on a page is not counted: it follows the rows' heights, this picture's among them. Nor is
  // a header row the rules gave, which they take away again from a table with a row too tall to
  // stand under it.
  static double around_cell_lines(const QTextDocument& Document, const QTextTable& Table, const QTextTableCell& Cell,
                                  double Scale) {
    const QTextTableFormat Format = Table.format();
    const double Edge = Format.topMargin() + Format.padding();
    const QTextTableCellFormat CellFormat = Cell.format().toTableCellFormat();
    double Around = 2 * (Edge + edge_border(Format)) + cell_borders(Format, CellFormat) +
                    top_padding(Format, CellFormat) + own_bottom_padding(Format, CellFormat);
    if (!Format.borderCollapse()) Around += 2 * Format.cellSpacing();
    const int HeaderRows = std::min(Format.headerRowCount(), Table.rows() - 1);
    if (HeaderRows <= 0 || Cell.row() < HeaderRows || Format.hasProperty(print_layout::COMPUTED_HEADER_ROWS_PROPERTY))
      return Around * Scale;
    return Around * Scale + header_height(Document, Table, HeaderRows, Scale);
  }

  // What a frame that is no table keeps of every page above and below its lines, in layout units:
  // its top margin, border and padding on either side. Its bottom margin counts for nothing there:
  // as for a table, the layout keeps its top margin at the foot too.
  static double around_frame_lines(const QTextFrameFormat& Format, double Scale) {
    return 2 * (Format.topMargin() + Format.border() + Format.padding()) * Scale;
  }

  // The border the layout keeps along a table's top and its foot: with collapsed borders, the
  // table's and the cells' borders meet there, a half pixel apart.
  static double edge_border(const QTextTableFormat& Format) {
    if (!Format.borderCollapse()) return Format.border();
    return Format.border() > 0 ? 2 * Format.border() + 0.5 : 0;
  }

  // A cell's top and bottom borders as the layout keeps them: the table's border; a side the cell
  // gives a border of its own (a width or a style), that border (the table's width when it gives
  // none) beside the table's.
  static double cell_borders(const QTextTableFormat& Format, const QTextTableCellFormat& Cell) {
    if (Format.borderCollapse()) return 0;
    double Borders = 0;
    // The width and the style of the top side, and of the bottom one.
    constexpr std::pair<int, int> SIDES[] = {
        {QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle},
        {QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderStyle}};
    for (const auto& [Width, Style] : SIDES) {
      Borders += Format.border();
      if (Cell.hasProperty(Width) || Cell.hasProperty(Style))
        Borders += Cell.hasProperty(Width) ? Cell.doubleProperty(Width) : Format.border();
    }
    return Borders;
  }

  static double top_padding(const QTextTableFormat& Format, const QTextTableCellFormat& Cell) {
    return Cell.hasProperty(QTextFormat::TableCellTopPadding) ? Cell.topPadding() : Format.cellPadding();
  }

  // A cell's bottom padding without the space the page rules put under its row.
  static double own_bottom_padding(const QTextTableFormat& Format, const QTextTableCellFormat& Cell) {
    if (Cell.hasProperty(print_layout::COMPUTED_ROW_SPACE_PROPERTY))
      return Cell.hasProperty(print_layout::COMPUTED_ROW_SPACE_OWN_PROPERTY)
                 ? Cell.doubleProperty(print_layout::COMPUTED_ROW_SPACE_OWN_PROPERTY)
                 : Format.cellPadding();
    return Cell.hasProperty(QTextFormat::TableCellBottomPadding) ? Cell.bottomPadding() : Format.cellPadding();
  }

  // The height of Table's first Rows rows as the layout repeats them at the top of a page, in
  // layout units: each row's tallest cell with its paddings and borders, and the spacing (with
  // collapsed borders, the border) under it. The layout lays them out before the rows under them,
  // and their lines are read as it left them; while it works out the columns' widths, laying each
  // cell out on a line of no bound, they are not counted (the header cells further along are
  // still as an earlier layout left them), and the picture is laid out again at the columns'
  // widths.
  static double header_height(const QTextDocument& Document, const QTextTable& Table, int Rows, double Scale) {
    const QTextTableFormat Format = Table.format();
    double Height = 0;
    for (int Row = 0; Row < Rows; ++Row) {
      double Tallest = 0;
      for (int Column = 0; Column < Table.columns(); ++Column) {
        const QTextTableCell Cell = Table.cellAt(Row, Column);
        if (Cell.row() != Row || Cell.column() != Column) continue;
        double Content = 0;
        if (!laid_out_height(Document, Table, Cell, Scale, Content)) return 0;
        const QTextTableCellFormat CellFormat = Cell.format().toTableCellFormat();
        const double Borders = Format.borderCollapse() ? 0 : cell_borders(Format, CellFormat);
        const double Paddings = top_padding(Format, CellFormat) + own_bottom_padding(Format, CellFormat);
        Tallest = std::max(Tallest, Content + (Borders + Paddings) * Scale);
      }
      Height += Tallest + (Format.borderCollapse() ? Format.border() : Format.cellSpacing()) * Scale;
    }
    return Height;
  }

  // How deep the lines of Cell's own paragraphs reach below the cell's top, as the layout last
  // laid them out: false while a paragraph has no lines yet or was laid out on a line of no bound.
  static bool laid_out_height(const QTextDocument& Document, const QTextTable& Table, const QTextTableCell& Cell,
                              double Scale, double& Height) {
    // A line the layout gives no bound is wider than any page.
    constexpr double UNBOUNDED = 1e6;
    for (QTextBlock Block = Document.findBlock(Cell.firstPosition());
         Block.isValid() && Block.position() <= Cell.lastPosition(); Block = Block.next()) {
      if (Document.frameAt(Block.position()) != &Table) continue;
      const QTextLayout* Lines = Block.layout();
      if (Lines == nullptr || Lines->lineCount() == 0 || Lines->lineAt(0).width() > UNBOUNDED) return false;
      const QTextLine Last = Lines->lineAt(Lines->lineCount() - 1);
      const QTextBlockFormat Format = Block.blockFormat();
      Height = std::max(Height, Lines->position().y() + Last.y() + Format.lineHeight(Last.height(), Scale) +
                                    Format.bottomMargin() * Scale);
    }
    return true;
  }

  // The most the text of Block reaches below its lines' base: the descent and leading of its fonts
  // as the layout measures them on Device. A line with a picture on it is the picture's height
  // above its base and the deepest of the text beside it below. Every character counts, a space
  // too, as which of them share the picture's line is known only once the block is laid out.
  static double depth_below_base(const QTextBlock& Block, const QPaintDevice* Device) {
    // Asked while the layout runs: the text is read without laying anything out.
    double Depth = 0;
    int Measured = -1;
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (!Fragment.isValid() || Fragment.charFormatIndex() == Measured) continue;
      const QTextCharFormat Format = Fragment.charFormat();
      if (Format.isImageFormat()) continue;
      Measured = Fragment.charFormatIndex();
      const QFontMetricsF Metrics(Format.font(), Device);
      Depth = std::max(Depth, Metrics.descent() + std::max(0.0, Metrics.leading()));
    }
    return Depth;
  }

  QTextObjectInterface* inner_;
};

}  // namespace

void fit_pictures_to_text_width(QTextDocument& Document) {
  QAbstractTextDocumentLayout* Layout = Document.documentLayout();
  QTextObjectInterface* Current = Layout->handlerForObject(QTextFormat::ImageObject);
  if (Current == nullptr || dynamic_cast<FittedImageHandler*>(Current) != nullptr) return;
  Layout->registerHandler(QTextFormat::ImageObject, new FittedImageHandler(Current, Layout));
  Document.markContentsDirty(0, Document.characterCount());
}

}  // namespace qz::document_visuals

#include "picture_fit.moc"
