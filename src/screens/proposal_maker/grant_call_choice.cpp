#include "screens/proposal_maker/grant_call_choice.h"

#include <QComboBox>
#include <QVariant>

namespace qz {

std::optional<std::int64_t> grant_call_id(const QComboBox& Box, std::optional<int> Index) {
  const QVariant Data = Index ? Box.itemData(*Index) : Box.currentData();
  if (!Data.isValid() || Data.isNull()) return std::nullopt;
  bool IsNumber = false;
  const qlonglong Id = Data.toLongLong(&IsNumber);
  if (!IsNumber) return std::nullopt;
  return Id;
}

}  // namespace qz
