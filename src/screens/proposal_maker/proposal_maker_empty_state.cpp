// The page shown in place of the editor while no proposal is open.

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/font_manager.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "screens/ngo_profile/widgets_common.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/templates/template_actions.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "screens/proposal_maker/proposal_maker_chrome_styles.h"

namespace qz {

using namespace proposal_maker_screen;

// Builds a transparent frame that centres a card holding a title, a text and a row of three
// buttons. The labels and the button row are kept in fields because set_empty_state_failure
// rewrites them later, so this must run before that method. The frame belongs to Parent, and the
// layouts give the parentless widgets made below their parents.
QFrame* ZozozuviVazazScreen::build_empty_state(QWidget* Parent) {
  const ColorTable& Colors = theme::COLORS();
  // Gives the bare number of a text size; the sheets below add "px" themselves.
  const auto Px = [](const char* Tier) {
    return QString::number(font_manager::FONTS().at(QString::fromLatin1(Tier)));
  };
  auto* Frame = new QFrame(Parent);
  Frame->setObjectName(QStringLiteral("ProposalEmptyState"));
  // The object name limits the borderless, transparent look to this outer frame, so the card
  // inside can draw its own ground and border.
  Frame->setStyleSheet(QStringLiteral("QFrame#ProposalEmptyState{background:transparent; border:none;}"));
  auto* OuterLayout = new QVBoxLayout(Frame);
  OuterLayout->setAlignment(Qt::AlignCenter);

  auto* Card = new QFrame();
  Card->setObjectName(QStringLiteral("ProposalEmptyCard"));
  Card->setStyleSheet(QStringLiteral("QFrame#ProposalEmptyCard{background:") + Colors.at(QStringLiteral("surface")) +
                      QStringLiteral("; border:1px solid ") + Colors.at(QStringLiteral("border")) +
                      QStringLiteral("; border-radius:") + QString::number(CARD_RADIUS_PX) + QStringLiteral("px;}"));
  // Adding the card hands its ownership to Frame, and the centre alignment keeps it at its own
  // size instead of stretching it over the page.
  OuterLayout->addWidget(Card, 0, Qt::AlignCenter);
  auto* Layout = new QVBoxLayout(Card);
  Layout->setContentsMargins(40, 32, 40, 32);
  Layout->setSpacing(8);

  auto* TitleLabel = new QLabel(QStringLiteral("No proposal open"));
  TitleLabel->setObjectName(QStringLiteral("ProposalEmptyTitle"));
  empty_state_title_label = TitleLabel;
  TitleLabel->setAlignment(Qt::AlignCenter);
  // A sheet without a selector applies to the label itself, here and for the text below.
  TitleLabel->setStyleSheet(QStringLiteral("color:") + Colors.at(QStringLiteral("text")) +
                            QStringLiteral("; font-size:") + Px("large") + QStringLiteral("px; font-weight:") +
                            QString::number(STRONG_WEIGHT) + QStringLiteral("; background:transparent; border:none;"));
  Layout->addWidget(TitleLabel);
  // set_empty_state_failure writes this same wording, and the title's, when it returns to the
  // normal state; change both places together.
  auto* TextLabel = new QLabel(QStringLiteral("Open a saved proposal, or start a blank one, from a template,\n"
                                              "or from a document you already have."));
  TextLabel->setObjectName(QStringLiteral("ProposalEmptyText"));
  TextLabel->setAlignment(Qt::AlignCenter);
  TextLabel->setStyleSheet(QStringLiteral("color:") + Colors.at(QStringLiteral("text_muted")) +
                           QStringLiteral("; font-size:") + Px("medium") +
                           QStringLiteral("px; background:transparent; border:none;"));
  Layout->addWidget(TextLabel);
  empty_state_text_label = TextLabel;

  auto* ButtonRow = new QWidget();
  auto* ButtonLayout = new QHBoxLayout(ButtonRow);
  ButtonLayout->setContentsMargins(0, 8, 0, 0);
  ButtonLayout->setSpacing(8);

  QPushButton* StartButton = widgets_common::make_button(QStringLiteral("New blank proposal"), QStringLiteral("primary"));
  StartButton->setObjectName(QStringLiteral("ProposalEmptyNewButton"));
  // Appends to the sheet that make_button set, so the primary look stays and only the weight
  // changes to 600.
  StartButton->setStyleSheet(StartButton->styleSheet() + QStringLiteral("QPushButton{font-weight:") +
                             QString::number(STRONG_WEIGHT) + QStringLiteral(";}"));
  add_leading_icon(StartButton, QStringLiteral("plus"), QStringLiteral("on_accent"));
  qz::connect(StartButton, &QPushButton::clicked, this, [this] { open_blank_proposal(); });
  ButtonLayout->addWidget(StartButton);
  empty_state_new_button = StartButton;

  // Shared recipe for the two secondary buttons. Unlike the primary button, it replaces the sheet
  // from make_button with the outlined ribbon look. The padding rule comes after that sheet and
  // has the same selector, so 6px 14px wins over the ribbon's 0px 10px and gives a taller button.
  const auto Secondary = [](const QString& Text, const char* Tooltip, const QString& Glyph) {
    QPushButton* Button = widgets_common::make_button(Text, QStringLiteral("secondary"));
    Button->setToolTip(QString::fromUtf8(Tooltip));
    Button->setStyleSheet(ribbon_text_stylesheet(false, true) + QStringLiteral("QPushButton{padding:6px 14px;}"));
    add_leading_icon(Button, Glyph);
    return Button;
  };
  empty_state_templates_button =
      Secondary(QStringLiteral("Start from a template"), TEMPLATES_BUTTON_TOOLTIP, QStringLiteral("layout-template"));
  empty_state_templates_button->setObjectName(QStringLiteral("ProposalEmptyTemplatesButton"));
  // The lambda looks up templates_ when the button is clicked, not now, so the template part has
  // to exist by the first click rather than while the page is built.
  qz::connect(empty_state_templates_button, &QPushButton::clicked, this,
              [this] { templates_->open_template_picker(); });
  ButtonLayout->addWidget(empty_state_templates_button);
  // This button is kept with the import part's widgets, not among the screen's own empty_state
  // fields.
  import_widgets_.empty_state_import_button =
      Secondary(QStringLiteral("Import a proposal"), IMPORT_BUTTON_TOOLTIP, QStringLiteral("upload"));
  import_widgets_.empty_state_import_button->setObjectName(QStringLiteral("ProposalEmptyImportButton"));
  qz::connect(import_widgets_.empty_state_import_button, &QPushButton::clicked, this, [this] { import_existing_proposal(); });
  ButtonLayout->addWidget(import_widgets_.empty_state_import_button);

  // Also gives the row its parent, the card. The pointer to the whole row is kept so that one call
  // can hide or show all three buttons.
  Layout->addWidget(ButtonRow, 0, Qt::AlignCenter);
  empty_state_buttons = ButtonRow;
  return Frame;
}

// With a Message the page reports a read failure; without one it returns to the normal invitation,
// so it can be called repeatedly in either direction. Only the presence of the optional counts: an
// empty string still shows the failure title, with no text under it. Needs the labels and button
// row from build_empty_state.
void ZozozuviVazazScreen::set_empty_state_failure(const std::optional<QString>& Message) {
  empty_state_title_label->setText(Message ? QStringLiteral("Proposals could not be read")
                                           : QStringLiteral("No proposal open"));
  empty_state_text_label->setText(Message ? *Message
                                          : QStringLiteral("Open a saved proposal, or start a blank one, from a template,\n"
                                                           "or from a document you already have."));
  // A message of unknown length has to wrap, while the normal text has its own line break.
  empty_state_text_label->setWordWrap(Message.has_value());
  // A wrapping label may settle for a narrow column, so a failure text gets at least 480 px; 0
  // lifts that bound again.
  empty_state_text_label->setMinimumWidth(Message ? 480 : 0);
  // While the failure stands, the ways to open or start a proposal are hidden.
  empty_state_buttons->setVisible(!Message);
}

}  // namespace qz
