/*
 * Turns a sections panel into plain text, so that a test can compare two panels with one string
 * comparison. Each row's list item and its row widget are read together, because draggability,
 * flags and size live on the item while texts and styles live on the widget. Nothing in the panel
 * is changed.
 */
#pragma once

#include <QListWidget>
#include <QStringList>

#include <string>

#include "screens/proposal_maker/panels/sections_checklist.h"

namespace qz::test {

// Everything each checklist row shows and answers to, one line per row in list order: two
// panels with equal descriptions look and behave the same.
inline std::string describe_rows(const SectionsPanel& Panel) {
  QStringList Lines;
  for (int I = 0; I < Panel.list_widget->count(); ++I) {
    QListWidgetItem* Item = Panel.list_widget->item(I);
    const auto* Row = qobject_cast<const SectionRowWidget*>(Panel.list_widget->itemWidget(Item));
    // An item without a widget, or with one of another type, still gets its line, so later rows
    // keep their positions.
    if (Row == nullptr) {
      Lines << QStringLiteral("no row widget");
      continue;
    }
    // The cursor is read only if the handle has its own, as cursor() would otherwise report an
    // inherited one.
    const QLabel* Handle = Row->drag_handle_label;
    const QSize Hint = Item->sizeHint();
    // Values are told apart by position alone; an empty one keeps its place between the
    // separators.
    Lines << QStringList{Item->data(side_panels::SECTION_NAME_ROLE).toString(),
                         Row->Name,
                         QString::number(Row->is_sub_section()),
                         Item->data(side_panels::SECTION_DRAGGABLE_ROLE).toString(),
                         QString::number(int(Item->flags())),
                         QStringLiteral("%1x%2").arg(Hint.width()).arg(Hint.height()),
                         Row->styleSheet(),
                         Handle->text(),
                         Handle->toolTip(),
                         Handle->testAttribute(Qt::WA_SetCursor) ? QString::number(Handle->cursor().shape())
                                                                 : QStringLiteral("no cursor"),
                         Row->checkbox_label->text(),
                         Row->checkbox_label->styleSheet(),
                         Row->name_label->text(),
                         Row->name_label->styleSheet(),
                         Row->badge_label->text(),
                         Row->badge_label->styleSheet(),
                         Row->badge_label->toolTip(),
                         Row->accessibleName(),
                         Item->data(Qt::AccessibleTextRole).toString()}
                 .join(QStringLiteral(" | "));
  }
  return Lines.join(QLatin1Char('\n')).toStdString();
}

}  // namespace qz::test
