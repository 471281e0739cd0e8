/*
 * Folds case and outer white space so differently typed addresses compare equal.
 */
#include "core/user_account.h"

#include "utils/text.h"

namespace qz {

QString normalize_account_email(const QString& Email) { return text::strip(Email).toLower(); }

}  // namespace qz
