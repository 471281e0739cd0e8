#include "widgets/accessibility.h"

#include <QWidget>

namespace qz::accessibility {

QWidget* name_control(QWidget* Widget, const QString& Name, const QString& Description) {
  if (Widget == nullptr) return Widget;
  Widget->setAccessibleName(Name);
  if (!Description.isEmpty()) Widget->setAccessibleDescription(Description);
  Widget->setProperty(EXPLICIT_NAME_PROPERTY, true);
  return Widget;
}

}  // namespace qz::accessibility
