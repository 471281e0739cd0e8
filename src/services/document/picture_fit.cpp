// Pictures laid out no wider than the text column they stand in, a picture on a paragraph of the
// page's own text small enough that its line is no taller than a page's text, and at the smaller
// size the page layout may give one to keep it on its page.

#include "services/document/picture_fit.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextObjectInterface>
#include <QTextTable>

#include <algorithm>
#include <cmath>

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
    if (Tallest > 0 && Fitted.height() > Tallest) Fitted *= Tallest / Fitted.height();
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

  // How tall a picture at Position may be laid out so that its line fits on a page: the page's
  // text height, less a hair as the layout rounds line heights up to whole pixels, and less what
  // the text of its paragraph reaches below the line's base, on which the picture stands. Only for
  // a picture on a paragraph of the root frame, whose line the layout moves on to the next page
  // whole; 0 for every other, and for a document not laid out in pages.
  static double tallest_on_page(const QTextDocument& Document, int Position) {
    const double PageHeight = Document.pageSize().height();
    if (!(PageHeight > 0) || !std::isfinite(PageHeight)) return 0;
    if (Document.frameAt(Position) != Document.rootFrame()) return 0;
    // The layout scales the root frame's margins by its paint device and places them at whole
    // pixels.
    const QPaintDevice* Device = Document.documentLayout()->paintDevice();
    const double Scale = Device != nullptr ? Device->logicalDpiY() / 96.0 : 1.0;
    const QTextFrameFormat Root = Document.rootFrame()->frameFormat();
    return PageHeight - std::round(Root.topMargin() * Scale) - std::round(Root.bottomMargin() * Scale) - 1.0 -
           depth_below_base(Document.findBlock(Position), Device);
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
