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
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/format_controls.h"
#include "screens/proposal_maker/editor/format_widgets.h"
#include "services/document/char_format_state.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "screens/proposal_maker/proposal_maker_chrome_styles.h"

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

// One single-shot timer stands between the editor's changes and the ribbon: it runs
// refresh_format_controls once per timeout and then stays idle until
// schedule_format_controls_refresh starts it again. The timer is a child of this object, so it is
// destroyed with it and cannot fire afterwards.
FormatControls::FormatControls(OpenProposal& Open, const FormatWidgets& Widgets, QWidget* Window)
    : open_(Open), widgets_(Widgets), window_(Window) {
  format_state_timer_ = new QTimer(this);
  format_state_timer_->setSingleShot(true);
  qz::connect(format_state_timer_, &QTimer::timeout, this, &FormatControls::refresh_format_controls);
}

// Builds both boxes empty of any current value; refresh_format_controls later fills in what the
// caret stands on. Both are created without a parent, and the pair is returned as family first,
// size second.
std::pair<QComboBox*, QComboBox*> FormatControls::build_font_controls() {
  auto* FamilyBox = new QComboBox();
  FamilyBox->setToolTip(QStringLiteral("Font"));
  FamilyBox->setAccessibleName(QStringLiteral("Font family"));
  FamilyBox->setFixedWidth(RIBBON_FONT_FAMILY_WIDTH_PX);
  // With this policy the width Qt asks for does not grow with the longest family name in the list.
  FamilyBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  FamilyBox->setMaxVisibleItems(20);
  // Families with an empty name or a name starting with a dot are kept out of the list.
  for (const QString& Family : QFontDatabase::families())
    if (!Family.isEmpty() && !Family.startsWith(QLatin1Char('.'))) FamilyBox->addItem(Family);
  // Adding the first item to an empty combo box makes it current, so the choice is cleared here;
  // otherwise the box would claim a font before any caret had been read.
  FamilyBox->setCurrentIndex(-1);
  // The activated signal comes from the user's choice only, so setCurrentIndex in the refresh does
  // not come back as a command.
  qz::connect(FamilyBox, &QComboBox::activated, this, &FormatControls::on_font_family_chosen);
  compact(FamilyBox, RIBBON_ICON_BUTTON_HEIGHT_PX);

  auto* SizeBox = new QComboBox();
  SizeBox->setEditable(true);
  // A size typed by hand is applied but not added to the list, which keeps to the standard sizes.
  SizeBox->setInsertPolicy(QComboBox::NoInsert);
  SizeBox->setToolTip(QStringLiteral("Font size"));
  SizeBox->setAccessibleName(QStringLiteral("Font size"));
  SizeBox->setFixedWidth(RIBBON_FONT_SIZE_WIDTH_PX);
  SizeBox->setStyleSheet(font_size_box_stylesheet());
  for (const double Size : cfs::STANDARD_POINT_SIZES) SizeBox->addItem(cfs::format_point_size(Size));
  // One decimal is allowed, so 10.5 can be typed and 10.55 cannot. The line edit withholds
  // returnPressed while the text is not acceptable to the validator. The box is the validator's
  // parent and deletes it.
  auto* Validator = new QDoubleValidator(cfs::MIN_POINT_SIZE, cfs::MAX_POINT_SIZE, 1, SizeBox);
  Validator->setNotation(QDoubleValidator::StandardNotation);
  // "." is the decimal separator whatever the system's locale.
  Validator->setLocale(QLocale::c());
  SizeBox->setValidator(Validator);
  // Filling the list put its first size into the edit field; this empties it again.
  SizeBox->setEditText(QString());
  // The index is dropped because the handler reads the box's text, so a size picked from the list
  // and one typed and confirmed with Return take the same path.
  qz::connect(SizeBox, &QComboBox::activated, this, [this](int) { on_font_size_entered(); });
  qz::connect(SizeBox->lineEdit(), &QLineEdit::returnPressed, this, &FormatControls::on_font_size_entered);
  compact(SizeBox, RIBBON_ICON_BUTTON_HEIGHT_PX);
  // Nothing is shown in the new box, so no remembered size may make the first entry look
  // unchanged.
  shown_point_size_.reset();
  return {FamilyBox, SizeBox};
}

// Starting a running timer restarts it, so a burst of caret moves or edits ends in a single
// refresh, FORMAT_STATE_DEBOUNCE_MS after the last of them.
void FormatControls::schedule_format_controls_refresh() {
  if (format_state_timer_ == nullptr) return;
  format_state_timer_->start(FORMAT_STATE_DEBOUNCE_MS);
}

// Reads the format at the caret or over the selection and writes it into the ribbon. It changes
// the controls only, never the document.
void FormatControls::refresh_format_controls() {
  if (open_.is_ending() || widgets_.font_family_combo == nullptr || widgets_.editor == nullptr) return;
  const QTextCursor Cursor = widgets_.editor->textCursor();
  const CharFormatSummary Summary = cfs::summarize_char_format(*widgets_.editor->document(), Cursor.charFormat(),
                                                               Cursor.selectionStart(), Cursor.selectionEnd());
  // Showing a state must never run a command.
  std::vector<std::unique_ptr<QSignalBlocker>> Blockers;
  // Each blocker silences its control until the vector is destroyed at the end of the function,
  // then restores the earlier state. Controls that are null are skipped.
  for (QObject* Control :
       {static_cast<QObject*>(widgets_.font_family_combo), static_cast<QObject*>(widgets_.font_size_combo),
        static_cast<QObject*>(widgets_.bold_button), static_cast<QObject*>(widgets_.italic_button),
        static_cast<QObject*>(widgets_.underline_button)})
    if (Control != nullptr) Blockers.push_back(std::make_unique<QSignalBlocker>(Control));

  // With no family to report, the box is left blank rather than showing a wrong name.
  if (!Summary.FontFamily) {
    widgets_.font_family_combo->setCurrentIndex(-1);
  } else {
    // MatchFixedString ignores case, so "arial" in the document finds "Arial" in the list. A
    // family that is not listed, such as one not installed here, is put at the top and stays
    // there, so the next refresh finds it.
    int Row = widgets_.font_family_combo->findText(*Summary.FontFamily, Qt::MatchFixedString);
    if (Row < 0) {
      widgets_.font_family_combo->insertItem(0, *Summary.FontFamily);
      Row = 0;
    }
    widgets_.font_family_combo->setCurrentIndex(Row);
  }
  // Remembers the size on display for on_font_size_entered to compare with. It is empty when the
  // summary has no size, and the box is then blank.
  shown_point_size_ = Summary.PointSize;
  widgets_.font_size_combo->setEditText(Summary.PointSize ? cfs::format_point_size(*Summary.PointSize) : QString());
  // Shown from its first digit, should a size ever be wider than the box.
  if (!widgets_.font_size_combo->lineEdit()->hasFocus()) widgets_.font_size_combo->lineEdit()->setCursorPosition(0);
  if (widgets_.bold_button != nullptr) widgets_.bold_button->setChecked(Summary.IsBold);
  if (widgets_.italic_button != nullptr) widgets_.italic_button->setChecked(Summary.IsItalic);
  if (widgets_.underline_button != nullptr) widgets_.underline_button->setChecked(Summary.IsUnderline);
}

// The format carries the family alone, so merging it leaves size, weight and other properties as
// they are.
void FormatControls::on_font_family_chosen(int Index) {
  const QString Family = widgets_.font_family_combo->itemText(Index);
  if (Family.isEmpty()) return;
  QTextCharFormat Format;
  Format.setFontFamilies({Family});
  merge_char_format_into_selection(Format);
}

void FormatControls::on_font_size_entered() {
  const std::optional<double> Size = cfs::parse_point_size(widgets_.font_size_combo->currentText());
  // Text that is not a usable size changes nothing in the document; the refresh puts the caret's
  // real size back into the box.
  if (!Size) {
    schedule_format_controls_refresh();
    return;
  }
  // Sizes closer than 0.05 count as the one already shown: with 11 shown, entering 11.0 only
  // returns the focus to the page, while 11.1 differs by about 0.1 and is applied. When no size is
  // shown, any valid entry is applied.
  if (shown_point_size_ && std::abs(*Size - *shown_point_size_) < 0.05) {
    widgets_.editor->setFocus();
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
  // The runs are gathered before anything is changed, because setting a format can split or join
  // fragments under the iterator. Their positions stay good, since formatting moves no characters.
  std::vector<Run> Runs;
  for (QTextBlock Block = Document->findBlock(Start); Block.isValid() && Block.position() < End; Block = Block.next()) {
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      // Clips the fragment to the range. For a range of 5 to 12, a fragment at 3 of length 4 gives
      // the run 5 to 7, and one at 7 of length 10 gives 7 to 12.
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

void FormatControls::set_point_size_of_selection(double Size) {
  if (widgets_.editor == nullptr || widgets_.editor->is_write_locked()) return;
  const QTextCursor Cursor = widgets_.editor->textCursor();
  // The word is selected on a copy, so the caret the user sees does not move. If no word lies
  // under it, Range stays empty and only the size for the next typed letters is set.
  QTextCursor Range(Cursor);
  if (!Range.hasSelection()) Range.select(QTextCursor::WordUnderCursor);
  set_point_size_over(Range, Size);
  // With a selection the runs already carry the size (and setting the caret's format would
  // apply one run's format over the whole selection); without one, the letters typed next
  // take it too.
  if (!Cursor.hasSelection()) {
    QTextCharFormat Current = widgets_.editor->currentCharFormat();
    Current.clearProperty(QTextFormat::FontSizeAdjustment);
    Current.setFontPointSize(Size);
    widgets_.editor->setCurrentCharFormat(Current);
  }
  widgets_.editor->setFocus();
  schedule_format_controls_refresh();
}

// Without a selection, the word under the caret is changed through a separate cursor, and
// mergeCurrentCharFormat then sets the format for the next letters typed. With a selection, that
// same call formats the selected text.
void FormatControls::merge_char_format_into_selection(const QTextCharFormat& Format) {
  if (widgets_.editor == nullptr || widgets_.editor->is_write_locked()) return;
  const QTextCursor Cursor = widgets_.editor->textCursor();
  if (!Cursor.hasSelection()) {
    QTextCursor WordCursor(Cursor);
    WordCursor.select(QTextCursor::WordUnderCursor);
    if (WordCursor.hasSelection()) WordCursor.mergeCharFormat(Format);
  }
  widgets_.editor->mergeCurrentCharFormat(Format);
  widgets_.editor->setFocus();
  schedule_format_controls_refresh();
}

// ---- The screen's face ---------------------------------------------------------------------



}  // namespace qz
