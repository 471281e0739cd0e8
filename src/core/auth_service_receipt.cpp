// The check of the account server's receipt for a verified e-mail code (Ed25519 through OpenSSL).
#include "core/auth_service.h"

#include "core/dev_env.h"
#include "utils/dates.h"

#include <openssl/evp.h>

#include <memory>

namespace qz::auth_service {
namespace {

constexpr int PUBLIC_KEY_BYTES = 32;
constexpr int SIGNATURE_BYTES = 64;

std::optional<QByteArray> strict_base64(const QString& Text, int Bytes) {
  auto Decoded = QByteArray::fromBase64Encoding(Text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!Decoded || Decoded.decoded.size() != Bytes) return std::nullopt;
  return Decoded.decoded;
}

}  // namespace

bool verify_receipt(const QString& Email, const QString& MachineHash, const QString& Nonce, const QString& VerifiedAt,
                    const QString& SignatureB64, std::chrono::system_clock::time_point Now) {
  const std::optional<QByteArray> Key =
      strict_base64(dev_env::env_with_legacy(QString::fromLatin1(RECEIPT_PUBLIC_KEY_SETTING)), PUBLIC_KEY_BYTES);
  const std::optional<QByteArray> Signature = strict_base64(SignatureB64, SIGNATURE_BYTES);
  if (!Key || !Signature) return false;
  const auto Verified = dates::parse_iso_utc_micro(VerifiedAt);
  if (!Verified) return false;
  const auto Age = std::chrono::abs(Now - *Verified);
  if (Age > std::chrono::seconds(RECEIPT_MAX_AGE_SECONDS)) return false;

  json_text::Layout Signed = json_text::Layout::compact_tight();
  Signed.SortKeys = true;
  const std::string Message = json_text::dumps(
      Json{{"email", Email}, {"machine_hash", MachineHash}, {"nonce", Nonce}, {"verified_at", VerifiedAt}}, Signed);

  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> PublicKey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(Key->constData()),
                                  size_t(Key->size())),
      &EVP_PKEY_free);
  if (!PublicKey) return false;
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> Context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!Context || EVP_DigestVerifyInit(Context.get(), nullptr, nullptr, nullptr, PublicKey.get()) != 1) return false;
  return EVP_DigestVerify(Context.get(), reinterpret_cast<const unsigned char*>(Signature->constData()),
                          size_t(Signature->size()), reinterpret_cast<const unsigned char*>(Message.data()),
                          Message.size()) == 1;
}

}  // namespace qz::auth_service
