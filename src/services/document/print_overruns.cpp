#include "services/document/print_page_rule_pass.h"

#include "core/qt_connect.h"

#include <QAbstractTextDocumentLayout>
#include <QByteArray>
#include <QFont>
#include <QObject>
#include <QPaintDevice>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

// Lines that run past their page's foot, and the layout of what follows them kept as a layout of
// the whole document has it.
namespace qz::print_layout::detail {

namespace {

// Layout units per format unit: the layout scales fixed line heights by its paint device.
double device_scale(const QTextDocument& Document) {
  const QPaintDevice* Device = Document.documentLayout()->paintDevice();
  return Device != nullptr ? Device->logicalDpiY() / LAYOUT_DPI : 1.0;
}

// The height a block must pass for what follows one of its lines to start below the page the line
// starts on, from the formats the document has: a page's text for a picture's line (a line of text
// is never as tall), or less where a line height, with the block's bottom margin below its last
// line, reaches further below a line than the page's bottom margin (a share of the line's own
// height, or a height of its own); nothing when no line can.
std::optional<double> overrun_height(const QTextDocument& Document, const PageBand& Band, double Scale) {
  const double TextHeight = Band.Height - Band.Top - Band.Bottom;
  // Read in one walk over the formats, which a document of many tables holds by the thousand:
  // the largest bottom margin, and the tallest line heights of each kind, which give the least
  // height once the room under the page's text is known.
  bool HasPictures = false;
  bool HasBlocks = false;
  double Margin = 0;
  double Proportional = 0;
  double Fixed = 0;
  bool HasFixed = false;
  for (const QTextFormat& Format : Document.allFormats()) {
    if (!Format.isBlockFormat()) {
      HasPictures = HasPictures || Format.isImageFormat();
      continue;
    }
    const QTextBlockFormat Block = Format.toBlockFormat();
    HasBlocks = true;
    Margin = std::max(Margin, Block.bottomMargin());
    const int Type = Block.lineHeightType();
    if (Type == QTextBlockFormat::ProportionalHeight) {
      Proportional = std::max(Proportional, Block.lineHeight());
    } else if (Type != QTextBlockFormat::SingleHeight) {
      Fixed = HasFixed ? std::max(Fixed, Block.lineHeight()) : Block.lineHeight();
      HasFixed = true;
    }
  }
  const double Room = Band.Bottom - Margin;
  double Least = TextHeight;
  if (HasBlocks && Room <= 0) {
    Least = 0;
  } else {
    if (Proportional > 100) Least = std::min(Least, Room / (Proportional / 100 - 1));
    if (HasFixed && Fixed * Scale > Room) Least = 0;
  }
  if (!HasPictures && Least >= TextHeight) return std::nullopt;
  return Least;
}

// The height a block must pass for a line of it to run past its page's foot, from the formats the
// document has; nothing when no line can (see overrun_height).
std::optional<double> least_overrun_height(const QTextDocument& Document) {
  const PageBand Band = page_band(Document);
  if (Document.pageSize().height() <= 0 || Band.Height - Band.Top - Band.Bottom <= 0) return std::nullopt;
  return overrun_height(Document, Band, device_scale(Document));
}

// The lines of the root frame's blocks that Blocks gives in turn (an invalid block ends them) that
// run past their page's foot, a block's lines looked at only past the height Least.
std::vector<Overrun> overruns_of(const QTextDocument& Document, const std::function<QTextBlock()>& Blocks,
                                 std::optional<double> Least) {
  std::vector<Overrun> Found;
  if (!Least) return Found;
  const PageBand Band = page_band(Document);
  const double PageHeight = Document.pageSize().height();
  Document.pageCount();
  const double Scale = device_scale(Document);
  for (QTextBlock Block = Blocks(); Block.isValid(); Block = Blocks()) {
    const QTextLayout* Lines = Block.layout();
    if (Lines == nullptr || Lines->boundingRect().height() <= *Least) continue;
    const QTextBlockFormat Format = Block.blockFormat();
    std::optional<double> Top;
    for (int Index = 0; Index < Lines->lineCount(); ++Index) {
      const QTextLine Line = Lines->lineAt(Index);
      // The layout moves a line that does not fit above the page's bottom margin to the next
      // page, by its height; past it the layout goes on by its line height, and below the last
      // line by the block's bottom margin. Only a line taller than a page's text, or one whose
      // line height and margin reach further below it than the page's bottom margin, can leave
      // what follows it below the page it starts on.
      const double Advance = std::max(Line.height(), Format.lineHeight(Line.height(), Scale)) +
                             (Index + 1 == Lines->lineCount() ? Format.bottomMargin() : 0);
      if (Line.height() <= Band.Height - Band.Top - Band.Bottom && Advance - Line.height() <= Band.Bottom) continue;
      if (!Top) Top = Document.documentLayout()->blockBoundingRect(Block).top();
      const double LineTop = *Top + Line.y();
      const int EndPage = page_index_at(LineTop + Advance, PageHeight);
      if (EndPage > page_index_at(LineTop, PageHeight)) Found.push_back({Block.position(), EndPage});
    }
  }
  return Found;
}

// The same for the root frame's blocks.
std::vector<Overrun> root_overruns(const QTextDocument& Document, std::optional<double> Least) {
  QTextFrame::iterator It = Document.rootFrame()->begin();
  return overruns_of(
      Document,
      [&It]() {
        for (; !It.atEnd(); ++It) {
          if (It.currentFrame() != nullptr) continue;
          const QTextBlock Block = It.currentBlock();
          ++It;
          return Block;
        }
        return QTextBlock();
      },
      Least);
}

}  // namespace

std::vector<Overrun> overruns(const QTextDocument& Document) { return root_overruns(Document, least_overrun_height(Document)); }

std::vector<Overrun> overruns(const QTextDocument& Document, const std::vector<RootItem>& Items) {
  std::size_t Next = 0;
  return overruns_of(Document, [&]() {
    for (; Next < Items.size(); ++Next)
      if (Items[Next].Frame == nullptr) return Items[Next++].Block;
    return QTextBlock();
  }, least_overrun_height(Document));
}

namespace {

// Whether a table follows the line: what follows it is then taken as not laid out whole after
// every layout, whatever the layout did.
bool is_table_after(const QTextDocument& Document, const Overrun& Line) {
  const QTextBlock Next = Document.findBlock(Line.Position).next();
  return Next.isValid() && Document.frameAt(Next.position()) != Document.rootFrame();
}

// A document lay_out_after_overruns laid out whole from its start, with nothing in it changed
// since, stands as a layout of the whole document leaves it: laid out whole again, it would stand
// just so. What tells it is kept on a child of the document that every change clears, with the
// geometry it was laid out at, so that a layout at another one is not taken for it.
const char* const WHOLE_WATCH = "qz_laid_out_whole_watch";
const char* const WHOLE_AT = "qz_laid_out_whole_at";

QByteArray geometry_now(const QTextDocument& Document) {
  const QAbstractTextDocumentLayout* Layout = Document.documentLayout();
  const QPaintDevice* Device = Layout->paintDevice();
  return QByteArray::number(Document.pageSize().width(), 'g', 17) + ' ' +
         QByteArray::number(Document.pageSize().height(), 'g', 17) + ' ' +
         QByteArray::number(Document.textWidth(), 'g', 17) + ' ' +
         QByteArray::number(Document.documentMargin(), 'g', 17) + ' ' +
         QByteArray::number(reinterpret_cast<quintptr>(Device)) + ' ' +
         QByteArray::number(Device != nullptr ? Device->logicalDpiY() : 0) + ' ' +
         QByteArray::number(reinterpret_cast<quintptr>(Layout->handlerForObject(QTextFormat::ImageObject))) + ' ' +
         QByteArray::number(Document.characterCount()) + ' ' + Document.defaultFont().key().toUtf8();
}

QObject* whole_watch(QTextDocument& Document, bool IsMade) {
  auto* Watch = Document.property(WHOLE_WATCH).value<QObject*>();
  if (Watch != nullptr || !IsMade) return Watch;
  Watch = new QObject(&Document);
  qz::connect(&Document, &QTextDocument::contentsChange, Watch, [Watch] { Watch->setProperty(WHOLE_AT, QVariant()); });
  Document.setProperty(WHOLE_WATCH, QVariant::fromValue(Watch));
  return Watch;
}

// Document was just laid out whole from its start.
void note_laid_out_whole(QTextDocument& Document) {
  whole_watch(Document, true)->setProperty(WHOLE_AT, geometry_now(Document));
}

bool is_laid_out_whole(QTextDocument& Document) {
  const QObject* Watch = whole_watch(Document, false);
  return Watch != nullptr && Watch->property(WHOLE_AT).toByteArray() == geometry_now(Document);
}

}  // namespace

bool is_laid_out_whole_after(const QTextDocument& Document, const Overrun& Line) {
  const QTextBlock Next = Document.findBlock(Line.Position).next();
  // Nothing follows the document's last block.
  if (!Next.isValid()) return true;
  // What follows the line is a paragraph of the root frame: a table there is taken as laid out
  // anew after every change.
  if (is_table_after(Document, Line)) return false;
  const QTextLayout* Lines = Next.layout();
  if (Lines == nullptr || Lines->lineCount() == 0) return false;
  const double PageHeight = Document.pageSize().height();
  const double Top = Document.documentLayout()->blockBoundingRect(Next).top() + Lines->lineAt(0).y();
  const int Page = page_index_at(Top, PageHeight);
  // Laid out whole, its first line stands on the page the line above ends on, a break of its own
  // or not, and never above that page's text; laid out again from a point noted below the line,
  // it stands in that page's top margin, or a page further.
  // A heading the pass gave a space above starts the page after that one (see
  // COMPUTED_SPACE_ABOVE_PROPERTY).
  const int Last = Line.EndPage + (has_space_above(Next.blockFormat()) ? 1 : 0);
  return Page <= Last && Top + 1.0 / 64 >= Page * as_laid_out(PageHeight) + page_band(Document).Top;
}

void lay_out_after_overruns(QTextDocument& Document, const std::vector<Overrun>& Lines, int Before) {
  const auto is_whole = [&] {
    return std::all_of(Lines.begin(), Lines.end(), [&](const Overrun& Line) {
      return Line.Position >= Before || is_laid_out_whole_after(Document, Line);
    });
  };
  if (Lines.empty() || is_laid_out_whole(Document) || is_whole()) return;
  // Behind a line a table follows, what follows never counts as laid out whole after a layout
  // from in front of the first line: the whole document is laid out at once, which leaves the
  // layout that the one from in front of it followed by the whole one leaves, one layout less.
  const bool IsTableAfter = std::any_of(Lines.begin(), Lines.end(), [&](const Overrun& Line) {
    return Line.Position < Before && is_table_after(Document, Line);
  });
  if (!IsTableAfter) {
    // Laid out again from a point the layout noted in front of the first such line, which stands
    // above that line's page foot, and so is everything after it: laid out again from the first
    // line whose follower does not stand as laid out whole, the layout could start again from a
    // point noted below the foot of a line in front of it, and lay out what follows that one
    // otherwise.
    const int From = Lines.front().Position;
    Document.markContentsDirty(From, 1);
    Document.pageCount();
    if (is_whole()) return;
  }
  // A layout of the whole document from its start lays out nothing from a point below a foot.
  Document.markContentsDirty(0, Document.characterCount());
  Document.pageCount();
  note_laid_out_whole(Document);
}

FormatChangeRunner laying_out_after_overruns(QTextDocument& Document, const FormatChangeRunner& Run,
                                             std::vector<Overrun> Lines) {
  // The changes a runner makes leave the formats that tell how tall a line must be to run past
  // its page's foot as they are; where none can, there is nothing to lay out again.
  const std::optional<double> Least = least_overrun_height(Document);
  if (!Least) return runner_or_plain(Run, Document);
  // Shared by every copy of the runner: the lines found after one change hold for the next.
  auto Found = std::make_shared<std::vector<Overrun>>(std::move(Lines));
  return [&Document, Made = runner_or_plain(Run, Document), Found, Least](const std::function<void(QTextCursor&)>& Change) {
    int First = std::numeric_limits<int>::max();
    int Signals = 0;
    bool IsWhole = false;
    {
      QObject Watch;
      qz::connect(&Document, &QTextDocument::contentsChange, &Watch, [&](int Position, int, int) {
        First = std::min(First, Position);
        ++Signals;
        // Behind a line in front of the change with a table right after it, what follows the line
        // is laid out whole after the change in any case (see lay_out_after_overruns): the layout
        // the change starts, which runs once the change is told, is made that whole layout, so
        // that the change costs one layout, not its own from in front of it and the whole one
        // after. The lines in front of the change stand as before it.
        if (Signals > 1 || std::none_of(Found->begin(), Found->end(), [&](const Overrun& Line) {
              return Line.Position < Position && is_table_after(Document, Line);
            }))
          return;
        IsWhole = true;
        // While the change is told the layout waits for it: the range it is to lay out grows to
        // the whole document.
        Document.markContentsDirty(0, Document.characterCount());
      });
      Made(Change);
    }
    if (First == std::numeric_limits<int>::max()) return;
    if (IsWhole && Signals == 1) note_laid_out_whole(Document);
    // A change can make a line run past its page's foot that did not before (a picture given back
    // its own size): the lines are those of the layout the change left.
    *Found = root_overruns(Document, Least);
    // The layout starts again in front of the change: what follows a line in front of that may
    // stand otherwise than laid out whole.
    lay_out_after_overruns(Document, *Found, First);
  };
}

}  // namespace qz::print_layout::detail
