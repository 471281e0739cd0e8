#include "services/document/print_layout_detail.h"

#include "services/document/picture_fit.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

// The picture rule of the layout pass: a picture on a line of its own that does not fit in the
// rest of its page is shown smaller to stay on it, within bounds.
namespace qz::print_layout::detail {

std::optional<int> lone_picture(const RootItem& Item) {
  if (Item.Frame != nullptr) return std::nullopt;
  std::optional<int> Picture;
  const QTextDocument& Document = *Item.Block.document();
  for (auto It = Item.Block.begin(); !It.atEnd(); ++It) {
    const QTextFragment Fragment = It.fragment();
    if (!Fragment.isValid()) continue;
    if (Fragment.charFormat().isImageFormat()) {
      if (Picture || Fragment.length() != 1) return std::nullopt;
      Picture = Fragment.position();
    } else if (!first_kept_character_in(Document, Fragment.position(), Fragment.position() + Fragment.length(), true)
                    .isNull()) {
      return std::nullopt;
    }
  }
  return Picture;
}

void set_picture_scale(int Position, double Scale, const FormatChangeRunner& Run) {
  // Held by value: a runner may gather the change and make it later, with others.
  Run([Position, Scale](QTextCursor& Cursor) {
    Cursor.setPosition(Position);
    Cursor.setPosition(Position + 1, QTextCursor::KeepAnchor);
    QTextCharFormat Format = Cursor.charFormat();
    // The format before the cursor's position: the picture's own.
    if (Scale > 0) {
      Format.setProperty(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY, Scale);
    } else {
      Format.clearProperty(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY);
    }
    Cursor.setCharFormat(Format);
  });
}

std::vector<double> picture_scales(const QTextBlock& Block, double Stayed, double Height, const PageBand& Band) {
  // The layout's pages start at whole multiples of the page height as it keeps it (see
  // page_index_at): the room left follows where the paragraph stands on its page alone, so a
  // picture moved by whole pages gets the same size on its new page.
  const int Page = page_index_at(Stayed, Band.Height);
  const double TextBottom = Page * as_laid_out(Band.Height) + Band.Height - Band.Bottom;
  const double Gap = TextBottom - Stayed;
  if (Gap <= (Band.Height - Band.Top - Band.Bottom) * PICTURE_GAP_FRACTION) return {};
  if (Height <= 0) return {};
  // The line's own height first; then once more with the block's proportional line height, which
  // some layouts count against the page as well.
  const QTextBlockFormat Format = Block.blockFormat();
  const double Proportion =
      Format.lineHeightType() == QTextBlockFormat::ProportionalHeight ? std::max(Format.lineHeight() / 100.0, 1.0) : 1.0;
  std::vector<double> Scales;
  for (const double Needed : {Height, Height * Proportion}) {
    // A hair under the exact fit: the layout rounds line heights up to whole pixels.
    const double Scale = (Gap - 1.0) / Needed;
    if (Scale < MIN_PICTURE_SCALE) break;
    if (Scale >= 1.0) continue;
    Scales.push_back(Scale);
  }
  return Scales;
}

PictureSizing picture_sizing(const QTextDocument& Document, const RootItem& Item, const RootItem& Previous,
                             const PageBand& Band) {
  const std::optional<int> Picture = lone_picture(Item);
  if (!Picture || Band.Height <= 0) return {};
  if (page_break_before(Item.Block.blockFormat()) || page_break_after(item_format(Previous))) return {};
  const double Stayed = Document.documentLayout()->blockBoundingRect(Item.Block).top();
  // It fits where it stands, or it is taller than a page and would not fit on any.
  if (page_index_at(first_line_top(Document, Item.Block), Band.Height) != page_index_at(Stayed, Band.Height) + 1)
    return {*Picture, false, 0, {}};
  const double Height = Item.Block.layout()->lineAt(0).height();
  return {*Picture, true, Height, picture_scales(Item.Block, Stayed, Height, Band)};
}

bool picture_stays(const QTextDocument& Document, const RootItem& Item, const PageBand& Band) {
  const double Top = Document.documentLayout()->blockBoundingRect(Item.Block).top();
  return page_index_at(first_line_top(Document, Item.Block), Band.Height) == page_index_at(Top, Band.Height);
}

double picture_slack(const QTextDocument& Document, const PageBand& Band) {
  return (Document.pageCount() + 1) * std::abs(Band.Height - as_laid_out(Band.Height)) + 1.0 / 64;
}

bool too_little_room_for_picture(double Stayed, const PageBand& Band, double Slack) {
  const double Gap = (page_index_at(Stayed, Band.Height) + 1) * Band.Height - Band.Bottom - Stayed;
  return Gap + Slack < (Band.Height - Band.Top - Band.Bottom) * PICTURE_GAP_FRACTION;
}

bool picture_surely_stays(const QTextDocument& Document, const RootItem& Item, const RootItem& Previous,
                          const PageBand& Band, double Slack) {
  if (!lone_picture(Item) || Band.Height <= 0) return true;
  if (page_break_before(Item.Block.blockFormat()) || page_break_after(item_format(Previous))) return true;
  const double Stayed = Document.documentLayout()->blockBoundingRect(Item.Block).top();
  if (page_index_at(first_line_top(Document, Item.Block), Band.Height) != page_index_at(Stayed, Band.Height) + 1)
    return true;
  return too_little_room_for_picture(Stayed, Band, Slack);
}

}  // namespace qz::print_layout::detail
