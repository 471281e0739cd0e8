// The editor's printed page: page metrics, body font and zoom; the pagination that the text
// layout itself does once it is given the sheet geometry; the desk, sheets and page labels; the
// header and footer strips with their hover and double-click.
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/section_writing.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "services/document/stored_html.h"

#include "core/background_task.h"
#include "core/guarded.h"
#include "models/proposal.h"
#include "services/document/clone.h"
#include "services/document/edit_block.h"
#include "services/visuals/document_visuals.h"
#include "services/document/print_layout.h"
#include "services/document/text_layout_options.h"
#include "utils/numbers.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

namespace qz {

using namespace editor;

namespace {

QString u8(const char* Text) { return QString::fromUtf8(Text); }

// The root frame's margin style in the HTML Qt writes, up to the end of the style attribute.
const QRegularExpression& root_table_style_pattern() {
  static const QRegularExpression Pattern = regex::make(QStringLiteral("-qt-table-type: root;[^\"]*"));
  return Pattern;
}

int words_in(const QString& Text) { return int(text::split(text::strip(Text)).size()); }

int ceil_div(int Value, int Divisor) { return (Value + Divisor - 1) / Divisor; }

}  // namespace

// ---- Page metrics, body font and zoom ---------------------------------------------------------

void ProposalEditor::set_body_font(const QString& FontFamily, double PointSize) {
  QFont Font(FontFamily);
  Font.setPointSizeF(PointSize);
  // Another body type sets every line anew, which the document tells the page rules nothing of:
  // the next pass is one over the whole text, or the pages would keep the old type's breaks.
  if (document()->defaultFont() != Font) {
    page_rules_.forget_pass();
    kept_layout_ = {-1, 0.0};
  }
  // The widget hands its own font to the document whenever its font changes, so both carry it.
  setFont(Font);
  document()->setDefaultFont(Font);
  is_page_layout_due_ = true;
}

void ProposalEditor::set_spaced_as_printed(bool IsSpaced) {
  if (IsSpaced == is_spaced_as_printed_) return;
  is_spaced_as_printed_ = IsSpaced;
  // The next pass spaces the blocks, however recent the last one.
  kept_layout_ = {-1, 0.0};
  is_page_layout_due_ = true;
}

void ProposalEditor::space_written(QTextCursor& Cursor, int Start, int End) {
  section_writing::space_written(*document(), writing_rules(), Cursor, Start, End);
}

void ProposalEditor::set_page_metrics(double PageWidthCm, double PageHeightCm, double TopMarginCm,
                                      double BottomMarginCm, double HeaderFooterCm, std::optional<double> HeaderCm) {
  page_width_cm_ = PageWidthCm;
  page_height_cm_ = PageHeightCm;
  margin_top_cm_ = TopMarginCm;
  margin_bottom_cm_ = BottomMarginCm;
  header_strip_cm_ = HeaderCm.value_or(HeaderFooterCm / 2);
  footer_strip_cm_ = std::max(HeaderFooterCm - header_strip_cm_, 0.0);
  is_page_view_active_ = true;
  is_page_layout_due_ = true;
  // Another paper may need another zoom to fit the pane.
  if (!fit_zoom_to_pane(true)) apply_page_layout();
}

void ProposalEditor::apply_document_margins_cm(double TopCm, double BottomCm, double LeftCm, double RightCm) {
  margin_top_cm_ = TopCm;
  margin_bottom_cm_ = BottomCm;
  margin_left_cm_ = LeftCm;
  margin_right_cm_ = RightCm;
  is_page_layout_due_ = true;
  apply_page_layout();
}

double ProposalEditor::px_per_cm() const { return DOCUMENT_PX_PER_CM * zoom_; }

double ProposalEditor::gap_px() const { return PAGE_GAP_PX * zoom_; }

int ProposalEditor::zoom_percent() const { return int(numbers::round_to_int(zoom_ * 100)); }

int ProposalEditor::set_zoom_percent(double Percent) {
  const int Clamped = int(std::clamp<long long>(numbers::round_to_int(Percent), ZOOM_MIN_PERCENT, ZOOM_MAX_PERCENT));
  chosen_zoom_percent_ = Clamped;
  return show_zoom_percent(Clamped);
}

void ProposalEditor::set_zoom_fits_pane(bool IsOn) {
  is_zoom_fitting_pane_ = IsOn;
  fit_zoom_to_pane(true);
}

int ProposalEditor::pane_width() const {
  const QMargins Insets = viewportMargins();
  return viewport()->width() + Insets.left() + Insets.right();
}

bool ProposalEditor::fit_zoom_to_pane(bool Always) {
  // A hidden editor has no pane anyone sees; its size is not the one it will be shown at.
  if (!is_zoom_fitting_pane_ || !is_page_view_active_ || !isVisible()) return false;
  const int Pane = pane_width();
  if (Pane <= 0 || (!Always && Pane == fitted_pane_width_)) return false;
  fitted_pane_width_ = Pane;
  const double SheetAt100 = std::max(page_width_cm_ * DOCUMENT_PX_PER_CM, 1.0);
  // The largest whole percent whose sheet is no wider than the pane.
  const int Fitting = int(std::floor(Pane * 100.0 / SheetAt100));
  const int Shown = std::clamp(std::min(chosen_zoom_percent_, Fitting), ZOOM_MIN_PERCENT, ZOOM_MAX_PERCENT);
  if (Shown == zoom_percent()) return false;
  show_zoom_percent(Shown);
  return true;
}

int ProposalEditor::show_zoom_percent(int Clamped) {
  if (Clamped == zoom_percent()) return Clamped;
  // Only the picture scales: a layout measured at another resolution rounds its line heights and
  // glyph widths otherwise, and its lines and pages would break elsewhere than the printed ones.
  zoom_ = Clamped / 100.0;
  apply_page_layout();
  if (zoom_ == 1.0) {
    caret_timer_->stop();
  } else {
    is_caret_on_ = true;
    caret_timer_->start(std::max(QApplication::cursorFlashTime() / 2, 1));
  }
  viewport()->update();
  QTimer::singleShot(0, this, [this] { guarded(QStringLiteral("showing the caret after a zoom"), [this] { ensureCursorVisible(); }); });
  Q_EMIT ZoomChanged(Clamped);
  return Clamped;
}

void ProposalEditor::wheelEvent(QWheelEvent* Event) {
  if ((Event->modifiers() & Qt::ControlModifier) == 0) {
    QTextEdit::wheelEvent(Event);
    return;
  }
  // Every event with Control held is one zoom step, whatever its size; the base class's own
  // Control + wheel (a larger default font, which moves line and page breaks) never runs.
  guarded(QStringLiteral("zooming with the wheel"), [&] {
    const int Delta = Event->angleDelta().y();
    if (Delta != 0) set_zoom_percent(zoom_percent() + (Delta > 0 ? ZOOM_STEP_PERCENT : -ZOOM_STEP_PERCENT));
  });
  Event->accept();
}

// ---- Page layout and pagination ---------------------------------------------------------------

double ProposalEditor::sheet_width_px() const {
  // In page view a sheet is the printed sheet, so that its lines break where the printed lines
  // do: the desk shows beside a narrower sheet, and a wider one scrolls sideways.
  if (is_page_view_active_) return std::max(page_width_cm_ * px_per_cm(), MIN_PAGE_TEXT_WIDTH_PX);
  const double ViewportWidth = viewport()->width();
  if (ViewportWidth < MIN_PAGE_TEXT_WIDTH_PX) return std::max(page_width_cm_ * px_per_cm(), MIN_PAGE_TEXT_WIDTH_PX);
  return ViewportWidth * zoom_;
}

double ProposalEditor::sheet_width_at_100_px() const {
  if (is_page_view_active_) return std::max(page_width_cm_ * DOCUMENT_PX_PER_CM, MIN_PAGE_TEXT_WIDTH_PX);
  const double ViewportWidth = viewport()->width();
  if (ViewportWidth < MIN_PAGE_TEXT_WIDTH_PX) {
    return std::max(page_width_cm_ * DOCUMENT_PX_PER_CM, MIN_PAGE_TEXT_WIDTH_PX);
  }
  return ViewportWidth;
}

ProposalEditor::Margins ProposalEditor::root_margins_px(double PxPerCm, double SheetWidthPx) const {
  const double PageHeightPx = std::max(page_height_cm_ * PxPerCm, 1.0);
  double Top = (margin_top_cm_ + header_strip_cm_) * PxPerCm;
  double Bottom = (margin_bottom_cm_ + footer_strip_cm_) * PxPerCm;
  double Left = margin_left_cm_ * PxPerCm;
  double Right = margin_right_cm_ * PxPerCm;
  // Both margins of a pair lose the same fraction of themselves, so the least text area remains.
  const double Overflow = Top + Bottom + MIN_PAGE_CONTENT_HEIGHT_PX - PageHeightPx;
  if (Overflow > 0) {
    const double Shrink = std::min(Overflow / std::max(Top + Bottom, 1.0), 1.0);
    Top -= Top * Shrink;
    Bottom -= Bottom * Shrink;
  }
  const double SideOverflow = Left + Right + MIN_PAGE_TEXT_WIDTH_PX - SheetWidthPx;
  if (SideOverflow > 0) {
    const double SideShrink = std::min(SideOverflow / std::max(Left + Right, 1.0), 1.0);
    Left -= Left * SideShrink;
    Right -= Right * SideShrink;
  }
  const double Gap = is_page_view_active_ ? PAGE_GAP_PX * PxPerCm / DOCUMENT_PX_PER_CM : 0.0;
  return {Top, Bottom + Gap, Left, Right};
}

void ProposalEditor::sync_page_insets() {
  // In page view a sheet narrower than the pane stands in its middle: the viewport starts at the
  // sheet's left edge, with the desk painted in the inset to its left (paint_desk_beside_sheets)
  // and, inside the viewport, to its right. A pane narrower than the sheet scrolls it sideways.
  int Left = 0;
  if (is_page_view_active_) {
    const QMargins Now = viewportMargins();
    const int Pane = viewport()->width() + Now.left() + Now.right();
    Left = std::max(0, int(std::lround((Pane - sheet_width_px()) / 2)));
  }
  if (viewportMargins() != QMargins(Left, 0, 0, 0)) setViewportMargins(Left, 0, 0, 0);
}

bool ProposalEditor::event(QEvent* Event) {
  const bool IsHandled = QTextEdit::event(Event);
  // The editor's own paint covers what lies outside the viewport: its frame and the inset.
  if (Event->type() == QEvent::Paint)
    guarded(QStringLiteral("painting the desk beside the sheets"), [this] { paint_desk_beside_sheets(); });
  // Shown again at a size it was given while hidden.
  if (Event->type() == QEvent::Show)
    guarded(QStringLiteral("fitting the zoom to the pane on show"), [this] { fit_zoom_to_pane(); });
  return IsHandled;
}

void ProposalEditor::paint_desk_beside_sheets() {
  const int Left = viewportMargins().left();
  if (Left <= 0) return;
  const QRect Viewport = viewport()->geometry();
  QPainter Painter(this);
  Painter.fillRect(QRect(Viewport.left() - Left, Viewport.top(), Left, Viewport.height()), QColor(PAGE_DESK_COLOR()));
}

void ProposalEditor::apply_page_layout() {
  // A re-entrant call (a resize caused by the layout itself) is dropped, not queued.
  if (is_applying_page_layout_) return;
  ScopedFlag Applying(is_applying_page_layout_);
  apply_page_layout_now();
}

void ProposalEditor::apply_page_layout_now() {
  sync_page_insets();
  // A chart drawn wider than a narrow sheet's text column is shown scaled down, not sticking out.
  document_visuals::fit_pictures_to_text_width(*document());
  // The document is laid out as at 100 % whatever the zoom, which only scales the painting.
  const double LayoutWidthPx = sheet_width_at_100_px();
  const double LayoutHeightPx = std::max(page_height_cm_ * DOCUMENT_PX_PER_CM, 1.0);
  const bool IsMarginChanged = store_root_margins(root_margins_px(DOCUMENT_PX_PER_CM, LayoutWidthPx));
  if (!is_page_view_active_) return;
  page_width_px_ = LayoutWidthPx * zoom_;
  page_height_px_ = LayoutHeightPx * zoom_;
  page_pitch_px_ = (LayoutHeightPx + PAGE_GAP_PX) * zoom_;
  layout_pitch_px_ = LayoutHeightPx + PAGE_GAP_PX;
  const QSizeF Page(LayoutWidthPx, layout_pitch_px_);
  // Each of the wrap settings lays the whole document out again, even when it is given what it
  // has: a pane resized, or a zoom, leaves the laid-out page as it is, and then only the scroll
  // range and the painting follow.
  if (std::exchange(is_page_layout_due_, false) || IsMarginChanged || lineWrapMode() != QTextEdit::FixedPixelWidth || lineWrapColumnOrWidth() != int(LayoutWidthPx) ||
      document()->pageSize() != Page) {
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setLineWrapColumnOrWidth(int(LayoutWidthPx));
    // Last: the two wrap settings reset the page size to an unpaginated one.
    document()->setPageSize(Page);
    recompute_page_breaks();
  } else {
    extend_scroll_range_to_last_page(verticalScrollBar()->minimum(), verticalScrollBar()->maximum());
    viewport()->update();
  }
  fit_horizontal_range(horizontalScrollBar()->minimum(), horizontalScrollBar()->maximum());
}

bool ProposalEditor::store_root_margins(const Margins& Values) {
  QTextFrame* Root = document()->rootFrame();
  QTextFrameFormat Format = Root->frameFormat();
  if (Format.topMargin() == Values.Top && Format.bottomMargin() == Values.Bottom &&
      Format.leftMargin() == Values.Left && Format.rightMargin() == Values.Right) {
    return false;
  }
  Format.setLeftMargin(Values.Left);
  Format.setRightMargin(Values.Right);
  Format.setTopMargin(Values.Top);
  Format.setBottomMargin(Values.Bottom);
  change_outside_history([&](QTextCursor&) { Root->setFrameFormat(Format); });
  return true;
}

void ProposalEditor::clear() {
  Q_EMIT ContentReplacing();
  const QTextFrameFormat Page = document()->rootFrame()->frameFormat();
  QTextEdit::clear();
  store_root_margins({Page.topMargin(), Page.bottomMargin(), Page.leftMargin(), Page.rightMargin()});
}

void ProposalEditor::setHtml(const QString& Html) {
  Q_EMIT ContentReplacing();
  QTextEdit::setHtml(Html);
}

bool ProposalEditor::new_section_starts_page(int Position, const QSizeF& PageContentSize) {
  return page_break_clone_.should_start_new_page(*document(), Position, PageContentSize);
}

void ProposalEditor::prepare_new_section_page_break(const QSizeF& PageContentSize) {
  page_break_clone_.prepare(*document(), PageContentSize);
}

void ProposalEditor::recompute_page_breaks() {
  // A pass still waiting for a pause would read these same pages again.
  page_break_timer_->stop();
  if (is_page_view_active_) {
    lay_out_pages();
    // The layout, given a page size, has already placed forced breaks and blocks too tall to
    // share a page. The sheets end with the one the last line stands on: the room its line height
    // leaves below it, past the foot, is no sheet of its own.
    page_count_ = print_layout::sheet_count(*document(), print_layout::SheetEnd::LastLine);
    sheets_shown_ = print_layout::sheet_count(*document(), print_layout::SheetEnd::LastLaidLine);
    extend_scroll_range_to_last_page(verticalScrollBar()->minimum(), verticalScrollBar()->maximum());
  }
  viewport()->update();
  Q_EMIT PagesChanged();
}

void ProposalEditor::lay_out_pages() {
  const std::pair<int, double> Layout{document()->revision(), document()->pageSize().height()};
  if (is_keeping_with_next_) return;
  if (const std::optional<double> Adopted = std::exchange(adopted_height_, std::nullopt);
      Adopted && std::abs(document()->documentLayout()->documentSize().height() - *Adopted) > 0.5) {
    page_rules_.forget_pass();
    kept_layout_ = {-1, 0.0};
  }
  if (Layout == kept_layout_) return;
  ScopedFlag Keeping(is_keeping_with_next_);
  // A failure leaves the pages as the layout broke them; the pass is tried again after an edit.
  try {
    const auto Run = [this](const std::function<void(QTextCursor&)>& Change) { change_outside_history(Change); };
    // Heading sizes first: they move the lines and pages the page rules measure.
    // Each of these follows from a block's own text and format, the spacing from the cover's end
    // too: only the blocks changed since the last pass are looked at again, unless the cover ends
    // elsewhere now or the spacing was just switched on.
    QTextDocument& Document = *document();
    // The text layout lays a new text out a share at a time. A format change made before it is
    // through lays out only the stretch it changed: the blocks past it that the layout had not
    // reached yet are then taken as laid out, with no lines, and a table's rows spaced that way
    // leave the text after the table without height and the pages short. The pass measures the
    // whole text anyway, so the layout is taken to its end first.
    Document.pageCount();
    std::pair<int, int> Range = page_rules_.pending_range(Document);
    if (kept_layout_.first < 0) Range = {0, Document.characterCount()};
    const auto [From, To] = Range;
    if (From != FirstChangeWatch::NO_CHANGE) {
      print_layout::size_headings_as_printed(Document, From, To, Run);
      section_writing::lay_labels_without_height(Document, From, To, Run);
      if (is_spaced_as_printed_) {
        const int CoverEnd = print_layout::cover_end_position(Document);
        if (From > 0 && CoverEnd == spaced_cover_end_) {
          print_layout::space_blocks_as_printed(Document, From, To, Run);
        } else {
          print_layout::space_blocks_as_printed(Document, Run);
        }
        spaced_cover_end_ = CoverEnd;
      }
    }
    page_rules_.lay_out_pages(Document, Run);
  } catch (...) {
    log_current_exception(QStringLiteral("ProposalEditor::lay_out_pages"));
  }
  kept_layout_ = {document()->revision(), document()->pageSize().height()};
}

namespace {

// The share of a turn the layout spread over turns takes: well below what a user notices, with
// room for the painting and the input of the same turn.
constexpr double TURN_AIM_MS = 40.0;
// The characters of the first share, before one is measured, and the bounds of any share.
constexpr int FIRST_TURN_CHARS = 20000;
constexpr int FEWEST_TURN_CHARS = 2000;
constexpr int MOST_TURN_CHARS = 400000;

}  // namespace

ProposalEditor::PagesApart ProposalEditor::pages_apart() const {
  return {document()->rootFrame()->frameFormat(), is_spaced_as_printed_};
}

ProposalEditor::PagesLaidOut ProposalEditor::lay_out_pages_apart(QTextDocument& Read, const PagesApart& Page) {
  // The sheet's margins, as the editor's own document carries them once Read's content is in.
  QTextFrameFormat Root = Read.rootFrame()->frameFormat();
  for (const int Margin : {int(QTextFormat::FrameMargin), int(QTextFormat::FrameTopMargin),
                           int(QTextFormat::FrameBottomMargin), int(QTextFormat::FrameLeftMargin),
                           int(QTextFormat::FrameRightMargin)}) {
    if (Page.Page.hasProperty(Margin))
      Root.setProperty(Margin, Page.Page.property(Margin));
    else
      Root.clearProperty(Margin);
  }
  Read.rootFrame()->setFrameFormat(Root);
  document_visuals::fit_pictures_to_text_width(Read);
  background::throw_if_cancel_requested();
  // As lay_out_pages does on the editor's document, in the same order.
  print_layout::size_headings_as_printed(Read);
  section_writing::lay_labels_without_height(Read);
  if (Page.IsSpacedAsPrinted) print_layout::space_blocks_as_printed(Read);
  // Read may hold a layout made before these changes: laid out again only where they touched it,
  // the pass measured the text as the old formats had placed it and set breaks that a layout
  // made anew, as the editor's pass measures, does not take. The pass measures a layout made anew.
  Read.markContentsDirty(0, Read.characterCount());
  background::throw_if_cancel_requested();
  // The pass lays the document out itself, after it has given the tables their header rows (a
  // layout made before that would be thrown away); a stop asked meanwhile is heard before each of
  // its changes, so between its layouts.
  const print_layout::FormatChangeRunner Run = [&Read](const std::function<void(QTextCursor&)>& Change) {
    background::throw_if_cancel_requested();
    QTextCursor Cursor(&Read);
    const EditBlockGuard Guard(Cursor);
    Change(Cursor);
  };
  PagesLaidOut Pages;
  Pages.PageSize = Read.pageSize();
  // Both rules the editor's own pass runs, the rows of the tables kept whole too.
  print_layout::lay_out_pages_and_rows(Read, Run, 0, &Pages.Pass);
  Pages.Height = Read.documentLayout()->documentSize().height();
  // The tables the pass laid out alone live on this thread and are not wanted elsewhere.
  Pages.Pass.Tables.reset();
  // Without a page nothing is laid out again once the lines are dropped.
  Read.setPageSize(QSizeF(0, 0));
  Read.markContentsDirty(0, Read.characterCount());
  return Pages;
}

bool ProposalEditor::adopt_pages_laid_out_apart(const QTextDocument& Read, PagesLaidOut Pages) {
  QTextDocument& Own = *document();
  // The same lines and pages only on the same geometry: a page set-up changed while Read was laid
  // out, or another default font or text option, and the whole is laid out again here.
  if (Own.pageSize() != Pages.PageSize || Own.documentMargin() != Read.documentMargin() ||
      Own.useDesignMetrics() != Read.useDesignMetrics() || !(TextLayoutOptions::of(Own) == TextLayoutOptions::of(Read)))
    return false;
  document_visuals::fit_pictures_to_text_width(Own);
  page_rules_.adopt_pass(Own, std::move(Pages.Pass));
  adopted_height_ = Pages.Height;
  kept_layout_ = {Own.revision(), Own.pageSize().height()};
  return true;
}

void ProposalEditor::lay_out_in_turns(std::function<void()> Done) {
  stop_laying_out_in_turns();
  turns_done_ = std::move(Done);
  turns_reached_ = 0;
  turn_chars_ = FIRST_TURN_CHARS;
  // Not straight after the turn that asked for it (the one that put a whole document in): the
  // window system's input that came meanwhile is read first.
  turn_timer_->start(proposal_maker_screen::INPUT_FIRST_MS);
}

void ProposalEditor::stop_laying_out_in_turns() {
  turn_timer_->stop();
  if (!std::exchange(turns_done_, {})) return;
  end_layout_in_turns();
}

void ProposalEditor::end_layout_in_turns() {
  if (std::exchange(is_page_pass_owed_, false)) page_break_timer_->start(PAGE_BREAK_RECOMPUTE_MS);
  if (std::exchange(is_placeholder_refresh_owed_, false)) placeholder_timer_->start(PLACEHOLDER_REFRESH_MS);
  Q_EMIT LayoutInTurnsEnded();
}

void ProposalEditor::lay_out_next_turn() {
  if (!turns_done_) return;
  QTextDocument& Own = *document();
  const int End = std::max(Own.characterCount() - 1, 0);
  const int To = std::min(turns_reached_ + turn_chars_, End);
  QElapsedTimer Clock;
  Clock.start();
  // Reading a block's place lays the document out up to that block, from where the layout stands.
  const QTextBlock Block = To >= End ? Own.lastBlock() : Own.findBlock(To);
  const QRectF Place = Own.documentLayout()->blockBoundingRect(Block);
  const double Took = double(Clock.nsecsElapsed()) / 1e6;
  turns_reached_ = To;
  if (To >= End) {
    const std::function<void()> Done = std::exchange(turns_done_, {});
    // What waited is asked for before Done, whose own pass (the hand-over's) then stands for it.
    end_layout_in_turns();
    Done();
    return;
  }
  // The next share takes about the aim, at the pace this one went.
  const double Scale = Took > 0.5 ? TURN_AIM_MS / Took : 4.0;
  turn_chars_ = std::clamp(int(turn_chars_ * std::min(Scale, 4.0)), FEWEST_TURN_CHARS, MOST_TURN_CHARS);
  // The sheets follow the text laid out so far.
  if (is_page_view_active_ && layout_pitch_px_ > 0 && QTextCursor(Block).currentFrame() == Own.rootFrame()) {
    page_count_ = std::max(page_count_, int(std::ceil(Place.bottom() / layout_pitch_px_)));
    extend_scroll_range_to_last_page(verticalScrollBar()->minimum(), verticalScrollBar()->maximum());
    viewport()->update();
  }
  turn_timer_->start(0);
}

void ProposalEditor::extend_scroll_range_to_last_page(int Minimum, int Maximum) {
  if (is_extending_scroll_range_ || !is_page_view_active_) return;
  // The toolkit's range ends where the text ends; the bottom of the last sheet must be reachable.
  // The scroll offsets are the document's coordinates, of which the viewport shows its height
  // divided by the zoom.
  const int RequiredMaximum = int(sheets_shown() * layout_pitch_px_ - viewport()->height() / zoom_);
  if (RequiredMaximum <= Maximum) return;
  ScopedFlag Extending(is_extending_scroll_range_);
  verticalScrollBar()->setRange(Minimum, RequiredMaximum);
}

void ProposalEditor::fit_horizontal_range(int Minimum, int Maximum) {
  if (is_fitting_horizontal_range_ || !is_page_view_active_ || zoom_ == 1.0) return;
  // The sheet scrolls sideways as far as it is wider than the pane at the zoom, and not at all
  // when the pane shows all of it.
  const int RequiredMaximum = std::max(int(std::ceil(sheet_width_at_100_px() - viewport()->width() / zoom_)), 0);
  if (RequiredMaximum == Maximum && Minimum == 0) return;
  ScopedFlag Fitting(is_fitting_horizontal_range_);
  horizontalScrollBar()->setRange(0, RequiredMaximum);
  horizontalScrollBar()->setPageStep(std::max(int(viewport()->width() / zoom_), 1));
}

QRectF ProposalEditor::sheet_rect(int PageIndex) const {
  const double Width = page_width_px_ > 0 ? page_width_px_ : double(viewport()->width());
  return {-horizontalScrollBar()->value() * zoom_, PageIndex * page_pitch_px_ - verticalScrollBar()->value() * zoom_,
          Width, page_height_px_};
}

QRect ProposalEditor::cursorRect(const QTextCursor& Cursor) const {
  const QRect Rect = QTextEdit::cursorRect(Cursor);
  if (zoom_ == 1.0 || Cursor.isNull()) return Rect;
  return QRectF(Rect.x() * zoom_, Rect.y() * zoom_, Rect.width() * zoom_, Rect.height() * zoom_).toAlignedRect();
}

QTextCursor ProposalEditor::cursorForPosition(const QPoint& ViewportPoint) const {
  if (zoom_ == 1.0) return QTextEdit::cursorForPosition(ViewportPoint);
  const QPointF At = unzoomed(ViewportPoint) + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
  QTextCursor Cursor(document());
  Cursor.setPosition(std::max(document()->documentLayout()->hitTest(At, Qt::FuzzyHit), 0));
  return Cursor;
}

void ProposalEditor::ensureCursorVisible() {
  if (zoom_ == 1.0) {
    QTextEdit::ensureCursorVisible();
    return;
  }
  // The caret's rectangle in the document's coordinates, and the part of them the viewport shows.
  const QRect Caret = QTextEdit::cursorRect(textCursor());
  QScrollBar* Vertical = verticalScrollBar();
  QScrollBar* Horizontal = horizontalScrollBar();
  const int Top = Caret.top() + Vertical->value();
  const int Bottom = Caret.bottom() + Vertical->value();
  const int Shown = int(viewport()->height() / zoom_);
  if (Top < Vertical->value()) {
    Vertical->setValue(Top);
  } else if (Bottom > Vertical->value() + Shown) {
    Vertical->setValue(Bottom - Shown + 1);
  }
  const int Left = Caret.left() + Horizontal->value();
  const int Wide = int(viewport()->width() / zoom_);
  if (Left < Horizontal->value()) {
    Horizontal->setValue(Left);
  } else if (Left + Caret.width() > Horizontal->value() + Wide) {
    Horizontal->setValue(Left + Caret.width() - Wide + 1);
  }
}

void ProposalEditor::paint_zoomed_text(const QRect& Region) {
  QPainter Painter(viewport());
  const QPointF Offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
  Painter.scale(zoom_, zoom_);
  Painter.translate(-Offset);
  QAbstractTextDocumentLayout::PaintContext Context;
  Context.palette = palette();
  Context.clip = QRectF(unzoomed(Region.topLeft()) + Offset, unzoomed(Region.bottomRight() + QPoint(1, 1)) + Offset);
  Painter.setClipRect(Context.clip);
  if (is_caret_on_ && hasFocus() && !isReadOnly()) Context.cursorPosition = textCursor().position();
  // The writer's own marks first, the selection over them, as QTextEdit paints them.
  for (const QTextEdit::ExtraSelection& Extra : extraSelections()) Context.selections.push_back({Extra.cursor, Extra.format});
  if (textCursor().hasSelection()) {
    QTextCharFormat Selected;
    Selected.setBackground(palette().brush(QPalette::Highlight));
    Selected.setForeground(palette().brush(QPalette::HighlightedText));
    Context.selections.push_back({textCursor(), Selected});
  }
  document()->documentLayout()->draw(&Painter, Context);
}

void ProposalEditor::scrollContentsBy(int Dx, int Dy) {
  guarded(QStringLiteral("scrolling the editor"), [&] {
    // A scroll of the document's coordinates moves the zoomed picture by other amounts.
    if (zoom_ == 1.0) {
      QTextEdit::scrollContentsBy(Dx, Dy);
      return;
    }
    viewport()->update();
  });
}

void ProposalEditor::forward_mouse(QMouseEvent* Event, const std::function<void(QMouseEvent*)>& Base) {
  if (zoom_ == 1.0) {
    Base(Event);
    return;
  }
  QMouseEvent Unzoomed(Event->type(), unzoomed(Event->position()), Event->scenePosition(), Event->globalPosition(),
                       Event->button(), Event->buttons(), Event->modifiers(), Event->pointingDevice());
  Unzoomed.setTimestamp(Event->timestamp());
  Base(&Unzoomed);
  Event->setAccepted(Unzoomed.isAccepted());
}

void ProposalEditor::mousePressEvent(QMouseEvent* Event) {
  guarded(QStringLiteral("pressing a mouse button in the editor"),
          [&] { forward_mouse(Event, [this](QMouseEvent* E) { QTextEdit::mousePressEvent(E); }); });
}

void ProposalEditor::mouseReleaseEvent(QMouseEvent* Event) {
  guarded(QStringLiteral("releasing a mouse button in the editor"),
          [&] { forward_mouse(Event, [this](QMouseEvent* E) { QTextEdit::mouseReleaseEvent(E); }); });
}

// A drag over the zoomed sheet goes to the text at 100 %: the same drag at the unzoomed point,
// whose answer is handed back. True when the drag was zoomed.
template <class DragEvent>
bool ProposalEditor::forward_drag(DragEvent* Event, const std::type_identity_t<std::function<void(DragEvent*)>>& Base) {
  if (zoom_ == 1.0) {
    Base(Event);
    return false;
  }
  DragEvent Unzoomed(unzoomed(Event->position()).toPoint(), Event->possibleActions(), Event->mimeData(),
                     Event->buttons(), Event->modifiers());
  Base(&Unzoomed);
  Event->setDropAction(Unzoomed.dropAction());
  Event->setAccepted(Unzoomed.isAccepted());
  return true;
}

void ProposalEditor::dragEnterEvent(QDragEnterEvent* Event) {
  guarded(QStringLiteral("a drag entering the editor"),
          [&] { forward_drag(Event, [this](QDragEnterEvent* E) { QTextEdit::dragEnterEvent(E); }); });
}

void ProposalEditor::dragMoveEvent(QDragMoveEvent* Event) {
  guarded(QStringLiteral("a drag over the editor"), [&] {
    if (forward_drag(Event, [this](QDragMoveEvent* E) { QTextEdit::dragMoveEvent(E); })) viewport()->update();
  });
}

void ProposalEditor::dropEvent(QDropEvent* Event) {
  guarded(QStringLiteral("a drop on the editor"), [&] {
    if (zoom_ == 1.0) {
      QTextEdit::dropEvent(Event);
      return;
    }
    QDropEvent Unzoomed(unzoomed(Event->position()), Event->possibleActions(), Event->mimeData(), Event->buttons(),
                        Event->modifiers());
    QTextEdit::dropEvent(&Unzoomed);
    Event->setDropAction(Unzoomed.dropAction());
    Event->setAccepted(Unzoomed.isAccepted());
  });
}

QVariant ProposalEditor::inputMethodQuery(Qt::InputMethodQuery Query) const {
  return guarded(QStringLiteral("answering the input method"), [&] {
           const QVariant Answer = QTextEdit::inputMethodQuery(Query);
           if (zoom_ == 1.0 || (Query != Qt::ImCursorRectangle && Query != Qt::ImAnchorRectangle)) return Answer;
           const QRectF Rect = Answer.toRectF();
           return QVariant(QRectF(Rect.topLeft() * zoom_, Rect.size() * zoom_));
         })
      .value_or(QVariant());
}

void ProposalEditor::resizeEvent(QResizeEvent* Event) {
  // The sheet is fitted to the new pane and centred in it first, at the zoom it is shown at
  // there: the base class lays the whole document out again when it finds the viewport narrowed
  // by the inset of a sheet that no longer fits.
  bool IsZoomFitted = false;
  if (is_page_view_active_ && !is_applying_page_layout_)
    guarded(QStringLiteral("centring the sheet after a resize"), [&] {
      IsZoomFitted = fit_zoom_to_pane();
      sync_page_insets();
    });
  QTextEdit::resizeEvent(Event);
  if (is_applying_page_layout_) return;
  guarded(QStringLiteral("laying out the pages after a resize"), [&] {
    if (is_page_view_active_) {
      if (!IsZoomFitted) apply_page_layout();
    } else {
      sync_page_insets();
      page_break_timer_->start(PAGE_BREAK_RECOMPUTE_MS);
    }
  });
}

QString ProposalEditor::toHtml() const { return html_maker()(); }

std::function<QString()> ProposalEditor::html_maker() const {
  // The root frame's margins as at 100 % zoom, read now: the editor may have moved on by the
  // time the HTML is made.
  std::optional<QString> RootStyle;
  if (zoom_ != 1.0) {
    const Margins At100 = root_margins_px(DOCUMENT_PX_PER_CM, sheet_width_at_100_px());
    RootStyle = u8("-qt-table-type: root; margin-top:") + numbers::format_g(At100.Top, 6) + u8("px; margin-bottom:") +
                numbers::format_g(At100.Bottom, 6) + u8("px; margin-left:") + numbers::format_g(At100.Left, 6) +
                u8("px; margin-right:") + numbers::format_g(At100.Right, 6) + u8("px;");
  }
  const auto with_root_style = [RootStyle](const QString& Html) {
    return RootStyle ? regex::replace(root_table_style_pattern(), Html, *RootStyle, 1) : Html;
  };
  // The breaks that keep headings with their text, and the header rows tables repeat, are the
  // layout's, not the writer's: stored they would stay where this layout needed them. They come off a copy taken now, which belongs
  // to no thread, so that the HTML can be made on a worker. The copy leaves the layout where it
  // stands: a text still being laid out in turns is not laid out to its end for a save.
  if (print_layout::has_computed_layout(*document())) {
    std::shared_ptr<QTextDocument> Copy(document_clone::clone_for_html(*document()));
    Copy->moveToThread(nullptr);
    return [Copy = std::move(Copy), with_root_style] {
      print_layout::clear_computed_layout(*Copy);
      return with_root_style(stored_html::write(*Copy));
    };
  }
  return [Html = with_root_style(stored_html::write(*document()))] { return Html; };
}

int ProposalEditor::word_count() const { return words_in(document()->toPlainText()); }

int ProposalEditor::page_of_block(const QTextBlock& Block) const {
  if (!Block.isValid()) return 1;
  if (is_page_view_active_ && layout_pitch_px_ > 0) {
    const double Top = print_layout::first_line_top(*document(), Block);
    return std::max(1, print_layout::page_index_at(Top, layout_pitch_px_) + 1);
  }
  const int Before = words_in(document()->toPlainText().left(Block.position()));
  return std::max(1, ceil_div(Before, WORDS_PER_PAGE_ESTIMATE));
}

std::pair<int, int> ProposalEditor::page_position() const {
  const QTextCursor Caret = textCursor();
  if (is_page_view_active_ && layout_pitch_px_ > 0) {
    const int Total = std::max(page_count_, 1);
    const double Top = print_layout::first_line_top(*document(), Caret.block());
    return {std::min(print_layout::page_index_at(Top, layout_pitch_px_) + 1, Total), Total};
  }
  const QString Plain = document()->toPlainText();
  const int Total = std::max(1, ceil_div(words_in(Plain), WORDS_PER_PAGE_ESTIMATE));
  const int Before = words_in(Plain.left(Caret.position()));
  return {std::min(Total, std::max(1, ceil_div(Before, WORDS_PER_PAGE_ESTIMATE))), Total};
}

// ---- Desk, sheets and page labels -------------------------------------------------------------

void ProposalEditor::paintEvent(QPaintEvent* Event) {
  guarded(QStringLiteral("painting the desk and the sheets"), [this] { paint_desk_and_sheets(); });
  if (zoom_ == 1.0) {
    QTextEdit::paintEvent(Event);
  } else {
    guarded(QStringLiteral("painting the zoomed text"), [&] { paint_zoomed_text(Event->rect()); });
  }
  guarded(QStringLiteral("painting the header and footer strips"), [this] { paint_header_footer_strips(); });
  guarded(QStringLiteral("painting the page labels"), [this] { paint_page_labels(); });
}

void ProposalEditor::paint_desk_and_sheets() {
  QPainter Painter(viewport());
  const QRectF Whole = viewport()->rect();
  if (!is_page_view_active_ || page_pitch_px_ <= 0) {
    // Without page metrics the editor is one endless white page.
    Painter.fillRect(Whole, QColor(PAGE_SHEET_COLOR()));
    return;
  }
  Painter.fillRect(Whole, QColor(PAGE_DESK_COLOR()));
  const double ViewportHeight = viewport()->height();
  QColor Shadow(PAGE_SHEET_SHADOW_COLOR());
  for (int PageIndex = 0; PageIndex < sheets_shown(); ++PageIndex) {
    const QRectF Sheet = sheet_rect(PageIndex);
    if (Sheet.bottom() < 0 || Sheet.top() > ViewportHeight) continue;
    // Three lines under the sheet, the farthest and faintest first; none at the sides or top.
    for (int Depth = PAGE_SHEET_SHADOW_DEPTH_PX; Depth >= 1; --Depth) {
      Shadow.setAlpha(70 / Depth);
      Painter.fillRect(QRectF(Sheet.left(), Sheet.bottom() + Depth, Sheet.width(), 1.0), Shadow);
    }
    Painter.fillRect(Sheet, QColor(PAGE_SHEET_COLOR()));
    Painter.setPen(QPen(QColor(PAGE_SHEET_BORDER_COLOR()), 1));
    Painter.drawLine(Sheet.topLeft(), Sheet.topRight());
    Painter.drawLine(Sheet.bottomLeft(), Sheet.bottomRight());
    Painter.drawLine(Sheet.topLeft(), Sheet.bottomLeft());
    Painter.drawLine(Sheet.topRight(), Sheet.bottomRight());
  }
}

void ProposalEditor::paint_page_labels() {
  if (!is_page_view_active_ || page_count_ < 2) return;
  QPainter Painter(viewport());
  QFont LabelFont = font();
  LabelFont.setPixelSize(PAGE_LABEL_FONT_PX());
  Painter.setFont(LabelFont);
  Painter.setPen(QColor(PAGE_LABEL_COLOR()));
  const double ViewportHeight = viewport()->height();
  const double Gap = gap_px();
  for (int PageIndex = 1; PageIndex < page_count_; ++PageIndex) {
    const QRectF Sheet = sheet_rect(PageIndex);
    const QRectF Gutter(Sheet.left(), Sheet.top() - Gap, Sheet.width(), Gap);
    if (Gutter.bottom() < 0 || Gutter.top() > ViewportHeight) continue;
    // A cover is only ever the first sheet, so every labelled sheet has a number.
    const auto Label = display_page_number(PageIndex);
    if (!Label) continue;
    Painter.drawText(Gutter.adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter,
                     u8("Page ") + QString::number(Label->first) + u8(" of ") + QString::number(Label->second));
  }
}

int ProposalEditor::cover_page_count() {
  if (!is_page_view_active_) return 0;
  // While the layout is spread over turns, the pages laid out so far: the document's own count
  // would lay out the rest at once.
  if (std::max(is_laying_out_in_turns() ? page_count_ : document()->pageCount(), 1) < 2) return 0;
  const int Revision = document()->revision();
  if (cover_cache_.first != Revision) {
    // Any failure counts as no cover for this revision; the rule is tried again after an edit.
    int Count = 0;
    try {
      Count = print_layout::cover_page_count(*document());
    } catch (...) {
      log_current_exception(QStringLiteral("ProposalEditor::cover_page_count"));
      Count = 0;
    }
    cover_cache_ = {Revision, Count};
  }
  return cover_cache_.second;
}

std::optional<std::pair<int, int>> ProposalEditor::display_page_number(int PageIndex) {
  return print_layout::page_number_label(PageIndex, page_count_, cover_page_count());
}

// ---- Header and footer strips -----------------------------------------------------------------

std::pair<QRectF, QRectF> ProposalEditor::strip_rects(int PageIndex) const {
  const QRectF Sheet = sheet_rect(PageIndex);
  const double TopPx = (margin_top_cm_ + header_strip_cm_) * px_per_cm();
  const double BottomPx = (margin_bottom_cm_ + footer_strip_cm_) * px_per_cm();
  return {QRectF(Sheet.left(), Sheet.top(), Sheet.width(), TopPx),
          QRectF(Sheet.left(), Sheet.bottom() - BottomPx, Sheet.width(), BottomPx)};
}

QString ProposalEditor::strip_at(const QPoint& Position) const {
  if (!is_page_view_active_ || page_pitch_px_ <= 0 || !header_footer_source) return QString();
  const int PageIndex = int(std::floor((Position.y() + verticalScrollBar()->value() * zoom_) / page_pitch_px_));
  if (PageIndex < 0 || PageIndex >= page_count_) return QString();
  const auto [Header, Footer] = strip_rects(PageIndex);
  const QPointF Point(Position);
  if (Header.contains(Point)) return u8("header");
  if (Footer.contains(Point)) return u8("footer");
  return QString();
}

void ProposalEditor::paint_header_footer_strips() {
  if (!is_page_view_active_ || page_pitch_px_ <= 0 || !header_footer_source) return;
  // A source that fails counts as no proposal: nothing is painted, and only the first failure is
  // logged (this runs on every paint).
  std::optional<Proposal> Record;
  try {
    Record = header_footer_source();
  } catch (...) {
    static LogOnce Once;
    Once.log_current_exception(QStringLiteral("ProposalEditor::paint_header_footer_strips"));
    return;
  }
  if (!Record) return;

  QPainter Painter(viewport());
  QFont StripFont = font();
  StripFont.setPixelSize(
      std::max(9, int(numbers::round_to_int(print_layout::HEADER_FOOTER_POINT_SIZE * 96.0 / 72.0 * zoom_))));
  QFont PromptFont = StripFont;
  PromptFont.setItalic(STRIP_PROMPT_IS_ITALIC);
  Painter.setFont(StripFont);

  const double ViewportHeight = viewport()->height();
  const double Px = px_per_cm();
  const double LeftPx = margin_left_cm_ * Px;
  const double RightPx = margin_right_cm_ * Px;
  const double HeaderPx = header_strip_cm_ * Px;
  const double FooterPx = footer_strip_cm_ * Px;
  // Inset: narrowed to the text column.
  const auto inset = [&](const QRectF& Box) { return Box.adjusted(LeftPx, 0, -RightPx, 0); };
  const int AlignLeft = Qt::AlignLeft | Qt::AlignVCenter;
  const int AlignCentre = Qt::AlignHCenter | Qt::AlignVCenter;
  const int AlignRight = Qt::AlignRight | Qt::AlignVCenter;
  const QColor TextColour(STRIP_TEXT_COLOR());
  const QPen RulePen(QColor(STRIP_RULE_COLOR()), 1);
  const auto draw_prompt = [&](const QRectF& Box, const char* Prompt) {
    Painter.setPen(QColor(STRIP_PROMPT_COLOR()));
    Painter.setFont(PromptFont);
    Painter.drawText(inset(Box), AlignLeft, u8(Prompt));
    Painter.setFont(StripFont);
  };

  for (int PageIndex = 0; PageIndex < page_count_; ++PageIndex) {
    const QRectF Sheet = sheet_rect(PageIndex);
    if (Sheet.bottom() < 0 || Sheet.top() > ViewportHeight) continue;
    // A cover carries no header, footer, rule or prompt.
    const auto Label = display_page_number(PageIndex);
    if (!Label) continue;
    const auto [HeaderBand, FooterBand] = strip_rects(PageIndex);

    const auto [HeaderLeft, HeaderRight] = print_layout::header_strip_text(&*Record, Label->first, Label->second);
    if (HeaderPx > 0 && (!HeaderLeft.isEmpty() || !HeaderRight.isEmpty())) {
      const QRectF Box = inset(QRectF(Sheet.left(), HeaderBand.bottom() - HeaderPx, Sheet.width(), HeaderPx * 0.75));
      Painter.setPen(TextColour);
      Painter.drawText(Box, AlignLeft, HeaderLeft);
      if (!HeaderRight.isEmpty()) Painter.drawText(Box, AlignRight, HeaderRight);
      Painter.setPen(RulePen);
      const int Y = int(HeaderBand.bottom() - HeaderPx * 0.15);
      Painter.drawLine(int(Box.left()), Y, int(Box.right()), Y);
    } else if (!isReadOnly()) {
      draw_prompt(QRectF(Sheet.left(), HeaderBand.bottom() - STRIP_PROMPT_HEIGHT_PX, Sheet.width(), STRIP_PROMPT_HEIGHT_PX),
                  STRIP_PROMPT_HEADER);
    }

    const print_layout::FooterStripText Footer =
        print_layout::footer_strip_text(&*Record, Label->first, Label->second);
    if (FooterPx > 0 && (!Footer.Left.isEmpty() || !Footer.Centre.isEmpty() || !Footer.Right.isEmpty())) {
      const double Top = FooterBand.top();
      Painter.setPen(RulePen);
      const int Y = int(Top + FooterPx * 0.2);
      Painter.drawLine(int(Sheet.left() + LeftPx), Y, int(Sheet.right() - RightPx), Y);
      const QRectF Box = inset(QRectF(Sheet.left(), Top + FooterPx * 0.25, Sheet.width(), FooterPx * 0.75));
      Painter.setPen(TextColour);
      if (!Footer.Left.isEmpty()) Painter.drawText(Box, AlignLeft, Footer.Left);
      if (!Footer.Centre.isEmpty()) Painter.drawText(Box, AlignCentre, Footer.Centre);
      if (!Footer.Right.isEmpty()) Painter.drawText(Box, AlignRight, Footer.Right);
    } else if (!isReadOnly()) {
      draw_prompt(QRectF(Sheet.left(), FooterBand.top(), Sheet.width(), STRIP_PROMPT_HEIGHT_PX), STRIP_PROMPT_FOOTER);
    }
  }
}

bool ProposalEditor::handle_double_click(QMouseEvent* Event) {
  if (isReadOnly()) return false;
  const QPoint Point = Event->position().toPoint();
  if (!strip_at(Point).isEmpty()) {
    Event->accept();
    Q_EMIT HeaderFooterEditRequested();
    return true;
  }
  if (!visual_lookup_) return false;
  const std::optional<document_visuals::VisualHit> Hit = visual_lookup_(*document(), cursorForPosition(Point).position());
  if (!Hit) return false;
  Event->accept();
  Q_EMIT VisualEditRequested(Hit->Position, Hit->VisualId);
  return true;
}

void ProposalEditor::mouseDoubleClickEvent(QMouseEvent* Event) {
  const bool IsHandled =
      guarded(QStringLiteral("double-click in the editor"), [&] { return handle_double_click(Event); }).value_or(false);
  // Otherwise the ordinary word selection.
  if (!IsHandled)
    guarded(QStringLiteral("selecting a word in the editor"),
            [&] { forward_mouse(Event, [this](QMouseEvent* E) { QTextEdit::mouseDoubleClickEvent(E); }); });
}

void ProposalEditor::mouseMoveEvent(QMouseEvent* Event) {
  guarded(QStringLiteral("hovering over the editor"), [&] {
    const bool IsOnStrip = !strip_at(Event->position().toPoint()).isEmpty();
    if (IsOnStrip == is_over_strip_) return;
    is_over_strip_ = IsOnStrip;
    viewport()->setCursor(IsOnStrip ? Qt::PointingHandCursor : Qt::IBeamCursor);
    viewport()->setToolTip(IsOnStrip ? u8(STRIP_EDIT_TOOLTIP) : QString());
  });
  // Always: drag selection keeps working over the bands.
  guarded(QStringLiteral("dragging over the editor"),
          [&] { forward_mouse(Event, [this](QMouseEvent* E) { QTextEdit::mouseMoveEvent(E); }); });
}

}  // namespace qz
