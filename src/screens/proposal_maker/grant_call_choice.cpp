/*
 * Reads a row id out of a combo box entry, giving none when the data is missing or not a number.
 */
#include "screens/proposal_maker/grant_call_choice.h"

#include <QComboBox>
#include <QVariant>

namespace qz {

std::optional<std::int64_t> grant_call_id(const QComboBox& Box, std::optional<int> Index) {
  return entry_id(Index ? Box.itemData(*Index) : Box.currentData());
}

std::optional<std::int64_t> entry_id(const QVariant& Data) {
  if (!Data.isValid() || Data.isNull()) return std::nullopt;
  // A failed conversion also returns 0, so only this flag tells it from a stored 0.
  bool IsNumber = false;
  const qlonglong Id = Data.toLongLong(&IsNumber);
  if (!IsNumber) return std::nullopt;
  return Id;
}

}  // namespace qz
