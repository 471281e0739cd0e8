#pragma once

#include "core/account_api.h"

#include <QString>

#include <optional>

// The one-time first-run guess of the user's territory from the account server's region
// lookup. Being offline is the normal case: every failure is simply no guess, and a code the
// territory table cannot represent is never returned.
namespace qz::region_detect {

inline constexpr double REQUEST_TIMEOUT_SECONDS = 2;
inline constexpr const char* DEFAULT_BASE_URL = account_api::DEFAULT_BASE_URL;

// Whether a detection may run: only while the region source is exactly "default".
bool should_detect(const QString& RegionSource);

// GET <account server>/geo and the territory code it names (two upper-case letters with a row
// in the territory table), reading at most 64 bytes of the reply. None when the address may not
// be sent to (account_api::may_send_to; no request is made), on any network, HTTP or time-out failure, and for a reply
// without a usable code. Blocks up to Timeout seconds; never call it on the GUI thread.
std::optional<QString> detect_territory(double Timeout = REQUEST_TIMEOUT_SECONDS);

}  // namespace qz::region_detect
