/*
 * Builds a titled card whose body folds away under its header. A press on the header and a click
 * on the fold button both end in toggle_collapsed, which flips the state, hides or shows the
 * content, turns the arrow and then emits the signal. set_body swaps the widgets inside that
 * content and leaves the fold state alone, so a folded card can be refilled and stays folded.
 */
#include "screens/settings_screen/settings_card.h"

#include "core/font_manager.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "screens/ngo_profile/widgets_common.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz::settings_screen {

SettingsCard::SettingsCard(const QString& Title, QWidget* Parent) : QFrame(Parent), Key(Title) {
  using widgets_common::PALETTE;
  setObjectName(QStringLiteral("SettingsCard"));
  setMinimumWidth(300);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The selector names the object set above, so the border stays on the card and is not inherited
  // by the header frame inside it.
  setStyleSheet(QStringLiteral("QFrame#SettingsCard{background:%1; border:1px solid %2; border-radius:8px;}")
                    .arg(PALETTE().at(QStringLiteral("panel")), PALETTE().at(QStringLiteral("border"))));
  auto* Root = new QVBoxLayout(this);
  Root->setContentsMargins(0, 0, 0, 10);
  Root->setSpacing(6);

  Header = new QFrame();
  Header->setCursor(Qt::PointingHandCursor);
  // The title ignores mouse presses, so they pass up to the header and reach this filter; the fold
  // button takes its own, so one click never folds twice.
  Header->installEventFilter(this);
  auto* HeaderRow = new QHBoxLayout(Header);
  HeaderRow->setContentsMargins(6, 8, 12, 8);
  HeaderRow->setSpacing(4);
  collapse_button = new QToolButton();
  collapse_button->setCursor(Qt::PointingHandCursor);
  collapse_button->setFixedSize(18, 18);
  collapse_button->setStyleSheet(
      QStringLiteral("QToolButton{border:none; background:transparent; color:%1; font-weight:700; padding:0px;}")
          .arg(PALETTE().at(QStringLiteral("muted"))));
  qz::connect(collapse_button, &QToolButton::clicked, this, [this] { toggle_collapsed(); });
  title_label = new QLabel(Title);
  QFont TitleFont = title_label->font();
  TitleFont.setCapitalization(QFont::AllUppercase);
  TitleFont.setPixelSize(font_manager::FONTS().at(QStringLiteral("small")));
  TitleFont.setWeight(QFont::DemiBold);
  title_label->setFont(TitleFont);
  title_label->setStyleSheet(QStringLiteral("color:%1;").arg(PALETTE().at(QStringLiteral("muted"))));
  HeaderRow->addWidget(collapse_button);
  HeaderRow->addWidget(title_label);
  HeaderRow->addStretch(1);
  Root->addWidget(Header);

  Content = new QWidget();
  BodyLayout = new QVBoxLayout(Content);
  BodyLayout->setContentsMargins(12, 0, 12, 0);
  BodyLayout->setSpacing(4);
  Root->addWidget(Content);
  // Takes the spare height, which keeps the header at the top of a card stretched taller than its
  // content.
  Root->addStretch(1);
  collapse_button->setText(QStringLiteral("\u25BE"));
}

void SettingsCard::toggle_collapsed() {
  IsCollapsed = !IsCollapsed;
  Content->setVisible(!IsCollapsed);
  collapse_button->setText(IsCollapsed ? QStringLiteral("\u25B8") : QStringLiteral("\u25BE"));
  Q_EMIT CollapsedChanged(Key, IsCollapsed);
}

// The new widgets must not include one of the current body: it would be added again and then
// deleted with the old ones.
void SettingsCard::set_body(std::initializer_list<QWidget*> Widgets) {
  for (QWidget* Old : Body) {
    BodyLayout->removeWidget(Old);
    Old->hide();
    Old->setParent(nullptr);
    Old->deleteLater();
  }
  Body.clear();
  for (QWidget* New : Widgets) {
    BodyLayout->addWidget(New);
    Body.append(New);
  }
}

bool SettingsCard::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Header && Event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
    // toggle_collapsed also runs whatever is connected to CollapsedChanged, and Qt does not
    // support exceptions leaving an event filter.
    guarded(QStringLiteral("settings card header"), [this] { toggle_collapsed(); });
    return true;
  }
  return QFrame::eventFilter(Watched, Event);
}

}  // namespace qz::settings_screen
