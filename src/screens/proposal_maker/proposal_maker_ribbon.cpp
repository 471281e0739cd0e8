// The formatting ribbon: the one tool bar under the header bar. Tools sit in indivisible groups
// inside a wrapping flow layout, so a narrow window adds rows instead of clipping; Export stays
// outside the flow, pinned at the top right, so the primary action never moves on a reflow.

#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextListFormat>
#include <functional>

#include "core/qt_connect.h"
#include "core/theme.h"
#include "screens/ngo_profile/widgets_common.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/format_controls.h"
#include "screens/proposal_maker/editor/sheet_controls.h"
#include "screens/proposal_maker/dialogs/page_furniture.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "widgets/accessibility.h"
#include "widgets/flow_layout.h"
#include "widgets/ribbon_icons.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "screens/proposal_maker/proposal_maker_chrome_styles.h"
#include "screens/proposal_maker/generation/ai_writing.h"

namespace qz {

using namespace proposal_maker_screen;

namespace {

// Builds the strip of editing tools in one pass and wires each button's click to the object that
// carries it out. Three local helpers do the repeated work: two make a styled, connected button
// and the third wraps finished widgets into a group and appends it to the flow. Widgets that other
// parts work with are stored in the structs shared with those parts, and the rest are screen
// members or plain locals. The parts must exist before the build, because the font boxes and the
// status chip call into them at once, while the click handlers reach theirs only when pressed.
constexpr int ICON_BUTTON_WIDTH_PX = 30;
// Used both to draw the glyph and as the button's icon size, so the picture is not rescaled. In a
// 30 px wide button it leaves 7 px on each side.
constexpr int ICON_GLYPH_PX = 16;

}  // namespace

// Called from build_ui, after the constructor has made formatting_, ai_writing_, sheet_ and
// page_dialogs_. The first two are used while building, so creating them later would dereference a
// null pointer here. Handlers capture the screen and not the part or the editor, so undo and redo
// read the editor pointer at the click, not at build time.
QFrame* ZozozuviVazazScreen::build_ribbon(QWidget* Parent) {
  auto* Ribbon = new QFrame(Parent);
  Ribbon->setObjectName(QStringLiteral("ProposalRibbon"));
  Ribbon->setAttribute(Qt::WA_StyledBackground);
  Ribbon->setStyleSheet(
      command_strip_stylesheet(QStringLiteral("ProposalRibbon"), theme::COLORS().at(QStringLiteral("surface")), false));
  widgets::apply_flow_size_policy(Ribbon);

  auto* Row = new QHBoxLayout(Ribbon);
  // The left margin is 0 because the flow layout brings its own 8 px on that side. On the right,
  // the flow's 8 px and the row spacing of 4 px keep the tools at least 12 px from Export.
  Row->setContentsMargins(0, CHROME_BAR_VERTICAL_MARGIN_PX, 8, CHROME_BAR_VERTICAL_MARGIN_PX);
  Row->setSpacing(4);

  auto* Tools = new QWidget();
  widgets::apply_flow_size_policy(Tools);
  auto* Flow = new widgets::FlowLayout(Tools, QMargins(8, 0, 8, 0));
  // Stretch 1 against Export's 0 gives the tools all the width Export leaves over. That width
  // decides where the groups wrap. Adding the widget to the row also makes the ribbon its parent.
  Row->addWidget(Tools, 1);

  // A square tool: its glyph or, without one, its text; announced by its tooltip whatever it
  // shows. The handler receives nothing from the click.
  const auto IconButton = [this](const QString& Text, const QString& ToolTip, std::function<void()> Handler,
                                 bool IsCheckable = false, const QString& Glyph = {}) {
    // A glyph replaces the text, which is why callers with a glyph pass an empty one. The button
    // has no parent yet, so each one returned must be placed in a group or nothing owns it.
    auto* Button = new QPushButton(Glyph.isEmpty() ? Text : QString());
    Button->setToolTip(ToolTip);
    Button->setFixedWidth(ICON_BUTTON_WIDTH_PX);
    compact(Button, RIBBON_ICON_BUTTON_HEIGHT_PX);
    Button->setCursor(Qt::PointingHandCursor);
    // Qt flips the checked state of a checkable button before it emits the click. Bold, italic and
    // underline are the ones that ask for this; the other icon buttons act once and do not stay
    // down.
    Button->setCheckable(IsCheckable);
    Button->setStyleSheet(ribbon_icon_stylesheet());
    if (!Glyph.isEmpty()) {
      Button->setIcon(RibbonIconFactory::icon(Glyph, ICON_GLYPH_PX, QStringLiteral("text")));
      Button->setIconSize(QSize(ICON_GLYPH_PX, ICON_GLYPH_PX));
    }
    accessibility::name_control(Button, ToolTip);
    // With the screen as receiver, this is among the connections its destructor cuts before the
    // child widgets go, so a late click cannot reach a half-destroyed screen.
    qz::connect(Button, &QPushButton::clicked, this, [Handler = std::move(Handler)] { Handler(); });
    return Button;
  };
  // A labelled tool: the accent weight for "secondary", the quiet weight for every other kind.
  const auto GhostButton = [this](const QString& Text, const QString& Kind, const QString& ToolTip,
                                  std::function<void()> Handler, const QString& Glyph = {}) {
    QPushButton* Button = widgets_common::make_button(Text, Kind);
    const bool IsAccent = Kind == QLatin1String("secondary");
    // This replaces any sheet make_button has set, whereas Export further down keeps the kit's
    // sheet and appends to it.
    Button->setStyleSheet(ribbon_text_stylesheet(IsAccent, false));
    if (!Glyph.isEmpty())
      add_leading_icon(Button, Glyph, IsAccent ? QStringLiteral("accent") : QStringLiteral("text"));
    // An empty tooltip is left unset for a caller whose text is written elsewhere, as with AI
    // Polish All.
    if (!ToolTip.isEmpty()) Button->setToolTip(ToolTip);
    compact(Button, RIBBON_BUTTON_HEIGHT_PX);
    qz::connect(Button, &QPushButton::clicked, this, [Handler = std::move(Handler)] { Handler(); });
    return Button;
  };
  // One call adds one item to the flow, so a group wraps as a whole. The order of the calls is the
  // order of the groups on the strip.
  const auto AddGroup = [Flow](const QList<QWidget*>& Widgets, bool HasSeparator = true) {
    ToolbarGroupOptions Options;
    Options.HasSeparator = HasSeparator;
    Flow->addWidget(widgets::build_toolbar_group(Widgets, Options));
  };

  // The boxes are made by the format part itself; the ribbon only names and places them. They are
  // stored in format_widgets_, the struct that part was constructed with, so it can find them
  // later.
  const auto [FamilyCombo, SizeCombo] = formatting_->build_font_controls();
  format_widgets_.font_family_combo = FamilyCombo;
  format_widgets_.font_size_combo = SizeCombo;
  FamilyCombo->setObjectName(QStringLiteral("ProposalFontFamilyCombo"));
  SizeCombo->setObjectName(QStringLiteral("ProposalFontSizeCombo"));
  AddGroup({FamilyCombo, SizeCombo}, false);

  format_widgets_.bold_button = IconButton(QStringLiteral("B"), QStringLiteral("Bold"),
                           [this] { formatting_->toggle_char_format(QStringLiteral("bold")); }, true);
  format_widgets_.bold_button->setObjectName(QStringLiteral("ProposalBoldButton"));
  format_widgets_.italic_button = IconButton(QStringLiteral("I"), QStringLiteral("Italic"),
                             [this] { formatting_->toggle_char_format(QStringLiteral("italic")); }, true);
  format_widgets_.italic_button->setObjectName(QStringLiteral("ProposalItalicButton"));
  format_widgets_.underline_button = IconButton(QStringLiteral("U"), QStringLiteral("Underline"),
                                [this] { formatting_->toggle_char_format(QStringLiteral("underline")); }, true);
  format_widgets_.underline_button->setObjectName(QStringLiteral("ProposalUnderlineButton"));
  // The letters preview their format; the "B" turns bold only while checked, through the sheet.
  QFont ItalicFont = format_widgets_.italic_button->font();
  // The font is edited as a copy, so the change reaches the button only through setFont.
  ItalicFont.setItalic(true);
  format_widgets_.italic_button->setFont(ItalicFont);
  QFont UnderlineFont = format_widgets_.underline_button->font();
  UnderlineFont.setUnderline(true);
  format_widgets_.underline_button->setFont(UnderlineFont);
  // The false is spelled out because the glyph is the parameter after it. The number handed on is
  // the heading level.
  QPushButton* Heading1 = IconButton({}, QStringLiteral("Heading 1"), [this] { formatting_->apply_heading(1); },
                                      false, QStringLiteral("heading-1"));
  QPushButton* Heading2 = IconButton({}, QStringLiteral("Heading 2"), [this] { formatting_->apply_heading(2); },
                                      false, QStringLiteral("heading-2"));
  QPushButton* Heading3 = IconButton({}, QStringLiteral("Heading 3"), [this] { formatting_->apply_heading(3); },
                                      false, QStringLiteral("heading-3"));
  // Six buttons of 30 px need at least 180 px, and they move to the next row together when that
  // does not fit.
  AddGroup({format_widgets_.bold_button, format_widgets_.italic_button, format_widgets_.underline_button, Heading1, Heading2, Heading3});

  AddGroup({IconButton({}, QStringLiteral("Align left"), [this] { formatting_->set_alignment(Qt::AlignLeft); },
                       false, QStringLiteral("align-left")),
            IconButton({}, QStringLiteral("Align center"), [this] { formatting_->set_alignment(Qt::AlignCenter); },
                       false, QStringLiteral("align-center")),
            IconButton({}, QStringLiteral("Align right"), [this] { formatting_->set_alignment(Qt::AlignRight); },
                       false, QStringLiteral("align-right"))});

  // Both buttons use the same method, and the list style passed in is the only difference between
  // them.
  AddGroup({IconButton({}, QStringLiteral("Bullet list"),
                       [this] { formatting_->apply_list(QTextListFormat::ListDisc); }, false, QStringLiteral("list")),
            IconButton({}, QStringLiteral("Numbered list"),
                       [this] { formatting_->apply_list(QTextListFormat::ListDecimal); }, false,
                       QStringLiteral("list-ordered"))});

  // Undo and redo are the editor's own: every editing operation of the editor is one step.
  AddGroup({IconButton({}, QStringLiteral("Undo"), [this] { editor->undo(); }, false, QStringLiteral("undo")),
            IconButton({}, QStringLiteral("Redo"), [this] { editor->redo(); }, false, QStringLiteral("redo"))});

  sheet_widgets_.insert_page_button = GhostButton(QStringLiteral("Insert page ▾"), QStringLiteral("ghost"),
                                   QStringLiteral("Insert a cover, contents, section or annexure page"),
                                   [this] { sheet_->on_insert_page_menu(); }, QStringLiteral("file-plus"));
  sheet_widgets_.insert_page_button->setObjectName(QStringLiteral("ProposalInsertPageButton"));
  QPushButton* InsertImage = IconButton({}, QStringLiteral("Insert image"),
                                        [this] { formatting_->on_insert_image_clicked(); }, false,
                                        QStringLiteral("image"));
  QPushButton* InsertTable = IconButton({}, QStringLiteral("Insert table"),
                                        [this] { formatting_->on_insert_table_clicked(); }, false,
                                        QStringLiteral("table"));
  // The position comes from this list, not from the order of creation: the page button was made
  // first and stands last.
  AddGroup({InsertImage, InsertTable, sheet_widgets_.insert_page_button});

  ai_writing_widgets_.ai_status_chip = new QLabel();
  ai_writing_widgets_.ai_status_chip->setObjectName(QStringLiteral("ProposalAiStatusChip"));
  // The chip must already be in ai_writing_widgets_, since this call styles it there. The text
  // equals the NOT_CHECKED entry of AI_STATUS_TEXT and stands until the check, which the
  // constructor starts after the build, reports something else.
  ai_writing_->style_ai_status_chip(QStringLiteral("Checking AI…"), false);
  // No tooltip is given because AiWriting refreshes it whenever the open record changes, as the
  // action depends on whether the proposal was imported. This is the one GhostButton with the
  // accent weight.
  ai_writing_widgets_.ai_polish_all_button = GhostButton(QStringLiteral("AI Polish All"), QStringLiteral("secondary"), {},
                                     [this] { ai_writing_->on_ai_polish_all_clicked(); }, QStringLiteral("sparkles"));
  ai_writing_widgets_.ai_polish_all_button->setObjectName(QStringLiteral("ProposalAiPolishAllButton"));
  clear_ai_labels_button =
      GhostButton(QString::fromUtf8(CLEAR_AI_LABELS_LABEL), QStringLiteral("ghost"),
                  QString::fromUtf8(CLEAR_AI_LABELS_TOOLTIP), [this] { ai_writing_->on_clear_ai_labels_clicked(); });
  clear_ai_labels_button->setObjectName(QStringLiteral("ProposalClearAiLabelsButton"));
  AddGroup({ai_writing_widgets_.ai_status_chip, ai_writing_widgets_.ai_polish_all_button, clear_ai_labels_button});

  // Qt takes a single ampersand in a button text as a shortcut mark, so it is doubled: the label
  // reads "Header & footer".
  header_footer_button =
      GhostButton(QStringLiteral("Header && footer"), QStringLiteral("ghost"),
                  QStringLiteral("Text printed at the top and bottom of every exported page"),
                  [this] { page_dialogs_->on_header_footer_clicked(); });
  header_footer_button->setObjectName(QStringLiteral("ProposalHeaderFooterButton"));
  theme_button = GhostButton(QStringLiteral("Theme ▾"), QStringLiteral("ghost"),
                             QStringLiteral("Colours and type for this proposal"),
                             [this] { page_dialogs_->on_theme_clicked(); });
  theme_button->setObjectName(QStringLiteral("ProposalThemeButton"));
  preview_button = GhostButton(QStringLiteral("Preview"), QStringLiteral("ghost"),
                               QStringLiteral("Read the proposal as printed pages"),
                               [this] { page_dialogs_->on_preview_clicked(); }, QStringLiteral("eye"));
  preview_button->setObjectName(QStringLiteral("ProposalPreviewButton"));
  AddGroup({header_footer_button, theme_button, preview_button});

  // Saving a version and opening the history are handled by the screen itself, not by one of its
  // parts.
  save_version_button = GhostButton(QStringLiteral("Save version"), QStringLiteral("ghost"),
                                    QStringLiteral("Save a labelled snapshot of this proposal"),
                                    [this] { on_save_version_clicked(); }, QStringLiteral("bookmark"));
  save_version_button->setObjectName(QStringLiteral("ProposalSaveVersionButton"));
  history_button = GhostButton(QStringLiteral("History"), QStringLiteral("ghost"),
                               QStringLiteral("Saved versions, and compare two of them"),
                               [this] { on_history_clicked(); }, QStringLiteral("history"));
  history_button->setObjectName(QStringLiteral("ProposalHistoryButton"));
  AddGroup({save_version_button, history_button});

  // Not made through GhostButton, which would drop the kit's primary look. In the rules added
  // below, the focused state cuts the side padding from 14 to 13 px to make up for a pixel of its
  // 2 px border.
  export_button = widgets_common::make_button(QStringLiteral("Export ▾"), QStringLiteral("primary"));
  export_button->setObjectName(QStringLiteral("ProposalExportButton"));
  // Coming after the kit's own rules, these win over them: the strong weight, the button radius
  // and the focus border. The kit's vertical padding would push the label out of a 26 px button,
  // so only its horizontal padding is kept.
  export_button->setStyleSheet(export_button->styleSheet() + QStringLiteral("QPushButton{font-weight:") +
                               QString::number(STRONG_WEIGHT) + QStringLiteral("; border-radius:") +
                               QString::number(BUTTON_RADIUS_PX) +
                               QStringLiteral("px; padding:0px 14px;}QPushButton:focus{border:2px solid ") +
                               theme::COLORS().at(QStringLiteral("focus_ring")) +
                               QStringLiteral("; padding:0px 13px;}"));
  add_leading_icon(export_button, QStringLiteral("download"), QStringLiteral("on_accent"));
  // The same height as the labelled tools, so Export lines up with their first row.
  compact(export_button, RIBBON_BUTTON_HEIGHT_PX);
  qz::connect(export_button, &QPushButton::clicked, this, [this] { on_export_menu(); });
  // Without the top alignment the button would be placed against the full height of the row, and
  // would move down once the tools wrap to a second line.
  Row->addWidget(export_button, 0, Qt::AlignTop | Qt::AlignRight);
  return Ribbon;
}

}  // namespace qz
