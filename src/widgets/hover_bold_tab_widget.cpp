#include "widgets/hover_bold_tab_widget.h"

namespace qz {

HoverBoldTabWidget::HoverBoldTabWidget(QWidget* Parent) : QTabWidget(Parent) {}

}  // namespace qz
