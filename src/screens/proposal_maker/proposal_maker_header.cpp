// The header bar: which proposal is open and how it is linked, and the ways to open or start one.

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolTip>
#include <algorithm>

#include "core/font_manager.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "screens/ngo_profile/widgets_common.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/templates/template_actions.h"
#include "widgets/accessibility.h"
#include "widgets/flow_layout.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "screens/proposal_maker/proposal_maker_chrome_styles.h"

namespace qz {

using namespace proposal_maker_screen;

namespace {

QString title_field_stylesheet() {
  const ColorTable& Colors = theme::COLORS();
  // In a Qt style sheet min-height and max-height measure the content without the border. With a 1
  // px border above and below, 26 - 2 = 24 px of content gives the full 26 px of a header control.
  const QString Content = QString::number(HEADER_CONTROL_HEIGHT_PX - 2) + QStringLiteral("px");
  return QStringLiteral("QLineEdit#ProposalTitleField{border:1px solid transparent; background:transparent; "
                        "border-radius:") +
         QString::number(BUTTON_RADIUS_PX) + QStringLiteral("px; padding:0px 6px; font-weight:") +
         QString::number(STRONG_WEIGHT) + QStringLiteral("; color:") + Colors.at(QStringLiteral("text")) +
         QStringLiteral("; font-size:") + QString::number(font_manager::FONTS().at(QStringLiteral("medium"))) +
         QStringLiteral("px; min-height:") + Content + QStringLiteral("; max-height:") + Content +
         QStringLiteral(";}QLineEdit#ProposalTitleField:hover{background:") + Colors.at(QStringLiteral("surface_alt")) +
         QStringLiteral("; border-color:") + Colors.at(QStringLiteral("border")) +
         QStringLiteral(";}QLineEdit#ProposalTitleField:focus{border-color:") +
         Colors.at(QStringLiteral("focus_ring")) + QStringLiteral("; background:") +
         Colors.at(QStringLiteral("surface")) + QStringLiteral(";}");
}

// The popup of a header list shows at least this many rows when it has them.
constexpr int POPUP_MIN_ROWS = 3;

// The whole text and, below it, what the control is for: shown when the control shows less.
void show_full_text_tip(const QHelpEvent* Help, QWidget* Control, const QString& Full) {
  // A control with its own tooltip gets both texts, the full one first and the purpose on the next
  // line; without one, the full text stands alone.
  const QString Purpose = Control->toolTip();
  QToolTip::showText(Help->globalPos(), Purpose.isEmpty() ? Full : Full + QLatin1Char('\n') + Purpose, Control);
}

// The proposal's title: as wide as the title within its bounds, showing the title's start once
// the writer leaves it, and the whole title as a tooltip when it is cut.
class TitleField : public QLineEdit {
 public:
  TitleField() {
    // Layouts keep using the old width until told otherwise, so each change of the text asks them
    // to read sizeHint again.
    qz::connect(this, &QLineEdit::textChanged, this, [this] { updateGeometry(); });
  }

  // The wanted width is the text's width plus 20 px of surroundings. A 250 px title asks for 270
  // px; the bounds of 200 and 340 px set in build_header_bar then limit what the layout gives. If
  // guarded yields no value, the hint is an invalid QSize.
  QSize sizeHint() const override {
    return guarded(QStringLiteral("title field size"), [this] {
             QSize Hint = QLineEdit::sizeHint();
             Hint.setWidth(fontMetrics().horizontalAdvance(text()) + chrome_width());
             return Hint;
           })
        .value_or(QSize());
  }

  // Uses the same sum as sizeHint, so a title counts as cut exactly when the field is narrower
  // than it asked to be. At the 340 px maximum that starts with text wider than 320 px.
  bool is_cut() const { return fontMetrics().horizontalAdvance(text()) + chrome_width() > width(); }

 protected:
  void focusOutEvent(QFocusEvent* Event) override {
    QLineEdit::focusOutEvent(Event);
    // Moving the cursor to the start scrolls a long title back to its first letters.
    guarded(QStringLiteral("title field focus out"), [this] { setCursorPosition(0); });
  }

  bool event(QEvent* Event) override {
    const std::optional<bool> Shown = guarded(QStringLiteral("title field tooltip"), [&] {
      // Only a tooltip request on a cut title is handled here. Every other event, and a request on
      // a title that fits, falls through to QLineEdit.
      if (Event->type() != QEvent::ToolTip || !is_cut()) return false;
      show_full_text_tip(static_cast<QHelpEvent*>(Event), this, text());
      return true;
    });
    if (Shown.value_or(false)) return true;
    return QLineEdit::event(Event);
  }

 private:
  // The sheet's 6 px padding each side, its 1 px border each side, the line edit's own 2 px text
  // margins and a caret's width.
  static int chrome_width() { return 2 * 6 + 2 * 1 + 2 * 2 + 2; }
};

// A header list: as wide as its current entry within its bounds, the entry shortened with "…"
// when it is still wider (the whole entry then in the tooltip), and a popup tall enough to
// choose among a few entries.
class HeaderComboBox : public QComboBox {
 public:
  QSize sizeHint() const override {
    return guarded(QStringLiteral("header list size"), [this] {
             QSize Hint = QComboBox::sizeHint();
             // The size policy set in header_combo keeps the base hint from growing with the
             // longest entry, so the current entry's width can be added to it without being
             // counted twice.
             Hint.setWidth(Hint.width() + fontMetrics().horizontalAdvance(currentText()));
             return Hint;
           })
        .value_or(QSize());
  }

  // The entry as painted: elided to the field's room.
  QString shown_text() const {
    // Starts from the same style option as paintEvent, so the tooltip check compares against the
    // text that is really painted.
    QStyleOptionComboBox Option;
    initStyleOption(&Option);
    return elided(Option);
  }

  void showPopup() override {
    // The base call comes first because the popup's list has its real height only once it is
    // shown, and ensure_popup_rows measures that height.
    QComboBox::showPopup();
    guarded(QStringLiteral("header list popup"), [this] { ensure_popup_rows(); });
  }

 protected:
  // Replaces the base painting completely: first the frame and arrow, then the label with the
  // shortened text. Only the local option is changed, so currentText() stays whole.
  void paintEvent(QPaintEvent*) override {
    guarded(QStringLiteral("header list paint"), [this] {
      QStylePainter Painter(this);
      QStyleOptionComboBox Option;
      initStyleOption(&Option);
      Painter.drawComplexControl(QStyle::CC_ComboBox, Option);
      Option.currentText = elided(Option);
      Painter.drawControl(QStyle::CE_ComboBoxLabel, Option);
      // The screen fills and selects entries with this box's signals blocked: the width follows
      // the entry from here.
      if (currentText() != sized_text_) {
        // The text is stored before the new layout is requested, so the repaint that follows finds
        // both equal and does not ask again.
        sized_text_ = currentText();
        updateGeometry();
      }
    });
  }

  bool event(QEvent* Event) override {
    const std::optional<bool> Shown = guarded(QStringLiteral("header list tooltip"), [&] {
      // Eliding leaves a text that fits unchanged, so a difference means the entry was shortened.
      // Otherwise the base class shows the control's ordinary tooltip.
      if (Event->type() != QEvent::ToolTip || shown_text() == currentText()) return false;
      show_full_text_tip(static_cast<QHelpEvent*>(Event), this, currentText());
      return true;
    });
    if (Shown.value_or(false)) return true;
    return QComboBox::event(Event);
  }

 private:
  QString elided(const QStyleOptionComboBox& Option) const {
    int Room = style()->subControlRect(QStyle::CC_ComboBox, &Option, QStyle::SC_ComboBoxEditField, this).width();
    // An entry's icon shares the field with the text, so its width and a 4 px gap come off the
    // room. The result can fall below zero in a very narrow box, hence the lower bound of 0 on the
    // next step.
    if (!Option.currentIcon.isNull()) Room -= Option.iconSize.width() + 4;
    return fontMetrics().elidedText(Option.currentText, Qt::ElideRight, std::max(Room, 0));
  }

  // Only ever enlarges the popup, and leaves an empty list alone. With five entries of 20 px each,
  // three rows need 60 px; if the viewport shows 40 px, the popup grows by the missing 20 px. A
  // list of two entries is measured for two rows.
  void ensure_popup_rows() {
    QAbstractItemView* List = view();
    QWidget* Popup = List == nullptr ? nullptr : List->window();
    const int Rows = std::min(count(), POPUP_MIN_ROWS);
    if (Popup == nullptr || Rows <= 0) return;
    int Needed = 0;
    for (int Row = 0; Row < Rows; ++Row) Needed += List->sizeHintForRow(Row);
    const int Missing = Needed - List->viewport()->height();
    // The popup window is resized, not the list, since the list sits inside it. Adding the
    // difference keeps whatever frame the window has around the rows.
    if (Missing > 0) Popup->resize(Popup->width(), Popup->height() + Missing);
  }

  // The entry for which the width was last requested; it lets paintEvent notice a change that came
  // without a signal.
  QString sized_text_;
};

// Returned as a plain QComboBox, which is enough because the size, paint and popup behaviour are
// virtual overrides. The box can grow with its entry from MinimumWidth up to 240 px, and beyond
// that the entry is shortened.
QComboBox* header_combo(int MinimumWidth) {
  auto* Combo = new HeaderComboBox();
  Combo->setMinimumWidth(MinimumWidth);
  Combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  Combo->setMaximumWidth(HEADER_COMBO_MAX_WIDTH);
  compact(Combo, HEADER_CONTROL_HEIGHT_PX);
  return Combo;
}

QPushButton* start_button(const QString& Text, const QString& Tooltip, const QString& Glyph) {
  QPushButton* Button = widgets_common::make_button(Text, QStringLiteral("ghost"));
  Button->setToolTip(Tooltip);
  // Replaces the sheet from make_button, so the header's buttons share the outlined ribbon look
  // with the secondary buttons of the empty page.
  Button->setStyleSheet(ribbon_text_stylesheet(false, true));
  add_leading_icon(Button, Glyph);
  compact(Button, HEADER_CONTROL_HEIGHT_PX);
  return Button;
}

}  // namespace

// Fills the bar with two groups in a flow layout: first the proposal's identity (title, grant
// call, profile), then the ways to open or start one. The controls are stored in fields of the
// screen and of its import and template parts. The lists are left unfilled here, except for the
// prompt in the open list.
QFrame* ZozozuviVazazScreen::build_header_bar(QWidget* Parent) {
  header_bar = new QFrame(Parent);
  header_bar->setObjectName(QStringLiteral("ProposalHeaderBar"));
  header_bar->setAttribute(Qt::WA_StyledBackground);
  // The sheet selects by object name, so this name has to match the one set on the bar above.
  header_bar->setStyleSheet(
      command_strip_stylesheet(QStringLiteral("ProposalHeaderBar"), theme::COLORS().at(QStringLiteral("accent_soft"))));
  auto* Flow = new widgets::FlowLayout(
      header_bar, QMargins(8, CHROME_BAR_VERTICAL_MARGIN_PX, 8, CHROME_BAR_VERTICAL_MARGIN_PX), 8, 4, true);
  widgets::apply_flow_size_policy(header_bar);

  title_input = new TitleField();
  title_input->setPlaceholderText(QStringLiteral("Proposal title"));
  title_input->setObjectName(QStringLiteral("ProposalTitleField"));
  title_input->setStyleSheet(title_field_stylesheet());
  // These bounds frame the title field's own size hint: a short or empty title still gets 200 px,
  // and a long one stops at 340 px and is cut.
  title_input->setMaximumWidth(340);
  title_input->setMinimumWidth(200);
  compact(title_input, HEADER_CONTROL_HEIGHT_PX);
  grant_call_combo = header_combo(180);
  grant_call_combo->setObjectName(QStringLiteral("ProposalGrantCallCombo"));
  grant_call_combo->setToolTip(QStringLiteral("Link this proposal to a saved grant call"));
  // The import and the templates link a new proposal to the call chosen here; they only read it.
  import_widgets_.grant_call_combo = grant_call_combo;
  template_widgets_.grant_call_combo = grant_call_combo;
  ngo_profile_combo = header_combo(160);
  ngo_profile_combo->setObjectName(QStringLiteral("ProposalProfileCombo"));
  ngo_profile_combo->setToolTip(QStringLiteral("Profile used for generation and export"));
  // Both groups use these same options, so their controls are spaced alike.
  ToolbarGroupOptions Options;
  Options.Spacing = 8;
  Options.HasSeparator = false;
  header_identity_group = widgets::build_toolbar_group({title_input, grant_call_combo, ngo_profile_combo}, Options);
  header_identity_group->setObjectName(QStringLiteral("ProposalHeaderIdentityGroup"));
  compact(header_identity_group, HEADER_CONTROL_HEIGHT_PX);
  Flow->addWidget(header_identity_group);

  auto* OpenCaption = new QLabel(QStringLiteral("Open:"));
  OpenCaption->setStyleSheet(muted_label_stylesheet());
  open_proposal_combo = header_combo(200);
  open_proposal_combo->setObjectName(QStringLiteral("ProposalOpenCombo"));
  // The prompt entry carries an empty QVariant as its data, which tells it apart from an entry
  // that stands for a saved proposal.
  open_proposal_combo->addItem(QStringLiteral("— select a saved proposal —"), QVariant());
  new_blank_button = start_button(QStringLiteral("New blank"), QStringLiteral("Start a blank proposal"),
                                  QStringLiteral("plus"));
  new_blank_button->setObjectName(QStringLiteral("ProposalNewBlankButton"));
  import_widgets_.import_button = start_button(QString::fromUtf8(IMPORT_BUTTON_LABEL), QString::fromUtf8(IMPORT_BUTTON_TOOLTIP),
                               QStringLiteral("upload"));
  import_widgets_.import_button->setObjectName(QStringLiteral("ProposalImportButton"));
  accessibility::name_control(import_widgets_.import_button, QStringLiteral("Import an existing proposal document"));
  // Runs the same import as the empty page's button; the returned bool is not used here.
  qz::connect(import_widgets_.import_button, &QPushButton::clicked, this, [this] { import_existing_proposal(); });
  templates_button = start_button(QString::fromUtf8(TEMPLATES_BUTTON_LABEL),
                                  QString::fromUtf8(TEMPLATES_BUTTON_TOOLTIP), QStringLiteral("layout-template"));
  templates_button->setObjectName(QStringLiteral("ProposalTemplatesButton"));
  accessibility::name_control(templates_button, QStringLiteral("Start from a template"),
                              QString::fromUtf8(TEMPLATES_BUTTON_TOOLTIP));
  // As on the empty page, templates_ is read at the click, so it need not exist while the bar is
  // built.
  qz::connect(templates_button, &QPushButton::clicked, this, [this] { templates_->open_template_picker(); });
  header_open_group = widgets::build_toolbar_group(
      {OpenCaption, open_proposal_combo, new_blank_button, templates_button, import_widgets_.import_button}, Options);
  header_open_group->setObjectName(QStringLiteral("ProposalHeaderOpenGroup"));
  compact(header_open_group, HEADER_CONTROL_HEIGHT_PX);
  Flow->addWidget(header_open_group);
  return header_bar;
}

}  // namespace qz
