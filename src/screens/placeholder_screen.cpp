/*
 * Shows a heading and a word-wrapped purpose line in the middle of an otherwise empty screen.
 * Equal stretches above and below the two labels keep them vertically centred at any height, and
 * the label alignment centres the text across the width.
 */
#include "screens/placeholder_screen.h"

#include "core/font_manager.h"
#include "core/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qz {

PlaceholderScreen::PlaceholderScreen(const QString& Heading, const QString& Purpose, QWidget* Parent) : QWidget(Parent) {
  auto* Layout = new QVBoxLayout(this);
  Layout->addStretch(1);
  heading_label = new QLabel(Heading, this);
  heading_label->setFont(FontManager::create_font(QStringLiteral("large"), true));
  heading_label->setAlignment(Qt::AlignCenter);
  purpose_label = new QLabel(Purpose, this);
  purpose_label->setFont(FontManager::create_font(QStringLiteral("medium")));
  purpose_label->setAlignment(Qt::AlignCenter);
  purpose_label->setWordWrap(true);
  purpose_label->setStyleSheet(QStringLiteral("color:") + theme::COLORS().at(QStringLiteral("text_muted")) + QStringLiteral(";"));
  Layout->addWidget(heading_label);
  Layout->addWidget(purpose_label);
  Layout->addStretch(1);
}

}  // namespace qz
