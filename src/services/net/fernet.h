#pragma once

#include "errors.h"

#include <QByteArray>

#include <cstdint>
#include <optional>

// Fernet tokens: version 0x80, 64-bit big-endian creation time, 128-bit IV, AES-128-CBC with
// PKCS7 padding and an HMAC-SHA256 over all of it, in URL-safe base64 with padding. A key is
// 32 bytes in the same base64 (44 characters): 16 bytes signing key, then 16 bytes encryption key.
// Time and IV are parameters of the *_at forms so that the format can be checked against fixed
// vectors; the plain forms use the clock and the secure random source.
namespace qz::fernet {

// The text is not a valid Fernet key (not 32 bytes in URL-safe base64).
QZ_DECLARE_ERROR(InvalidKeyError, Error);

// How much a token's creation time may lie ahead of the clock when a time-to-live is checked.
inline constexpr std::int64_t MAX_CLOCK_SKEW_S = 60;

enum class Failure {
  None,
  InvalidKey,     // the key itself is not a Fernet key
  Malformed,      // not base64, wrong version byte, too short, or ciphertext not whole blocks
  BadSignature,   // the HMAC does not match: another key, or an altered token
  Expired,        // older than the time-to-live
  FromTheFuture,  // created more than MAX_CLOCK_SKEW_S after now (only checked with a time-to-live)
  BadPadding,     // signed, but the decrypted bytes do not end in valid PKCS7 padding
};

struct DecryptResult {
  std::optional<QByteArray> Plain;
  Failure Reason = Failure::None;
};

// A new key from the secure random source, as its 44 characters. Throws qz::Error when the
// random source fails.
QByteArray generate_key();

bool is_valid_key(const QByteArray& Key);

// Throws InvalidKeyError for a bad key.
QByteArray encrypt(const QByteArray& Key, const QByteArray& Plain);
// Timestamp in seconds since the epoch; Iv exactly 16 bytes (qz::Error otherwise).
QByteArray encrypt_at(const QByteArray& Key, const QByteArray& Plain, std::int64_t Timestamp, const QByteArray& Iv);

// Without a time-to-live any creation time is accepted. Never throws.
DecryptResult decrypt(const QByteArray& Key, const QByteArray& Token,
                      std::optional<std::int64_t> TtlSeconds = std::nullopt);
DecryptResult decrypt_at(const QByteArray& Key, const QByteArray& Token, std::optional<std::int64_t> TtlSeconds,
                         std::int64_t Now);

}  // namespace qz::fernet
