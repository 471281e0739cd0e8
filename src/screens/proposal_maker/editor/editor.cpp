// The editor's skeleton (constants, constructor, the deferral of every change signal to a
// timer), its ghost-text completions, its floating selection toolbar and its context menu.
#include "screens/proposal_maker/editor/editor.h"

#include "core/font_manager.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "models/proposal.h"
#include "screens/ngo_profile/widgets_common.h"
#include "utils/text.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

namespace qz::editor {
namespace {

QString colour(const char* Token) { return theme::COLORS().at(QString::fromLatin1(Token)); }

}  // namespace

#define QZ_EDITOR_COLOUR(Name, Token)           \
  const QString& Name() {                       \
    static const QString Value = colour(Token); \
    return Value;                               \
  }
QZ_EDITOR_COLOUR(SAVE_SNIPPET_COLOR, "info")
QZ_EDITOR_COLOUR(STRIP_TEXT_COLOR, "text_muted")
QZ_EDITOR_COLOUR(STRIP_RULE_COLOR, "border")
QZ_EDITOR_COLOUR(STRIP_PROMPT_COLOR, "text_muted")
QZ_EDITOR_COLOUR(PAGE_DESK_COLOR, "page_desk")
QZ_EDITOR_COLOUR(PAGE_SHEET_COLOR, "page")
QZ_EDITOR_COLOUR(PAGE_SHEET_BORDER_COLOR, "border")
QZ_EDITOR_COLOUR(PAGE_SHEET_SHADOW_COLOR, "border_strong")
QZ_EDITOR_COLOUR(PAGE_LABEL_COLOR, "text_muted")
#undef QZ_EDITOR_COLOUR

int PAGE_LABEL_FONT_PX() {
  static const int Px = font_manager::FONTS().at(QStringLiteral("small"));
  return Px;
}

QString plain_text_to_html(const QString& Text) { return build_body_html(Text, QString()); }

}  // namespace qz::editor

namespace qz {

using namespace editor;

namespace {

QString u8(const char* Text) { return QString::fromUtf8(Text); }

}  // namespace

ProposalEditor::ProposalEditor(QWidget* Parent) : QTextEdit(Parent) {
  setAcceptRichText(true);
  setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
  // Process-wide: from the first editor on, every caret of the program blinks with this period.
  QApplication::setCursorFlashTime(CURSOR_FLASH_INTERVAL_MS);

  ghost_timer_ = new QTimer(this);
  ghost_timer_->setSingleShot(true);
  qz::connect(ghost_timer_, &QTimer::timeout, this, [this] { maybe_show_ghost_suggestion(); });

  page_break_timer_ = new QTimer(this);
  page_break_timer_->setSingleShot(true);
  // The pass reads the pages of the whole text, and so lays it out to its end: while the text is
  // laid out a share per turn, the pass waits for the last share rather than lay out all the rest
  // in its own turn.
  qz::connect(page_break_timer_, &QTimer::timeout, this, [this] {
    if (is_laying_out_in_turns()) {
      is_page_pass_owed_ = true;
      return;
    }
    recompute_page_breaks();
  });

  turn_timer_ = new QTimer(this);
  turn_timer_->setSingleShot(true);
  qz::connect(turn_timer_, &QTimer::timeout, this, [this] { lay_out_next_turn(); });

  // The desk: the background around and between the sheets, and no frame.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(u8("QTextEdit{background:") + PAGE_DESK_COLOR() + u8("; border:none;}"));

  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  qz::connect(verticalScrollBar(), &QScrollBar::rangeChanged, this,
              [this](int Minimum, int Maximum) { extend_scroll_range_to_last_page(Minimum, Maximum); });
  qz::connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this,
              [this](int Minimum, int Maximum) { fit_horizontal_range(Minimum, Maximum); });

  // Away from 100 % the editor paints the text itself, the caret's blink too; QTextEdit's own
  // repaints cover the places of 100 %, so a change repaints the whole view.
  caret_timer_ = new QTimer(this);
  qz::connect(caret_timer_, &QTimer::timeout, this, [this] {
    is_caret_on_ = !is_caret_on_;
    if (hasFocus()) viewport()->update(cursorRect().adjusted(-2, -2, 2, 2));
  });
  const auto repaint_zoomed = [this] {
    if (zoom_ == 1.0) return;
    is_caret_on_ = true;
    viewport()->update();
  };
  qz::connect(this, &QTextEdit::cursorPositionChanged, this, repaint_zoomed);
  qz::connect(this, &QTextEdit::selectionChanged, this, repaint_zoomed);
  qz::connect(this, &QTextEdit::textChanged, this, repaint_zoomed);

  placeholder_timer_ = new QTimer(this);
  placeholder_timer_->setSingleShot(true);
  // A colour put on a placeholder is a change of the text, which, made before the layout in turns
  // has reached the end, has the rest laid out at once (anchor_keys): it waits for the last share.
  qz::connect(placeholder_timer_, &QTimer::timeout, this, [this] {
    if (is_laying_out_in_turns()) {
      is_placeholder_refresh_owed_ = true;
      return;
    }
    refresh_placeholder_highlights();
  });

  float_toolbar_ = build_float_toolbar();
  float_toolbar_->hide();

  selection_toolbar_timer_ = new QTimer(this);
  selection_toolbar_timer_->setSingleShot(true);
  qz::connect(selection_toolbar_timer_, &QTimer::timeout, this, [this] { reposition_float_toolbar(); });

  ghost_label_ = new QLabel(viewport());
  ghost_label_->setStyleSheet(u8("color:") + widgets_common::PALETTE().at(u8("muted")) +
                              u8("; font-style:italic; background:transparent;"));
  ghost_label_->hide();

  visual_lookup_ = [](const QTextDocument& Document, int Position) {
    return document_visuals::visual_at(Document, Position);
  };

  // The change signals are emitted while the document is still committing an edit: their
  // handlers only start timers, hide a widget or clear a field.
  qz::connect(this, &QTextEdit::selectionChanged, this, [this] { on_selection_changed(); });
  qz::connect(this, &QTextEdit::textChanged, this, [this] { on_text_changed(); });
  qz::connect(this, &QTextEdit::cursorPositionChanged, this, [this] { hide_ghost_suggestion(); });
}

ProposalEditor::~ProposalEditor() {
  // Before any part of the editor goes, nothing it holds watches it any longer: a layer laid over
  // it (an import's progress) filters the viewport and follows the scroll bar, and would otherwise
  // be called while the children are deleted, on an editor that is half destroyed.
  QWidget* const Viewport = viewport();
  QScrollBar* const Bar = verticalScrollBar();
  for (QObject* Child : children()) {
    if (Child == Viewport) continue;
    Viewport->removeEventFilter(Child);
    QObject::disconnect(Bar, nullptr, Child, nullptr);
  }
}

int ProposalEditor::last_position() const { return std::max(document()->characterCount() - 1, 0); }

int ProposalEditor::clamp_position(int Position) const { return std::clamp(Position, 0, last_position()); }

void ProposalEditor::change_outside_history(const std::function<void(QTextCursor&)>& Change) {
  QTextDocument* Document = document();
  QTextCursor Cursor(Document);
  if (Document->availableUndoSteps() > 0) {
    EditBlock Joined(Cursor, true);
    Change(Cursor);
    return;
  }
  // Qt records every change, a format change too, and marks the document modified; with no
  // history yet the record is dropped again, so opening a proposal leaves nothing to undo.
  const bool WasModified = Document->isModified();
  {
    EditBlock Block(Cursor);
    Change(Cursor);
  }
  Document->clearUndoRedoStacks();
  Document->setModified(WasModified);
}

// ---- Ghost text -------------------------------------------------------------------------------

void ProposalEditor::set_ghost_text_enabled(bool IsEnabled) {
  is_ghost_text_enabled_ = IsEnabled;
  if (!IsEnabled) hide_ghost_suggestion();
}

void ProposalEditor::on_text_changed() {
  if (is_keeping_with_next_) return;
  hide_ghost_suggestion();
  if (is_ghost_text_enabled_) ghost_timer_->start(GHOST_TEXT_DEBOUNCE_MS);
  // The placeholder refresh's own format changes schedule neither another refresh nor a
  // pagination pass.
  if (is_refreshing_placeholders_) return;
  page_break_timer_->start(PAGE_BREAK_RECOMPUTE_MS);
  placeholder_timer_->start(PLACEHOLDER_REFRESH_MS);
}

void ProposalEditor::maybe_show_ghost_suggestion() {
  if (!is_ghost_text_enabled_) return;
  const QTextCursor Cursor = textCursor();
  // Only at the very end of the document.
  if (Cursor.position() != document()->toPlainText().size()) return;
  const QString BlockText = text::rstrip(Cursor.block().text().toLower());
  for (const GhostSuggestion& Entry : GHOST_SUGGESTION_TRIGGERS) {
    if (!BlockText.endsWith(QString::fromUtf8(Entry.Trigger))) continue;
    ghost_suggestion_ = QString::fromUtf8(Entry.Completion);
    const QRect Rect = cursorRect(Cursor);
    ghost_label_->setText(ghost_suggestion_);
    ghost_label_->adjustSize();
    ghost_label_->move(Rect.right() + 2, Rect.top());
    ghost_label_->show();
    return;
  }
  hide_ghost_suggestion();
}

void ProposalEditor::hide_ghost_suggestion() {
  ghost_suggestion_.clear();
  ghost_label_->hide();
}

ProposalEditor::TypingKind ProposalEditor::typing_kind(const QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Backspace) return TypingKind::Backspace;
  if (Event->key() == Qt::Key_Delete) return TypingKind::Delete;
  const QString Text = Event->text();
  if (!Text.isEmpty() && (Text.at(0).isPrint() || Text.at(0) == QLatin1Char('\t'))) return TypingKind::Insert;
  return TypingKind::None;
}

void ProposalEditor::keyPressEvent(QKeyEvent* Event) {
  const bool IsAccepted = guarded(QStringLiteral("accepting a ghost completion"), [&] {
                            if (Event->key() != Qt::Key_Tab || ghost_suggestion_.isEmpty()) return false;
                            QTextCursor Cursor = textCursor();
                            {
                              EditBlock Block(Cursor);
                              Cursor.insertText(ghost_suggestion_);
                            }
                            setTextCursor(Cursor);
                            hide_ghost_suggestion();
                            return true;
                          }).value_or(false);
  if (IsAccepted) {
    Event->accept();
    return;
  }
  const TypingKind Kind = typing_kind(Event);
  if (Kind == TypingKind::None) {
    QTextEdit::keyPressEvent(Event);
    return;
  }
  // The placeholder refresh joins the writer's last step, so that one undo takes back the typing
  // and the colour it brought.
  QTextCursor Caret = textCursor();
  const bool IsJoin = !Caret.hasSelection() && typing_step_ && typing_step_->Kind == Kind &&
                      typing_step_->Revision == document()->revision() && typing_step_->Position == Caret.position();
  {
    EditBlock Step(Caret, IsJoin);
    QTextEdit::keyPressEvent(Event);
  }
  typing_step_ = TypingStep{Kind, document()->revision(), textCursor().position()};
  // The base class scrolled before the block closed and the layout saw the change.
  ensureCursorVisible();
}

// ---- Selection toolbar and context menu -------------------------------------------------------

QWidget* ProposalEditor::build_float_toolbar() {
  const ColorTable& Colors = theme::COLORS();
  const QString Small = QString::number(font_manager::FONTS().at(u8("small")));

  auto* Toolbar = new QWidget(viewport());
  Toolbar->setObjectName(u8("SelectionToolbar"));
  Toolbar->setAttribute(Qt::WA_StyledBackground);
  // The selector names the object, so fill and border stay on the toolbar, not its buttons.
  Toolbar->setStyleSheet(u8("QWidget#SelectionToolbar{background:") + Colors.at(u8("surface")) +
                         u8("; border:1px solid ") + Colors.at(u8("border")) + u8("; border-radius:8px;}"));
  auto* Shadow = new QGraphicsDropShadowEffect(Toolbar);
  Shadow->setBlurRadius(16);
  Shadow->setOffset(0, 2);
  QColor ShadowColour(Colors.at(u8("text")));
  ShadowColour.setAlpha(32);
  Shadow->setColor(ShadowColour);
  Toolbar->setGraphicsEffect(Shadow);

  auto* Layout = new QHBoxLayout(Toolbar);
  Layout->setContentsMargins(8, 3, 6, 3);
  Layout->setSpacing(2);

  auto* Label = new QLabel(u8("AI"));
  Label->setStyleSheet(u8("color:") + Colors.at(u8("text_muted")) + u8("; font-size:") + Small +
                       u8("px; background:transparent; font-weight:600; padding:0px 4px;"));
  Layout->addWidget(Label);

  const QString ButtonRules = u8("QPushButton:hover{background:") + Colors.at(u8("surface_alt")) +
                              u8(";}QPushButton:focus{border:2px solid ") + Colors.at(u8("focus_ring")) + u8(";}");
  const QString ButtonStyle = u8("QPushButton{color:") + Colors.at(u8("text")) +
                              u8("; background:transparent; border:1px solid transparent; border-radius:6px; font-size:") +
                              Small + u8("px; padding:2px 7px;}") + ButtonRules;
  const auto add_button = [&](const char* Key, const char* Text, const char* Tooltip, const QString& Style) {
    auto* Button = new QPushButton(u8(Text));
    Button->setToolTip(u8(Tooltip));
    Button->setStyleSheet(Style);
    Button->setCursor(Qt::PointingHandCursor);
    const QString ActionKey = u8(Key);
    qz::connect(Button, &QPushButton::clicked, this, [this, ActionKey] { Q_EMIT SelectionActionRequested(ActionKey); });
    Layout->addWidget(Button);
    return Button;
  };
  add_button("rewrite", "Rewrite", "Rewrite the selection", ButtonStyle);
  add_button("paraphrase", "Paraphrase", "Say the same thing in different words", ButtonStyle);
  add_button("shorten", "Shorten", "Make the selection shorter", ButtonStyle);
  add_button("expand", "Expand", "Lengthen this passage by at least 100 words \u2014 click again to add more",
             ButtonStyle);
  add_button("tone:Formal", "Formal", "Rewrite the selection in a formal tone", ButtonStyle)
      ->setAccessibleName(u8("Tone, formal"));

  auto* Divider = new QFrame();
  Divider->setFixedSize(1, 16);
  Divider->setStyleSheet(u8("background:") + Colors.at(u8("border")) + u8("; border:none;"));
  Layout->addWidget(Divider);

  add_button(SAVE_SNIPPET_ACTION_KEY, SAVE_SNIPPET_LABEL, "Save this text to the Answer Library for reuse",
             u8("QPushButton{color:") + SAVE_SNIPPET_COLOR() +
                 u8("; background:transparent; border:1px solid transparent; border-radius:6px; font-size:") + Small +
                 u8("px; font-weight:600; padding:2px 7px;}") + ButtonRules);
  return Toolbar;
}

void ProposalEditor::on_selection_changed() { selection_toolbar_timer_->start(SELECTION_TOOLBAR_DELAY_MS); }

void ProposalEditor::reposition_float_toolbar() {
  const QTextCursor Cursor = textCursor();
  if (!Cursor.hasSelection() || isReadOnly()) {
    float_toolbar_->hide();
    return;
  }
  const QRect Rect = cursorRect(Cursor);
  float_toolbar_->adjustSize();
  const int Width = float_toolbar_->width();
  const int Height = float_toolbar_->height();
  const QWidget* View = viewport();
  const int X = std::min(std::max(Rect.left(), 8), std::max(View->width() - Width - 8, 0));
  const int Above = Rect.top() - Height - 8;
  const int Y = Above >= 4 ? Above : std::min(Rect.bottom() + 8, std::max(View->height() - Height - 4, 0));
  float_toolbar_->move(X, Y);
  float_toolbar_->show();
  float_toolbar_->raise();
}

std::unique_ptr<QMenu> ProposalEditor::build_context_menu(const QPoint& ViewportPoint) {
  std::unique_ptr<QMenu> Menu(createStandardContextMenu());
  if (textCursor().hasSelection()) {
    Menu->addSeparator();
    QAction* Save = Menu->addAction(u8(SAVE_SNIPPET_MENU_LABEL));
    qz::connect(Save, &QAction::triggered, this, [this] { Q_EMIT SelectionActionRequested(u8(SAVE_SNIPPET_ACTION_KEY)); });
  }
  if (context_menu_extender) {
    // The host's entries are extras: whatever goes wrong there, the menu still opens with the
    // entries added so far.
    try {
      context_menu_extender(Menu.get(), ViewportPoint);
    } catch (...) {
      log_current_exception(QStringLiteral("ProposalEditor::build_context_menu"));
    }
  }
  return Menu;
}

void ProposalEditor::contextMenuEvent(QContextMenuEvent* Event) {
  guarded(QStringLiteral("opening the editor's context menu"), [&] {
    std::unique_ptr<QMenu> Menu = build_context_menu(viewport()->mapFromGlobal(Event->globalPos()));
    // Shown without a nested event loop; the menu deletes itself once closed.
    QMenu* Shown = Menu.release();
    Shown->setAttribute(Qt::WA_DeleteOnClose);
    Shown->popup(Event->globalPos());
    Event->accept();
  });
}

}  // namespace qz
