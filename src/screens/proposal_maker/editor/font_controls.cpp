// The ribbon's Font group: a family list and a size field that follow the caret.

#include <QComboBox>
#include <QDoubleValidator>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/arrow_icons.h"
#include "core/qt_connect.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "services/document/char_format_state.h"

namespace qz {

using namespace proposal_maker_screen;
namespace cfs = char_format_state;

namespace {

// The size box is narrow: its side padding and most of its arrow's column go to the number, so
// that a size such as 10.5 reads whole. The arrow is the program's own drawn arrow.
QString font_size_box_stylesheet() {
  constexpr int ARROW_COLUMN_PX = 12;
  constexpr int ARROW_WIDTH_PX = 8;
  constexpr int ARROW_HEIGHT_PX = 5;
  QString Sheet = QStringLiteral("QComboBox{padding-left:0px; padding-right:0px;}QComboBox::drop-down{width:") +
                  QString::number(ARROW_COLUMN_PX) + QStringLiteral("px; border:none;}");
  const QString Arrow = ArrowIconFactory::url(QStringLiteral("down"), ARROW_WIDTH_PX, ARROW_HEIGHT_PX);
  if (!Arrow.isEmpty())
    Sheet += QStringLiteral("QComboBox::down-arrow{image:url(\"") + Arrow + QStringLiteral("\"); width:") +
             QString::number(ARROW_WIDTH_PX) + QStringLiteral("px; height:") + QString::number(ARROW_HEIGHT_PX) +
             QStringLiteral("px;}");
  return Sheet;
}

}  // namespace

std::pair<QComboBox*, QComboBox*> ZozozuviVazazScreen::build_font_controls() {
  font_family_combo = new QComboBox();
  font_family_combo->setToolTip(QStringLiteral("Font"));
  font_family_combo->setAccessibleName(QStringLiteral("Font family"));
  font_family_combo->setFixedWidth(RIBBON_FONT_FAMILY_WIDTH_PX);
  font_family_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  font_family_combo->setMaxVisibleItems(20);
  for (const QString& Family : QFontDatabase::families())
    if (!Family.isEmpty() && !Family.startsWith(QLatin1Char('.'))) font_family_combo->addItem(Family);
  font_family_combo->setCurrentIndex(-1);
  qz::connect(font_family_combo, &QComboBox::activated, this, &ZozozuviVazazScreen::on_font_family_chosen);
  compact(font_family_combo, RIBBON_ICON_BUTTON_HEIGHT_PX);

  font_size_combo = new QComboBox();
  font_size_combo->setEditable(true);
  font_size_combo->setInsertPolicy(QComboBox::NoInsert);
  font_size_combo->setToolTip(QStringLiteral("Font size"));
  font_size_combo->setAccessibleName(QStringLiteral("Font size"));
  font_size_combo->setFixedWidth(RIBBON_FONT_SIZE_WIDTH_PX);
  font_size_combo->setStyleSheet(font_size_box_stylesheet());
  for (const double Size : cfs::STANDARD_POINT_SIZES) font_size_combo->addItem(cfs::format_point_size(Size));
  auto* Validator = new QDoubleValidator(cfs::MIN_POINT_SIZE, cfs::MAX_POINT_SIZE, 1, font_size_combo);
  Validator->setNotation(QDoubleValidator::StandardNotation);
  // "." is the decimal separator whatever the system's locale.
  Validator->setLocale(QLocale::c());
  font_size_combo->setValidator(Validator);
  font_size_combo->setEditText(QString());
  qz::connect(font_size_combo, &QComboBox::activated, this, [this](int) { on_font_size_entered(); });
  qz::connect(font_size_combo->lineEdit(), &QLineEdit::returnPressed, this,
              &ZozozuviVazazScreen::on_font_size_entered);
  compact(font_size_combo, RIBBON_ICON_BUTTON_HEIGHT_PX);
  shown_point_size_.reset();
  return {font_family_combo, font_size_combo};
}

void ZozozuviVazazScreen::schedule_format_controls_refresh() {
  if (format_state_timer_ == nullptr) return;
  format_state_timer_->start(FORMAT_STATE_DEBOUNCE_MS);
}

void ZozozuviVazazScreen::refresh_format_controls() {
  if (!is_alive() || font_family_combo == nullptr || editor == nullptr) return;
  const QTextCursor Cursor = editor->textCursor();
  const CharFormatSummary Summary = cfs::summarize_char_format(*editor->document(), Cursor.charFormat(),
                                                               Cursor.selectionStart(), Cursor.selectionEnd());
  // Showing a state must never run a command.
  std::vector<std::unique_ptr<QSignalBlocker>> Blockers;
  for (QObject* Control : {static_cast<QObject*>(font_family_combo), static_cast<QObject*>(font_size_combo),
                           static_cast<QObject*>(bold_button), static_cast<QObject*>(italic_button),
                           static_cast<QObject*>(underline_button)})
    if (Control != nullptr) Blockers.push_back(std::make_unique<QSignalBlocker>(Control));

  if (!Summary.FontFamily) {
    font_family_combo->setCurrentIndex(-1);
  } else {
    int Row = font_family_combo->findText(*Summary.FontFamily, Qt::MatchFixedString);
    if (Row < 0) {
      font_family_combo->insertItem(0, *Summary.FontFamily);
      Row = 0;
    }
    font_family_combo->setCurrentIndex(Row);
  }
  shown_point_size_ = Summary.PointSize;
  font_size_combo->setEditText(Summary.PointSize ? cfs::format_point_size(*Summary.PointSize) : QString());
  // Shown from its first digit, should a size ever be wider than the box.
  if (!font_size_combo->lineEdit()->hasFocus()) font_size_combo->lineEdit()->setCursorPosition(0);
  if (bold_button != nullptr) bold_button->setChecked(Summary.IsBold);
  if (italic_button != nullptr) italic_button->setChecked(Summary.IsItalic);
  if (underline_button != nullptr) underline_button->setChecked(Summary.IsUnderline);
}

void ZozozuviVazazScreen::on_font_family_chosen(int Index) {
  const QString Family = font_family_combo->itemText(Index);
  if (Family.isEmpty()) return;
  QTextCharFormat Format;
  Format.setFontFamilies({Family});
  merge_char_format_into_selection(Format);
}

void ZozozuviVazazScreen::on_font_size_entered() {
  const std::optional<double> Size = cfs::parse_point_size(font_size_combo->currentText());
  if (!Size) {
    schedule_format_controls_refresh();
    return;
  }
  if (shown_point_size_ && std::abs(*Size - *shown_point_size_) < 0.05) {
    editor->setFocus();
    return;
  }
  set_point_size_of_selection(*Size);
}

namespace {

// Gives every run of Range the size, taking away any size step it carries: a step is applied
// over the size and would win. A merge can add a property but never take one away, so each run
// gets its own whole format, all in one undo step.
void set_point_size_over(QTextCursor Range, double Size) {
  if (!Range.hasSelection()) return;
  const int Start = Range.selectionStart();
  const int End = Range.selectionEnd();
  QTextDocument* Document = Range.document();
  struct Run {
    int From;
    int To;
    QTextCharFormat Format;
  };
  std::vector<Run> Runs;
  for (QTextBlock Block = Document->findBlock(Start); Block.isValid() && Block.position() < End; Block = Block.next()) {
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      const int From = std::max(Fragment.position(), Start);
      const int To = std::min(Fragment.position() + Fragment.length(), End);
      if (From < To) Runs.push_back({From, To, Fragment.charFormat()});
    }
  }
  QTextCursor Cursor(Document);
  Cursor.beginEditBlock();
  for (Run& Each : Runs) {
    Each.Format.clearProperty(QTextFormat::FontSizeAdjustment);
    Each.Format.setFontPointSize(Size);
    Cursor.setPosition(Each.From);
    Cursor.setPosition(Each.To, QTextCursor::KeepAnchor);
    Cursor.setCharFormat(Each.Format);
  }
  Cursor.endEditBlock();
}

}  // namespace

void ZozozuviVazazScreen::set_point_size_of_selection(double Size) {
  if (editor == nullptr || editor->isReadOnly()) return;
  const QTextCursor Cursor = editor->textCursor();
  QTextCursor Range(Cursor);
  if (!Range.hasSelection()) Range.select(QTextCursor::WordUnderCursor);
  set_point_size_over(Range, Size);
  // With a selection the runs already carry the size (and setting the caret's format would
  // apply one run's format over the whole selection); without one, the letters typed next
  // take it too.
  if (!Cursor.hasSelection()) {
    QTextCharFormat Current = editor->currentCharFormat();
    Current.clearProperty(QTextFormat::FontSizeAdjustment);
    Current.setFontPointSize(Size);
    editor->setCurrentCharFormat(Current);
  }
  editor->setFocus();
  schedule_format_controls_refresh();
}

void ZozozuviVazazScreen::merge_char_format_into_selection(const QTextCharFormat& Format) {
  if (editor == nullptr || editor->isReadOnly()) return;
  const QTextCursor Cursor = editor->textCursor();
  if (!Cursor.hasSelection()) {
    QTextCursor WordCursor(Cursor);
    WordCursor.select(QTextCursor::WordUnderCursor);
    if (WordCursor.hasSelection()) WordCursor.mergeCharFormat(Format);
  }
  editor->mergeCurrentCharFormat(Format);
  editor->setFocus();
  schedule_format_controls_refresh();
}

}  // namespace qz
