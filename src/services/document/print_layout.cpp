#include "services/document/print_layout.h"

#include "models/proposal.h"
#include "services/document/picture_fit.h"
#include "services/document/edit_block.h"
#include "services/document/frames.h"
#include "services/document/print_emoji.h"
#include "services/document/proposal_text_format.h"
#include "services/document/contents_table.h"
#include "utils/dates.h"
#include "utils/text.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QDate>
#include <QFont>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace qz::print_layout {
namespace {

constexpr QChar ZERO_WIDTH(0x200B);

// Block and frame formats keep their page-break policy in the same property.
QTextFormat::PageBreakFlags page_break_policy(const QTextFormat& Format) {
  return QTextFormat::PageBreakFlags(Format.intProperty(QTextFormat::PageBreakPolicy));
}

// A zero-width space separates words like a space; a picture (U+FFFC) is one word.
int words_of(const QString& Text) {
  return int(text::split(QString(Text).replace(ZERO_WIDTH, QLatin1Char(' '))).size());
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

// (left, right) of a strip text: without a tab all of it on the left; with one, the part before
// the first tab on the left and the rest on the right, its further tabs turned into spaces.
std::pair<QString, QString> split_strip_text(const QString& Text) {
  const qsizetype Tab = Text.indexOf(QLatin1Char('\t'));
  if (Tab < 0) return {Text, QString()};
  return {text::strip(Text.left(Tab)), text::strip(Text.mid(Tab + 1).replace(QLatin1Char('\t'), QLatin1Char(' ')))};
}

struct FragmentRange {
  int Position = 0;
  int Length = 0;
  QTextCharFormat Format;
};

// A block's fragments, gathered before any of them changes: a format change can merge fragments
// under a walk.
std::vector<FragmentRange> fragments_of(const QTextBlock& Block) {
  std::vector<FragmentRange> Ranges;
  for (auto It = Block.begin(); !It.atEnd(); ++It) {
    const QTextFragment Fragment = It.fragment();
    if (Fragment.isValid() && Fragment.length() != 0)
      Ranges.push_back({Fragment.position(), Fragment.length(), Fragment.charFormat()});
  }
  return Ranges;
}

}  // namespace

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

double heading_point_size(int Level) {
  for (const auto& [Key, Size] : HEADING_POINT_SIZES) {
    if (Key == Level) return Size;
  }
  return BODY_POINT_SIZE;
}

std::optional<std::pair<int, int>> page_number_label(int PageIndex, int PageCount, int CoverPages) {
  if (PageIndex < CoverPages) return std::nullopt;
  return std::pair{PageIndex + 1 - CoverPages, std::max(PageCount - CoverPages, 1)};
}

namespace {

// Replaces the tokens in order, each over the text as the earlier ones left it; the page tokens
// only when IsPaged. The date is read anew on every call.
QString resolve_tokens(const QString& Template, const Proposal& Record, bool IsPaged, int PageNumber, int PageCount) {
  std::vector<std::pair<QString, QString>> Tokens = {
      {QStringLiteral("{title}"), Record.Title},
      {QStringLiteral("{donor}"), Record.DonorName},
      {QStringLiteral("{date}"), dates::strftime(QDate::currentDate(), QStringLiteral("%d %B %Y"))},
  };
  if (IsPaged) {
    Tokens.emplace_back(QStringLiteral("{page}"), QString::number(PageNumber));
    Tokens.emplace_back(QStringLiteral("{pages}"), QString::number(PageCount));
  }
  QString Text = Template;
  for (const auto& [Token, Value] : Tokens) Text.replace(Token, Value);
  return text::strip(Text);
}

}  // namespace

QString resolve_header_footer_text(const QString& Template, const Proposal& Record, int PageNumber, int PageCount) {
  return resolve_tokens(Template, Record, true, PageNumber, PageCount);
}

QString resolve_static_tokens(const QString& Template, const Proposal& Record) {
  return resolve_tokens(Template, Record, false, 0, 0);
}

Proposal with_printable_strips(Proposal Record, const QFont& Font) {
  for (QString* Text : {&Record.HeaderText, &Record.FooterText})
    *Text = print_emoji::remove_unprintable_emoji(resolve_static_tokens(*Text, Record), Font);
  return Record;
}

std::pair<QString, QString> header_strip_text(const Proposal* Record, int PageNumber, int PageCount) {
  if (Record == nullptr) return {};
  return split_strip_text(resolve_header_footer_text(Record->HeaderText, *Record, PageNumber, PageCount));
}

FooterStripText footer_strip_text(const Proposal* Record, int PageNumber, int PageCount) {
  const QString Footer =
      Record == nullptr ? QString() : resolve_header_footer_text(Record->FooterText, *Record, PageNumber, PageCount);
  const bool IsNumbered = Record == nullptr || Record->ShowPageNumbers;
  const QString PageText = IsNumbered ? QString::fromLatin1(PAGE_NUMBER_TEMPLATE)
                                            .replace(QStringLiteral("{pages}"), QString::number(PageCount))
                                            .replace(QStringLiteral("{page}"), QString::number(PageNumber))
                                      : QString();
  if (Footer.isEmpty()) return {QString(), PageText, QString()};
  const auto [Left, Right] = split_strip_text(Footer);
  return {Left, QString(), PageText.isEmpty() ? Right : PageText};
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
    if (!IsFirst && page_break_before(Format)) {
      return Words > 0 && Words <= COVER_MAX_WORDS && has_text_from(It) ? 1 : 0;
    }
    Words += ItemWords;
    if (Words > COVER_MAX_WORDS) return 0;
    if (page_break_after(Format)) {
      QTextFrame::iterator Next = It;
      ++Next;
      return Words > 0 && has_text_from(Next) ? 1 : 0;
    }
    IsFirst = IsFirst && ItemWords == 0 && Frame == nullptr;
  }
  return 0;
}

int cover_end_position(const QTextDocument& Document) {
  if (cover_page_count(Document) == 0) return 0;
  for (QTextBlock Block = Document.firstBlock().next(); Block.isValid(); Block = Block.next()) {
    const QTextBlock Previous = Block.previous();
    const bool IsAfterBreak = Previous.isValid() && page_break_after(Previous.blockFormat());
    if (page_break_before(Block.blockFormat()) || IsAfterBreak) return Block.position();
  }
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It) {
    const QTextFrame* Frame = It.currentFrame();
    if (Frame != nullptr && page_break_before(Frame->frameFormat())) return Frame->firstPosition();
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

void clear_heading_size_adjustments(QTextDocument& Document) {
  // Ranges are gathered first: changing a format while walking the fragments would merge them
  // under the walk.
  std::vector<std::pair<int, int>> Fragments;
  std::vector<int> Blocks;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    if (Block.charFormat().hasProperty(QTextFormat::FontSizeAdjustment)) Blocks.push_back(Block.position());
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (Fragment.isValid() && Fragment.charFormat().hasProperty(QTextFormat::FontSizeAdjustment))
        Fragments.emplace_back(Fragment.position(), Fragment.length());
    }
  }
  QTextCursor Cursor(&Document);
  // One edit block: the layout runs once at its end, not once per changed fragment.
  Cursor.beginEditBlock();
  for (const int Position : Blocks) {
    Cursor.setPosition(Position);
    QTextCharFormat Format = Cursor.block().charFormat();
    Format.clearProperty(QTextFormat::FontSizeAdjustment);
    Cursor.setBlockCharFormat(Format);
  }
  for (const auto& [Position, Length] : Fragments) {
    Cursor.setPosition(Position);
    Cursor.setPosition(Position + 1, QTextCursor::KeepAnchor);
    QTextCharFormat Format = Cursor.charFormat();
    Format.clearProperty(QTextFormat::FontSizeAdjustment);
    Cursor.setPosition(Position);
    Cursor.setPosition(Position + Length, QTextCursor::KeepAnchor);
    // setCharFormat replaces the whole format, so the cleared property stays gone.
    Cursor.setCharFormat(Format);
  }
  Cursor.endEditBlock();
}

// ---- Strip painters.

QFont strip_font(const QPainter& Painter, const Proposal* Record) {
  // The editor paints its strips in the body face of the proposal's theme, whatever font the
  // interface uses: the printed strips take the same face, not the painter's default.
  QFont Font = Record != nullptr ? QFont(theme_for(*Record).BodyFontFamily).resolve(Painter.font()) : Painter.font();
  Font.setPointSizeF(HEADER_FOOTER_POINT_SIZE);
  Font.setBold(false);
  Font.setItalic(false);
  // Plain letters in the PDF's text, as in the body.
  Font.setLetterSpacing(QFont::PercentageSpacing, 100.0);
  return Font;
}

void draw_header(QPainter& Painter, const Proposal* Record, int PageNumber, int PageCount, double ContentWidth,
                 double HeaderHeight) {
  const auto [Left, Right] = header_strip_text(Record, PageNumber, PageCount);
  if (Left.isEmpty() && Right.isEmpty()) return;
  Painter.save();
  Painter.setFont(strip_font(Painter, Record));
  Painter.setPen(QColor(QLatin1String(FOOTER_COLOR)));
  const QRectF StripRect(0, 0, ContentWidth, 0.75 * HeaderHeight);
  Painter.drawText(StripRect, int(Qt::AlignLeft | Qt::AlignVCenter), Left);
  if (!Right.isEmpty()) Painter.drawText(StripRect, int(Qt::AlignRight | Qt::AlignVCenter), Right);
  Painter.setPen(QPen(QColor(QLatin1String(HEADER_FOOTER_RULE_COLOR)), std::max(0.02 * HeaderHeight, 1.0)));
  Painter.drawLine(QPointF(0, 0.85 * HeaderHeight), QPointF(ContentWidth, 0.85 * HeaderHeight));
  Painter.restore();
}

void draw_footer(QPainter& Painter, const Proposal* Record, int PageNumber, int PageCount, double ContentWidth,
                 double FooterTop, double FooterHeight) {
  const FooterStripText Texts = footer_strip_text(Record, PageNumber, PageCount);
  Painter.save();
  Painter.setFont(strip_font(Painter, Record));
  Painter.setPen(QPen(QColor(QLatin1String(HEADER_FOOTER_RULE_COLOR)), std::max(0.02 * FooterHeight, 1.0)));
  const double RuleY = FooterTop + 0.2 * FooterHeight;
  Painter.drawLine(QPointF(0, RuleY), QPointF(ContentWidth, RuleY));
  Painter.setPen(QColor(QLatin1String(FOOTER_COLOR)));
  const QRectF TextRect(0, FooterTop + 0.25 * FooterHeight, ContentWidth, 0.75 * FooterHeight);
  const std::pair<const QString*, Qt::Alignment> Slots[] = {
      {&Texts.Left, Qt::AlignLeft}, {&Texts.Centre, Qt::AlignHCenter}, {&Texts.Right, Qt::AlignRight}};
  for (const auto& [Text, Alignment] : Slots) {
    if (!Text->isEmpty()) Painter.drawText(TextRect, int(Alignment | Qt::AlignVCenter), *Text);
  }
  Painter.restore();
}

// ---- The print copy.

const ThemeDefinition& theme_for(const Proposal& Record) { return proposal::lookup_theme(Record.ThemeName); }

int remove_editor_markers(QTextDocument& Document) {
  return remove_editor_markers(Document, proposal_text_format::EDITOR_ONLY_PREFIXES());
}

int remove_editor_markers(QTextDocument& Document, const QStringList& Prefixes) {
  std::vector<int> Positions;
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next()) {
    const QString Text = text::strip(Block.text());
    if (std::any_of(Prefixes.begin(), Prefixes.end(), [&Text](const QString& Prefix) { return Text.startsWith(Prefix); }))
      Positions.push_back(Block.position());
  }
  if (Positions.empty()) return 0;
  QTextCursor Cursor(&Document);
  const EditBlockGuard Guard(Cursor);
  for (auto It = Positions.rbegin(); It != Positions.rend(); ++It) {
    Cursor.setPosition(*It);
    Cursor.movePosition(QTextCursor::StartOfBlock);
    if (!Cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor))
      Cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    Cursor.removeSelectedText();
  }
  return int(Positions.size());
}

QTextCharFormat sized_char_format(const QTextCharFormat& SourceFormat, const QString& FontFamily, double PointSize,
                                  bool IsHeading) {
  QTextCharFormat Format = SourceFormat;
  // Removed, never set to 0: 0 is itself a size step, and a step is multiplied into whatever
  // point size is set when the text is painted.
  Format.clearProperty(QTextFormat::FontSizeAdjustment);
  Format.setFontFamilies(QStringList{FontFamily});
  Format.setFontPointSize(PointSize);
  if (IsHeading) Format.setFontWeight(QFont::Bold);
  return Format;
}

namespace {

// The space above and below a printed block outside the tables, and its line height.
void set_printed_spacing(QTextBlockFormat& Format) {
  const bool IsHeading = Format.headingLevel() != 0;
  Format.setLineHeight(LINE_HEIGHT_PERCENT, QTextBlockFormat::ProportionalHeight);
  Format.setTopMargin(IsHeading ? HEADING_SPACE_BEFORE_PT * PT_TO_LAYOUT_PX : 0.0);
  Format.setBottomMargin((IsHeading ? HEADING_SPACE_AFTER_PT : PARAGRAPH_SPACE_AFTER_PT) * PT_TO_LAYOUT_PX);
}

}  // namespace

void apply_word_typography(QTextDocument& Document, const ThemeDefinition& Theme) {
  const int CoverEnd = cover_end_position(Document);
  QTextCursor Cursor(&Document);
  // One edit block: a document that already has a layout lays out once at its end, not once per
  // changed block and fragment (each time from the frame's start).
  const EditBlockGuard Guard(Cursor);
  bool IsFirstBlock = true;
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next(), IsFirstBlock = false) {
    const int HeadingLevel = Block.blockFormat().headingLevel();
    const bool IsHeading = HeadingLevel != 0;
    const double PointSize = heading_point_size(HeadingLevel);
    QTextBlockFormat BlockFormat = Block.blockFormat();
    Cursor.setPosition(Block.position());
    const bool IsInTable = Cursor.currentTable() != nullptr;
    // A run on the cover keeps a point size of its own, and so does a run in a table cell: the
    // theme gives the family and no size, and a banner's small tagline printed at the body size
    // would make the banner, and every page after it, longer than the editor shows it.
    const bool KeepsOwnSize = !IsHeading && (Block.position() < CoverEnd || IsInTable);
    // A table cell keeps the line height and spacing it has in the editor: banners and data
    // tables are laid out tight on purpose, and paragraph spacing in every cell would make each
    // table, and so the printed pages, longer than the editor shows them.
    if (!IsInTable) set_printed_spacing(BlockFormat);
    // The export never opens with an empty page.
    if (IsFirstBlock) BlockFormat.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    Cursor.setBlockFormat(BlockFormat);
    const QString& FontFamily = IsHeading ? Theme.HeaderFontFamily : Theme.BodyFontFamily;
    for (const FragmentRange& Range : fragments_of(Block)) {
      const double OwnSize = KeepsOwnSize ? Range.Format.fontPointSize() : 0.0;
      Cursor.setPosition(Range.Position);
      Cursor.setPosition(Range.Position + Range.Length, QTextCursor::KeepAnchor);
      Cursor.setCharFormat(sized_char_format(Range.Format, FontFamily, OwnSize != 0.0 ? OwnSize : PointSize, IsHeading));
    }
    // An empty cell's line stands at its block's size, as in the editor.
    const double OwnBlockSize = KeepsOwnSize && IsInTable ? Block.charFormat().fontPointSize() : 0.0;
    Cursor.setPosition(Block.position());
    Cursor.setBlockCharFormat(
        sized_char_format(Block.charFormat(), FontFamily, OwnBlockSize != 0.0 ? OwnBlockSize : PointSize, IsHeading));
  }
}

std::unique_ptr<QTextDocument> build_print_document(const Proposal& Record) {
  const ThemeDefinition& Theme = theme_for(Record);
  auto Document = std::make_unique<QTextDocument>();
  QFont BodyFont(Theme.BodyFontFamily);
  BodyFont.setPointSizeF(BODY_POINT_SIZE);
  Document->setDefaultFont(BodyFont);
  Document->setHtml(import_frames::strip_editor_only_html(Record.ContentHtml));
  Document->setDocumentMargin(0);
  typeset_for_print(*Document, Record);
  return Document;
}

void typeset_for_print(QTextDocument& Document, const Proposal& Record) {
  remove_editor_markers(Document);
  if (Record.PreserveSourceFormatting) {
    clear_heading_size_adjustments(Document);
  } else {
    apply_word_typography(Document, theme_for(Record));
  }
  print_without_ligatures(Document);
  // Last: fitting the pictures gives the document its layout, and every format change made after
  // that would lay it out again.
  document_visuals::fit_pictures_to_text_width(Document);
}

int print_without_ligatures(QTextDocument& Document) {
  std::vector<FragmentRange> Ranges;
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next())
    for (FragmentRange& Range : fragments_of(Block))
      if (!Range.Format.hasProperty(QTextFormat::FontLetterSpacing)) Ranges.push_back(std::move(Range));
  if (Ranges.empty()) return 0;
  QTextCharFormat Plain;
  Plain.setFontLetterSpacingType(QFont::PercentageSpacing);
  Plain.setFontLetterSpacing(100.0);
  QTextCursor Cursor(&Document);
  const EditBlockGuard Guard(Cursor);
  for (const FragmentRange& Range : Ranges) {
    Cursor.setPosition(Range.Position);
    Cursor.setPosition(Range.Position + Range.Length, QTextCursor::KeepAnchor);
    Cursor.mergeCharFormat(Plain);
  }
  return int(Ranges.size());
}

double as_laid_out(double Length) {
  constexpr double LAYOUT_UNITS_PER_PX = 64.0;
  return std::round(Length * LAYOUT_UNITS_PER_PX) / LAYOUT_UNITS_PER_PX;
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

int paginate_onto_printer(QTextDocument& Document, QPagedPaintDevice& Device, QPainter& Painter,
                          const Proposal& Record) {
  // Laid out in layout pixels, as the editor and the preview lay it out, and painted scaled up to
  // the device. The layout rounds every line's height up to a whole pixel of its device: laid out
  // at the device's resolution the lines would stand a little closer than on the screen, and the
  // pages would break where the preview does not show them breaking.
  Document.documentLayout()->setPaintDevice(layout_device());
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
  QTextFrameFormat Root = Document.rootFrame()->frameFormat();
  Root.setLeftMargin(Margins.left());
  Root.setTopMargin(Margins.top());
  Root.setRightMargin(Margins.right());
  Root.setBottomMargin(Margins.bottom());
  Document.rootFrame()->setFrameFormat(Root);
  Document.setPageSize(Sheet);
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
  lay_out_pages(Document);
  const int PageCount = std::max(Document.pageCount(), 1);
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

namespace qz::print_layout {
namespace {

// One direct child of the root frame: a block or a child frame (a table).
struct RootItem {
  QTextBlock Block;
  QTextFrame* Frame = nullptr;
};

std::vector<RootItem> root_items(const QTextDocument& Document) {
  std::vector<RootItem> Items;
  for (QTextFrame::iterator It = Document.rootFrame()->begin(); !It.atEnd(); ++It) {
    if (QTextFrame* Frame = It.currentFrame()) {
      Items.push_back({QTextBlock(), Frame});
    } else {
      Items.push_back({It.currentBlock(), nullptr});
    }
  }
  return Items;
}

bool prints(const RootItem& Item) {
  if (Item.Frame != nullptr) return true;
  const QString Text = text::strip(QString(Item.Block.text()).remove(ZERO_WIDTH));
  // A line only the editor shows is nothing a heading can be kept with: the print leaves it out.
  const QStringList& EditorOnly = proposal_text_format::EDITOR_ONLY_PREFIXES();
  return !Text.isEmpty() &&
         std::none_of(EditorOnly.begin(), EditorOnly.end(), [&Text](const QString& Prefix) { return Text.startsWith(Prefix); });
}

// Longer bold lines are emphasised sentences, not headings.
constexpr int KEPT_BOLD_LINE_MAX_WORDS = 14;

// A heading level, a short paragraph whose every run is bold (an in-body heading or a caption),
// or a one-row table (a section banner).
bool keeps_with_next(const RootItem& Item) {
  if (Item.Frame != nullptr) {
    const auto* Table = qobject_cast<const QTextTable*>(Item.Frame);
    return Table != nullptr && Table->rows() == 1;
  }
  if (Item.Block.blockFormat().headingLevel() > 0) return true;
  bool HasText = false;
  for (auto It = Item.Block.begin(); !It.atEnd(); ++It) {
    const QTextFragment Fragment = It.fragment();
    if (!Fragment.isValid() || text::strip(Fragment.text()).isEmpty()) continue;
    if (Fragment.charFormat().isImageFormat() || Fragment.charFormat().fontWeight() < QFont::Bold) return false;
    HasText = true;
  }
  // Counted last: the pass asks this of every paragraph, and most have a run that is not bold.
  return HasText && words_of(Item.Block.text()) <= KEPT_BOLD_LINE_MAX_WORDS;
}

bool is_table(const RootItem& Item) { return qobject_cast<const QTextTable*>(Item.Frame) != nullptr; }

// Whether the text of Cell has a run in bold (HasBold) and a run that is not (HasPlain).
void cell_weights(const QTextTableCell& Cell, bool& HasBold, bool& HasPlain) {
  for (QTextFrame::iterator It = Cell.begin(); !It.atEnd(); ++It) {
    const QTextBlock Block = It.currentBlock();
    if (!Block.isValid()) continue;
    for (auto Run = Block.begin(); !Run.atEnd(); ++Run) {
      const QTextFragment Fragment = Run.fragment();
      if (!Fragment.isValid() || text::strip(QString(Fragment.text()).remove(ZERO_WIDTH)).isEmpty()) continue;
      (Fragment.charFormat().fontWeight() >= QFont::Bold ? HasBold : HasPlain) = true;
    }
  }
}

// A first row of bold text above rows with text that is not bold: the table's header row.
bool has_header_row(const QTextTable& Table) {
  if (Table.rows() < 2) return false;
  bool HeaderBold = false;
  bool HeaderPlain = false;
  for (int Column = 0; Column < Table.columns(); ++Column)
    cell_weights(Table.cellAt(0, Column), HeaderBold, HeaderPlain);
  if (!HeaderBold || HeaderPlain) return false;
  bool BodyBold = false;
  bool BodyPlain = false;
  for (int Row = 1; Row < Table.rows() && !BodyPlain; ++Row)
    for (int Column = 0; Column < Table.columns(); ++Column) cell_weights(Table.cellAt(Row, Column), BodyBold, BodyPlain);
  return BodyPlain;
}

void set_computed_header_row(QTextTable& Table, bool IsOn) {
  QTextTableFormat Format = Table.format();
  if (IsOn) {
    Format.setHeaderRowCount(1);
    Format.setProperty(COMPUTED_HEADER_ROWS_PROPERTY, true);
  } else {
    Format.clearProperty(QTextFormat::TableHeaderRowCount);
    Format.clearProperty(COMPUTED_HEADER_ROWS_PROPERTY);
  }
  Table.setFormat(Format);
}

// The height of a table row's text as laid out, without what a page break inside it adds: the
// lines of its tallest cell.
double row_text_height(const QTextTable& Table, int Row) {
  double Tallest = 0;
  for (int Column = 0; Column < Table.columns(); ++Column) {
    const QTextTableCell Cell = Table.cellAt(Row, Column);
    double Height = 0;
    for (QTextFrame::iterator It = Cell.begin(); !It.atEnd(); ++It) {
      const QTextLayout* Lines = It.currentBlock().isValid() ? It.currentBlock().layout() : nullptr;
      for (int Line = 0; Lines != nullptr && Line < Lines->lineCount(); ++Line) Height += Lines->lineAt(Line).height();
    }
    Tallest = std::max(Tallest, Height);
  }
  return Tallest;
}

// Whether every row of Table fits on a page under its header row: a header repeated above a row
// that cannot is no help, and the layout then loses what follows the table.
bool rows_fit_under_header(const QTextTable& Table, double TextHeight) {
  const double Header = row_text_height(Table, 0);
  for (int Row = 1; Row < Table.rows(); ++Row)
    if (Header + row_text_height(Table, Row) >= TextHeight) return false;
  return true;
}

// Gives each table of Items with a header row, and no header rows of the writer's, its header row
// to repeat, and takes it away from one that has none any more; in one change. Reads the layout
// of the tables (TextHeight: a page's text height). Returns how many tables changed.
int sync_header_rows(const std::vector<RootItem>& Items, const FormatChangeRunner& Run, bool IsClearing,
                     double TextHeight = 0) {
  std::vector<std::pair<QTextTable*, bool>> Changes;
  for (const RootItem& Item : Items) {
    auto* Table = qobject_cast<QTextTable*>(Item.Frame);
    if (Table == nullptr) continue;
    const QTextTableFormat Format = Table->format();
    const bool IsMarked = Format.hasProperty(COMPUTED_HEADER_ROWS_PROPERTY);
    if (!IsMarked && Format.headerRowCount() > 0) continue;
    const bool IsWanted = !IsClearing && has_header_row(*Table) && rows_fit_under_header(*Table, TextHeight);
    if (IsWanted != IsMarked) Changes.emplace_back(Table, IsWanted);
  }
  if (Changes.empty()) return 0;
  Run([&](QTextCursor&) {
    for (const auto& [Table, IsWanted] : Changes) set_computed_header_row(*Table, IsWanted);
  });
  return int(Changes.size());
}

QTextFormat item_format(const RootItem& Item) {
  return Item.Frame != nullptr ? QTextFormat(Item.Frame->frameFormat()) : QTextFormat(Item.Block.blockFormat());
}

// Adds Flag with the mark (which keeps the flag it added), or takes the added flag and the mark
// away; the writer's own break flags stay.
void mark_computed_break(QTextFormat& Format, bool IsBreak, int Flag) {
  const int Policy = Format.intProperty(QTextFormat::PageBreakPolicy);
  if (IsBreak) {
    Format.setProperty(QTextFormat::PageBreakPolicy, Policy | Flag);
    Format.setProperty(COMPUTED_PAGE_BREAK_PROPERTY, Flag);
    return;
  }
  const int Rest = Policy & ~Format.intProperty(COMPUTED_PAGE_BREAK_PROPERTY);
  if (Rest == 0) {
    Format.clearProperty(QTextFormat::PageBreakPolicy);
  } else {
    Format.setProperty(QTextFormat::PageBreakPolicy, Rest);
  }
  Format.clearProperty(COMPUTED_PAGE_BREAK_PROPERTY);
}

// Sets or removes a computed break before Item, in one change. A table's own break-before is not
// followed by the layout, so the paragraph in front of the table breaks after itself instead.
void set_computed_break(const RootItem& Item, bool IsBreak, const FormatChangeRunner& Run) {
  Run([&](QTextCursor& Cursor) {
    QTextBlock Block = Item.Block;
    int Flag = int(QTextFormat::PageBreak_AlwaysBefore);
    if (Item.Frame != nullptr) {
      Block = Item.Frame->document()->findBlock(Item.Frame->firstPosition() - 1);
      Flag = int(QTextFormat::PageBreak_AlwaysAfter);
    }
    if (!Block.isValid()) return;
    QTextBlockFormat Format = Block.blockFormat();
    mark_computed_break(Format, IsBreak, Flag);
    Cursor.setPosition(Block.position());
    Cursor.setBlockFormat(Format);
  });
}

FormatChangeRunner runner_or_plain(const FormatChangeRunner& Run, QTextDocument& Document) {
  if (Run) return Run;
  return [&Document](const std::function<void(QTextCursor&)>& Change) {
    QTextCursor Cursor(&Document);
    const EditBlockGuard Guard(Cursor);
    Change(Cursor);
  };
}

// A picture standing alone on its line: a root-frame paragraph whose only printed character is
// one image. Gives the image's position.
std::optional<int> lone_picture(const RootItem& Item) {
  if (Item.Frame != nullptr) return std::nullopt;
  std::optional<int> Picture;
  for (auto It = Item.Block.begin(); !It.atEnd(); ++It) {
    const QTextFragment Fragment = It.fragment();
    if (!Fragment.isValid()) continue;
    if (Fragment.charFormat().isImageFormat()) {
      if (Picture || Fragment.length() != 1) return std::nullopt;
      Picture = Fragment.position();
    } else if (!text::strip(QString(Fragment.text()).remove(ZERO_WIDTH)).isEmpty()) {
      return std::nullopt;
    }
  }
  return Picture;
}

// Gives the picture at Position the layout scale Scale, or its own size when Scale is 0.
void set_picture_scale(int Position, double Scale, const FormatChangeRunner& Run) {
  Run([&](QTextCursor& Cursor) {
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

// Where the layout puts the pages' text: the page height and the root frame's margins at the
// top and bottom of every page, in layout units.
struct PageBand {
  double Height = 0;
  double Top = 0;
  double Bottom = 0;
};

PageBand page_band(const QTextDocument& Document) {
  // The layout scales frame margins by its paint device, as the zoom of the editor sets it.
  const QPaintDevice* Device = Document.documentLayout()->paintDevice();
  const double Scale = Device != nullptr ? Device->logicalDpiY() / LAYOUT_DPI : 1.0;
  const QTextFrameFormat Root = Document.rootFrame()->frameFormat();
  return {Document.pageSize().height(), Root.topMargin() * Scale, Root.bottomMargin() * Scale};
}

// What the picture rule of lay_out_pages asks of Item, whose item in front is Previous, as the
// layout stands with the picture at its own size: the sizes to try in turn, each kept once the
// picture's line then stands on Page, the page its paragraph starts on. No sizes: it stays as it is.
struct PictureSizing {
  int Position = 0;
  // The picture did not fit where it stands: what the rule decides then follows the number of
  // its page.
  bool FollowsPage = false;
  // Its line's height at its own size.
  double Height = 0;
  std::vector<double> Scales;
};

// The sizes the rule tries for a picture whose paragraph starts at Stayed and whose line, Height
// high at its own size, did not fit in the rest of that page.
std::vector<double> picture_scales(const QTextBlock& Block, double Stayed, double Height, const PageBand& Band) {
  const int Page = page_index_at(Stayed, Band.Height);
  const double TextBottom = (Page + 1) * Band.Height - Band.Bottom;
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

// Whether the picture's line stands on the page its paragraph starts on, as the layout stands.
bool picture_stays(const QTextDocument& Document, const RootItem& Item, const PageBand& Band) {
  const double Top = Document.documentLayout()->blockBoundingRect(Item.Block).top();
  return page_index_at(first_line_top(Document, Item.Block), Band.Height) == page_index_at(Top, Band.Height);
}

// Gives the picture Scales in turn until its line stands on the page its paragraph starts on;
// its own size again when none does. Returns whether one did.
bool try_picture_scales(QTextDocument& Document, const RootItem& Item, int Position, const std::vector<double>& Scales,
                        const PageBand& Band, const FormatChangeRunner& Run) {
  for (const double Scale : Scales) {
    set_picture_scale(Position, Scale, Run);
    if (picture_stays(Document, Item, Band)) return true;
  }
  set_picture_scale(Position, 0, Run);
  return false;
}

// The picture rule of lay_out_pages for Item, whose item in front is Previous. Returns whether
// the picture was made smaller, and then gives its line's height at its own size in Height.
bool keep_picture_on_its_page(QTextDocument& Document, const RootItem& Item, const RootItem& Previous,
                              const PageBand& Band, const FormatChangeRunner& Run, double* Height = nullptr) {
  const PictureSizing Sizing = picture_sizing(Document, Item, Previous, Band);
  if (Sizing.Scales.empty()) return false;
  if (Height != nullptr) *Height = Sizing.Height;
  return try_picture_scales(Document, Item, Sizing.Position, Sizing.Scales, Band, Run);
}

// The same for a picture that still has the smaller size an earlier pass gave it, where that
// pass found it, at its own size, Height high and not fitting in the rest of its page, at the
// place on the page where its paragraph starts now: the first size is set in place of the one it
// has, in one change.
bool keep_smaller_picture_on_its_page(QTextDocument& Document, const RootItem& Item, const RootItem& Previous,
                                      double Height, const PageBand& Band, const FormatChangeRunner& Run) {
  const int Position = *lone_picture(Item);
  std::vector<double> Scales;
  if (!page_break_before(Item.Block.blockFormat()) && !page_break_after(item_format(Previous))) {
    Scales = picture_scales(Item.Block, Document.documentLayout()->blockBoundingRect(Item.Block).top(), Height, Band);
  }
  return try_picture_scales(Document, Item, Position, Scales, Band, Run);
}

// The page's bottom the picture rule measures against moves with the page's number by the
// difference between the page height and the layout's rounding of it: how far at most.
double picture_slack(const QTextDocument& Document, const PageBand& Band) {
  return (Document.pageCount() + 1) * std::abs(Band.Height - as_laid_out(Band.Height)) + 1.0 / 64;
}

// Whether the rest of its page under Stayed, where a picture's paragraph starts, is too little
// room for the picture rule to make the picture smaller into, however far by Slack the page's
// bottom moves.
bool too_little_room_for_picture(double Stayed, const PageBand& Band, double Slack) {
  const double Gap = (page_index_at(Stayed, Band.Height) + 1) * Band.Height - Band.Bottom - Stayed;
  return Gap + Slack < (Band.Height - Band.Top - Band.Bottom) * PICTURE_GAP_FRACTION;
}

// Whether the picture rule surely leaves Item as it is, wherever the pages before it end: Slack
// bounds how far its page's bottom may move with the page's number (see keep_picture_on_its_page).
bool picture_surely_stays(const QTextDocument& Document, const RootItem& Item, const RootItem& Previous,
                          const PageBand& Band, double Slack) {
  if (!lone_picture(Item) || Band.Height <= 0) return true;
  if (page_break_before(Item.Block.blockFormat()) || page_break_after(item_format(Previous))) return true;
  const double Stayed = Document.documentLayout()->blockBoundingRect(Item.Block).top();
  if (page_index_at(first_line_top(Document, Item.Block), Band.Height) != page_index_at(Stayed, Band.Height) + 1)
    return true;
  return too_little_room_for_picture(Stayed, Band, Slack);
}

// Lengths as the layout keeps them: whole 1/64 of a pixel.
using LayoutUnits = long long;
LayoutUnits to_layout_units(double Length) { return std::llround(Length * 64.0); }
// A length the layout works out itself, which it cuts to its unit rather than rounds.
LayoutUnits cut_to_layout_units(double Length) { return LayoutUnits(Length * 64.0); }

// Where the part of a table ends that stays on one page (defined with the pass below).
double kept_table_end(const QTextDocument& Document, const QTextTable& Table, double PageHeight, double TextHeight);

// Where a block stands in a layout: its box's top and its first line's top. For a table: its
// box's top and where the part of it that stays on one page ends.
struct BlockPlace {
  LayoutUnits Top = 0;
  LayoutUnits FirstLine = 0;
  bool operator==(const BlockPlace&) const = default;
};

// Where a table stands: its box's top, and from there where its part that stays on one page
// ends and where the box of the block after it starts.
struct TablePlace {
  LayoutUnits Top = 0;
  LayoutUnits KeptEnd = 0;
  std::optional<LayoutUnits> NextOffset;
  LayoutUnits Height = 0;  // of its box
  bool operator==(const TablePlace&) const = default;
};

// A table laid out alone: a document of its own with the page, the margins, the paint device and
// the settings of the one it stands in, a spacer line of a fixed height, the table, and the block
// that follows it there. Only the spacer changes from one place to the next, so the layout shapes
// the table's text once. Trusted: laid out where the table stands, it stood as the table does.
struct Rehearsal {
  std::unique_ptr<QTextDocument> Document;
  // How far below the spacer's end the table's box starts.
  LayoutUnits Gap = 0;
  std::optional<bool> Trusted;
  std::map<LayoutUnits, std::optional<TablePlace>> Places;  // by where its box starts on its page
};

}  // namespace

// The tables of a document laid out alone, by the count of characters from the table's start to
// the document's end: kept from one pass to the next for the tables in the end of the document
// that no change touched since.
struct RehearsedTables {
  std::map<int, Rehearsal> ByFromEnd;
};

namespace {

// Where the paragraphs of the root frame would stand with page breaks set before some of them,
// worked out from the layout at hand instead of laid out again. A paragraph's lines break at the
// same places on every page, so its margins and each line's height are taken from the layout as it
// stands; the pages are then filled as the layout fills them: a block's top margin, the larger of
// its own and the bottom margin of the block in front (on a page opened by a break too), then
// line by line, a line that does not fit above the page's bottom margin moving to the top of the
// next page (unless it is taller than a page's text). Plain paragraphs are placed, a picture
// among their lines counted as one as long as the picture rule leaves its size alone, and a table
// after a paragraph: its rows stand as the layout has them, so it is placed whole where it then
// stands on a page as it stands now (its rows cross the pages at the same places), or where it
// fits on one page when it fits on one now, and what follows it keeps its distance from it. A
// table elsewhere, a picture the pass sized, a break of the writer's or a line height of a fixed
// size, and nothing is predicted from there on.
class PagePrediction {
 public:
  PagePrediction(const QTextDocument& Document, const std::vector<RootItem>& Items, const PageBand& Band,
                 RehearsedTables& Kept)
      : Layout_(*Document.documentLayout()), Items_(Items), Shapes_(Items.size()), Tables_(Items.size()), Kept_(Kept),
        Band_(Band) {
    // As the picture rule bounds how far a page's bottom moves with the page's number, and a
    // pixel more.
    PictureSlack_ = picture_slack(Document, Band) + 1.0;
    const QPaintDevice* Device = Layout_.paintDevice();
    Scale_ = Device != nullptr ? Device->logicalDpiY() / LAYOUT_DPI : 1.0;
    PageHeight_ = to_layout_units(Band.Height);
    // The layout places the root frame's margins at whole pixels.
    TopMargin_ = to_layout_units(std::round(Band.Top));
    BottomMargin_ = to_layout_units(std::round(Band.Bottom));
  }

  // Where the layout has the block or table Items[Item] now.
  BlockPlace laid_out(std::size_t Item) const {
    if (const auto* Table = qobject_cast<const QTextTable*>(Items_[Item].Frame)) {
      const LayoutUnits Top = to_layout_units(Layout_.frameBoundingRect(Items_[Item].Frame).top());
      return {Top, to_layout_units(kept_table_end(*Table->document(), *Table, Band_.Height, text_height()))};
    }
    const QTextBlock& Block = Items_[Item].Block;
    const LayoutUnits Top = to_layout_units(Layout_.blockBoundingRect(Block).top());
    const QTextLayout* Lines = Block.layout();
    return {Top, Lines->lineCount() > 0 ? Top + to_layout_units(Lines->lineAt(0).y()) : Top};
  }

  // Where Items[First] to Items[Last] would stand with a break before each item in Breaks
  // (ascending, none in front of First), what stands before First staying where the layout has
  // it: the places up to the first of them that is not a plain paragraph. Nothing when the item
  // in front of First is not one either.
  // With a break before First, PageInFront, when given, is the page of the last line of the item
  // in front, as worked out with the breaks before it: all a break takes from what stands before
  // it. LastLinePages, when given, receives the page of each placed item's last line.
  std::optional<std::vector<BlockPlace>> place(std::size_t First, std::size_t Last,
                                               const std::vector<std::size_t>& Breaks,
                                               std::optional<LayoutUnits> PageInFront = std::nullopt,
                                               std::vector<LayoutUnits>* LastLinePages = nullptr) {
    if (First == 0 || Last >= Items_.size() || PageHeight_ <= 0) return std::nullopt;
    const Shape* Before = shape(First - 1);
    if (Before == nullptr) return std::nullopt;
    const BlockPlace Previous = laid_out(First - 1);
    const QTextLayout* PreviousLines = Items_[First - 1].Block.layout();
    const LayoutUnits LastLine = Previous.Top + to_layout_units(PreviousLines->lineAt(PreviousLines->lineCount() - 1).y());
    LayoutUnits Y = LastLine + Before->Lines.back().second;
    const bool IsBrokenFirst = !Breaks.empty() && Breaks.front() == First;
    LayoutUnits Page = PageInFront && IsBrokenFirst ? *PageInFront : page_at(LastLine);
    if (LastLinePages != nullptr) LastLinePages->clear();
    double BottomMargin = Before->BottomMargin;
    // Where the box of the block after a table starts, which keeps its distance from the table,
    // and where the table's box ends.
    std::optional<LayoutUnits> AfterTable;
    std::vector<BlockPlace> Places;
    Places.reserve(Last - First + 1);
    auto NextBreak = Breaks.begin();
    for (std::size_t Item = First; Item <= Last; ++Item) {
      const bool IsBroken = NextBreak != Breaks.end() && *NextBreak == Item;
      if (Items_[Item].Frame != nullptr) {
        // Y is where the paragraph in front ends.
        const std::optional<TablePlace> Table = IsBroken ? std::nullopt : place_table(Item, Y);
        if (!Table) break;
        Places.push_back({Table->Top, Table->Top + Table->KeptEnd});
        if (LastLinePages != nullptr) LastLinePages->push_back(page_at(Table->Top + Table->Height - 1));
        if (!Table->NextOffset) break;
        AfterTable = Table->Top + *Table->NextOffset;
        continue;
      }
      const Shape* Here = shape(Item);
      if (Here == nullptr) break;
      if (IsBroken) {
        ++NextBreak;
        ++Page;
        Y = Page * PageHeight_ + TopMargin_;
      } else if (AfterTable) {
        Y = *AfterTable;
        Page = page_at(Y);
      }
      // A page opened by a break has the margin on top too.
      if (IsBroken || !AfterTable) {
        const double Margin = std::max(Here->TopMargin, BottomMargin);
        if (Margin > 0) Y += cut_to_layout_units(Margin * Scale_);
      }
      AfterTable.reset();
      BlockPlace Place{Y, Y};
      bool IsFirst = true;
      for (const auto& [Fits, Advances] : Here->Lines) {
        while (Y + Fits > (Page + 1) * PageHeight_ - BottomMargin_ && PageHeight_ - TopMargin_ - BottomMargin_ >= Fits) {
          ++Page;
          Y = Page * PageHeight_ + TopMargin_;
        }
        if (std::exchange(IsFirst, false)) Place.FirstLine = Y;
        Y += Advances;
      }
      if (Here->IsLonePicture && !keeps_its_size(Place)) break;
      BottomMargin = Here->BottomMargin;
      Places.push_back(Place);
      if (LastLinePages != nullptr) LastLinePages->push_back(Page);
    }
    return Places;
  }

  // The same when it places all of them: nothing when it stops short.
  std::optional<std::vector<BlockPlace>> place_all(std::size_t First, std::size_t Last,
                                                   const std::vector<std::size_t>& Breaks) {
    std::optional<std::vector<BlockPlace>> Places = place(First, Last, Breaks);
    if (Places && Places->size() != Last + 1 - First) Places.reset();
    return Places;
  }

  // How many of Places, from Items[First] on, stand where the layout has them, up to the first
  // that does not.
  std::size_t agreeing(const std::vector<BlockPlace>& Places, std::size_t First) const {
    std::size_t Index = 0;
    while (Index < Places.size() && Places[Index] == laid_out(First + Index)) ++Index;
    return Index;
  }

  // Whether Places, from Items[First] on, are where the layout has them.
  bool agrees(const std::vector<BlockPlace>& Places, std::size_t First) const {
    for (std::size_t Index = 0; Index < Places.size(); ++Index)
      if (!(Places[Index] == laid_out(First + Index))) return false;
    return true;
  }

  int page_of(LayoutUnits Y) const { return int(page_at(Y)); }

 private:
  // A table after a paragraph as the layout has it now: its box, where its part that stays on one
  // page ends, and how far from its top its box starts after the paragraph in front ends and the
  // box of the block after it starts (when that block's box starts on the page the table ends on).
  struct TableShape {
    LayoutUnits Top = 0;
    // Where the paragraph in front asks its box to start: Top, unless the layout moved the table
    // on to the next page, its first rows not fitting in the rest of the page.
    LayoutUnits Asked = 0;
    LayoutUnits Height = 0;
    LayoutUnits KeptEnd = 0;
    LayoutUnits GapBefore = 0;
    std::optional<LayoutUnits> NextOffset;
    bool IsCrossing = false;
  };

  double text_height() const { return Band_.Height - Band_.Top - Band_.Bottom; }

  // Where the table Items[Item] stands when the paragraph in front ends at Y. Moved by whole pages,
  // or within a page it fits on whole as it does now, it stands as now; otherwise its rows cross
  // the pages elsewhere, and it is laid out alone where it would stand (see rehearse). Nothing
  // when that cannot be told.
  std::optional<TablePlace> place_table(std::size_t Item, LayoutUnits Y) {
    const TableShape* Table = table_shape(Item);
    if (Table == nullptr) return std::nullopt;
    const LayoutUnits Top = Y + Table->GapBefore;
    const LayoutUnits Moved = Top - Table->Asked;
    const LayoutUnits Page = page_at(Top);
    if (Moved % PageHeight_ == 0) return TablePlace{Table->Top + Moved, Table->KeptEnd, Table->NextOffset, Table->Height};
    // Whole on one page, and a pixel clear of its text's bottom, as the layout rounds margins.
    if (!Table->IsCrossing && Top >= Page * PageHeight_ + TopMargin_ &&
        Top + Table->Height <= (Page + 1) * PageHeight_ - BottomMargin_ - 64)
      return TablePlace{Top, Table->KeptEnd, Table->NextOffset, Table->Height};
    const LayoutUnits OnPage = Top - Page * PageHeight_;
    const std::optional<TablePlace> Alone = rehearsed(Item, OnPage);
    if (!Alone) return std::nullopt;
    // The layout may have moved the box on to the next page: where its rows do not fit under it.
    return TablePlace{Top + Alone->Top - OnPage, Alone->KeptEnd, Alone->NextOffset, Alone->Height};
  }

  // The table Items[Item] laid out alone with its box's top OnPage below the top of a page: in a
  // document of its own with the page, the margins, the paint device and the settings of this
  // one, under a spacer line, and the block that follows it here after it. The first answer for
  // a table, for where it stands now, must agree with this layout, or none is given for it.
  std::optional<TablePlace> rehearsed(std::size_t Item, LayoutUnits OnPage) {
    Rehearsal* Alone = rehearsal(Item);
    if (Alone == nullptr) return std::nullopt;
    if (const auto Known = Alone->Places.find(OnPage); Known != Alone->Places.end()) return Known->second;
    if (!Alone->Trusted) {
      // Laid out alone under the paragraph in front as the layout has it, the table must stand as
      // it does there: on that page, or sent on to the next as the layout sent it.
      const TableShape* Table = table_shape(Item);
      if (Table == nullptr) return std::nullopt;
      const LayoutUnits AskedOnPage = Table->Asked - page_at(Table->Asked) * PageHeight_;
      const std::optional<TablePlace> Now = rehearse(*Alone, AskedOnPage);
      Alone->Trusted = Now && Now->Top - AskedOnPage == Table->Top - Table->Asked && Now->KeptEnd == Table->KeptEnd &&
                       Now->NextOffset == Table->NextOffset;
    }
    std::optional<TablePlace> Answer = *Alone->Trusted ? rehearse(*Alone, OnPage) : std::nullopt;
    Alone->Places[OnPage] = Answer;
    return Answer;
  }

  // The table Items[Item] laid out alone, made once: kept with the earlier pass's while no change
  // touched it since.
  Rehearsal* rehearsal(std::size_t Item) {
    auto* Table = qobject_cast<QTextTable*>(Items_[Item].Frame);
    if (Table == nullptr) return nullptr;
    const int FromEnd = Table->document()->characterCount() - Table->firstPosition();
    auto Found = Kept_.ByFromEnd.find(FromEnd);
    if (Found != Kept_.ByFromEnd.end()) return Found->second.Document ? &Found->second : nullptr;
    Rehearsal& Made = Kept_.ByFromEnd[FromEnd];
    // The spacer's fixed height is whole layout units only at the layout's own resolution.
    if (Table == nullptr || Scale_ != 1.0 || Item + 1 >= Items_.size() || !Items_[Item + 1].Block.isValid()) return nullptr;
    const QTextDocument& Source = *Table->document();
    auto Scratch = std::make_unique<QTextDocument>();
    Scratch->setDefaultFont(Source.defaultFont());
    Scratch->setDefaultTextOption(Source.defaultTextOption());
    Scratch->setIndentWidth(Source.indentWidth());
    Scratch->setUseDesignMetrics(Source.useDesignMetrics());
    Scratch->setDocumentMargin(Source.documentMargin());
    Scratch->rootFrame()->setFrameFormat(Source.rootFrame()->frameFormat());
    Scratch->documentLayout()->setPaintDevice(Layout_.paintDevice());
    Scratch->setPageSize(Source.pageSize());
    QTextCursor Copy(const_cast<QTextDocument*>(&Source));
    Copy.setPosition(Table->firstPosition() - 1);
    Copy.setPosition(Table->lastPosition() + 1, QTextCursor::KeepAnchor);
    QTextCursor At(Scratch.get());
    {
      // One change: the table is laid out once, not after each step of the copy.
      const EditBlockGuard Guard(At);
      QTextBlockFormat Line;
      Line.setLineHeight(1.0 / 64.0, QTextBlockFormat::FixedHeight);
      At.setBlockFormat(Line);
      At.insertBlock();
      At.insertFragment(QTextDocumentFragment(Copy));
      At.movePosition(QTextCursor::End);
      // Without a break: one before it is placed as a break, not read from here.
      QTextBlockFormat After = Items_[Item + 1].Block.blockFormat();
      After.clearProperty(QTextFormat::PageBreakPolicy);
      After.clearProperty(COMPUTED_PAGE_BREAK_PROPERTY);
      At.setBlockFormat(After);
      At.setBlockCharFormat(Items_[Item + 1].Block.charFormat());
    }
    const QTextTable* Laid = scratch_table(*Scratch);
    if (Laid == nullptr) return nullptr;
    const QAbstractTextDocumentLayout& Layout = *Scratch->documentLayout();
    const QTextBlock Spacer = Scratch->begin();
    const LayoutUnits SpacerEnd = to_layout_units(Layout.blockBoundingRect(Spacer).top()) + 1;
    Made.Gap = to_layout_units(Layout.frameBoundingRect(const_cast<QTextTable*>(Laid)).top()) - SpacerEnd;
    Made.Document = std::move(Scratch);
    return &Made;
  }

  static QTextTable* scratch_table(QTextDocument& Scratch) {
    Scratch.pageCount();
    for (QTextFrame::iterator It = Scratch.rootFrame()->begin(); !It.atEnd(); ++It)
      if (auto* Laid = qobject_cast<QTextTable*>(It.currentFrame())) return Laid;
    return nullptr;
  }

  // The height of the spacer line that puts the table of Alone OnPage below a page's top, if one can.
  std::optional<LayoutUnits> spacer_height(const Rehearsal& Alone, LayoutUnits OnPage) const {
    if (OnPage < TopMargin_ || OnPage >= PageHeight_) return std::nullopt;
    const QTextDocument& Scratch = *Alone.Document;
    const LayoutUnits SpacerTop = to_layout_units(Scratch.documentLayout()->blockBoundingRect(Scratch.begin()).top());
    const LayoutUnits Height = OnPage - Alone.Gap - SpacerTop;
    return Height > 0 ? std::optional(Height) : std::nullopt;
  }

  // Where the table of Alone stands laid out with its box's top asked for OnPage below a page's
  // top: its box's top as the layout places it (on the next page when its first rows do not fit
  // in the rest of this one), and from there where its kept part ends and the next block starts.
  std::optional<TablePlace> rehearse(Rehearsal& Alone, LayoutUnits OnPage) {
    const std::optional<LayoutUnits> SpacerHeight = spacer_height(Alone, OnPage);
    if (!SpacerHeight) return std::nullopt;
    const LayoutUnits Height = *SpacerHeight;
    QTextDocument& Scratch = *Alone.Document;
    const QAbstractTextDocumentLayout& Layout = *Scratch.documentLayout();
    QTextCursor At(Scratch.begin());
    QTextBlockFormat Line = Scratch.begin().blockFormat();
    Line.setLineHeight(double(Height) / 64.0, QTextBlockFormat::FixedHeight);
    At.setBlockFormat(Line);
    const QTextTable* Laid = scratch_table(Scratch);
    if (Laid == nullptr) return std::nullopt;
    const QRectF Box = Layout.frameBoundingRect(const_cast<QTextTable*>(Laid));
    const LayoutUnits Top = to_layout_units(Box.top());
    // Where its first rows do not fit in the rest of the page, the layout starts the table on
    // the next one; anywhere else the spacer did not place it as asked.
    if (Top != OnPage && (page_at(Top) != page_at(OnPage) + 1 || OnPage - Alone.Gap > PageHeight_ - BottomMargin_))
      return std::nullopt;
    TablePlace Result;
    Result.Top = Top;
    Result.Height = to_layout_units(Box.height());
    Result.KeptEnd = to_layout_units(kept_table_end(Scratch, *Laid, Band_.Height, text_height())) - Top;
    const LayoutUnits Next = to_layout_units(Layout.blockBoundingRect(Scratch.lastBlock()).top());
    if (page_at(Top + to_layout_units(Box.height()) - 1) != page_at(Top) || page_at(Next) == page_at(Top))
      Result.NextOffset = Next - Top;
    return Result;
  }

  // Measured on the layout at hand each time: a table that moved since stands otherwise on its
  // page, and only where it stands now tells where its rows cross the pages.
  const TableShape* table_shape(std::size_t Item) {
    Tables_[Item] = table_shape_of(Item);
    return Tables_[Item] ? &*Tables_[Item] : nullptr;
  }

  std::optional<TableShape> table_shape_of(std::size_t Item) {
    const auto* Table = qobject_cast<const QTextTable*>(Items_[Item].Frame);
    if (Table == nullptr || Item == 0 || Items_[Item - 1].Frame != nullptr) return std::nullopt;
    const Shape* Before = shape(Item - 1);
    if (Before == nullptr || Before->Lines.empty()) return std::nullopt;
    const QTextLayout* BeforeLines = Items_[Item - 1].Block.layout();
    const LayoutUnits LastLine =
        laid_out(Item - 1).Top + to_layout_units(BeforeLines->lineAt(BeforeLines->lineCount() - 1).y());
    const QRectF Box = Layout_.frameBoundingRect(Items_[Item].Frame);
    TableShape Result;
    Result.Top = to_layout_units(Box.top());
    Result.Height = to_layout_units(Box.height());
    // Only a distance measured on one page holds wherever the two stand; it is kept for the tables
    // of its kind.
    const LayoutUnits End = LastLine + Before->Lines.back().second;
    const GapKind Kind = gap_kind(Item, Before->Lines.back());
    Result.GapBefore = Result.Top - End;
    if (Result.GapBefore < 0) return std::nullopt;
    if (page_at(LastLine) == page_at(Result.Top)) {
      if (!gap_of(Kind)) Gaps_.emplace_back(Kind, Result.GapBefore);
    } else {
      // Moved on to the next page by the layout: the distance is that of a table like it after a
      // paragraph like the one in front, measured where the two stand on one page.
      if (page_at(Result.Top) != page_at(LastLine) + 1) return std::nullopt;
      const std::optional<LayoutUnits> Gap = borrowed_gap(Kind, Item);
      if (!Gap || page_at(End + *Gap) != page_at(LastLine)) return std::nullopt;
      Result.GapBefore = *Gap;
    }
    Result.Asked = End + Result.GapBefore;
    Result.KeptEnd = laid_out(Item).FirstLine - Result.Top;
    Result.IsCrossing = page_at(Result.Top) != page_at(Result.Top + Result.Height - 1);
    if (Item + 1 < Items_.size() && Items_[Item + 1].Frame == nullptr && Items_[Item + 1].Block.isValid()) {
      const LayoutUnits Next = to_layout_units(Layout_.blockBoundingRect(Items_[Item + 1].Block).top());
      if (Result.IsCrossing || page_at(Next) == page_at(Result.Top))
        Result.NextOffset = Next - Result.Top;
    }
    return Result;
  }

  // What the distance between a paragraph and the table after it follows: the table's format and
  // the paragraph's, the header rows and the breaks the pass gives them aside, and the height of
  // the paragraph's last line.
  struct GapKind {
    QTextFormat Paragraph;
    QTextFormat Table;
    std::pair<LayoutUnits, LayoutUnits> LastLine;
    bool operator==(const GapKind&) const = default;
  };

  GapKind gap_kind(std::size_t Item, std::pair<LayoutUnits, LayoutUnits> LastLine) const {
    QTextFormat Table = Items_[Item].Frame->frameFormat();
    Table.clearProperty(QTextFormat::TableHeaderRowCount);
    Table.clearProperty(COMPUTED_HEADER_ROWS_PROPERTY);
    QTextFormat Paragraph = Items_[Item - 1].Block.blockFormat();
    Paragraph.clearProperty(QTextFormat::PageBreakPolicy);
    Paragraph.clearProperty(COMPUTED_PAGE_BREAK_PROPERTY);
    return {Paragraph, Table, LastLine};
  }

  std::optional<LayoutUnits> gap_of(const GapKind& Kind) const {
    const auto Found =
        std::find_if(Gaps_.begin(), Gaps_.end(), [&Kind](const auto& Known) { return Known.first == Kind; });
    return Found != Gaps_.end() ? std::optional(Found->second) : std::nullopt;
  }

  // The distance measured between another table of the same kind and the paragraph in front, on
  // the page the two share; the other tables are measured for it once.
  std::optional<LayoutUnits> borrowed_gap(const GapKind& Kind, std::size_t Item) {
    if (const std::optional<LayoutUnits> Known = gap_of(Kind)) return Known;
    if (std::exchange(IsEveryGapMeasured_, true)) return std::nullopt;
    for (std::size_t Other = 0; Other < Items_.size(); ++Other)
      if (Other != Item && Items_[Other].Frame != nullptr) table_shape_of(Other);
    return gap_of(Kind);
  }

  struct Shape {
    double TopMargin = 0;
    double BottomMargin = 0;
    std::vector<std::pair<LayoutUnits, LayoutUnits>> Lines;  // (must fit above the page's bottom, advances by)
    bool HasPictures = false;
    bool IsLonePicture = false;
  };

  // Whether the picture rule surely leaves a lone picture placed at Place as it is: its line stays
  // on the page its paragraph starts on, or moves to the next page from under so little room
  // that the rule would not make it smaller to stay.
  bool keeps_its_size(const BlockPlace& Place) const {
    if (page_at(Place.FirstLine) == page_at(Place.Top)) return true;
    if (page_at(Place.FirstLine) != page_at(Place.Top) + 1) return false;
    return too_little_room_for_picture(double(Place.Top) / 64.0, Band_, PictureSlack_);
  }

  LayoutUnits page_at(LayoutUnits Y) const {
    return Y >= 0 ? Y / PageHeight_ : -((-Y + PageHeight_ - 1) / PageHeight_);
  }

  const Shape* shape(std::size_t Item) {
    std::optional<Shape>& Known = Shapes_[Item].second;
    if (!Shapes_[Item].first) {
      Shapes_[Item].first = true;
      bool HasPictures = false;
      Known = shape_of(Items_[Item], Item > 0 && Items_[Item - 1].Frame != nullptr, HasPictures);
      // A picture's line changes height with the size the pass gives the picture: looked at anew.
      Shapes_[Item].first = !HasPictures;
    }
    return Known ? &*Known : nullptr;
  }

  static bool has_sized_picture(const QTextBlock& Block) {
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (Fragment.isValid() && Fragment.charFormat().isImageFormat() &&
          Fragment.charFormat().hasProperty(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY))
        return true;
    }
    return false;
  }

  std::optional<Shape> shape_of(const RootItem& Item, bool IsAfterTable, bool& HasPictures) const {
    if (Item.Frame != nullptr || !Item.Block.isValid()) return std::nullopt;
    const QTextBlockFormat Format = Item.Block.blockFormat();
    // The pass's own breaks are the ones predicted; a break of the writer's is not.
    if ((Format.intProperty(QTextFormat::PageBreakPolicy) & ~Format.intProperty(COMPUTED_PAGE_BREAK_PROPERTY)) != 0)
      return std::nullopt;
    const int HeightType = Format.lineHeightType();
    if (HeightType != QTextBlockFormat::SingleHeight && HeightType != QTextBlockFormat::ProportionalHeight)
      return std::nullopt;
    for (auto It = Item.Block.begin(); !It.atEnd(); ++It)
      HasPictures = HasPictures || (It.fragment().isValid() && It.fragment().charFormat().isImageFormat());
    // A picture the pass made smaller may yet be given another size.
    if (HasPictures && has_sized_picture(Item.Block)) return std::nullopt;
    const QTextLayout* Lines = Item.Block.layout();
    if (Lines == nullptr || Lines->lineCount() == 0) return std::nullopt;
    Shape Result{Format.topMargin(), Format.bottomMargin(), {}, HasPictures, lone_picture(Item).has_value()};
    for (int Index = 0; Index < Lines->lineCount(); ++Index) {
      const QTextLine Line = Lines->lineAt(Index);
      // A line that holds a picture does not shrink by a leading below nothing, as measured.
      const double Leading = HasPictures ? std::max(Line.leading(), 0.0) : Line.leading();
      const double Raw = std::ceil(Line.ascent() + Line.descent() + Leading);
      // The empty line the layout keeps after a table keeps its height whatever its line height says.
      const double Advances = IsAfterTable && Item.Block.length() <= 1 ? Line.height() : Format.lineHeight(Raw, Scale_);
      Result.Lines.emplace_back(cut_to_layout_units(Line.height()), cut_to_layout_units(Advances));
    }
    return Result;
  }

  const QAbstractTextDocumentLayout& Layout_;
  const std::vector<RootItem>& Items_;
  std::vector<std::pair<bool, std::optional<Shape>>> Shapes_;
  std::vector<std::optional<TableShape>> Tables_;
  std::vector<std::pair<GapKind, LayoutUnits>> Gaps_;
  bool IsEveryGapMeasured_ = false;
  RehearsedTables& Kept_;
  PageBand Band_;
  double PictureSlack_ = 0;
  double Scale_ = 1.0;
  LayoutUnits PageHeight_ = 0;
  LayoutUnits TopMargin_ = 0;
  LayoutUnits BottomMargin_ = 0;
};

}  // namespace

namespace {

// Clears what the pass set from a point on: the breaks marked on blocks from BreaksFrom and the
// scales of pictures from PicturesFrom. Returns how many items changed.
int clear_computed_layout_from(QTextDocument& Document, const FormatChangeRunner& Run, int BreaksFrom,
                               int PicturesFrom) {
  std::vector<RootItem> Marked;
  std::vector<int> Pictures;
  for (QTextBlock Block = Document.findBlock(std::min(BreaksFrom, PicturesFrom)); Block.isValid();
       Block = Block.next()) {
    if (Block.position() >= BreaksFrom && Block.blockFormat().hasProperty(COMPUTED_PAGE_BREAK_PROPERTY))
      Marked.push_back({Block, nullptr});
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (Fragment.isValid() && Fragment.position() >= PicturesFrom &&
          Fragment.charFormat().hasProperty(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY))
        Pictures.push_back(Fragment.position());
    }
  }
  if (Marked.empty() && Pictures.empty()) return 0;
  const FormatChangeRunner Runner = runner_or_plain(Run, Document);
  // All in one change: the layout runs once afterwards, not once per cleared item.
  Runner([&](QTextCursor& Cursor) {
    const FormatChangeRunner Here = [&Cursor](const std::function<void(QTextCursor&)>& Change) { Change(Cursor); };
    for (const RootItem& Item : Marked) set_computed_break(Item, false, Here);
    for (const int Position : Pictures) set_picture_scale(Position, 0, Here);
  });
  return int(Marked.size() + Pictures.size());
}

// Whether Format asks for a break before its item of its own: a break the pass set ahead, to
// be checked, does not count.
bool writers_break_before(const QTextFormat& Format) {
  return ((Format.intProperty(QTextFormat::PageBreakPolicy) & ~Format.intProperty(COMPUTED_PAGE_BREAK_PROPERTY)) &
          int(QTextFormat::PageBreak_AlwaysBefore)) != 0;
}

int item_end(const RootItem& Item) {
  return Item.Frame != nullptr ? Item.Frame->lastPosition() + 1 : Item.Block.position() + Item.Block.length();
}

// Where a pass over a document whose text before FromPosition is as an earlier pass left it
// looks again. Each step of the pass reads the layout of the items up to the one after the
// heading it looks at, and the layout of an item depends only on what stands before it: the
// steps whose items all end before FromPosition decide as they did. The first step to run again
// is the one whose next item is the first to reach FromPosition. When that step's item keeps
// with the next, it is moved back over the headings above it (a break may land on the first of
// a run of headings); any other step sets no break, so the breaks from the item after it on are
// the ones decided again. Either way every break and picture scale a later step sets lies after
// the items kept.
struct RestartPoint {
  std::size_t Step = 0;  // index into the printed items
  int BreaksFrom = 0;
  int PicturesFrom = 0;
};

// The block that holds the break before Item: a table's is carried by the paragraph in front of it.
int break_holder_position(const RootItem& Item) {
  return Item.Frame != nullptr ? Item.Frame->document()->findBlock(Item.Frame->firstPosition() - 1).position()
                               : Item.Block.position();
}

RestartPoint restart_point(const std::vector<RootItem>& Items, const std::vector<std::size_t>& Printed,
                           int FromPosition) {
  if (FromPosition <= 0 || Printed.empty()) return {};
  // A change that starts at a table's end mark (a block placed right after the table sets its
  // own character format there) leaves the table's place as it was, and the table's place is
  // all that a step reads of the item after its own.
  const auto is_kept = [FromPosition](const RootItem& Item) {
    return item_end(Item) <= FromPosition || (Item.Frame != nullptr && Item.Frame->lastPosition() == FromPosition);
  };
  std::size_t Touched = 0;
  while (Touched < Items.size() && is_kept(Items[Touched])) ++Touched;
  std::size_t Step = 0;
  while (Step < Printed.size() && Printed[Step] < Touched) ++Step;
  Step = Step > 0 ? Step - 1 : 0;
  const bool KeepsWithNext = keeps_with_next(Items[Printed[Step]]);
  if (KeepsWithNext) {
    while (Step > 0 && keeps_with_next(Items[Printed[Step - 1]])) --Step;
  }
  if (Step == 0) return {};
  const std::size_t FirstBreak = KeepsWithNext ? Step : Step + 1;
  const int BreaksFrom =
      FirstBreak < Printed.size() ? break_holder_position(Items[Printed[FirstBreak]]) : std::numeric_limits<int>::max();
  return {Step, BreaksFrom, item_end(Items[Printed[Step]])};
}

}  // namespace

int clear_computed_layout(QTextDocument& Document, const FormatChangeRunner& Run) {
  const int Cleared = clear_computed_layout_from(Document, Run, 0, 0);
  return Cleared + sync_header_rows(root_items(Document), runner_or_plain(Run, Document), true);
}

bool has_computed_layout(const QTextDocument& Document) {
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next())
    if (Block.blockFormat().hasProperty(COMPUTED_PAGE_BREAK_PROPERTY)) return true;
  const std::vector<RootItem> Items = root_items(Document);
  return std::any_of(Items.begin(), Items.end(), [](const RootItem& Item) {
    return Item.Frame != nullptr && Item.Frame->frameFormat().hasProperty(COMPUTED_HEADER_ROWS_PROPERTY);
  });
}

namespace {

int item_start(const RootItem& Item) {
  return Item.Frame != nullptr ? Item.Frame->firstPosition() : Item.Block.position();
}

// Where Top lies on its page: what an item's layout depends on, the same on every page.
double top_on_page(double Top, double PageHeight) {
  return Top - page_index_at(Top, PageHeight) * as_laid_out(PageHeight);
}

// A break or picture size an earlier pass set behind the point the pass decides again from. It
// stays in place until the pass is about to read the layout of the first item it moves (for a
// break, the item that follows it; for a picture, the picture's own line): a pass over the whole
// document would have found the item without it.
struct EarlierMark {
  int Position = 0;  // the block that holds the break, or the picture's position
  int Affects = 0;   // the first position whose layout it changes
  bool IsPicture = false;
};

std::vector<EarlierMark> earlier_marks(const QTextDocument& Document, int BreaksFrom, int PicturesFrom) {
  std::vector<EarlierMark> Marks;
  for (QTextBlock Block = Document.findBlock(std::min(BreaksFrom, PicturesFrom)); Block.isValid();
       Block = Block.next()) {
    const QTextBlockFormat Format = Block.blockFormat();
    if (Block.position() >= BreaksFrom && Format.hasProperty(COMPUTED_PAGE_BREAK_PROPERTY)) {
      const bool IsAfter = Format.intProperty(COMPUTED_PAGE_BREAK_PROPERTY) == int(QTextFormat::PageBreak_AlwaysAfter);
      Marks.push_back({Block.position(), IsAfter ? Block.position() + Block.length() : Block.position(), false});
    }
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (Fragment.isValid() && Fragment.position() >= PicturesFrom &&
          Fragment.charFormat().hasProperty(document_visuals::PICTURE_LAYOUT_SCALE_PROPERTY))
        Marks.push_back({Fragment.position(), Fragment.position(), true});
    }
  }
  std::sort(Marks.begin(), Marks.end(), [](const EarlierMark& A, const EarlierMark& B) { return A.Affects < B.Affects; });
  return Marks;
}

}  // namespace

namespace {

// The top of the last line of a table row in the layout: the lowest of its cells' last lines.
double row_end(const QTextDocument& Document, const QTextTable& Table, int Row) {
  double End = 0;
  for (int Column = 0; Column < Table.columns(); ++Column) {
    const QTextTableCell Cell = Table.cellAt(Row, Column);
    for (QTextFrame::iterator It = Cell.begin(); !It.atEnd(); ++It) {
      const QTextBlock Block = It.currentBlock();
      const QTextLayout* Lines = Block.isValid() ? Block.layout() : nullptr;
      if (Lines == nullptr || Lines->lineCount() == 0) continue;
      End = std::max(End, Document.documentLayout()->blockBoundingRect(Block).top() +
                              Lines->lineAt(Lines->lineCount() - 1).y());
    }
  }
  return End;
}

// Where the part of Table ends that stays on one page: its last row when the whole table fits
// in a page's TextHeight, otherwise the row after its header row, or its first row.
double kept_table_end(const QTextDocument& Document, const QTextTable& Table, double PageHeight, double TextHeight) {
  const QRectF Box = Document.documentLayout()->frameBoundingRect(const_cast<QTextTable*>(&Table));
  // Its height without what the pages it crosses add between its rows: their margins.
  const double Last = row_end(Document, Table, Table.rows() - 1);
  const int Crossed = page_index_at(Last, PageHeight) - page_index_at(Box.top(), PageHeight);
  const double Height = Box.height() - Crossed * (as_laid_out(PageHeight) - TextHeight);
  if (Height <= TextHeight) return Last;
  return row_end(Document, Table, Table.rows() > 1 && Table.format().headerRowCount() > 0 ? 1 : 0);
}

int lay_out_pages_with(QTextDocument& Document, const FormatChangeRunner& Run, int FromPosition, PageRuleMemo* Memo,
                       bool Predicts) {
  // The fitting handler is what lays a picture out at the smaller size the pass gives it.
  document_visuals::fit_pictures_to_text_width(Document);
  // The whole layout before every change, the clearing too: a layout still running lazily places
  // what follows a changed item from where it stood before the change, and the pages come out
  // short.
  Document.pageCount();
  // Header rows follow the tables' text, and the height of their rows, which no page break moves:
  // set before any page is measured.
  {
    const PageBand Band = page_band(Document);
    if (sync_header_rows(root_items(Document), runner_or_plain(Run, Document), false,
                         Band.Height - Band.Top - Band.Bottom) > 0)
      Document.pageCount();
  }
  // Format changes keep every block and frame: the items stay valid through the clearing.
  const std::vector<RootItem> Items = root_items(Document);
  std::vector<std::size_t> Printed;
  for (std::size_t Index = 0; Index < Items.size(); ++Index) {
    if (prints(Items[Index])) Printed.push_back(Index);
  }
  const double PageHeight = Document.pageSize().height();
  // After an edit the breaks and picture sizes of the earlier pass stay where they are: each is
  // taken away only when the pass reaches it, just before it reads the layout the mark changes,
  // and is then decided again. Once the pass reaches a plain paragraph of the untouched end of
  // the document that stands where it stood on its page after the earlier pass, everything after
  // it is laid out as then and would be decided as then: the pass stops, and every break it did
  // not reach stays. So an edit that moves no page boundary changes nothing behind it.
  const bool IsIncremental = FromPosition > 0 && Memo != nullptr && Memo->IsValid;
  const RestartPoint Restart = restart_point(Items, Printed, FromPosition);
  // The memo's keys hold for the untouched end of the document only.
  const int ValidTail = IsIncremental ? Memo->UnchangedTail : 0;
  // The pictures this pass leaves smaller: their paragraph's position and their line's height at
  // their own size.
  std::vector<std::pair<int, double>> Sized;
  std::vector<EarlierMark> Earlier;
  if (IsIncremental) {
    Earlier = earlier_marks(Document, Restart.BreaksFrom, Restart.PicturesFrom);
  } else {
    clear_computed_layout_from(Document, Run, Restart.BreaksFrom, Restart.PicturesFrom);
  }
  if (PageHeight <= 0) return 0;
  Document.pageCount();
  const FormatChangeRunner Runner = runner_or_plain(Run, Document);
  QAbstractTextDocumentLayout* Layout = Document.documentLayout();
  const PageBand Band = page_band(Document);
  // The page an item's box starts on; asking lays the document out up to the item, no further.
  // A heading whose line the layout already pushed to the next page still counts as on the page
  // its box starts on and gets its break, so that every layout of the copy breaks there alike.
  const auto top_of = [&](const RootItem& Item) {
    return Item.Frame != nullptr ? Layout->frameBoundingRect(Item.Frame).top() : Layout->blockBoundingRect(Item.Block).top();
  };
  const auto page_of = [&](const RootItem& Item) { return page_index_at(top_of(Item), PageHeight); };
  // The page on which what follows a heading starts to print: its first line's. A table stays
  // together as a whole when it fits on a page, otherwise up to its first row of text after the
  // header row: what follows a heading is on the page where that part of it ends.
  const double TextHeight = Band.Height - Band.Top - Band.Bottom;
  const auto text_page_of = [&](const RootItem& Item) {
    if (const auto* Table = qobject_cast<const QTextTable*>(Item.Frame))
      return page_index_at(kept_table_end(Document, *Table, PageHeight, TextHeight), PageHeight);
    return Item.Frame != nullptr ? page_of(Item) : page_index_at(first_line_top(Document, Item.Block), PageHeight);
  };
  // The page on which Item's last line stands.
  const auto last_line_page = [&](const RootItem& Item) {
    if (Item.Frame != nullptr) return page_index_at(Layout->frameBoundingRect(Item.Frame).bottom() - 1, PageHeight);
    const QTextLayout* Lines = Item.Block.layout();
    const double Top = Layout->blockBoundingRect(Item.Block).top();
    return page_index_at(Lines != nullptr && Lines->lineCount() > 0 ? Top + Lines->lineAt(Lines->lineCount() - 1).y() : Top,
                         PageHeight);
  };
  const auto printed = [&](std::size_t Index) -> const RootItem& { return Items[Printed[Index]]; };
  // Takes away, in one change, the earlier marks that change the layout of Item or of anything in
  // front of it.
  std::size_t NextEarlier = 0;
  // What became of each earlier mark while breaks set ahead of the walk wait for their check: taken
  // away in the change that set them, or kept as one of them. Until the walk reaches them they go
  // back in place should the breaks set ahead be taken away.
  enum class MarkAhead : char { InPlace, Gone, Kept };
  std::vector<MarkAhead> MarksAhead(Earlier.size(), MarkAhead::InPlace);
  // The earlier marks, from NextEarlier on, that change the layout of Item or of anything in
  // front of it: the end of their range.
  const auto earlier_marks_end = [&](const RootItem& Item) {
    const int Start = item_start(Item);
    const int End = item_end(Item);
    std::size_t Last = NextEarlier;
    while (Last < Earlier.size() && (Earlier[Last].IsPicture ? Earlier[Last].Affects < End : Earlier[Last].Affects <= Start))
      ++Last;
    return Last;
  };
  const auto take_earlier_marks_up_to = [&](const RootItem& Item) {
    const std::size_t Last = earlier_marks_end(Item);
    const bool Changes = std::any_of(MarksAhead.begin() + std::ptrdiff_t(NextEarlier),
                                     MarksAhead.begin() + std::ptrdiff_t(Last),
                                     [](MarkAhead State) { return State == MarkAhead::InPlace; });
    if (!Changes) {
      NextEarlier = Last;
      return;
    }
    Runner([&](QTextCursor& Cursor) {
      const FormatChangeRunner Here = [&Cursor](const std::function<void(QTextCursor&)>& Change) { Change(Cursor); };
      for (std::size_t Mark = NextEarlier; Mark < Last; ++Mark) {
        if (MarksAhead[Mark] != MarkAhead::InPlace) continue;
        if (Earlier[Mark].IsPicture) {
          set_picture_scale(Earlier[Mark].Position, 0, Here);
        } else {
          set_computed_break({Document.findBlock(Earlier[Mark].Position), nullptr}, false, Here);
        }
      }
    });
    NextEarlier = Last;
  };
  const int Length = Document.characterCount();
  // Where the earlier pass left Item, while the memo's keys hold for it.
  const auto earlier_place = [&](const RootItem& Item) -> const PageRuleMemo::Place* {
    const int FromEnd = Length - item_start(Item);
    if (FromEnd >= ValidTail) return nullptr;
    const auto Found = std::lower_bound(Memo->Places.begin(), Memo->Places.end(), FromEnd,
                                        [](const PageRuleMemo::Place& Place, int Key) { return Place.FromEnd > Key; });
    return Found != Memo->Places.end() && Found->FromEnd == FromEnd ? &*Found : nullptr;
  };
  // How many pages Item moved since the earlier pass, when it stands where it stood on its page
  // and nothing at or after it changed: everything after it is then laid out as then, moved by
  // whole pages. Nothing for every other item, and for a heading, which goes with what follows.
  // The same for Item standing at Top, when given, or where the layout has it.
  const auto pages_moved_at = [&](const RootItem& Item, std::optional<double> At) -> std::optional<int> {
    if (!IsIncremental || keeps_with_next(Item)) return std::nullopt;
    const PageRuleMemo::Place* Found = earlier_place(Item);
    if (Found == nullptr) return std::nullopt;
    const double Top = At ? *At : top_of(Item);
    if (Found->TopOnPage != top_on_page(Top, PageHeight)) return std::nullopt;
    return page_index_at(Top, PageHeight) - Found->Page;
  };
  const auto pages_moved = [&](const RootItem& Item) { return pages_moved_at(Item, std::nullopt); };
  // The line height at its own size of the picture at Position, the lone picture of Item, when
  // the earlier pass left it smaller where its paragraph stands on its page now, nothing has
  // changed it since and its size is the next earlier mark to take away, the only one in front
  // of what the rule reads.
  const auto earlier_height = [&](const RootItem& Item, int Position) -> std::optional<double> {
    if (!IsIncremental || NextEarlier >= Earlier.size()) return std::nullopt;
    const EarlierMark& Mark = Earlier[NextEarlier];
    if (!Mark.IsPicture || Mark.Position != Position || earlier_marks_end(Item) > NextEarlier + 1) return std::nullopt;
    const PageRuleMemo::Place* Place = earlier_place(Item);
    if (Place == nullptr || Place->TopOnPage != top_on_page(top_of(Item), PageHeight)) return std::nullopt;
    const int FromEnd = Length - item_start(Item);
    const auto Found = std::lower_bound(Memo->PictureHeights.begin(), Memo->PictureHeights.end(), FromEnd,
                                        [](const std::pair<int, double>& P, int Key) { return P.first < Key; });
    if (Found == Memo->PictureHeights.end() || Found->first != FromEnd) return std::nullopt;
    return Found->second;
  };
  // The step whose next item holds the first picture the earlier pass made smaller at or after
  // position After, if any.
  const auto step_of_next_smaller_picture = [&](int After) -> std::optional<std::size_t> {
    const auto Mark = std::find_if(Earlier.begin() + std::ptrdiff_t(NextEarlier), Earlier.end(),
                                   [After](const EarlierMark& M) { return M.IsPicture && M.Position >= After; });
    if (Mark == Earlier.end()) return std::nullopt;
    // The first printed item that starts after the picture; the one before it holds the picture.
    const auto After_ = std::upper_bound(Printed.begin(), Printed.end(), Mark->Position,
                                         [&](int Position, std::size_t Item) { return Position < item_start(Items[Item]); });
    const std::size_t Holder = std::size_t(After_ - Printed.begin());
    if (Holder < 2) return std::nullopt;
    return Holder - 2;
  };
  // The rule for a heading, the printed item at Index, whose next item is the printed item after
  // it, as the layout stands: the first item of the headings that a break before would bring
  // together with what follows them, if a break is called for.
  // Page and TextPage give, by printed index, the page an item's box starts on and the page its
  // text starts to print on: as the layout stands, or as a prediction places the items.
  // A table after anything but a heading is its own heading: it goes with the rest of itself.
  // That step reads where the item in front of the table ends in the layout at hand, so it is
  // never asked of a prediction that places that item.
  const auto break_start_in = [&](std::size_t Index, const auto& Page,
                                  const auto& TextPage) -> std::optional<std::size_t> {
    const bool IsHeading = keeps_with_next(printed(Index));
    const int Here = Page(IsHeading ? Index : Index + 1);
    if (TextPage(Index + 1) == Here) return std::nullopt;
    if (!IsHeading) {
      const QTextBlock Before = Document.findBlock(printed(Index + 1).Frame->firstPosition() - 1);
      if (last_line_page(printed(Index)) != Here || !Before.isValid() || page_break_after(Before.blockFormat()))
        return std::nullopt;
      return Index + 1;
    }
    // The headings right above it on the same page go with it.
    std::size_t Start = Index;
    while (Start > 1 && keeps_with_next(printed(Start - 1)) && Page(Start - 1) == Here) --Start;
    // Already at the top of its page, or after a break of the writer's: a break gains nothing.
    if (Page(Start - 1) != Here || writers_break_before(item_format(printed(Start)))) return std::nullopt;
    if (printed(Start).Frame != nullptr) {
      const QTextBlock Before = Document.findBlock(printed(Start).Frame->firstPosition() - 1);
      if (!Before.isValid() || page_break_after(Before.blockFormat())) return std::nullopt;
    }
    return Start;
  };
  // Whether the step at Index sees to a heading and what follows it, or to a table.
  const auto sees_to = [&](std::size_t Index) {
    return keeps_with_next(printed(Index)) || (Index + 1 < Printed.size() && is_table(printed(Index + 1)));
  };
  const auto laid_out_page = [&](std::size_t Index) { return page_of(printed(Index)); };
  const auto laid_out_text_page = [&](std::size_t Index) { return text_page_of(printed(Index)); };
  const auto heading_break_start = [&](std::size_t Index) {
    return break_start_in(Index, laid_out_page, laid_out_text_page);
  };
  // Whether the break set before the printed item at Start brought the headings from there to
  // Index together with what follows them. It did not when that is taller than a page: the break
  // is then taken away again, or the page would be lost.
  const auto is_together = [&](std::size_t Start, std::size_t Index) {
    return page_of(printed(Start)) == text_page_of(printed(Index + 1));
  };
  // The tables laid out alone that the earlier pass left, for the untouched end only.
  RehearsedTables OwnTables;
  RehearsedTables& Tables = IsIncremental && Memo->Tables ? *Memo->Tables : OwnTables;
  std::erase_if(Tables.ByFromEnd, [&](const auto& Entry) { return Entry.first >= ValidTail; });
  PagePrediction Prediction(Document, Items, Band, Tables);
  // The page of an item's box and of its first line, by printed index, as Places (the items
  // from Items[First] on) have them, or as the layout stands for an item before First.
  const auto predicted_pages = [&](const std::vector<BlockPlace>& Places, std::size_t First) {
    const auto place_of = [&, First](std::size_t Index) {
      const std::size_t Item = Printed[Index];
      return Item >= First ? Places[Item - First] : Prediction.laid_out(Item);
    };
    return std::pair{[&, place_of](std::size_t Index) { return Prediction.page_of(place_of(Index).Top); },
                     [&, place_of](std::size_t Index) { return Prediction.page_of(place_of(Index).FirstLine); }};
  };
  // Whether the steps from Index to Step, with the layout as it stands in front of the printed
  // item Start and without the break before it from there on, would set just that break at Step
  // (Keeps telling the steps that see to a heading), and whether the layout has the items from
  // Start to the one after Step where the prediction with that break places them.
  const auto bears_out_break = [&](std::size_t Index, std::size_t Start, std::size_t Step, const auto& Keeps) {
    const std::size_t First = Printed[Start];
    const std::size_t Last = Printed[Step + 1];
    const std::optional<std::vector<BlockPlace>> Without = Prediction.place_all(First, Last, {});
    if (!Without) return false;
    const auto [Page, TextPage] = predicted_pages(*Without, First);
    for (std::size_t J = Index; J <= Step; ++J) {
      const std::optional<std::size_t> Found = Keeps(J) ? break_start_in(J, Page, TextPage) : std::nullopt;
      if (J < Step ? Found.has_value() : Found != Start) return false;
    }
    const std::optional<std::vector<BlockPlace>> With = Prediction.place_all(First, Last, {First});
    return With && Prediction.agrees(*With, First);
  };
  // The breaks the steps after Step would set, up to the printed item End, once Step sets the
  // break before the printed item Start: (Start, Step) of each in document order, worked out on
  // the layout at hand with the breaks before it in place, as long as each break brings its
  // headings together with their text and what a break's check reads stands before the next
  // break. Keeps tells the steps that see to a heading; Stops(Index, Places, PlacesFirst), with
  // Places worked out from the item PlacesFirst on, ends the walk at a step before it reads anything.
  // Reached, when given, tells the first step the walk did not work out: every step in front of
  // it sets no break but those returned (0 when that cannot be told).
  const auto breaks_after = [&](std::size_t Start, std::size_t Step, std::size_t End, const auto& Keeps,
                                const auto& Stops, std::size_t* Reached = nullptr) {
    if (Reached != nullptr) *Reached = 0;
    std::vector<std::pair<std::size_t, std::size_t>> Breaks;
    const std::size_t First = Printed[Start];
    std::vector<std::size_t> BreakItems{First};
    // As far as the prediction places the items: a table it cannot place further on ends the walk
    // there, not before.
    std::vector<LayoutUnits> LastLinePages;
    std::optional<std::vector<BlockPlace>> Places =
        Prediction.place(First, Printed[End], BreakItems, std::nullopt, &LastLinePages);
    // With a break added before the item Item, the places in front of it stay: only the items from
    // it on are worked out again, from the page the item in front ends on.
    const auto place_with_break = [&](std::size_t Item) {
      std::vector<LayoutUnits> Pages;
      std::optional<std::vector<BlockPlace>> Rest;
      if (Item > First && Item - First <= LastLinePages.size())
        Rest = Prediction.place(Item, Printed[End], {Item}, LastLinePages[Item - First - 1], &Pages);
      if (!Rest) {
        Places = Prediction.place(First, Printed[End], BreakItems, std::nullopt, &LastLinePages);
        return;
      }
      Places->resize(Item - First);
      Places->insert(Places->end(), Rest->begin(), Rest->end());
      LastLinePages.resize(Item - First);
      LastLinePages.insert(LastLinePages.end(), Pages.begin(), Pages.end());
    };
    // Whether the places hold what the step at Index reads: the items up to the one after its own.
    const auto holds_step = [&](std::size_t Index) { return Places && Printed[Index + 1] < First + Places->size(); };
    std::size_t LastStep = Step;
    for (std::size_t Index = Step; Places;) {
      // The last break's check reads the item after its step.
      if (!holds_step(LastStep)) {
        if (!Breaks.empty()) Breaks.pop_back();
        break;
      }
      const auto [Page, TextPage] = predicted_pages(*Places, First);
      if (Page(Breaks.empty() ? Start : Breaks.back().first) != TextPage(LastStep + 1)) {
        if (!Breaks.empty()) Breaks.pop_back();
        break;
      }
      std::optional<std::size_t> Next;
      bool Stopped = false;
      while (!Next && ++Index < End) {
        // A table after an item that is no heading: its step reads the layout at hand.
        if (!holds_step(Index) || Stops(Index, *Places, First) || (Keeps(Index) && !keeps_with_next(printed(Index)))) {
          Stopped = true;
          break;
        }
        if (Keeps(Index)) Next = break_start_in(Index, Page, TextPage);
      }
      if (Stopped || !Next || *Next <= LastStep + 1) {
        if (Reached != nullptr) *Reached = Next ? Index : std::min(Index, End);
        break;
      }
      Breaks.emplace_back(*Next, Index);
      LastStep = Index;
      BreakItems.push_back(Printed[*Next]);
      place_with_break(Printed[*Next]);
    }
    if (!Places) {
      if (!Breaks.empty()) Breaks.pop_back();
      if (Reached != nullptr) *Reached = 0;
    }
    return Breaks;
  };
  // The pass over the whole document. A break of the writer's starts its page anew, so whatever
  // stands before it moves what follows only by whole pages, and the page rules decide the same
  // there (a picture's size aside, which follows its page's number): the stretches between the
  // writer's breaks are decided side by side, in rounds. Each round every stretch goes on until
  // it would change a format (set or take away a break, size a picture), and all those changes
  // are made in one, so the layout runs once a round instead of once a change.
  // A picture's size follows the number of its page, which is known for good only once every
  // stretch in front of it is settled. A stretch does not wait for that: it sizes the picture on
  // the page it stands on then and goes on. Each round such a picture is looked at again: where
  // its page has moved, it gets the size for its new page in place when the first size tried
  // served before and what follows it then stands as it stood; otherwise its stretch goes back to
  // it, takes away what it set from there on and goes on from there again. Once the stretches in
  // front are settled and its page has not moved, it is settled. So the pass leaves what a pass
  // that sized every picture only once all in front of it was settled would leave.
  const auto lay_out_in_rounds = [&]() {
    // The item at Items[Item] starts a stretch: a break of the writer's before it or after the
    // block in front of it (the pass has cleared its own).
    const auto opens_stretch = [&](std::size_t Item) {
      if (Items[Item].Frame == nullptr && page_break_before(Items[Item].Block.blockFormat())) return true;
      return Item > 0 && Items[Item - 1].Frame == nullptr && page_break_after(Items[Item - 1].Block.blockFormat());
    };
    // A step belongs to the stretch of its next item; NewStretch[Step]: that item, or one of the
    // items that do not print in front of it, opens a stretch.
    std::vector<bool> NewStretch(Printed.size(), false);
    for (std::size_t Step = 0; Step + 1 < Printed.size(); ++Step) {
      for (std::size_t Item = Printed[Step] + 1; Item <= Printed[Step + 1]; ++Item)
        NewStretch[Step] = NewStretch[Step] || opens_stretch(Item);
    }
    // What a stretch set and kept, with the step that set it: a break before the printed item
    // Start, or a picture's size.
    struct Kept {
      std::size_t Step = 0;
      std::size_t Start = 0;
      std::optional<int> Picture;
      std::size_t Item = 0;  // the picture's, and its line's height at its own size
      double Height = 0;
    };
    // A picture the rule looked at on the page its paragraph started on then, at a step whose next
    // item it is, before everything in front of it was settled.
    struct Guess {
      std::size_t Step = 0;
      std::size_t Item = 0;
      int Page = 0;
      PictureSizing Sizing;
      bool IsDecided = false;
      std::optional<std::size_t> KeptTry;  // the size it kept, if any
      double BottomOnPage = 0;             // where its paragraph then ended on its page
    };
    struct Lane {
      std::size_t Step = 0;
      std::size_t End = 0;
      std::optional<std::size_t> SetAt;     // a break set last round, before this printed item
      bool IsPictureDone = false;           // the picture rule has run for the next item of Step
      std::optional<PictureSizing> Sizing;  // a picture given the size Sizing->Scales[Try] last round
      std::size_t Try = 0;
      bool IsSizingGuessed = false;  // and its guess is the last one
      std::optional<std::size_t> Resizing;  // the guess whose picture was given its size for its new page
      std::vector<Kept> Made;
      std::vector<Guess> Guesses;
      // Breaks set ahead with the one at SetAt, as predicted from one layout: (Start, Step) in
      // document order, each still to be checked once the lane reaches it.
      std::vector<std::pair<std::size_t, std::size_t>> Predicted;
      bool is_done() const { return Step >= End && !SetAt && !Sizing; }
    };
    std::vector<Lane> Lanes;
    for (std::size_t Step = Restart.Step; Step + 1 < Printed.size(); ++Step) {
      if (Lanes.empty() || NewStretch[Step]) {
        Lanes.emplace_back();
        Lanes.back().Step = Step;
      }
      Lanes.back().End = Step + 1;
    }
    const double PictureSlack = picture_slack(Document, Band);
    const auto paragraph_top = [&](std::size_t Item) { return Layout->blockBoundingRect(Items[Item].Block).top(); };
    const auto page_of_paragraph = [&](std::size_t Item) { return page_index_at(paragraph_top(Item), PageHeight); };
    const auto bottom_on_page = [&](std::size_t Item) {
      return Layout->blockBoundingRect(Items[Item].Block).bottom() - page_of_paragraph(Item) * as_laid_out(PageHeight);
    };
    std::vector<std::size_t> ToSet;
    std::vector<std::size_t> ToTakeAway;
    std::vector<std::pair<int, double>> ToSize;
    // Whether a step sees to a heading it keeps with its text.
    const auto keeps_at = [&](std::size_t Index) {
      return Index > 0 && sees_to(Index) && !NewStretch[Index];
    };
    // The breaks a lane would set after the break before the printed item Start its Step sets now,
    // were line heights all it took: worked out on the layout at hand, each with the breaks
    // before it in place, as long as the prediction places the stretch where the layout has it
    // now, each break brings its headings together with their text, and what a break's check
    // reads stands before the next break.
    const auto predict = [&](const Lane& Lane, std::size_t Start,
                             std::size_t Step) -> std::vector<std::pair<std::size_t, std::size_t>> {
      // Only paragraphs are placed ahead: nothing follows a break before a table.
      if (printed(Start).Frame != nullptr) return {};
      const std::size_t First = Printed[Start];
      std::optional<std::vector<BlockPlace>> Now = Prediction.place(First, Printed[Lane.End], {});
      // Only as far as the prediction places the items where the layout has them: each step reads
      // the item after its own.
      if (Now) Now->resize(Prediction.agreeing(*Now, First));
      std::size_t End = Start;
      while (Now && End < Lane.End && Printed[End + 1] < First + Now->size()) ++End;
      if (!Now || End <= Step) return {};
      return breaks_after(Start, Step, End, keeps_at,
                          [](std::size_t, const std::vector<BlockPlace>&, std::size_t) { return false; });
    };
    // Takes away the breaks Lane set ahead and has not checked yet.
    const auto take_away_predicted = [&](Lane& Lane) {
      for (const auto& [Start, Step] : Lane.Predicted) ToTakeAway.push_back(Start);
      Lane.Predicted.clear();
    };
    // The check of the next break Lane set ahead, (Start, Step), once the lane has gone on to
    // the step that reads the item the break moves. The layout has the break in place, but the
    // steps from there to Step decide on the layout without it: they are decided on the
    // prediction of where the items would stand without it, from what the layout has in front
    // of the break. The break stands when those steps set no break but this one, the prediction
    // places the items up to the one after Step where the layout has them with the break, and
    // the break brings the headings together with their text; the lane then goes on after Step.
    // When the layout and the prediction disagree, the breaks set ahead are taken away and the
    // lane goes on from where it stands.
    const auto check_predicted = [&](Lane& Lane) {
      const auto [Start, Step] = Lane.Predicted.front();
      if (!bears_out_break(Lane.Step, Start, Step, keeps_at)) {
        take_away_predicted(Lane);
        return;
      }
      Lane.Predicted.erase(Lane.Predicted.begin());
      if (is_together(Start, Step)) {
        Lane.Made.push_back({Step, Start, std::nullopt, 0, 0.0});
      } else {
        ToTakeAway.push_back(Start);
        take_away_predicted(Lane);
      }
      Lane.Step = Step + 1;
      Lane.IsPictureDone = false;
    };
    // Sends Lane back to Step: what it set from there on is taken away.
    const auto reopen = [&](Lane& Lane, std::size_t Step) {
      const auto From = std::stable_partition(Lane.Made.begin(), Lane.Made.end(),
                                              [Step](const Kept& K) { return K.Step < Step; });
      for (auto It = From; It != Lane.Made.end(); ++It) {
        if (It->Picture) {
          ToSize.emplace_back(*It->Picture, 0.0);
        } else {
          ToTakeAway.push_back(It->Start);
        }
      }
      Lane.Made.erase(From, Lane.Made.end());
      if (Lane.SetAt) ToTakeAway.push_back(*std::exchange(Lane.SetAt, std::nullopt));
      take_away_predicted(Lane);
      if (Lane.Sizing) ToSize.emplace_back(std::exchange(Lane.Sizing, std::nullopt)->Position, 0.0);
      std::erase_if(Lane.Guesses, [Step](const Guess& G) { return G.Step >= Step; });
      Lane.Step = Step;
      Lane.IsPictureDone = false;
      Lane.Resizing.reset();
    };
    // Looks again at the guesses of Lane in order, and stops at one that needs a change: its
    // picture's page has moved since. Its size for the new page is set in place when it kept the
    // first size tried before; otherwise the lane goes back to it. When everything in front of the
    // lane is settled (IsFinal), the guesses in front of that one are settled too. Returns whether
    // the lane waits for a change.
    const auto check_guesses = [&](Lane& Lane, bool IsFinal) {
      for (std::size_t Index = 0; Index < Lane.Guesses.size() && Lane.Guesses[Index].IsDecided;) {
        Guess& G = Lane.Guesses[Index];
        const int Page = page_of_paragraph(G.Item);
        // Moved by whole pages: where the picture stands on its page and its own height are as
        // then, only the sizes to try follow the new page.
        const std::vector<double> Scales = Page == G.Page ? std::vector<double>()
                                                          : picture_scales(Items[G.Item].Block, paragraph_top(G.Item),
                                                                           G.Sizing.Height, Band);
        if (Page == G.Page || (!G.KeptTry && Scales.empty())) {
          G.Page = Page;
          if (IsFinal && Index == 0) {
            Lane.Guesses.erase(Lane.Guesses.begin());
          } else {
            ++Index;
          }
          continue;
        }
        if (G.KeptTry == 0u && !Scales.empty()) {
          // The first size for the new page; what follows stands as it did if the picture still
          // stays and its paragraph ends where it ended on its page.
          ToSize.emplace_back(G.Sizing.Position, Scales.front());
          G.Page = Page;
          Lane.Resizing = Index;
          return true;
        }
        const std::size_t Changes = ToTakeAway.size() + ToSize.size();
        reopen(Lane, G.Step);
        return ToTakeAway.size() + ToSize.size() != Changes;
      }
      return false;
    };
    while (true) {
      ToSet.clear();
      ToTakeAway.clear();
      ToSize.clear();
      // Every stretch in front has gone to its end, with every picture it looked at settled.
      bool IsSettledSoFar = true;
      for (Lane& Lane : Lanes) {
        bool Waits = false;
        if (Lane.Resizing) {
          const Guess& G = Lane.Guesses[*std::exchange(Lane.Resizing, std::nullopt)];
          if (!picture_stays(Document, Items[G.Item], Band) || bottom_on_page(G.Item) != G.BottomOnPage) {
            reopen(Lane, G.Step);
            Waits = true;
          }
        }
        if (!Waits) Waits = check_guesses(Lane, IsSettledSoFar);
        const bool IsForGood =
            IsSettledSoFar && Lane.Guesses.empty() && ToSet.empty() && ToTakeAway.empty() && ToSize.empty();
        if (!Waits && Lane.SetAt) {
          const std::size_t Start = *std::exchange(Lane.SetAt, std::nullopt);
          if (is_together(Start, Lane.Step)) {
            Lane.Made.push_back({Lane.Step, Start, std::nullopt, 0, 0.0});
          } else {
            // The lane goes on once the break is gone again, and those set ahead with it.
            ToTakeAway.push_back(Start);
            take_away_predicted(Lane);
            Waits = true;
          }
          ++Lane.Step;
          Lane.IsPictureDone = false;
        }
        if (!Waits && Lane.Sizing) {
          const PictureSizing& Sizing = *Lane.Sizing;
          const std::size_t Item = Printed[Lane.Step + 1];
          if (picture_stays(Document, Items[Item], Band)) {
            Lane.Made.push_back({Lane.Step, 0, Sizing.Position, Item, Sizing.Height});
            if (Lane.IsSizingGuessed) {
              Lane.Guesses.back().IsDecided = true;
              Lane.Guesses.back().KeptTry = Lane.Try;
              Lane.Guesses.back().BottomOnPage = bottom_on_page(Item);
            }
            Lane.Sizing.reset();
          } else if (++Lane.Try < Sizing.Scales.size()) {
            ToSize.emplace_back(Sizing.Position, Sizing.Scales[Lane.Try]);
            Waits = true;
          } else {
            ToSize.emplace_back(Sizing.Position, 0.0);
            if (Lane.IsSizingGuessed) Lane.Guesses.back().IsDecided = true;
            Lane.Sizing.reset();
            Waits = true;
          }
        }
        while (!Waits && Lane.Step < Lane.End) {
          if (!Lane.Predicted.empty() && Lane.Step + 1 >= Lane.Predicted.front().first) {
            const std::size_t Changes = ToTakeAway.size();
            check_predicted(Lane);
            Waits = ToTakeAway.size() != Changes;
            continue;
          }
          const std::size_t Index = Lane.Step;
          const std::size_t Next = Printed[Index + 1];
          // What follows an item settles first: a heading then goes with a picture that stays.
          // Only a picture whose line did not fit under what stands before it may change.
          if (!Lane.IsPictureDone) {
            Lane.IsPictureDone = true;
            if (!picture_surely_stays(Document, Items[Next], Items[Next - 1], Band, PictureSlack)) {
              PictureSizing Sizing = picture_sizing(Document, Items[Next], Items[Next - 1], Band);
              Lane.IsSizingGuessed = !IsForGood && Sizing.FollowsPage;
              if (Lane.IsSizingGuessed)
                Lane.Guesses.push_back(
                    {Index, Next, page_of_paragraph(Next), Sizing, Sizing.Scales.empty(), std::nullopt, 0.0});
              if (!Sizing.Scales.empty()) {
                ToSize.emplace_back(Sizing.Position, Sizing.Scales.front());
                Lane.Sizing = std::move(Sizing);
                Lane.Try = 0;
                break;
              }
            }
          }
          // Across a break of the writer's nothing comes together.
          if (keeps_at(Index)) {
            if (const std::optional<std::size_t> Start = heading_break_start(Index)) {
              if (!Lane.Predicted.empty()) {
                // The breaks set ahead were predicted without this one.
                take_away_predicted(Lane);
                Waits = true;
                break;
              }
              ToSet.push_back(*Start);
              Lane.SetAt = Start;
              // The breaks that would follow go in with it.
              if (Predicts) Lane.Predicted = predict(Lane, *Start, Index);
              for (const auto& Ahead : Lane.Predicted) ToSet.push_back(Ahead.first);
              break;
            }
          }
          ++Lane.Step;
          Lane.IsPictureDone = false;
        }
        IsSettledSoFar = IsSettledSoFar && !Waits && Lane.is_done() && Lane.Guesses.empty();
      }
      if (ToSet.empty() && ToTakeAway.empty() && ToSize.empty()) {
        // A picture sized this round, behind stretches settled by then, is looked at again next.
        if (std::all_of(Lanes.begin(), Lanes.end(), [](const auto& L) { return L.Guesses.empty(); })) break;
        continue;
      }
      Runner([&](QTextCursor& Cursor) {
        const FormatChangeRunner Here = [&Cursor](const std::function<void(QTextCursor&)>& Change) { Change(Cursor); };
        for (const std::size_t Start : ToSet) set_computed_break(printed(Start), true, Here);
        for (const std::size_t Start : ToTakeAway) set_computed_break(printed(Start), false, Here);
        for (const auto& [Position, Scale] : ToSize) set_picture_scale(Position, Scale, Here);
      });
    }
    int Made = 0;
    for (const Lane& Lane : Lanes) {
      Made += int(Lane.Made.size());
      for (const Kept& K : Lane.Made)
        if (K.Picture) Sized.emplace_back(item_start(Items[K.Item]), K.Height);
    }
    return Made;
  };
  int Changes = 0;
  if (IsIncremental) {
    // After an edit the walk decides the breaks behind it from one layout too. Where it would take
    // an earlier break away and set it again, the layout without it is worked out instead: when
    // the step would set it again and the break stands where the layout has it, it stays
    // untouched. Where it sets a break, the breaks that would follow are worked out from the
    // layout at hand and set in the same change, the earlier marks in their way taken away there
    // too (an earlier break that would be set again stays untouched); each is checked once the
    // walk reaches it, as the whole pass checks its own, and on the first disagreement the rest
    // are taken away and the earlier marks they replaced put back.
    struct SetAhead {
      std::size_t Start = 0;  // the break is before this printed item
      std::size_t Step = 0;   // the step that sets it
      std::optional<std::size_t> Mark;  // the earlier mark it keeps, if one stood there
    };
    std::vector<SetAhead> Ahead;
    // How far the steps after the breaks worked out ahead were worked out too, setting none: the
    // earlier breaks in front of there go in the change that sets those breaks, as the walk would
    // take them away on its way.
    int ClearsUpTo = 0;
    const auto steps_keep = [&](std::size_t Index) { return Index > 0 && sees_to(Index); };
    // The printed index of the item that starts at Position, if one does.
    const auto printed_at = [&](int Position) -> std::optional<std::size_t> {
      const auto It = std::lower_bound(Printed.begin(), Printed.end(), Position,
                                       [&](std::size_t Item, int P) { return item_start(Items[Item]) < P; });
      if (It == Printed.end() || item_start(Items[*It]) != Position) return std::nullopt;
      return std::size_t(It - Printed.begin());
    };
    // An earlier mark that is a break before a paragraph, as the walk sets on a heading.
    const auto is_break_before = [&](const EarlierMark& Mark) {
      if (Mark.IsPicture || Mark.Affects != Mark.Position) return false;
      const std::optional<std::size_t> At = printed_at(Mark.Position);
      return At && printed(*At).Frame == nullptr;
    };
    // Takes away the breaks set ahead and puts back the earlier marks they replaced.
    const auto take_away_ahead = [&](const FormatChangeRunner& Here) {
      for (const SetAhead& A : Ahead) {
        if (A.Mark) {
          MarksAhead[*A.Mark] = MarkAhead::InPlace;
        } else {
          set_computed_break(printed(A.Start), false, Here);
        }
      }
      Ahead.clear();
      for (std::size_t Mark = NextEarlier; Mark < Earlier.size(); ++Mark) {
        if (MarksAhead[Mark] != MarkAhead::Gone) continue;
        set_computed_break({Document.findBlock(Earlier[Mark].Position), nullptr}, true, Here);
        MarksAhead[Mark] = MarkAhead::InPlace;
      }
    };
    // Sets the breaks worked out ahead and takes away the earlier breaks in front of what they
    // read, in the change Here belongs to.
    const auto set_ahead = [&](const std::vector<SetAhead>& Set, const FormatChangeRunner& Here) {
      const int Limit = std::max(item_start(printed(Set.back().Step + 1)), std::exchange(ClearsUpTo, 0));
      for (const SetAhead& A : Set) {
        if (A.Mark) {
          MarksAhead[*A.Mark] = MarkAhead::Kept;
        } else {
          set_computed_break(printed(A.Start), true, Here);
        }
      }
      for (std::size_t Mark = NextEarlier; Mark < Earlier.size() && Earlier[Mark].Affects <= Limit; ++Mark) {
        if (MarksAhead[Mark] != MarkAhead::InPlace || !is_break_before(Earlier[Mark])) continue;
        set_computed_break({Document.findBlock(Earlier[Mark].Position), nullptr}, false, Here);
        MarksAhead[Mark] = MarkAhead::Gone;
      }
    };
    const auto in_one_change = [&](const std::function<void(const FormatChangeRunner&)>& Make) {
      Runner([&](QTextCursor& Cursor) {
        Make([&Cursor](const std::function<void(QTextCursor&)>& Change) { Change(Cursor); });
      });
    };
    // The check of a break set ahead, with the walk's heading steps.
    const auto bears_out = [&](std::size_t Index, std::size_t Start, std::size_t Step) {
      return bears_out_break(Index, Start, Step, steps_keep);
    };
    // At the heading step Index, whose only earlier mark to take away is the one at Mark: the step
    // that would set it again, when the prediction without it says one would and the layout bears
    // the prediction out.
    const auto step_keeping = [&](std::size_t Index, std::size_t Mark) -> std::optional<std::size_t> {
      if (!is_break_before(Earlier[Mark])) return std::nullopt;
      const std::size_t Start = *printed_at(Earlier[Mark].Position);
      if (Start == 0 || Start > Index + 1) return std::nullopt;
      // The step that sets it is one of the headings of its run.
      std::size_t Step = std::max(Index, Start);
      while (Step + 1 < Printed.size()) {
        const std::size_t First = Printed[Start];
        const std::size_t Last = Printed[Step + 1];
        const std::optional<std::vector<BlockPlace>> Without = Prediction.place_all(First, Last, {});
        if (!Without || (Step >= Start && !keeps_with_next(printed(Step)))) return std::nullopt;
        const auto [Page, TextPage] = predicted_pages(*Without, First);
        if (break_start_in(Step, Page, TextPage)) break;
        if (!steps_keep(Step + 1)) return std::nullopt;
        ++Step;
      }
      if (Step + 1 >= Printed.size()) return std::nullopt;
      // Nothing else the walk would take away on the way.
      if (Mark + 1 < Earlier.size() && earlier_marks_end(printed(Step + 1)) > Mark + 1) return std::nullopt;
      if (!bears_out(Index, Start, Step)) return std::nullopt;
      return Step;
    };
    // The breaks the walk would set after the break before the printed item Start its step Step
    // sets now, worked out on the layout at hand as the whole pass works them out, as far as the
    // prediction places the items where the layout has them (the earlier marks still in place
    // counted in) and up to the first item the walk would stop or leap at.
    // Whether places worked out from the item PlacesFirst on hold the item Item.
    const auto places_hold = [](const std::vector<BlockPlace>& Places, std::size_t PlacesFirst, std::size_t Item) {
      return Item >= PlacesFirst && Item - PlacesFirst < Places.size();
    };
    // A break worked out ahead that an earlier break still in place holds keeps that mark.
    const auto with_earlier_marks = [&](std::vector<SetAhead>& Found) {
      for (SetAhead& A : Found) {
        const int Holder = break_holder_position(printed(A.Start));
        for (std::size_t Mark = NextEarlier; Mark < Earlier.size() && Earlier[Mark].Affects <= Holder; ++Mark)
          if (Earlier[Mark].Position == Holder && is_break_before(Earlier[Mark]) && MarksAhead[Mark] == MarkAhead::InPlace)
            A.Mark = Mark;
      }
    };
    const auto predict_ahead = [&](std::size_t Start, std::size_t Step) {
      std::vector<SetAhead> Result;
      ClearsUpTo = 0;
      if (printed(Start).Frame != nullptr) return Result;
      const std::size_t First = Printed[Start];
      std::vector<std::size_t> InPlace;
      std::size_t Bound = Items.size() - 1;
      for (std::size_t Mark = NextEarlier; Mark < Earlier.size(); ++Mark) {
        if (!is_break_before(Earlier[Mark])) {
          const auto Holder = std::upper_bound(Items.begin(), Items.end(), Earlier[Mark].Position,
                                               [](int P, const RootItem& Item) { return P < item_start(Item); });
          Bound = std::min(Bound, std::size_t(std::max<std::ptrdiff_t>(Holder - Items.begin() - 2, 0)));
          break;
        }
        // One taken away ahead is no longer in the layout.
        if (MarksAhead[Mark] == MarkAhead::Gone) continue;
        InPlace.push_back(Printed[*printed_at(Earlier[Mark].Position)]);
      }
      if (Bound <= First) return Result;
      const std::optional<std::vector<BlockPlace>> Now = Prediction.place(First, Bound, InPlace);
      if (!Now) return Result;
      // Checked against the layout only as far as the walk reads it.
      std::size_t Agreed = 0;
      const auto agrees_up_to = [&](std::size_t Item) {
        if (Item >= First + Now->size()) return false;
        for (; First + Agreed <= Item; ++Agreed)
          if (!((*Now)[Agreed] == Prediction.laid_out(First + Agreed))) return false;
        return true;
      };
      std::size_t End = Start;
      while (End + 1 < Printed.size() && Printed[End + 1] < First + Now->size()) ++End;
      if (End <= Step || !agrees_up_to(Printed[Step + 1])) return Result;
      // The walk stops where the layout leaves the prediction or at a leap.
      const auto stops = [&](std::size_t Index, const std::vector<BlockPlace>& Places, std::size_t PlacesFirst) {
        return !agrees_up_to(Printed[Index + 1]) || !places_hold(Places, PlacesFirst, Printed[Index]) ||
               pages_moved_at(printed(Index), double(Places[Printed[Index] - PlacesFirst].Top) / 64.0).has_value();
      };
      std::size_t Reached = 0;
      for (const auto& [BreakStart, BreakStep] : breaks_after(Start, Step, End, steps_keep, stops, &Reached))
        Result.push_back({BreakStart, BreakStep, std::nullopt});
      with_earlier_marks(Result);
      if (!Result.empty() && Reached > 0) ClearsUpTo = item_start(printed(Reached));
      return Result;
    };
    // At the heading step Index, with earlier breaks before paragraphs in place in front of what it
    // reads (and nothing else the walk would take away there): the breaks the walk would set from
    // there on once those are taken away, the step's own first, worked out from the layout at
    // hand as predict_ahead works them out. Nothing when the step would set none there or the
    // prediction cannot tell.
    const auto predict_without_earlier = [&](std::size_t Index) {
      std::vector<SetAhead> Result;
      ClearsUpTo = 0;
      const std::size_t Next = Printed[Index + 1];
      const std::size_t InFront = earlier_marks_end(Items[Next]);
      if (InFront == NextEarlier || lone_picture(Items[Next])) return Result;
      for (std::size_t Mark = NextEarlier; Mark < InFront; ++Mark)
        if (MarksAhead[Mark] != MarkAhead::InPlace || !is_break_before(Earlier[Mark])) return Result;
      const std::size_t First = Printed[*printed_at(Earlier[NextEarlier].Position)];
      std::size_t Bound = Items.size() - 1;
      for (std::size_t Mark = InFront; Mark < Earlier.size(); ++Mark) {
        if (is_break_before(Earlier[Mark])) continue;
        const auto Holder = std::upper_bound(Items.begin(), Items.end(), Earlier[Mark].Position,
                                             [](int P, const RootItem& Item) { return P < item_start(Item); });
        Bound = std::min(Bound, std::size_t(std::max<std::ptrdiff_t>(Holder - Items.begin() - 2, 0)));
        break;
      }
      if (First == 0 || Bound <= First || Next > Bound) return Result;
      const std::optional<std::vector<BlockPlace>> Without = Prediction.place(First, Bound, {});
      if (!Without) return Result;
      std::size_t End = Index;
      while (End + 1 < Printed.size() && Printed[End + 1] < First + Without->size()) ++End;
      if (End <= Index) return Result;
      const auto [Page, TextPage] = predicted_pages(*Without, First);
      // The walk stops at a leap.
      const auto stops = [&](std::size_t Step, const std::vector<BlockPlace>& Places, std::size_t PlacesFirst) {
        return places_hold(Places, PlacesFirst, Printed[Step]) &&
               pages_moved_at(printed(Step), double(Places[Printed[Step] - PlacesFirst].Top) / 64.0).has_value();
      };
      std::optional<std::size_t> Start;
      std::size_t Step = Index;
      for (; Step < End; ++Step) {
        if (Step > Index && stops(Step, *Without, First)) return Result;
        if (!steps_keep(Step)) continue;
        // A table after an item that is no heading: its step reads the layout at hand.
        if (!keeps_with_next(printed(Step)) && Printed[Step] >= First) return Result;
        Start = break_start_in(Step, Page, TextPage);
        if (Start) break;
      }
      if (!Start || printed(*Start).Frame != nullptr || Printed[*Start] < First) return Result;
      Result.push_back({*Start, Step, std::nullopt});
      for (const auto& [BreakStart, BreakStep] : breaks_after(*Start, Step, End, steps_keep, stops))
        Result.push_back({BreakStart, BreakStep, std::nullopt});
      with_earlier_marks(Result);
      return Result;
    };
    // The step runs again on the layout its own change left: it reads only what it checks.
    bool IsRerun = false;
    for (std::size_t Index = Restart.Step; Index + 1 < Printed.size(); ++Index) {
      if (!Ahead.empty()) {
        if (!IsRerun && Index > Restart.Step && pages_moved(printed(Index))) {
          in_one_change(take_away_ahead);
        } else if (Index + 1 >= Ahead.front().Start) {
          IsRerun = false;
          const SetAhead Check = Ahead.front();
          if (bears_out(Index, Check.Start, Check.Step)) {
            Ahead.erase(Ahead.begin());
            NextEarlier = earlier_marks_end(printed(Check.Step + 1));
            if (is_together(Check.Start, Check.Step)) {
              ++Changes;
            } else {
              in_one_change([&](const FormatChangeRunner& Here) {
                set_computed_break(printed(Check.Start), false, Here);
                take_away_ahead(Here);
              });
            }
            Index = Check.Step;
            continue;
          }
          in_one_change(take_away_ahead);
        }
      }
      if (Index > Restart.Step && !IsRerun) {
        if (const std::optional<int> Moved = pages_moved(printed(Index))) {
          if (*Moved == 0) break;
          // Moved by whole pages, the breaks behind stay right; the size the picture rule gives a
          // picture depends on its page's number, though, so each picture it made smaller is
          // decided again, with the headings in front of it.
          const std::optional<std::size_t> Step = step_of_next_smaller_picture(item_end(printed(Index)));
          if (!Step) break;
          if (*Step > Index) {
            std::size_t RunStart = *Step;
            while (RunStart > Index + 1 && keeps_with_next(printed(RunStart - 1))) --RunStart;
            const int Kept = item_start(printed(RunStart));
            while (NextEarlier < Earlier.size() && Earlier[NextEarlier].Affects < Kept) ++NextEarlier;
            Index = *Step;
          }
        }
      }
      // What follows an item settles first: a heading then goes with a picture that stays.
      const std::size_t Next = Printed[Index + 1];
      if (const std::optional<int> Picture = IsRerun ? std::nullopt : lone_picture(Items[Next])) {
        double Height = 0;
        bool IsKept = false;
        if (const std::optional<double> Known = earlier_height(Items[Next], *Picture)) {
          // Its size is the only mark in front of what it reads: the size is decided again in place.
          ++NextEarlier;
          Height = *Known;
          IsKept = keep_smaller_picture_on_its_page(Document, Items[Next], Items[Next - 1], Height, Band, Runner);
        } else {
          take_earlier_marks_up_to(Items[Next]);
          IsKept = keep_picture_on_its_page(Document, Items[Next], Items[Next - 1], Band, Runner, &Height);
        }
        if (IsKept) {
          ++Changes;
          Sized.emplace_back(item_start(Items[Next]), Height);
        }
      }
      if (!steps_keep(Index)) continue;
      if (Predicts && Ahead.empty() && !IsRerun && earlier_marks_end(Items[Next]) == NextEarlier + 1 &&
          MarksAhead[NextEarlier] == MarkAhead::InPlace) {
        if (const std::optional<std::size_t> Step = step_keeping(Index, NextEarlier)) {
          const std::size_t Start = *printed_at(Earlier[NextEarlier].Position);
          ++NextEarlier;
          if (is_together(Start, *Step)) {
            ++Changes;
          } else {
            set_computed_break(printed(Start), false, Runner);
          }
          Index = *Step;
          continue;
        }
      }
      if (Predicts && Ahead.empty() && !IsRerun) {
        // The earlier breaks in front of what the step reads are taken away in the change that
        // sets the breaks that follow, worked out without them: the step itself and each break
        // is checked as the walk reaches it.
        std::vector<SetAhead> Found = predict_without_earlier(Index);
        if (!Found.empty()) {
          in_one_change([&](const FormatChangeRunner& Here) { set_ahead(Found, Here); });
          Ahead = std::move(Found);
          // The same step again, with the layout that results.
          IsRerun = true;
          --Index;
          continue;
        }
      }
      IsRerun = false;
      take_earlier_marks_up_to(Items[Next]);
      const std::optional<std::size_t> Start = heading_break_start(Index);
      if (!Start) continue;
      // The breaks set ahead were worked out without this one.
      if (!Ahead.empty()) in_one_change(take_away_ahead);
      if (Predicts) Ahead = predict_ahead(*Start, Index);
      if (Ahead.empty()) {
        set_computed_break(printed(*Start), true, Runner);
      } else {
        in_one_change([&](const FormatChangeRunner& Here) {
          set_computed_break(printed(*Start), true, Here);
          set_ahead(Ahead, Here);
        });
      }
      if (is_together(*Start, Index)) {
        ++Changes;
      } else if (Ahead.empty()) {
        set_computed_break(printed(*Start), false, Runner);
      } else {
        in_one_change([&](const FormatChangeRunner& Here) {
          set_computed_break(printed(*Start), false, Here);
          take_away_ahead(Here);
        });
      }
    }
    // Earlier breaks taken away ahead of a walk that stopped short of them go back in place.
    const bool LeftGone = std::any_of(MarksAhead.begin() + std::ptrdiff_t(std::min(NextEarlier, MarksAhead.size())),
                                      MarksAhead.end(), [](MarkAhead State) { return State == MarkAhead::Gone; });
    if (!Ahead.empty() || LeftGone) in_one_change(take_away_ahead);
  } else {
    Changes = lay_out_in_rounds();
  }
  if (Memo != nullptr) {
    Memo->Places.clear();
    Memo->Places.reserve(Items.size());
    for (const RootItem& Item : Items) {
      const double Top = top_of(Item);
      Memo->Places.push_back({Length - item_start(Item), top_on_page(Top, PageHeight), page_index_at(Top, PageHeight)});
    }
    // Heights of pictures this pass did not reach stay, under keys that still hold.
    std::vector<std::pair<int, double>> Heights;
    for (const auto& [Start, Height] : Sized) Heights.emplace_back(Length - Start, Height);
    for (const auto& Entry : Memo->PictureHeights)
      if (Entry.first < ValidTail) Heights.push_back(Entry);
    std::stable_sort(Heights.begin(), Heights.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
    Heights.erase(std::unique(Heights.begin(), Heights.end(), [](const auto& A, const auto& B) { return A.first == B.first; }),
                  Heights.end());
    Memo->PictureHeights = std::move(Heights);
    if (!Memo->Tables) Memo->Tables = std::make_shared<RehearsedTables>();
    if (&Tables != Memo->Tables.get()) std::swap(Memo->Tables->ByFromEnd, Tables.ByFromEnd);
    Memo->UnchangedTail = std::numeric_limits<int>::max();
    Memo->IsValid = true;
  }
  return Changes;
}

}  // namespace

int lay_out_pages(QTextDocument& Document, const FormatChangeRunner& Run, int FromPosition, PageRuleMemo* Memo) {
  return lay_out_pages_with(Document, Run, FromPosition, Memo, true);
}

int lay_out_pages_one_break_a_layout(QTextDocument& Document, const FormatChangeRunner& Run, int FromPosition,
                                     PageRuleMemo* Memo) {
  return lay_out_pages_with(Document, Run, FromPosition, Memo, false);
}

int size_headings_as_printed(QTextDocument& Document, const FormatChangeRunner& Run) {
  const auto as_printed = [](QTextCharFormat Format, int Level) {
    Format.clearProperty(QTextFormat::FontSizeAdjustment);
    if (!Format.hasProperty(QTextFormat::FontPointSize) && !Format.hasProperty(QTextFormat::FontPixelSize))
      Format.setFontPointSize(heading_point_size(Level));
    return Format;
  };
  std::vector<FragmentRange> Runs;
  std::vector<std::pair<int, QTextCharFormat>> Blocks;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    const int Level = Block.blockFormat().headingLevel();
    if (Level == 0) continue;
    for (FragmentRange& Range : fragments_of(Block)) {
      if (!Range.Format.hasProperty(QTextFormat::FontSizeAdjustment)) continue;
      Range.Format = as_printed(Range.Format, Level);
      Runs.push_back(std::move(Range));
    }
    if (Block.charFormat().hasProperty(QTextFormat::FontSizeAdjustment))
      Blocks.emplace_back(Block.position(), as_printed(Block.charFormat(), Level));
  }
  if (Runs.empty() && Blocks.empty()) return 0;
  runner_or_plain(Run, Document)([&](QTextCursor& Cursor) {
    for (const FragmentRange& Range : Runs) {
      Cursor.setPosition(Range.Position);
      Cursor.setPosition(Range.Position + Range.Length, QTextCursor::KeepAnchor);
      Cursor.setCharFormat(Range.Format);
    }
    for (const auto& [Position, Format] : Blocks) {
      Cursor.setPosition(Position);
      Cursor.setBlockCharFormat(Format);
    }
  });
  return int(Runs.size() + Blocks.size());
}


namespace {

// The blocks of Frame outside its tables, and those of the frames in it that are no tables, in
// document order.
void blocks_outside_tables(const QTextFrame& Frame, std::vector<QTextBlock>& Blocks) {
  for (QTextFrame::iterator It = Frame.begin(); !It.atEnd(); ++It) {
    if (const QTextFrame* Child = It.currentFrame()) {
      if (qobject_cast<const QTextTable*>(Child) == nullptr) blocks_outside_tables(*Child, Blocks);
    } else {
      Blocks.push_back(It.currentBlock());
    }
  }
}

bool is_editor_only(const QTextBlock& Block) {
  const QString Text = text::strip(Block.text());
  const QStringList& Prefixes = proposal_text_format::EDITOR_ONLY_PREFIXES();
  return std::any_of(Prefixes.begin(), Prefixes.end(), [&Text](const QString& Prefix) { return Text.startsWith(Prefix); });
}

// Gives each of Blocks (outside the tables) that is spaced otherwise the printed spacing, in one
// change. Returns how many changed.
int space_as_printed(QTextDocument& Document, const std::vector<QTextBlock>& Blocks, const FormatChangeRunner& Run) {
  const int CoverEnd = cover_end_position(Document);
  std::vector<std::pair<int, QTextBlockFormat>> Changes;
  for (const QTextBlock& Block : Blocks) {
    if (Block.position() < CoverEnd || is_editor_only(Block)) continue;
    QTextBlockFormat Format = Block.blockFormat();
    set_printed_spacing(Format);
    if (Format != Block.blockFormat()) Changes.emplace_back(Block.position(), Format);
  }
  if (Changes.empty()) return 0;
  runner_or_plain(Run, Document)([&](QTextCursor& Cursor) {
    for (const auto& [Position, Format] : Changes) {
      Cursor.setPosition(Position);
      Cursor.setBlockFormat(Format);
    }
  });
  return int(Changes.size());
}

}  // namespace

int space_blocks_as_printed(QTextDocument& Document, const FormatChangeRunner& Run) {
  std::vector<QTextBlock> Blocks;
  blocks_outside_tables(*Document.rootFrame(), Blocks);
  return space_as_printed(Document, Blocks, Run);
}

int space_blocks_as_printed(QTextDocument& Document, int From, int To, const FormatChangeRunner& Run) {
  std::vector<QTextBlock> Blocks;
  const int Last = std::max(Document.characterCount() - 1, 0);
  const QTextBlock End = Document.findBlock(std::clamp(To, 0, Last));
  for (QTextBlock Block = Document.findBlock(std::clamp(From, 0, Last)); Block.isValid(); Block = Block.next()) {
    if (QTextCursor(Block).currentTable() == nullptr) Blocks.push_back(Block);
    if (Block == End) break;
  }
  return space_as_printed(Document, Blocks, Run);
}

}  // namespace qz::print_layout

