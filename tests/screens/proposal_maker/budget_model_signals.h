#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

#include "core/qt_connect.h"
#include "screens/proposal_maker/budget/dialog.h"

namespace qz::test {

// What a budget table model signalled: each dataChanged with its range and roles, the resets
// and the refused edits' messages.
struct BudgetModelSignals {
  struct Change {
    QModelIndex From;
    QModelIndex To;
    QList<int> Roles;
  };
  explicit BudgetModelSignals(BudgetTableModel& Model) {
    qz::connect(&Model, &QAbstractItemModel::dataChanged, &Context,
                [this](const QModelIndex& From, const QModelIndex& To, const QList<int>& Roles) {
                  Changes.push_back({From, To, Roles});
                });
    qz::connect(&Model, &QAbstractItemModel::modelReset, &Context, [this] { ++Resets; });
    qz::connect(&Model, &BudgetTableModel::EditRejected, &Context, [this](const QString& Message) { Rejected << Message; });
  }
  QObject Context;
  std::vector<Change> Changes;
  int Resets = 0;
  QStringList Rejected;
};

}  // namespace qz::test
