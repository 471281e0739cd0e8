// The cover of the new document and the picture rows: an imported proposal's cover rewritten line
// by line for this organisation (pictures as empty frames or the logo), or a donor's own cover with
// its fields filled.
#include <QRegularExpression>

#include <algorithm>

#include "services/import/assembly/cover.h"
#include "services/import/assembly/document_builder_detail.h"
#include "services/document/frames.h"
#include "services/import/plan/outline.h"
#include "services/import/plan/template.h"
#include "services/document/proposal_text_format.h"
#include "utils/regex.h"
#include "utils/text.h"

namespace qz::import_document_builder::detail {
namespace {

// One picture's place in a row. Drop is how far down its top edge starts; a width or height of 0
// means that the source gave none.
struct Frame {
  QString Id;
  int Width = 0;
  int Height = 0;
  int Drop = 0;
};

// Sets one line of frames, shrunk together when they and their gaps are wider than the row, never
// enlarged. Two frames of 400 px need 808 with the gap, so the scale is 620 / 808 and each becomes
// 306 px wide. Fit shrinks them further. Band must hold at least one frame, since the gaps are
// counted as its size minus one.
QString band_html(const std::vector<Frame>& Band, double Fit, bool IsSpread, const QString& Align) {
  double Total = FRAME_GAP_PX * double(Band.size() - 1);
  for (const Frame& F : Band) Total += F.Width == 0 ? DEFAULT_FRAME_WIDTH_PX : F.Width;
  const double Scale = (Total != 0.0 ? std::min(1.0, IMAGE_ROW_MAX_WIDTH_PX / Total) : 1.0) * Fit;
  QStringList Elements;
  for (const Frame& F : Band) {
    const double BaseWidth = F.Width == 0 ? DEFAULT_FRAME_WIDTH_PX : F.Width;
    // A missing height is taken as 0.66 of the width, so a frame with neither measure is 240 by
    // 158 px before scaling.
    const double BaseHeight = F.Height == 0 ? BaseWidth * 0.66 : F.Height;
    Elements << import_frames::frame_img_html(std::max(24, static_cast<int>(BaseWidth * Scale)),
                                              std::max(24, static_cast<int>(BaseHeight * Scale)), F.Id);
  }
  // Align counts only for a line that is not spread. A spread line puts its first frame at the
  // left edge, its last at the right and the others centred, in table cells.
  if (!IsSpread) return QStringLiteral("<p align=\"") + attr(Align) + QStringLiteral("\">") + Elements.join(QStringLiteral("&nbsp;")) + QStringLiteral("</p>");
  QString Out = QStringLiteral("<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\"><tr>");
  for (qsizetype I = 0; I < Elements.size(); ++I) {
    const QString Cell = I == 0 ? QStringLiteral("left") : (I == Elements.size() - 1 ? QStringLiteral("right") : QStringLiteral("center"));
    Out += QStringLiteral("<td align=\"") + Cell + QStringLiteral("\">") + Elements[I] + QStringLiteral("</td>");
  }
  return Out + QStringLiteral("</tr></table>");
}

// Gives 0 for a style without a size in points, so such a line ranks below every sized one when
// the title is chosen.
double point_size(const QString& Style) {
  static const QRegularExpression Size = regex::make(QStringLiteral("font-size:([\\d.]+)pt"));
  const auto M = Size.match(Style);
  if (!M.hasMatch()) return 0.0;
  return text::parse_decimal(M.captured(1)).value_or(0.0);
}

}  // namespace

// Turns one picture item into the logo or into empty frames. Several boxes are sorted into one or
// two lines by how far down they start, and each line is written by band_html.
QString image(const BodyItem& Item, const QString& FrameId, const BuildContext& Context, bool IsCoverOrHeader,
              BuildResult& Result) {
  std::vector<std::vector<int>> Boxes = Item.ImageBoxes;
  // An item without a list of boxes still has its single box, so there is at least one frame from
  // here on and Frames.front() is valid.
  if (Boxes.empty()) Boxes.push_back({Item.ImageBox.first, Item.ImageBox.second});
  const auto WidthOf = [](const std::vector<int>& Box) { return Box.empty() ? 0 : Box[0]; };
  // Only a lone picture can give way to the logo. It returns before an id is recorded, so a logo
  // is not listed among the frames to fill.
  if (Boxes.size() == 1 && !Context.LogoUri.isEmpty() &&
      import_cover::is_logo_box(WidthOf(Boxes[0]), Context.PageWidthPx, IsCoverOrHeader))
    return QStringLiteral("<p align=\"center\"><img src=\"") + attr(Context.LogoUri) + QStringLiteral("\" width=\"") +
           QString::number(std::max(40, WidthOf(Boxes[0]))) + QStringLiteral("\"></p>");
  std::vector<Frame> Frames;
  for (size_t I = 0; I < Boxes.size(); ++I) {
    const std::vector<int>& Box = Boxes[I];
    // A single frame keeps the id it was given; several get their position added, such as
    // "cover-4-0" and "cover-4-1".
    Frame F{Boxes.size() == 1 ? FrameId : FrameId + u'-' + QString::number(I), WidthOf(Box), Box.size() > 1 ? Box[1] : 0,
            Box.size() > 2 ? Box[2] : 0};
    Result.FrameIds << F.Id;
    Frames.push_back(F);
  }
  int Shortest = 0;
  int LeastDrop = Frames.front().Drop;
  int MostDrop = Frames.front().Drop;
  for (size_t I = 0; I < Frames.size(); ++I) {
    // A frame of unknown height counts as 160 px here, so that it does not bring the limit for
    // splitting down to 0.
    const int Height = Frames[I].Height == 0 ? 160 : Frames[I].Height;
    Shortest = I == 0 ? Height : std::min(Shortest, Height);
    LeastDrop = std::min(LeastDrop, Frames[I].Drop);
    MostDrop = std::max(MostDrop, Frames[I].Drop);
  }
  std::vector<std::vector<Frame>> Bands{Frames};
  // Frames starting at clearly different heights form two lines. With heights of 200 and drops of
  // 0, 10 and 120, the spread of 120 exceeds 50, a quarter of the shortest, so the first two go in
  // the upper line and the third in the lower. The smallest drop is always within the cut and the
  // largest beyond it, so neither line is empty.
  if (Frames.size() >= 2 && (MostDrop - LeastDrop) > 0.25 * Shortest) {
    const double Cut = LeastDrop + 0.25 * Shortest;
    std::vector<Frame> Upper, Lower;
    for (const Frame& F : Frames) (F.Drop <= Cut ? Upper : Lower).push_back(F);
    Bands = {Upper, Lower};
  }
  const QString Align = Item.Align.isEmpty() ? QStringLiteral("center") : Item.Align;
  double Fit = 1.0;
  if (Bands.size() == 2) {
    double Span = 0.0;
    for (const Frame& F : Frames) Span = std::max(Span, double(F.Drop + F.Height));
    const auto Tallest = [](const std::vector<Frame>& Band) {
      int Most = 0;
      for (const Frame& F : Band) Most = std::max(Most, F.Height);
      return Most;
    };
    const double Stacked = Tallest(Bands[0]) + Tallest(Bands[1]);
    // Pictures that overlapped vertically in the source need more height once stacked. Two of 200
    // px with drops of 0 and 120 spanned 320 but stack to 400, so both lines shrink by 0.8 to keep
    // the source's height.
    if (Span != 0.0 && Stacked > Span) Fit = Span / Stacked;
  }
  QString Out;
  // Only a lower line of two or more frames is spread to the page edges.
  for (size_t B = 0; B < Bands.size(); ++B) Out += band_html(Bands[B], Fit, B == 1 && Bands[B].size() >= 2, Align);
  return Out;
}

// Works in two passes: the first collects all text lines, since the title can be chosen only by
// comparing their sizes; the second writes the body in order and puts each rewritten line in its
// place. Without a cover in the outline the result is empty, with no page break.
QString cover_html(const SourceOutline& Outline, const BuildContext& Context,
                   const std::vector<proposal_import::Block>& Blocks, BuildResult& Result) {
  if (!Outline.Cover) return {};
  const std::vector<BodyItem>& Body = Outline.Cover->Body;
  const auto IsLine = [](const BodyItem& Item) {
    return Item.Kind == u"paragraph" || Item.Kind == u"cover-heading" || Item.Kind == u"bullet" || Item.Kind == u"number";
  };
  // The cover's lines in order, each item of a list a line of its own, keyed by their place in
  // that order; LinesOf holds the keys of each body item's lines.
  std::vector<import_cover::CoverLineInput> Lines;
  std::vector<std::vector<int>> LinesOf(Body.size());
  for (size_t Index = 0; Index < Body.size(); ++Index) {
    const BodyItem& Item = Body[Index];
    if (!IsLine(Item)) continue;
    const QStringList Entries =
        Item.ListItems && Item.ListItems->size() > 1 ? *Item.ListItems : QStringList{Item.Text.value_or(QString())};
    for (const QString& Entry : Entries) {
      // A blank line gets no key and so no paragraph; the space above its item is still written in
      // the second pass.
      if (text::strip(Entry).isEmpty()) continue;
      LinesOf[Index].push_back(int(Lines.size()));
      // The half point lets a heading win the title over a paragraph of the same size, 20.5
      // against 20, while a paragraph of 21 still beats it.
      Lines.emplace_back(int(Lines.size()), Entry, point_size(Item.Style) + (Item.Kind == u"cover-heading" ? 0.5 : 0.0));
    }
  }
  // A source without a single heading is all cover, since nothing else holds its text; but it is a
  // title page only when its first page passes the cover page test. Otherwise (one page of text, or
  // a first page full of it) its lines are the source's own words, not a title page to rewrite.
  const bool IsHeadless = Outline.Sections.empty() && std::none_of(Blocks.begin(), Blocks.end(), [](const auto& B) {
    return B.Kind == QLatin1String("heading");
  });
  const bool IsTitlePage = !IsHeadless || import_outline::detail::is_cover_page(Blocks);
  const std::vector<import_cover::CoverLine> Rewritten =
      import_cover::rewrite_cover_lines(Lines, Context.Facts, Context.ProposalTitle, Context.Today, Context.IsDayFirst,
                                        Outline.SourceOrgName, Outline.ForeignNames, IsTitlePage);
  QString Out;
  QStringList CoverNotes;
  for (size_t Index = 0; Index < Body.size(); ++Index) {
    const BodyItem& Item = Body[Index];
    // Null when the item has no valid source block. A heading is then written as a paragraph, and
    // a rule, having no lines of its own, is left out.
    const proposal_import::Block* Source =
        Item.BlockIndex >= 0 && size_t(Item.BlockIndex) < Blocks.size() ? &Blocks[size_t(Item.BlockIndex)] : nullptr;
    Out += gap_spacer(Item.SpaceBeforePt);
    if (Item.Kind == u"image") {
      Out += image(Item, QStringLiteral("cover-") + QString::number(Item.BlockIndex), Context, true, Result);
      continue;
    }
    if (Item.Kind == u"table" && Item.Shell) {
      Out += shell(*Item.Shell);
      continue;
    }
    if (Item.Kind == u"rule" && Source) {
      Out += proposal_import::blocks_to_html({*Source});
      continue;
    }
    for (const int Key : LinesOf[Index]) {
      if (size_t(Key) >= Rewritten.size()) continue;
      const import_cover::CoverLine& Line = Rewritten[size_t(Key)];
      // A line with any other marker needs the user's attention, so its reason goes into the notes
      // below, unless it is empty.
      if (Line.Marker != u"FILLED") CoverNotes << Line.Reason;
      if (Item.Kind == u"cover-heading" && Source) {
        // The level follows the same limits as in heading(): 0 counts as 1, and 6 is the deepest.
        const QString Level = QString::number(std::clamp(Source->Level == 0 ? 1 : Source->Level, 1, 6));
        Out += QStringLiteral("<h") + Level + QStringLiteral(" style=\"") + proposal_text_format::HEADING_STYLE() +
               attr(Item.Style) + u'"' +
               (Item.Align.isEmpty() ? QString() : QStringLiteral(" align=\"") + attr(Item.Align) + u'"') + u'>' +
               e(Line.NewText) + QStringLiteral("</h") + Level + u'>';
      } else {
        Out += p(Line.NewText, Item.Style, Item.Align);
      }
    }
  }
  for (const QString& Note : CoverNotes)
    if (!Note.isEmpty()) Result.Notes << QStringLiteral("Cover: ") + Note;
  return Out + QLatin1String(proposal_import::PAGE_BREAK_DIV);
}

// Keeps the donor's wording and changes only fields, placeholders and dates. Pictures, rules and
// tables are written from their source blocks, so this path adds no frame ids. Context.Blocks must
// already be filled.
QString template_cover_html(const SourceOutline& Outline, const BuildContext& Context,
                            const std::vector<proposal_import::Block>&, BuildResult& Result) {
  if (!Outline.Cover) return {};
  // A label is 1 to 60 characters before the first colon, plain or full-width; a longer run of
  // text is read as a sentence.
  static const QRegularExpression LabelStart = regex::make(QStringLiteral("^") + regex::WS + QStringLiteral("*[^:\uFF1A]{1,60}[:\uFF1A]"));
  static const QRegularExpression AnyColon = regex::make(QStringLiteral("[:\uFF1A]"));
  const QRegularExpression& Placeholder = import_template::PLACEHOLDER_PATTERN();
  // One line of the cover: a label field filled, a placeholder replaced, dates brought up to today.
  const auto line = [&](const BodyItem& Item, const QString& Text) -> QString {
    const bool HasPlaceholder = Placeholder.match(Text).hasMatch();
    // A colon alone does not make a field: the line must also end with one or hold a placeholder.
    // "PAN:" is filled in, while "Theme: Health" already has its value and goes on to the date
    // step.
    if (regex::match_at_start(LabelStart, Text) && (text::rstrip(Text).endsWith(u':') || HasPlaceholder)) {
      const QString Label = text::strip(Text.left(Text.indexOf(AnyColon)));
      if (const auto Value = label_value(Label, Context)) return p(Label + QStringLiteral(": ") + *Value, Item.Style, Item.Align);
      // A label without a value keeps its line as the donor wrote it and is recorded under "cover"
      // for the user.
      entry(Result.UnresolvedLabels, Result.Positions.UnresolvedLabels, QStringLiteral("cover")) << Label;
      return p(Text, Item.Style, Item.Align);
    }
    if (HasPlaceholder) {
      // With no label to go by, the whole line is searched for a known one, and only the first
      // placeholder is replaced.
      const auto Value = label_value(Text, Context);
      return p(Value ? regex::replace(Placeholder, Text, *Value, 1) : Text, Item.Style, Item.Align);
    }
    const QString New = import_cover::replace_dates(Text, Context.Today, Context.IsDayFirst).Text;
    // A heading without a changed date is written from its source block and so stays a heading;
    // one with a new date becomes a paragraph in the heading's style.
    if (Item.Kind == u"cover-heading" && New == Text) return original_block_html(Context, Item.BlockIndex);
    return p(New, Item.Style, Item.Align);
  };
  QString Out;
  for (const BodyItem& Item : Outline.Cover->Body) {
    if (Item.Kind == u"image" || Item.Kind == u"rule" || (Item.Kind == u"table" && Item.Shell)) {
      Out += original_block_html(Context, Item.BlockIndex);
      continue;
    }
    // Every item of a list is a line of its own, not only its first.
    if (Item.ListItems && Item.ListItems->size() > 1) {
      for (const QString& Entry : *Item.ListItems) Out += line(Item, Entry);
      continue;
    }
    Out += line(Item, Item.Text.value_or(QString()));
  }
  return Out + QLatin1String(proposal_import::PAGE_BREAK_DIV);
}

}  // namespace qz::import_document_builder::detail
