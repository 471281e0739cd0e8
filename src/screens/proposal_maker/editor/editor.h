#pragma once

#include "core/flag_guard.h"
#include "screens/proposal_maker/editor/section_writing.h"
#include "services/budget/document.h"
#include "services/document/anchor_keys.h"
#include "services/visuals/document_visuals.h"
#include "services/document/print_layout_tracker.h"
#include "services/document/section_page_break.h"
#include "services/document/proposal_text_format.h"

#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextFormat>
#include <QTextFrameFormat>

#include <functional>
#include <type_traits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QMenu;
class QTextBlock;
class QTextImageFormat;
class QTimer;

namespace qz {
struct Proposal;
}

// The proposal editor: the proposal's rich-text document shown as printed sheets on a desk, at
// any zoom from 50 to 150 %, with header and footer strips, page labels, red placeholders, ghost
// completions and a floating toolbar of AI actions over a selection. Every write into the
// proposal by another part of the program goes through its editing operations, each one undo
// step. It stores nothing: the proposal maker saves what toHtml() returns.
namespace qz::editor {

// ---- Constants ----------------------------------------------------------------------------
// Colours are the theme tokens' values at first use; PAGE_LABEL_FONT_PX is the "small" text size
// at first use, so a later change of the size tier does not reach it.

inline constexpr const char* SAVE_SNIPPET_ACTION_KEY = "save_snippet";
inline constexpr const char* SAVE_SNIPPET_LABEL = "Save";
inline constexpr const char* SAVE_SNIPPET_MENU_LABEL = "Save to Answer Library";
const QString& SAVE_SNIPPET_COLOR();

// Layout pixels per centimetre at 100 % zoom (a 96-dpi page).
inline constexpr double DOCUMENT_PX_PER_CM = 96.0 / 2.54;

inline constexpr int ZOOM_MIN_PERCENT = 50;
inline constexpr int ZOOM_MAX_PERCENT = 150;
inline constexpr int ZOOM_DEFAULT_PERCENT = 100;
inline constexpr int ZOOM_STEP_PERCENT = 10;

struct GhostSuggestion {
  const char* Trigger;     // the paragraph ends with it (lower case)
  const char* Completion;  // inserted unchanged; begins with a space
};
inline constexpr GhostSuggestion GHOST_SUGGESTION_TRIGGERS[] = {
    {"we will", " work directly with communities to achieve measurable outcomes."},
    {"this project", " aims to deliver sustainable impact for the target beneficiaries."},
    {"the budget", " has been prepared in line with the donor's guidelines."},
    {"our approach", " is community-led and grounded in the realities of the areas we serve."},
};
inline constexpr int GHOST_TEXT_DEBOUNCE_MS = 700;
inline constexpr int SELECTION_TOOLBAR_DELAY_MS = 0;
inline constexpr int WORDS_PER_PAGE_ESTIMATE = 500;
inline constexpr int CURSOR_FLASH_INTERVAL_MS = 1000;

const QString& STRIP_TEXT_COLOR();
const QString& STRIP_RULE_COLOR();
const QString& STRIP_PROMPT_COLOR();
inline constexpr bool STRIP_PROMPT_IS_ITALIC = true;
inline constexpr const char* STRIP_PROMPT_HEADER = "Header \u2014 double-click to add";
inline constexpr const char* STRIP_PROMPT_FOOTER = "Footer \u2014 double-click to add";
// Height of the box right above or below the text area that holds an empty strip's prompt; not
// scaled by the zoom.
inline constexpr double STRIP_PROMPT_HEIGHT_PX = 22.0;
inline constexpr const char* STRIP_EDIT_TOOLTIP = "Double-click to edit the header and footer";

inline constexpr double PAGE_WIDTH_CM = 21.0;
inline constexpr double PAGE_HEIGHT_CM = 29.7;
inline constexpr int PAGE_BREAK_RECOMPUTE_MS = 300;
// The grey gutter between two sheets at 100 % zoom; it scales with the zoom like the rest of the
// page (see gap_px()).
inline constexpr double PAGE_GAP_PX = 26.0;
const QString& PAGE_DESK_COLOR();
const QString& PAGE_SHEET_COLOR();
const QString& PAGE_SHEET_BORDER_COLOR();
const QString& PAGE_SHEET_SHADOW_COLOR();
inline constexpr int PAGE_SHEET_SHADOW_DEPTH_PX = 3;
const QString& PAGE_LABEL_COLOR();
int PAGE_LABEL_FONT_PX();
inline constexpr double MIN_PAGE_CONTENT_HEIGHT_PX = 100.0;
inline constexpr double MIN_PAGE_TEXT_WIDTH_PX = 120.0;

// Character-format property on the runs the editor itself coloured as placeholders. Custom
// properties are not written into HTML, so a freshly loaded document carries none.
inline constexpr int PLACEHOLDER_FORMAT_PROPERTY = QTextFormat::UserProperty + 17;
inline constexpr int PLACEHOLDER_REFRESH_MS = 400;
// Table-format property on the budget tables the editor inserted (lives only while the
// document is open; the inserted block's named anchors survive a reopen).
inline constexpr int BUDGET_TABLE_PROPERTY = QTextFormat::UserProperty + budget_document::BUDGET_TABLE_FORMAT_PROPERTY_OFFSET;
// Named anchors on the first and last character an inserted budget block wrote.
inline constexpr const char* BUDGET_BLOCK_START_ANCHOR = "quillora-budget-start";
inline constexpr const char* BUDGET_BLOCK_END_ANCHOR = "quillora-budget-end";

using proposal_text_format::AI_BANNER_PREFIX;
using proposal_text_format::build_body_html;
using proposal_text_format::PLACEHOLDER_COLOR;
using proposal_text_format::PLACEHOLDER_PATTERN;

// The whole body conversion of generated text (shaping, then HTML): build_body_html of Text with
// no section name. The text-format module's function of the same name only renders text that is
// already shaped.
QString plain_text_to_html(const QString& Text);

// A selection's text with its paragraph and line separators as "\n".
QString plain_text_of(const QTextCursor& Cursor);

}  // namespace qz::editor

namespace qz {

class ProposalEditor : public QTextEdit {
  Q_OBJECT

 public:
  // Returns the proposal whose header, footer and page numbering the strips show, or nothing.
  using HeaderFooterSource = std::function<std::optional<Proposal>()>;
  // Appends the host's own entries to the context menu; the point is in viewport coordinates.
  using ContextMenuExtender = std::function<void(QMenu* Menu, const QPoint& ViewportPoint)>;
  using VisualLookup = std::function<std::optional<document_visuals::VisualHit>(const QTextDocument&, int)>;

  explicit ProposalEditor(QWidget* Parent = nullptr);
  ~ProposalEditor() override;

  void set_ghost_text_enabled(bool IsEnabled);
  bool is_ghost_text_enabled() const { return is_ghost_text_enabled_; }

  // ---- Page metrics, body font and zoom ----
  void set_body_font(const QString& FontFamily, double PointSize);
  // Whether every block shows the line height and spacing the export typography prints it with
  // (print_layout::space_blocks_as_printed, run with the page rules). Off by default, and for a
  // proposal that prints with its source's own formatting.
  void set_spaced_as_printed(bool IsSpaced);
  // The rules the editor writes sections and pages by, for writing a copy of its document alike.
  section_writing::Rules writing_rules() const { return {is_spaced_as_printed_}; }
  // HeaderFooterCm is the height both strips take from the page; HeaderCm how much of it sits at
  // the top (half when not given). Switches the page view on.
  void set_page_metrics(double PageWidthCm, double PageHeightCm, double TopMarginCm, double BottomMarginCm,
                        double HeaderFooterCm = 0.0, std::optional<double> HeaderCm = std::nullopt);
  void apply_document_margins_cm(double TopCm, double BottomCm, double LeftCm, double RightCm);
  int zoom_percent() const;
  // The zoom in force afterwards: Percent rounded (ties to even) and brought into 50..150. It
  // becomes the writer's zoom, shown as asked even when the sheet is then wider than the pane.
  // The zoom only scales what is shown: the document is laid out as at 100 % at every zoom, so
  // its lines, pages and page count are the printed ones whatever the zoom.
  int set_zoom_percent(double Percent);
  // When on, a sheet wider than the pane at the writer's zoom is shown, whenever the pane's width
  // changes while the editor is on screen, at the largest zoom at which the whole width of the
  // sheet fits (not below 50 %), and at the writer's zoom again once the pane is wide enough;
  // ZoomChanged tells the zoom control each time. Off for a new editor.
  void set_zoom_fits_pane(bool IsOn);

  // ---- Layout and pagination ----
  // The document's HTML with the root frame's margins as at 100 % zoom. It hides QTextEdit's own
  // (non-virtual) toHtml: whatever saves, exports or copies the proposal takes a ProposalEditor&.
  QString toHtml() const;
  // Empties the document as QTextEdit's own clear does, on the same page: emptying a document
  // resets its root frame, whose margins the sheets lay the text out with, and they stay as they
  // were. It hides QTextEdit's (non-virtual) clear as toHtml hides its toHtml.
  void clear();
  // Replaces the whole text with Html as QTextEdit's own setHtml does, ContentReplacing first.
  // It hides QTextEdit's (non-virtual) setHtml as clear hides its clear.
  void setHtml(const QString& Html);
  // What makes toHtml()'s HTML of the document as it is now, later and on any thread; what it
  // needs of the document is copied at once.
  std::function<QString()> html_maker() const;
  int page_count() const { return page_count_; }
  // The sheets of paper shown: the counted ones, and past them the sheets that an imported
  // section's empty writing places at the end run onto. Those print nothing and are not counted,
  // but the writer sees them and types there, so they stand on paper (without a number, header
  // or footer) like every other line.
  int sheets_shown() const { return std::max(sheets_shown_, page_count_); }
  int page_break_count() const { return std::max(page_count_ - 1, 0); }
  // Applies the page rules (the page-layout module's pass: headings kept with what follows them,
  // pictures kept on their page; none of it is ever stored) and reads the page count from the layout now (it is otherwise read 300 ms
  // after the last edit); emits PagesChanged.
  void recompute_page_breaks();
  // True while the page rules change the document: those changes are the layout's, never the
  // writer's edit.
  bool is_laying_out_pages() const { return is_keeping_with_next_; }
  int word_count() const;
  // Whether a section inserted at Position gets a page break before it: the printed page (of
  // PageContentSize, in layout pixels) it would start on is already 85 % full. Measured on a
  // print-sized clone of the document kept between questions, which takes over only what
  // changed; its worker is joined when the editor goes.
  bool new_section_starts_page(int Position, const QSizeF& PageContentSize);
  // Brings that clone up to the document on its worker thread, ahead of the next question;
  // returns at once.
  void prepare_new_section_page_break(const QSizeF& PageContentSize);
  // The 1-based page on which Block starts.
  int page_of_block(const QTextBlock& Block) const;
  // (page of the caret's block, total pages), both 1-based.
  std::pair<int, int> page_position() const;

  // ---- Sheets, numbering and strips ----
  int cover_page_count();
  std::optional<std::pair<int, int>> display_page_number(int PageIndex);
  // "header" or "footer" when Position (viewport coordinates) lies on a sheet's band, else "".
  QString strip_at(const QPoint& Position) const;
  // The caret's rectangle, the text at a point and the caret scrolled into view, in viewport
  // coordinates at the current zoom (QTextEdit's own read the document's coordinates, which are
  // those of 100 %).
  QRect cursorRect(const QTextCursor& Cursor) const;
  QRect cursorRect() const { return cursorRect(textCursor()); }
  QTextCursor cursorForPosition(const QPoint& ViewportPoint) const;
  void ensureCursorVisible();
  // Geometry at the current zoom, in viewport coordinates, for the painters and the preview.
  double px_per_cm() const;
  double gap_px() const;
  double page_pitch_px() const { return page_pitch_px_; }
  QRectF sheet_rect(int PageIndex) const;
  std::pair<QRectF, QRectF> strip_rects(int PageIndex) const;
  // The four root-frame margins (top, bottom, left, right) in pixels for a page geometry of
  // PxPerCm and SheetWidthPx: the page margins with the strips inside the vertical ones, shrunk
  // to leave at least MIN_PAGE_CONTENT_HEIGHT_PX by MIN_PAGE_TEXT_WIDTH_PX; in page view the
  // bottom one also carries the gutter, at the scale of PxPerCm.
  struct Margins {
    double Top = 0, Bottom = 0, Left = 0, Right = 0;
    bool operator==(const Margins&) const = default;
  };
  Margins root_margins_px(double PxPerCm, double SheetWidthPx) const;

  // ---- Placeholders ----
  void refresh_placeholder_highlights();
  int placeholder_count() const;

  // ---- Editing operations (each one undo step) ----
  int insert_heading_and_body(int Position, const QString& HeadingText, int HeadingLevel = 1,
                              const QString& BodyPlainText = QString(), bool IsAiGenerated = false,
                              const QString& ExtraHtml = QString(), bool IsPageBreakBefore = false);
  bool insert_body_under_heading(int HeadingStartPosition, const QString& BodyPlainText, bool IsAiGenerated = false,
                                 const QString& ExtraHtml = QString());
  void insert_page_html(int Position, const QString& Html);
  bool section_has_pinned_content(int HeadingStartPosition, int EndPosition) const;
  bool replace_section_body(int HeadingStartPosition, int EndPosition, const QString& NewBodyPlainText,
                            bool IsAiGenerated = false, const QString& ExtraHtml = QString());
  int cursor_position() const;
  bool insert_budget_table(int StartPosition, int EndPosition, const QString& TableHtml);
  // A cursor in an empty, format-free block at Position (clamped); the blocks around it keep their
  // formats, and right after a table an empty paragraph stands between the two, as in the stored
  // form. Template apply writes a section body at the cursor it gets here.
  QTextCursor cursor_in_fresh_block(int Position);

  // Html at the caret (below it, in a new paragraph, while the caret stands in a heading); the
  // caret ends after it. What an inserted answer writes.
  void insert_html_at_caret(const QString& Html);
  // Cursor becomes the caret (and the selection), scrolled into view: where another part shows
  // the writer a place in the document.
  void show_cursor(const QTextCursor& Cursor);

  // ---- Editing operations of the parts' actions on text already written (each one undo step) ----
  // Each body paragraph of plain text (no heading, not blank, no inline picture or other object,
  // link or anchor of the program's own) takes Polish's wording of its text, unless that is empty
  // or the same; gives how many changed.
  int polish_paragraphs(const std::function<QString(const QString& Text)>& Polish);
  // Removes every AI label line with its paragraph break (the last block gives up the break
  // before it instead), last first; gives how many went (none: nothing changed).
  int remove_ai_labels();
  // The caret's selection becomes Text.
  void replace_selection(const QString& Text);
  // The caret's selection as a range of its own that follows every edit made around it: where a
  // selection rewritten on a worker goes back. Read it with editor::plain_text_of.
  QTextCursor keep_selection() const;
  // Range (as keep_selection gave it) becomes NewText, which is then the selection, while Range
  // still holds Source (editor::plain_text_of); false, with nothing changed, when it does not (the
  // text moved meanwhile) or Range is of another document.
  bool replace_kept_range(const QTextCursor& Range, const QString& Source, const QString& NewText);
  // Removes the text from Start to End (a section's heading and body); End is kept within the
  // document.
  void remove_range(int Start, int End);
  // Moves the section whose heading starts at HeadingPosition before the heading at
  // BeforePosition (to the end without one), renumbers the sections, then runs After, which
  // brings what lists the sections up to the new order in the same step; After runs only once the
  // section moved. False when it did not move. A failure on the way is passed on, with the step
  // closed.
  bool move_section(int HeadingPosition, std::optional<int> BeforePosition, const std::function<void()>& After);
  // A chart drawn again: its new picture's file and what it shows.
  struct RedrawnVisual {
    QString ImagePath;
    VisualSpec Spec;
  };
  // Each chart picture whose visual Redraw draws again (Redraw gives none for one it leaves as it
  // is) shows the new picture; gives how many. A failure of Redraw is passed on: the pictures
  // changed before it stay changed, in the same step.
  int redraw_visuals(const std::function<std::optional<RedrawnVisual>(const QString& VisualId)>& Redraw);
  // Each run of blocks (first, last) becomes Filler in the format its first block's text starts
  // with: the slots of an imported section emptied. Runs are handled in the order given and must
  // not overlap.
  void fill_block_runs(const std::vector<std::pair<QTextBlock, QTextBlock>>& Runs, const QString& Filler);
  // The picture Frame selects (a cursor of this editor, as a frame's look-up gives it) becomes
  // Picture.
  void replace_picture(const QTextCursor& Frame, const QTextImageFormat& Picture);
  // The first line of the cover pages whose text is one of Texts becomes NewText, in the format of
  // its last character; false when the cover has none.
  bool replace_cover_line(const QStringList& Texts, const QString& NewText);
  // The document's text, formats, tables and anchors become Applied's; its root frame and
  // resources stay. Applied is a copy of this document that a worker changed (a template
  // applied to it).
  void take_text_of(const QTextDocument& Applied);
  // Every repeated top-level section merged into its first copy (the templates' merge); one name
  // per merge.
  QStringList merge_repeated_sections();

  // Takes in Read's content as the editor takes HTML in (a document read on a worker, keyed by
  // anchor_keys): emptied, the content put in with no undo step, not modified, the caret at the
  // start; the sheets keep the page they were set up on. Only the start of the text is laid out
  // by then: the rest is laid out as it is asked for (lay_out_in_turns spreads it over turns).
  void take_in_read_document(const QTextDocument& Read);
  // The same with the content taken out of Read beforehand (anchor_keys::content_of), in an
  // earlier turn: the copy out and the copy in are two waits of the window, not one.
  void take_in_read_document(const anchor_keys::Content& Read);

  // ---- Pages laid out apart ----
  // What a document read on a worker needs to be laid out, and its page rules run, as this
  // editor lays out its own: the sheet's margins and whether blocks take their printed spacing.
  // Taken on the interface thread.
  struct PagesApart {
    QTextFrameFormat Page;
    bool IsSpacedAsPrinted = false;
  };
  PagesApart pages_apart() const;
  // What the page rules left on a document laid out apart, and the page it was laid out on.
  struct PagesLaidOut {
    print_layout::PageRuleMemo Pass;
    QSizeF PageSize;
    double Height = 0;
  };
  // On the thread Read belongs to (a worker): lays Read out on the sheet of Page as the editor
  // lays out its document, runs the page rules over it and gives what the pass left to take it
  // over with (adopt_pages_laid_out_apart). Read keeps the formats the pass set, not its layout:
  // the lines laid out hold the fonts of the thread, which go with it. Throws CancelledError
  // between its steps once the worker is asked to stop.
  static PagesLaidOut lay_out_pages_apart(QTextDocument& Read, const PagesApart& Page);
  // Straight after take_in_read_document(Read): when this document is laid out on the geometry
  // Read was laid out on, the pages Read's pass left are this document's (the pass after the next
  // edit starts from that edit) and true; otherwise false, and the next pass looks at the whole.
  bool adopt_pages_laid_out_apart(const QTextDocument& Read, PagesLaidOut Pages);
  // Lays the document out up to its end a share per turn of the event loop, each share measured
  // to take a small part of a tenth of a second, then calls Done. What the text layout would do
  // at once when the pages are first read (the whole document in one go) is spread so that the
  // window answers meanwhile. A new call, or stop_laying_out_in_turns, drops the one under way.
  void lay_out_in_turns(std::function<void()> Done);
  void stop_laying_out_in_turns();
  bool is_laying_out_in_turns() const { return static_cast<bool>(turns_done_); }

  // ---- The write lock ----
  // While a writer works on text it will put back (a selection being rewritten on a worker, a
  // template applied to a copy of the document, an imported document being read), the editor
  // takes no typing and the formatting commands change nothing: an edit made meanwhile would
  // shift the range being replaced or be lost under the text that comes back. The writer takes a
  // hold when it starts and ends it once its text is in or it gave up; every command that changes
  // the text asks is_write_locked() first. Writers overlap (an import's reading and the reading
  // of the proposal opened meanwhile) and end in any order: each hold is its writer's own, and
  // the editor takes typing again only once no hold is left. The lock is the editor's read-only
  // state, which only the holds change.
  class WriteHold {
   public:
    // Holds nothing.
    WriteHold() = default;
    // A new hold of Editor's lock (hold_write_lock).
    explicit WriteHold(ProposalEditor& Editor);
    WriteHold(const WriteHold&) = delete;
    WriteHold& operator=(const WriteHold&) = delete;
    WriteHold(WriteHold&& Other) noexcept;
    // Ends the hold this one had, then takes Other's.
    WriteHold& operator=(WriteHold&& Other) noexcept;
    ~WriteHold() { end(); }
    // Ends the hold; nothing when it holds nothing (never held, ended, moved from, or its editor
    // gone). The interface thread only.
    void end() noexcept;
    bool is_held() const { return !editor_.isNull(); }

   private:
    QPointer<ProposalEditor> editor_;
  };
  // A new hold of the lock, the writer's own to end.
  [[nodiscard]] WriteHold hold_write_lock() { return WriteHold(*this); }
  bool is_write_locked() const { return isReadOnly(); }

  // The context menu for a request at ViewportPoint: the standard entries, the save entry when
  // there is a selection, then the host's entries.
  std::unique_ptr<QMenu> build_context_menu(const QPoint& ViewportPoint);
  QWidget* float_toolbar() const { return float_toolbar_; }
  QLabel* ghost_label() const { return ghost_label_; }

  // Set by the creator; none by default.
  HeaderFooterSource header_footer_source;
  ContextMenuExtender context_menu_extender;
  // Finds the visual under a double-click; the document-visuals lookup unless replaced.
  VisualLookup visual_lookup_;

 Q_SIGNALS:
  void SelectionActionRequested(const QString& Key);
  void HeaderFooterEditRequested();
  void VisualEditRequested(int Position, const QString& VisualId);
  void ZoomChanged(int Percent);
  // The pagination was read again (after an edit settled, a page layout or a zoom).
  void PagesChanged();
  // The layout spread over turns ended: the text laid out to its end, or the layout dropped.
  void LayoutInTurnsEnded();
  // The whole text is about to be replaced (clear, setHtml). Every QTextCursor still on the
  // document is moved with each block the new text puts in, so whoever keeps cursors on the old
  // text (the tints of an imported proposal's sections, thousands on a long one) lets go of them
  // here: kept, they would cost the replacement their number times its blocks.
  void ContentReplacing();

 protected:
  void contextMenuEvent(QContextMenuEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  void scrollContentsBy(int Dx, int Dy) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery Query) const override;
  void wheelEvent(QWheelEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  bool event(QEvent* Event) override;

 private:
  // Sets a flag for its lifetime; cleared however the scope ends.
  using ScopedFlag = FlagGuard;
  // One edit block of the document (a new one, or joined to the previous one), closed however
  // the scope ends.
  class EditBlock {
   public:
    explicit EditBlock(QTextCursor& Cursor, bool IsJoin = false) : cursor_(Cursor) {
      if (IsJoin) {
        cursor_.joinPreviousEditBlock();
      } else {
        cursor_.beginEditBlock();
      }
    }
    ~EditBlock() { cursor_.endEditBlock(); }
    EditBlock(const EditBlock&) = delete;
    EditBlock& operator=(const EditBlock&) = delete;

   private:
    QTextCursor& cursor_;
  };

  // Runs Change as part of the writer's last undo step, or, when there is no undo history yet,
  // outside any history with the modified flag kept: a layout or a colouring is never an edit.
  void change_outside_history(const std::function<void(QTextCursor&)>& Change);
  int last_position() const;
  int clamp_position(int Position) const;

  // Zoom.
  // Shows Percent (already in range) without changing the writer's zoom.
  int show_zoom_percent(int Percent);
  // The point of the document's coordinates, less the scroll offsets, at ViewportPoint: where
  // QTextEdit's own handlers look for it.
  QPointF unzoomed(const QPointF& ViewportPoint) const { return ViewportPoint / zoom_; }
  // Hands Event to Base as it would come at 100 %, and takes back whether it was accepted.
  void forward_mouse(QMouseEvent* Event, const std::function<void(QMouseEvent*)>& Base);
  template <class DragEvent>
  bool forward_drag(DragEvent* Event, const std::type_identity_t<std::function<void(DragEvent*)>>& Base);
  // Paints the text, the selection and the caret at the zoom.
  void paint_zoomed_text(const QRect& Region);
  // The scroll ranges reach the ends of the last sheet at the zoom.
  void fit_horizontal_range(int Minimum, int Maximum);
  // The width the sheet has to fit in: the viewport with the inset beside the sheet.
  int pane_width() const;
  // Fits the zoom to the pane when fitting is on, the editor is on screen and the pane's width
  // changed since the last fit (or Always); true when the zoom changed, the pages then laid out.
  bool fit_zoom_to_pane(bool Always = false);

  // Page layout.
  void sync_page_insets();
  void apply_page_layout();
  void apply_page_layout_now();
  double sheet_width_px() const;
  double sheet_width_at_100_px() const;
  // False when the root frame had those margins already.
  bool store_root_margins(const Margins& Values);
  void extend_scroll_range_to_last_page(int Minimum, int Maximum);
  void lay_out_pages();

  // Painting.
  void paint_desk_and_sheets();
  void paint_desk_beside_sheets();
  void paint_page_labels();
  void paint_header_footer_strips();
  bool handle_double_click(QMouseEvent* Event);

  // Placeholders.
  bool is_fully_marked(int Start, int End) const;
  using PlaceholderSpan = section_writing::PlaceholderSpan;
  using PlaceholderChanges = section_writing::PlaceholderChanges;
  // What colouring the placeholders takes in the blocks from Block up to the one holding End.
  PlaceholderChanges placeholder_changes(QTextBlock Block, int End) const;
  static void apply_placeholder_changes(QTextCursor& Cursor, const PlaceholderChanges& Changes);
  // Colours the placeholders of the blocks from Start to End with Cursor, inside the edit block
  // that wrote them.
  void colour_placeholders_written(QTextCursor& Cursor, int Start, int End);
  // Gives the blocks from Start to End, and the one before them, the printed spacing with Cursor,
  // inside the edit block that wrote them, when the blocks show it.
  void space_written(QTextCursor& Cursor, int Start, int End);

  // Typing, Backspace and Delete without a selection are the only edits Qt records outside an
  // edit block, and a later change cannot join such a record: each is run in an edit block of its
  // own, joined to the one before while the writer goes on in the same way at the same place.
  enum class TypingKind { None, Insert, Backspace, Delete };
  static TypingKind typing_kind(const QKeyEvent* Event);
  struct TypingStep {
    TypingKind Kind;
    int Revision;  // of the document right after the step
    int Position;  // of the caret right after the step
  };

  // Ghost text.
  void on_text_changed();
  void maybe_show_ghost_suggestion();
  void hide_ghost_suggestion();

  // Selection toolbar.
  QWidget* build_float_toolbar();
  void on_selection_changed();
  void reposition_float_toolbar();

  // Editing operations.
  static QString body_html(const QString& BodyPlainText, bool IsAiGenerated);
  static std::pair<QTextBlockFormat, QTextCharFormat> heading_formats(int HeadingLevel);
  bool force_page_break_at(int Position);
  void clear_page_break_on_first_block();
  QString extract_pinned_fragments_html(int StartPosition, int EndPosition) const;
  std::optional<std::pair<int, int>> find_budget_block(int StartPosition, int EndPosition) const;
  int end_of_trailing_chart_block(int Position) const;
  static bool is_image_only_block(const QTextBlock& Block);
  void mark_budget_block(int StartPosition, int EndPosition);
  void tag_budget_tables(int StartPosition, int EndPosition);

  bool is_ghost_text_enabled_ = true;
  QString ghost_suggestion_;
  QTimer* ghost_timer_ = nullptr;
  double page_width_cm_ = editor::PAGE_WIDTH_CM;
  double page_height_cm_ = editor::PAGE_HEIGHT_CM;
  double margin_top_cm_ = 0.0;
  double margin_bottom_cm_ = 0.0;
  double margin_left_cm_ = 0.0;
  double margin_right_cm_ = 0.0;
  double header_strip_cm_ = 0.0;
  double footer_strip_cm_ = 0.0;
  bool is_page_view_active_ = false;
  double page_pitch_px_ = 0.0;
  double zoom_ = 1.0;
  // The caret's blink while the zoomed text is painted by the editor itself.
  QTimer* caret_timer_ = nullptr;
  bool is_caret_on_ = true;
  bool is_fitting_horizontal_range_ = false;
  // The zoom the writer chose last; the zoom shown is lower while the pane is too narrow for it.
  int chosen_zoom_percent_ = editor::ZOOM_DEFAULT_PERCENT;
  bool is_zoom_fitting_pane_ = false;
  // The pane width the zoom was last fitted to; -1 before the first fit.
  int fitted_pane_width_ = -1;
  double page_width_px_ = 0.0;
  double page_height_px_ = 0.0;
  // The page pitch of the layout, in the document's coordinates: the pitch at 100 %.
  double layout_pitch_px_ = 0.0;
  int page_count_ = 1;
  int sheets_shown_ = 1;
  bool is_extending_scroll_range_ = false;
  bool is_applying_page_layout_ = false;
  // The page set-up or the body font changed since the pages were last laid out: the next page
  // layout lays them out again even when the sheet's size stayed as it was.
  bool is_page_layout_due_ = true;
  std::pair<int, int> cover_cache_{-1, 0};
  QTimer* page_break_timer_ = nullptr;
  bool is_refreshing_placeholders_ = false;
  // Set while the layout pass keeps headings with what follows them: its own format changes
  // schedule no further pass.
  bool is_keeping_with_next_ = false;
  bool is_spaced_as_printed_ = false;
  // (revision, page height) the pass last ran at.
  std::pair<int, double> kept_layout_{-1, 0.0};
  // Where the cover ended when the pass last spaced the blocks.
  int spaced_cover_end_ = -1;
  // Runs the pass from where the document changed since the last one.
  print_layout::PageRuleTracker page_rules_;
  // The layout spread over turns: what follows its end, the position laid out to, and the share
  // of characters the next turn takes.
  void lay_out_next_turn();
  // The layout in turns is over: what waited for it is asked for again, and LayoutInTurnsEnded told.
  void end_layout_in_turns();
  QTimer* turn_timer_ = nullptr;
  std::function<void()> turns_done_;
  // A pass over the pages, or a placeholder refresh, that came due while the text was laid out a
  // share per turn: it waits for the end of that layout.
  bool is_page_pass_owed_ = false;
  bool is_placeholder_refresh_owed_ = false;
  // The height of the document laid out apart whose pages were taken over: the next pass checks
  // that this layout came out as tall, and looks at the whole document again when not (a picture
  // only this document could load, say).
  std::optional<double> adopted_height_;
  int turns_reached_ = 0;
  int turn_chars_ = 0;
  // The print clone that a new section's page break is measured on.
  section_page_break::KeptClone page_break_clone_;
  QTimer* placeholder_timer_ = nullptr;
  QWidget* float_toolbar_ = nullptr;
  QTimer* selection_toolbar_timer_ = nullptr;
  QLabel* ghost_label_ = nullptr;
  bool is_over_strip_ = false;
  std::optional<TypingStep> typing_step_;
  // The write holds not ended yet.
  int write_holds_ = 0;
};

}  // namespace qz
