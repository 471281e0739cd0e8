#pragma once

#include "core/account_api.h"
#include "utils/json_text.h"

#include <QString>

#include <optional>

// Asks the account server whether a newer version exists for this operating system. It only
// tells: nothing is downloaded or installed here. Best-effort like every network call of the
// program: offline, slow or failing simply means no answer.
namespace qz::update_check {

inline constexpr double REQUEST_TIMEOUT_SECONDS = 3;
// The most of a reply that is read: the version answer is a few hundred bytes, so anything
// larger is not the account server's answer and is dropped (and logged) unread.
inline constexpr qint64 MAX_REPLY_BYTES = 256 * 1024;
inline constexpr const char* DEFAULT_BASE_URL = account_api::DEFAULT_BASE_URL;

using Json = json_text::Json;

// GET <account server>/version?platform=<os>&current_version=<APP_VERSION> and the decoded JSON
// object of the answer, exactly as sent (keys latest_version, minimum_supported_version,
// update_available, download_url, release_notes_url by contract; none is checked here).
// Nothing when the address may not be sent to (account_api::may_send_to; no request is made),
// on any network, HTTP or time-out failure, when the body is larger than MAX_REPLY_BYTES (logged)
// or when the body is not a UTF-8 JSON object.
// Blocks for up to Timeout seconds per wait; never call it on the GUI thread. Never throws.
std::optional<Json> check_for_update(double Timeout = REQUEST_TIMEOUT_SECONDS);

// The address check_for_update asks, whether or not it may be contacted.
QString version_request_url();

// "windows", "macos", or the kernel's own name in lower case ("linux").
QString platform_name();

// Form encoding of one query value: letters, digits and "_.-~" as they are, a blank as "+",
// every other UTF-8 byte as %XX with upper-case hex digits.
QString form_encode(const QString& Value);

}  // namespace qz::update_check
