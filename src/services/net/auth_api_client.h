#pragma once

#include "utils/json_text.h"

#include <QString>

#include <optional>

// The client of the account server's password-reset codes: ask for a code to be e-mailed, and
// ask whether a typed code is right. It holds no state and never raises: the server
// unreachable, the computer offline, an HTTP error status, a time-out, an answer larger than
// MAX_REPLY_BYTES or one that is not a JSON object all give no answer. Only the oversized
// answer is logged (without anything the request carried). The calls block; run them on a
// worker thread.
namespace qz::auth_api_client {

inline constexpr double REQUEST_TIMEOUT_SECONDS = 10;
// The most of a reply that is read: the server's answers are a few hundred bytes.
inline constexpr qint64 MAX_REPLY_BYTES = 256 * 1024;
inline constexpr const char* REQUEST_OTP_PATH = "/auth/otp/request";
inline constexpr const char* VERIFY_OTP_PATH = "/auth/otp/verify";

using Json = json_text::Json;

// The account server's base address without trailing "/" (account_api::base_url), read afresh
// for every request.
QString base_url();

// POSTs "email", "phone", "organization_name", "country", "machine_hash" and "app_version" to
// REQUEST_OTP_PATH; the answer's "status" is "sent", "rate_limited", "invalid_email" or another.
std::optional<Json> request_otp(const QString& Email, const QString& Phone, const QString& OrganizationName,
                                const QString& Country, const QString& MachineHash, const QString& AppVersion,
                                double Timeout = REQUEST_TIMEOUT_SECONDS);
// POSTs "email", "code", "machine_hash" and "nonce" to VERIFY_OTP_PATH; the answer carries
// "status", "attempts_left" and, when verified, the signed "receipt".
std::optional<Json> verify_otp(const QString& Email, const QString& Code, const QString& MachineHash,
                               const QString& Nonce, double Timeout = REQUEST_TIMEOUT_SECONDS);

}  // namespace qz::auth_api_client
