#include "screens/proposal_maker/import/markers.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMultiHash>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QTimerEvent>

#include <cmath>

#include "core/guarded.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/heading_chip.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "screens/proposal_maker/import/overlay.h"
#include "services/import/writing/flow.h"

namespace qz {

namespace review_markers {

const std::vector<std::pair<QString, QString>>& MARKER_LABELS() {
  static const std::vector<std::pair<QString, QString>> Labels{
      {QStringLiteral("FILLED"), QStringLiteral("Filled")},
      {QStringLiteral("PARTIAL"), QStringLiteral("Partial")},
      {QStringLiteral("REVIEW"), QStringLiteral("Cross-check")},
      {QStringLiteral("EMPTY"), QStringLiteral("Empty")},
  };
  return Labels;
}

namespace {
QString lookup(const std::vector<std::pair<QString, QString>>& Table, const QString& Key) {
  for (const auto& [K, V] : Table)
    if (K == Key) return V;
  return {};
}
}  // namespace

QString marker_label(const QString& Marker) { return lookup(MARKER_LABELS(), Marker); }

bool reads_on_tint(const QTextBlock& Block, const QColor& Tint) {
  for (QTextBlock::iterator It = Block.begin(); !It.atEnd(); ++It) {
    const QTextCharFormat Format = It.fragment().charFormat();
    if (!Format.hasProperty(QTextFormat::ForegroundBrush)) continue;
    if (theme::contrast_ratio(Format.foreground().color().name(), Tint.name()) < LEGIBLE_CONTRAST) return false;
  }
  return true;
}

std::pair<QString, QString> marker_tints(const QString& Marker) {
  if (Marker == QLatin1String(import_plan::MARKER_REVIEW))
    return {QStringLiteral("warning_soft"), QStringLiteral("warning")};
  if (Marker == QLatin1String(import_plan::MARKER_PARTIAL))
    return {QStringLiteral("info_soft"), QStringLiteral("info")};
  return {QStringLiteral("surface_alt"), QStringLiteral("text_muted")};
}

QString chip_text(const QString& Marker) {
  return lookup(import_plan::MARKER_ICONS(), Marker) + QLatin1Char(' ') + marker_label(Marker);
}

}  // namespace review_markers

ChipOverlay::ChipOverlay(QTextEdit* Editor, ReviewMarkerPainter* Painter)
    : QWidget(Editor), editor_(Editor), painter_(Painter) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  pin_over_viewport(this, Editor);
  show();
}

namespace {
QFont chip_font(const QFont& Base) {
  QFont Font = Base;
  Font.setPointSizeF(std::max(8.0, Font.pointSizeF() - 1.0));
  return Font;
}
}  // namespace

std::vector<std::pair<QRect, QString>> ChipOverlay::placed_chips() const {
  std::vector<std::pair<QRect, QString>> Placed;
  if (editor_.isNull() || painter_ == nullptr) return Placed;
  const QFontMetrics Metrics(chip_font(font()), this);
  QTextDocument* Document = editor_->document();
  // Placed in the viewport's coordinates, which are this overlay's only while it stands exactly
  // over the viewport.
  const QPoint Offset = editor_->viewport()->mapTo(editor_.data(), QPoint()) - mapTo(editor_.data(), QPoint());
  for (const auto& [Position, Marker] : painter_->chips()) {
    const QTextBlock Heading = Document->findBlock(std::clamp(Position, 0, Document->characterCount() - 1));
    const QString Label = review_markers::chip_text(Marker);
    const QSize Size(Metrics.horizontalAdvance(Label) + 14, Metrics.height() + 4);
    const QRect Chip = heading_chip::place(*editor_, Heading, Size).translated(Offset);
    if (Chip.top() < -30 || Chip.top() > height()) continue;
    Placed.emplace_back(Chip, Marker);
  }
  return Placed;
}

void ChipOverlay::paintEvent(QPaintEvent* Event) {
  (void)Event;
  guarded(QStringLiteral("review marker chips"), [this] {
    const auto Chips = placed_chips();
    if (Chips.empty()) return;
    QPainter Painter(this);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setFont(chip_font(font()));
    for (const auto& [Chip, Marker] : Chips) {
      const auto [Soft, Strong] = review_markers::marker_tints(Marker);
      Painter.setBrush(flow_color(Soft));
      Painter.setPen(QPen(flow_color(Strong), 1));
      Painter.drawRoundedRect(QRectF(Chip), 6, 6);
      Painter.setPen(flow_color(Strong));
      Painter.drawText(QRectF(Chip), Qt::AlignCenter, review_markers::chip_text(Marker));
    }
  });
}

ReviewMarkerPainter::ReviewMarkerPainter(QTextEdit* Editor, PlanGetter Getter)
    : QObject(Editor), editor_(Editor), viewport_(Editor->viewport()), plan_getter_(std::move(Getter)) {
  overlay_ = new ChipOverlay(Editor, this);
  // The viewport moves inside the editor without the editor changing size (the editor centres a
  // narrower sheet once it has handled its own resize), and the overlay must follow it.
  viewport_->installEventFilter(this);
  qz::connect(Editor->document(), &QTextDocument::contentsChanged, this, [this] { schedule_repaint(); });
  qz::connect(Editor->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    if (!is_dead_ && !overlay_.isNull()) overlay_->update();
  });
  Editor->installEventFilter(this);
  // The tints' cursors go before the text they stand on is replaced; the change of text repaints
  // them on the new one.
  if (auto* Proposal = qobject_cast<ProposalEditor*>(Editor)) {
    qz::connect(Proposal, &ProposalEditor::ContentReplacing, this, [this] { clear(); });
    qz::connect(Proposal, &ProposalEditor::LayoutInTurnsEnded, this, [this] {
      if (is_repaint_owed_) schedule_repaint();
    });
  }
  qz::connect(Editor, &QObject::destroyed, this, [this] {
    is_dead_ = true;
    if (timer_id_ != 0) killTimer(timer_id_);
    timer_id_ = 0;
  });
}

void ReviewMarkerPainter::schedule_repaint() {
  if (is_dead_ || editor_.isNull()) return;
  if (timer_id_ != 0) killTimer(timer_id_);
  timer_id_ = startTimer(review_markers::REPAINT_DELAY_MS);
}

void ReviewMarkerPainter::clear() {
  chips_.clear();
  if (editor_.isNull()) return;
  set_own_selections({});
  if (!overlay_.isNull()) overlay_->update();
}

void ReviewMarkerPainter::timerEvent(QTimerEvent* Event) {
  if (Event->timerId() != timer_id_ || timer_id_ == 0) {
    QObject::timerEvent(Event);
    return;
  }
  guarded(QStringLiteral("review markers"), [this] {
    killTimer(timer_id_);
    timer_id_ = 0;
    repaint();
  });
}

bool ReviewMarkerPainter::eventFilter(QObject* Watched, QEvent* Event) {
  guarded(QStringLiteral("review marker placement"), [&] {
    // Only these events are looked at, and before the editor is: an editor being destroyed
    // still sends its hide and focus events, and by then it is no text editor any more.
    if (Event->type() != QEvent::Resize && Event->type() != QEvent::Show && Event->type() != QEvent::Move) return;
    if (editor_.isNull()) return;
    if (Watched == viewport_.data()) {
      if (Event->type() != QEvent::Show && !overlay_.isNull()) pin_over_viewport(overlay_.data(), editor_.data());
      return;
    }
    if (Watched != editor_.data() || Event->type() == QEvent::Move) return;
    if (Event->type() == QEvent::Resize && !overlay_.isNull()) pin_over_viewport(overlay_.data(), editor_.data());
    // A repaint that found the editor hidden is made up once it shows again, so that chips of an
    // import finished meanwhile are never left stale.
    if (Event->type() == QEvent::Show && is_repaint_owed_) schedule_repaint();
  });
  return false;
}

void ReviewMarkerPainter::set_own_selections(QList<QTextEdit::ExtraSelection> Selections) {
  // The tints of a large import are thousands: the editor's selections are told from this
  // painter's own by their ends first, so each is compared with the few of its own that share them.
  QMultiHash<std::pair<int, int>, qsizetype> OwnAt;
  OwnAt.reserve(own_.size());
  for (qsizetype Index = 0; Index < own_.size(); ++Index)
    OwnAt.insert({own_.at(Index).cursor.anchor(), own_.at(Index).cursor.position()}, Index);
  QList<QTextEdit::ExtraSelection> All;
  for (const QTextEdit::ExtraSelection& Selection : editor_->extraSelections()) {
    const std::pair<int, int> Ends{Selection.cursor.anchor(), Selection.cursor.position()};
    bool IsOwn = false;
    for (auto It = OwnAt.constFind(Ends); It != OwnAt.cend() && It.key() == Ends && !IsOwn; ++It) {
      const QTextEdit::ExtraSelection& Own = own_.at(It.value());
      IsOwn = Own.cursor == Selection.cursor && Own.format == Selection.format;
    }
    if (!IsOwn) All << Selection;
  }
  own_ = std::move(Selections);
  All << own_;
  editor_->setExtraSelections(All);
}

void ReviewMarkerPainter::repaint() {
  if (is_dead_ || editor_.isNull()) return;
  if (!editor_->isVisible()) {
    is_repaint_owed_ = true;
    return;
  }
  // Placing the tints reads where their blocks stand, which lays the text out up to the last of
  // them: while the editor lays a new text out a share per turn, that would be all the rest in
  // this one turn. The tints wait for the last share.
  if (const auto* Proposal = qobject_cast<const ProposalEditor*>(editor_.data());
      Proposal != nullptr && Proposal->is_laying_out_in_turns()) {
    is_repaint_owed_ = true;
    return;
  }
  is_repaint_owed_ = false;
  ++repaint_count_;
  const std::shared_ptr<const ImportPlan> Plan = plan_getter_ ? plan_getter_() : nullptr;
  if (!Plan) {
    clear();
    return;
  }
  QTextDocument* Document = editor_->document();
  const auto Ranges = import_flow::section_ranges(*Document);
  // Looked up by id at once: a large import has thousands of sections.
  const auto RangesById = import_flow::index_entries(Ranges);
  QList<QTextEdit::ExtraSelection> Selections;
  std::vector<std::pair<int, QString>> Chips;
  for (const PlanItem& Item : Plan->Items) {
    if (Item.IsChecked || Item.Marker == QLatin1String(import_plan::MARKER_FILLED)) continue;
    const import_flow::SectionRange* Range = RangesById.value(Item.SourceId, nullptr);
    if (Range == nullptr) continue;
    const QColor Tint = flow_color(review_markers::marker_tints(Item.Marker).first);
    const QTextBlock Heading = Document->findBlockByNumber(Range->Start);
    // One look-up for the heading; the section's other blocks follow it. A run of blocks of one
    // tint in one frame is one tint: the document keeps room for as many cursors as it ever held
    // at once, and moves them all with every later change, so a tint per block of a section of
    // thousands of paragraphs would cost every later text of the editor that much. A table's
    // cells are tinted one by one (a selection across cells selects whole cells).
    QTextBlock Block = Heading;
    QTextFrame* RunFrame = nullptr;
    for (int Number = Range->Start; Number <= Range->End && Block.isValid(); ++Number, Block = Block.next()) {
      const QColor Background = Number == Range->Start ? Tint : Tint.lighter(103);
      // A block whose own text colour would be lost on the tint (a table header's light text on
      // its dark fill) keeps the background it was written for.
      if (Block.length() <= 1 || !review_markers::reads_on_tint(Block, Background)) {
        RunFrame = nullptr;
        continue;
      }
      QTextFrame* Frame = Document->frameAt(Block.position());
      if (qobject_cast<QTextTable*>(Frame) != nullptr) Frame = nullptr;
      if (Frame != nullptr && Frame == RunFrame && !Selections.isEmpty() &&
          Selections.back().format.background().color() == Background) {
        Selections.back().cursor.setPosition(Block.position() + Block.length() - 1, QTextCursor::KeepAnchor);
        continue;
      }
      RunFrame = Frame;
      QTextEdit::ExtraSelection Selection;
      Selection.cursor = QTextCursor(Block);
      Selection.cursor.movePosition(QTextCursor::StartOfBlock);
      Selection.cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      Selection.format.setBackground(Background);
      Selections << Selection;
    }
    Chips.emplace_back(Heading.position() + std::max(0, Heading.length() - 1), Item.Marker);
  }
  chips_ = std::move(Chips);
  set_own_selections(std::move(Selections));
  if (!overlay_.isNull()) overlay_->update();
}

}  // namespace qz
