#pragma once

#include <QIcon>

class QAbstractButton;
class QWidget;

namespace qz::hover_icon {

// Shows RestIcon on Target at once and HoverIcon while the pointer is over Source and Source is
// enabled. Installing again on the same Source replaces the earlier swap.
void install_hover_icon(QWidget* Source, QAbstractButton* Target, const QIcon& RestIcon, const QIcon& HoverIcon);

}  // namespace qz::hover_icon
