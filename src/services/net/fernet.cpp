/*
 * Builds and opens signed, encrypted tokens. Encryption gathers version, time, IV and ciphertext
 * in one buffer, signs that buffer and appends the signature. Decryption checks the shape, then
 * the signature, then the age, and decrypts last. Both sides split the decoded key alike, so the
 * two halves must never be swapped on one side alone. Encryption reports trouble by throwing,
 * decryption by a Failure beside an empty Plain.
 */
#include "services/net/fernet.h"

#include <QDateTime>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <memory>

namespace qz::fernet {
namespace {

constexpr unsigned char VERSION = 0x80;
constexpr int KEY_BYTES = 32;
constexpr int HALF_KEY_BYTES = 16;
constexpr int BLOCK_BYTES = 16;
// This comes to 25 bytes: the IV starts at offset 9 and the ciphertext at offset 25.
constexpr int HEADER_BYTES = 1 + 8 + BLOCK_BYTES;  // version, timestamp, IV
constexpr int MAC_BYTES = 32;

constexpr auto B64_URL = QByteArray::Base64UrlEncoding;

// The signature could not be computed at all (the crypto library failed, not the token).
QZ_DECLARE_ERROR(SignatureError, Error);

// URL-safe base64 with its padding, nothing else: Qt's decoder alone would accept a missing
// padding and let stray characters through.
std::optional<QByteArray> decode_base64_url(const QByteArray& Text) {
  if (Text.isEmpty() || Text.size() % 4 != 0) return std::nullopt;
  // At most two "=" are counted, so a third one falls into the alphabet check below and is
  // refused. The length test above guarantees at least four characters, which keeps the look back
  // within bounds.
  qsizetype Padding = 0;
  while (Padding < 2 && Text.at(Text.size() - 1 - Padding) == '=') ++Padding;
  for (qsizetype I = 0; I < Text.size() - Padding; ++I) {
    const char C = Text.at(I);
    const bool Valid = (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-' ||
                       C == '_';
    if (!Valid) return std::nullopt;
  }
  auto Decoded = QByteArray::fromBase64Encoding(Text, B64_URL | QByteArray::AbortOnBase64DecodingErrors);
  if (!Decoded) return std::nullopt;
  return *Decoded;
}

std::optional<QByteArray> decode_key(const QByteArray& Key) {
  auto Raw = decode_base64_url(Key);
  // Of the 44-character texts only those with exactly one "=" give 32 bytes; two would give 31 and
  // none 33.
  if (!Raw || Raw->size() != KEY_BYTES) return std::nullopt;
  return Raw;
}

const unsigned char* bytes(const QByteArray& Data) { return reinterpret_cast<const unsigned char*>(Data.constData()); }
// Chosen for non-const arrays: data() detaches shared storage first, so writing through the
// pointer leaves other copies alone. The pointer lasts only until the array is resized or
// destroyed.
unsigned char* bytes(QByteArray& Data) { return reinterpret_cast<unsigned char*>(Data.data()); }

QByteArray hmac_sha256(const QByteArray& SigningKey, const QByteArray& Data) {
  QByteArray Mac(MAC_BYTES, '\0');
  unsigned int Length = 0;
  // The length is checked as well because decrypt_at compares exactly MAC_BYTES. Its own error
  // type lets decrypt_at turn a failure here into a result, while encrypt_at lets it through.
  if (HMAC(EVP_sha256(), SigningKey.constData(), static_cast<int>(SigningKey.size()), bytes(Data),
           static_cast<size_t>(Data.size()), bytes(Mac), &Length) == nullptr ||
      Length != MAC_BYTES) {
    throw SignatureError(QStringLiteral("HMAC-SHA256 failed."));
  }
  return Mac;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext new_context() {
  CipherContext Context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!Context) throw Error(QStringLiteral("The cipher could not be set up."));
  return Context;
}

QByteArray aes_cbc_encrypt(const QByteArray& EncryptionKey, const QByteArray& Iv, const QByteArray& Plain) {
  auto Context = new_context();
  // PKCS7 adds 1 to 16 bytes, so one extra block is enough: 5 bytes become 16, and 16 become 32.
  QByteArray Out(Plain.size() + BLOCK_BYTES, '\0');
  int Written = 0;
  int Final = 0;
  if (EVP_EncryptInit_ex(Context.get(), EVP_aes_128_cbc(), nullptr, bytes(EncryptionKey), bytes(Iv)) != 1 ||
      EVP_EncryptUpdate(Context.get(), bytes(Out), &Written, bytes(Plain), static_cast<int>(Plain.size())) != 1 ||
      EVP_EncryptFinal_ex(Context.get(), bytes(Out) + Written, &Final) != 1) {
    throw Error(QStringLiteral("AES-128-CBC encryption failed."));
  }
  // For 20 bytes of plain text the buffer holds 36; 16 are written by the update and 16 by the
  // final step, so it is cut to 32.
  Out.resize(Written + Final);
  return Out;
}

// nullopt when the padding is wrong, the only way a signed ciphertext can fail to decrypt.
std::optional<QByteArray> aes_cbc_decrypt(const QByteArray& EncryptionKey, const QByteArray& Iv,
                                          const QByteArray& Cipher) {
  // Does not use new_context(), which throws; here a missing context has to come back as nullopt.
  CipherContext Context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!Context) return std::nullopt;
  QByteArray Out(Cipher.size() + BLOCK_BYTES, '\0');
  int Written = 0;
  int Final = 0;
  if (EVP_DecryptInit_ex(Context.get(), EVP_aes_128_cbc(), nullptr, bytes(EncryptionKey), bytes(Iv)) != 1 ||
      EVP_DecryptUpdate(Context.get(), bytes(Out), &Written, bytes(Cipher), static_cast<int>(Cipher.size())) != 1 ||
      EVP_DecryptFinal_ex(Context.get(), bytes(Out) + Written, &Final) != 1) {
    return std::nullopt;
  }
  // Cuts off the padding and the spare room: a 32-byte ciphertext of 20 plain bytes shrinks from
  // 48 to 20.
  Out.resize(Written + Final);
  return Out;
}

DecryptResult failed(Failure Reason) { return DecryptResult{std::nullopt, Reason}; }

}  // namespace

QByteArray generate_key() {
  QByteArray Raw(KEY_BYTES, '\0');
  if (RAND_bytes(bytes(Raw), KEY_BYTES) != 1) throw Error(QStringLiteral("The secure random source failed."));
  const QByteArray Key = Raw.toBase64(B64_URL);
  // Unlike a plain memset on a buffer about to be freed, this wipe is not optimised away.
  OPENSSL_cleanse(Raw.data(), static_cast<size_t>(Raw.size()));
  return Key;
}

bool is_valid_key(const QByteArray& Key) { return decode_key(Key).has_value(); }

QByteArray encrypt(const QByteArray& Key, const QByteArray& Plain) {
  if (!is_valid_key(Key)) throw InvalidKeyError(QStringLiteral("Fernet key must be 32 url-safe base64-encoded bytes."));
  // A fresh IV for each call makes equal plain texts give different tokens under the same key.
  QByteArray Iv(BLOCK_BYTES, '\0');
  if (RAND_bytes(bytes(Iv), BLOCK_BYTES) != 1) throw Error(QStringLiteral("The secure random source failed."));
  return encrypt_at(Key, Plain, QDateTime::currentSecsSinceEpoch(), Iv);
}

QByteArray encrypt_at(const QByteArray& Key, const QByteArray& Plain, std::int64_t Timestamp, const QByteArray& Iv) {
  const auto Raw = decode_key(Key);
  if (!Raw) throw InvalidKeyError(QStringLiteral("Fernet key must be 32 url-safe base64-encoded bytes."));
  if (Iv.size() != BLOCK_BYTES) throw Error(QStringLiteral("A Fernet IV is 16 bytes."));

  QByteArray Token;
  Token.reserve(HEADER_BYTES + Plain.size() + BLOCK_BYTES + MAC_BYTES);
  Token.append(static_cast<char>(VERSION));
  const auto Time = static_cast<std::uint64_t>(Timestamp);
  // Most significant byte first: a time of 258 becomes six zero bytes, then 1 and 2.
  for (int Shift = 56; Shift >= 0; Shift -= 8) Token.append(static_cast<char>((Time >> Shift) & 0xFF));
  Token.append(Iv);
  Token.append(aes_cbc_encrypt(Raw->mid(HALF_KEY_BYTES), Iv, Plain));
  // The signature is computed before the append, so it covers everything from the version byte to
  // the last ciphertext block, but not itself.
  Token.append(hmac_sha256(Raw->left(HALF_KEY_BYTES), Token));
  return Token.toBase64(B64_URL);
}

DecryptResult decrypt(const QByteArray& Key, const QByteArray& Token, std::optional<std::int64_t> TtlSeconds) {
  return decrypt_at(Key, Token, TtlSeconds, QDateTime::currentSecsSinceEpoch());
}

DecryptResult decrypt_at(const QByteArray& Key, const QByteArray& Token, std::optional<std::int64_t> TtlSeconds,
                         std::int64_t Now) {
  const auto Raw = decode_key(Key);
  if (!Raw) return failed(Failure::InvalidKey);
  const auto Data = decode_base64_url(Token);
  // The smallest token is 25 + 16 + 32 = 73 bytes, since even empty plain text fills one padded
  // block. The length is tested first because at(0) and the offsets used further down rely on it.
  if (!Data || Data->size() < HEADER_BYTES + BLOCK_BYTES + MAC_BYTES ||
      (Data->size() - HEADER_BYTES - MAC_BYTES) % BLOCK_BYTES != 0 ||
      static_cast<unsigned char>(Data->at(0)) != VERSION) {
    return failed(Failure::Malformed);
  }

  // The signature comes first so that nothing of an unauthenticated token is acted on.
  const QByteArray Signed = Data->left(Data->size() - MAC_BYTES);
  QByteArray Expected;
  try {
    Expected = hmac_sha256(Raw->left(HALF_KEY_BYTES), Signed);
  } catch (const SignatureError&) {
    return failed(Failure::BadSignature);
  }
  // The comparison takes the same time wherever the first difference lies, so its duration does
  // not tell how many bytes matched.
  if (CRYPTO_memcmp(Expected.constData(), Data->constData() + Signed.size(), MAC_BYTES) != 0) {
    return failed(Failure::BadSignature);
  }

  if (TtlSeconds) {
    std::uint64_t Timestamp = 0;
    // Without the unsigned cast, a byte of 0x80 or more could be sign-extended where char is
    // signed and overwrite the higher bytes.
    for (int I = 1; I <= 8; ++I) Timestamp = (Timestamp << 8) | static_cast<unsigned char>(Data->at(I));
    // Unsigned token time against a signed clock, without overflow either way.
    const bool Ahead = Now < 0 || Timestamp > static_cast<std::uint64_t>(Now);
    // With Now 1000 and a time-to-live of 60, a token from 940 still passes and one from 939 has
    // expired. When Ahead is false the time is no greater than Now, so the cast back to signed
    // keeps its value.
    if (!Ahead && Now - *TtlSeconds > static_cast<std::int64_t>(Timestamp)) return failed(Failure::Expired);
    // With Now 1000, a token from 1060 is accepted whatever its time-to-live, and one from 1061 is
    // refused. A negative Now refuses every token.
    if (Ahead && (Now < 0 || Timestamp - static_cast<std::uint64_t>(Now) > static_cast<std::uint64_t>(MAX_CLOCK_SKEW_S))) {
      return failed(Failure::FromTheFuture);
    }
  }

  auto Plain = aes_cbc_decrypt(Raw->mid(HALF_KEY_BYTES), Data->mid(1 + 8, BLOCK_BYTES), Signed.mid(HEADER_BYTES));
  if (!Plain) return failed(Failure::BadPadding);
  // An encrypted empty text comes back as a present but empty Plain, so success is told by
  // has_value() or Reason, not by the length.
  return DecryptResult{std::move(Plain), Failure::None};
}

}  // namespace qz::fernet
