// The header bar: which proposal is open and how it is linked, and the ways to open or start one.

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/font_manager.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "screens/ngo_profile/widgets_common.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "widgets/accessibility.h"
#include "widgets/flow_layout.h"

namespace qz {

using namespace proposal_maker_screen;

namespace {

QString title_field_stylesheet() {
  const ColorTable& Colors = theme::COLORS();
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

QComboBox* header_combo(int MinimumWidth) {
  auto* Combo = new QComboBox();
  Combo->setMinimumWidth(MinimumWidth);
  Combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  Combo->setMaximumWidth(HEADER_COMBO_MAX_WIDTH);
  compact(Combo, HEADER_CONTROL_HEIGHT_PX);
  return Combo;
}

QPushButton* start_button(const QString& Text, const QString& Tooltip, const QString& Glyph) {
  QPushButton* Button = widgets_common::make_button(Text, QStringLiteral("ghost"));
  Button->setToolTip(Tooltip);
  Button->setStyleSheet(ribbon_text_stylesheet(false, true));
  add_leading_icon(Button, Glyph);
  compact(Button, HEADER_CONTROL_HEIGHT_PX);
  return Button;
}

}  // namespace

QFrame* ZozozuviVazazScreen::build_header_bar() {
  header_bar = new QFrame();
  header_bar->setObjectName(QStringLiteral("ProposalHeaderBar"));
  header_bar->setAttribute(Qt::WA_StyledBackground);
  header_bar->setStyleSheet(
      command_strip_stylesheet(QStringLiteral("ProposalHeaderBar"), theme::COLORS().at(QStringLiteral("accent_soft"))));
  auto* Flow = new widgets::FlowLayout(
      header_bar, QMargins(8, CHROME_BAR_VERTICAL_MARGIN_PX, 8, CHROME_BAR_VERTICAL_MARGIN_PX), 8, 4, true);
  widgets::apply_flow_size_policy(header_bar);

  title_input = new QLineEdit();
  title_input->setPlaceholderText(QStringLiteral("Proposal title"));
  title_input->setObjectName(QStringLiteral("ProposalTitleField"));
  title_input->setStyleSheet(title_field_stylesheet());
  title_input->setMaximumWidth(340);
  title_input->setMinimumWidth(200);
  compact(title_input, HEADER_CONTROL_HEIGHT_PX);
  grant_call_combo = header_combo(180);
  grant_call_combo->setToolTip(QStringLiteral("Link this proposal to a saved grant call"));
  ngo_profile_combo = header_combo(160);
  ngo_profile_combo->setToolTip(QStringLiteral("Profile used for generation and export"));
  ToolbarGroupOptions Options;
  Options.Spacing = 8;
  Options.HasSeparator = false;
  header_identity_group = widgets::build_toolbar_group({title_input, grant_call_combo, ngo_profile_combo}, Options);
  compact(header_identity_group, HEADER_CONTROL_HEIGHT_PX);
  Flow->addWidget(header_identity_group);

  auto* OpenCaption = new QLabel(QStringLiteral("Open:"));
  OpenCaption->setStyleSheet(muted_label_stylesheet());
  open_proposal_combo = header_combo(200);
  open_proposal_combo->addItem(QStringLiteral("— select a saved proposal —"), QVariant());
  new_blank_button = start_button(QStringLiteral("New blank"), QStringLiteral("Start a blank proposal"),
                                  QStringLiteral("plus"));
  import_button = start_button(QString::fromUtf8(IMPORT_BUTTON_LABEL), QString::fromUtf8(IMPORT_BUTTON_TOOLTIP),
                               QStringLiteral("upload"));
  accessibility::name_control(import_button, QStringLiteral("Import an existing proposal document"));
  qz::connect(import_button, &QPushButton::clicked, this, [this] { import_existing_proposal(); });
  templates_button = start_button(QString::fromUtf8(TEMPLATES_BUTTON_LABEL),
                                  QString::fromUtf8(TEMPLATES_BUTTON_TOOLTIP), QStringLiteral("layout-template"));
  accessibility::name_control(templates_button, QStringLiteral("Start from a template"),
                              QString::fromUtf8(TEMPLATES_BUTTON_TOOLTIP));
  qz::connect(templates_button, &QPushButton::clicked, this, [this] { open_template_picker(); });
  header_open_group = widgets::build_toolbar_group(
      {OpenCaption, open_proposal_combo, new_blank_button, templates_button, import_button}, Options);
  compact(header_open_group, HEADER_CONTROL_HEIGHT_PX);
  Flow->addWidget(header_open_group);
  return header_bar;
}

}  // namespace qz
