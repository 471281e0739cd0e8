/*
 * Checks Fernet encryption and decryption against fixed vectors, hand-built tokens and round
 * trips. The calls ending in _at take the time as an argument, which makes results repeatable,
 * while encrypt and decrypt supply it themselves. A refused token yields no plaintext but a
 * Failure reason, and the tests compare that reason as well as the missing text.
 */
#include "services/net/fernet.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace qz {
namespace {

using fernet::Failure;

// The published Fernet test vectors.
const QByteArray VECTOR_KEY = "cw_0x689RpI-jtRR7oE8h_eQsKImvJapLeSbXpwF4e4=";
constexpr std::int64_t VECTOR_TIME = 499162800;  // 1985-10-26T01:20:00-07:00
// One second after VECTOR_TOKEN was made, so its age of 1 s lies well inside the 60 s of
// VECTOR_TTL.
constexpr std::int64_t VECTOR_NOW = VECTOR_TIME + 1;
constexpr std::int64_t VECTOR_TTL = 60;
const QByteArray VECTOR_TOKEN =
    "gAAAAAAdwJ6wAAECAwQFBgcICQoLDA0ODy021cpGVWKZ_eEwCGM4BLLF_5CV9dOPmrhuVUPgJobwOz7JcbmrR64jVmpU4IwqDA==";

// Returns the bytes 0 to 15 in order. A fixed IV is what lets encrypt_at reproduce VECTOR_TOKEN
// exactly; encrypt() picks a new IV per call and could not.
QByteArray vector_iv() {
  QByteArray Iv;
  for (char C = 0; C < 16; ++C) Iv.append(C);
  return Iv;
}

TEST(FernetTest, GenerateAndVerifyVector) {
  EXPECT_EQ(fernet::encrypt_at(VECTOR_KEY, "hello", VECTOR_TIME, vector_iv()), VECTOR_TOKEN);
  const auto Opened = fernet::decrypt_at(VECTOR_KEY, VECTOR_TOKEN, VECTOR_TTL, VECTOR_NOW);
  EXPECT_EQ(Opened.Reason, Failure::None);
  EXPECT_EQ(Opened.Plain, QByteArray("hello"));
}

// One token that must be refused. Now belongs to the case because expiry depends on the clock as
// much as on the token: the expired entry is read 91 s after VECTOR_TIME, the others at
// VECTOR_NOW.
struct InvalidCase {
  const char* Name;
  const char* Token;
  std::int64_t Now;
  Failure Reason;
};

// The reason is checked too, so that a token refused for the wrong reason does not pass.
const InvalidCase INVALID_CASES[] = {
    {"incorrect mac",
     "gAAAAAAdwJ6xAAECAwQFBgcICQoLDA0OD3HkMATM5lFqGaerZ-fWPAl1-szkFVzXTuGb4hR8AKtwcaX1YdykQUFBQUFBQUFBQQ==",
     VECTOR_NOW, Failure::BadSignature},
    {"too short", "gAAAAAAdwJ6xAAECAwQFBgcICQoLDA0OCg==", VECTOR_NOW, Failure::Malformed},
    {"invalid base64",
     "%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%", VECTOR_NOW,
     Failure::Malformed},
    {"payload size not multiple of block size",
     "gAAAAAAdwJ6xAAECAwQFBgcICQoLDA0OD3HkMATM5lFqGaerZ-fWPOm73sbb1G5Ck9vmGkGEuRLaFqgdbTFOhT9WfjC8QPQ=", VECTOR_NOW,
     Failure::Malformed},
    {"far-future timestamp",
     "gAAAAAAdwStRAAECAwQFBgcICQoLDA0OD3HkMATM5lFqGaerZ-fWPAnja1xKYyhd-Y6mSkTOyTGJmw2Xc2a6kBd-iX9b_qXQcw==", VECTOR_NOW,
     Failure::FromTheFuture},
    {"expired ttl",
     "gAAAAAAdwJ6xAAECAwQFBgcICQoLDA0OD3HkMATM5lFqGaerZ-fWPAl1-szkFVzXTuGb4hR8AKtwcaX1YdykRtfsH-p1YsUD2Q==",
     VECTOR_TIME + 91, Failure::Expired},
    {"incorrect iv",
     "gAAAAAAdwJ6xBQECAwQFBgcICQoLDA0OD3HkMATM5lFqGaerZ-fWPAkLhFLHpGtDBRLRTZeUfWgHSv49TF2AUEZ1TIvcZjK1zQ==", VECTOR_NOW,
     Failure::BadPadding},
};

TEST(FernetTest, InvalidVectorsAreRefusedForTheirReason) {
  for (const InvalidCase& Case : INVALID_CASES) {
    const auto Opened = fernet::decrypt_at(VECTOR_KEY, Case.Token, VECTOR_TTL, Case.Now);
    EXPECT_FALSE(Opened.Plain.has_value()) << Case.Name;
    EXPECT_EQ(Opened.Reason, Case.Reason) << Case.Name;
  }
}

// A correctly signed token whose one block decrypts to bytes that end in no valid PKCS7 padding.
QByteArray signed_token_with_bad_padding() {
  // The decoded key is 32 bytes: the first 16 sign the token and the last 16 encrypt it, hence the
  // offset of 16 in the cipher call and the length of 16 in the HMAC call.
  const QByteArray Raw = QByteArray::fromBase64(VECTOR_KEY, QByteArray::Base64UrlEncoding);
  const QByteArray Iv = vector_iv();
  const QByteArray Block(16, '\0');  // last byte 0: never valid padding
  QByteArray Cipher(16, '\0');
  int Written = 0;
  EVP_CIPHER_CTX* Context = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(Context, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(Raw.constData()) + 16,
                     reinterpret_cast<const unsigned char*>(Iv.constData()));
  // With padding off, the block is encrypted as it stands. One whole block goes in and 16 bytes
  // come out of the update, so no final call is needed.
  EVP_CIPHER_CTX_set_padding(Context, 0);
  EVP_EncryptUpdate(Context, reinterpret_cast<unsigned char*>(Cipher.data()), &Written,
                    reinterpret_cast<const unsigned char*>(Block.constData()), 16);
  EVP_CIPHER_CTX_free(Context);
  // The signed part is version byte 0x80, an eight-byte big-endian time, the IV and the
  // ciphertext: 1 + 8 + 16 + 16 = 41 bytes. The time 0x1dc09eb1 is 499162801, equal to VECTOR_NOW,
  // so the age check cannot refuse the token before its padding is looked at.
  QByteArray Token = QByteArray::fromHex("80000000001dc09eb1") + Iv + Cipher;
  unsigned char Mac[32];
  unsigned int MacLength = 0;
  HMAC(EVP_sha256(), Raw.constData(), 16, reinterpret_cast<const unsigned char*>(Token.constData()),
       static_cast<size_t>(Token.size()), Mac, &MacLength);
  // The MAC covers everything before it, so it is appended last; the token is then 73 bytes before
  // base64.
  Token.append(reinterpret_cast<const char*>(Mac), MacLength);
  return Token.toBase64(QByteArray::Base64UrlEncoding);
}

TEST(FernetTest, SignedTokenWithBadPaddingIsRefused) {
  const auto Opened = fernet::decrypt_at(VECTOR_KEY, signed_token_with_bad_padding(), VECTOR_TTL, VECTOR_NOW);
  EXPECT_FALSE(Opened.Plain.has_value());
  EXPECT_EQ(Opened.Reason, Failure::BadPadding);
}

TEST(FernetTest, WithoutTtlAnyAgeIsAccepted) {
  // The time vectors hold the empty message.
  for (const InvalidCase& Case : INVALID_CASES) {
    // Takes the two tokens refused for their time and opens them without a limit. Plain is an
    // optional, and an empty optional differs from an empty QByteArray, so a refusal would still
    // fail the comparison below.
    if (Case.Reason != Failure::Expired && Case.Reason != Failure::FromTheFuture) continue;
    EXPECT_EQ(fernet::decrypt_at(VECTOR_KEY, Case.Token, std::nullopt, Case.Now).Plain, QByteArray()) << Case.Name;
  }
  const QByteArray Ancient = fernet::encrypt_at(VECTOR_KEY, "old", 0, vector_iv());
  EXPECT_EQ(fernet::decrypt(VECTOR_KEY, Ancient).Plain, QByteArray("old"));
}

TEST(FernetTest, RoundTripAcrossBlockBoundariesWithFreshIvs) {
  const QByteArray Key = fernet::generate_key();
  ASSERT_EQ(Key.size(), 44);
  EXPECT_TRUE(Key.endsWith('='));
  // The lengths sit around the 16-byte block. PKCS7 adds at least one byte, so 0 and 15 bytes fill
  // one block, 16 bytes need two and 33 need three.
  for (const QByteArray& Plain : {QByteArray(), QByteArray(15, 'a'), QByteArray(16, 'b'), QByteArray(33, '\0')}) {
    const QByteArray Token = fernet::encrypt(Key, Plain);
    EXPECT_EQ(fernet::decrypt(Key, Token, VECTOR_TTL).Plain, Plain);
    EXPECT_NE(fernet::encrypt(Key, Plain), Token);
  }
  // A token of another key must fail at the signature, not later at the padding.
  EXPECT_EQ(fernet::decrypt(fernet::generate_key(), fernet::encrypt(Key, "x")).Reason, Failure::BadSignature);
}

TEST(FernetTest, KeysMustBe32BytesOfPaddedUrlSafeBase64) {
  EXPECT_TRUE(fernet::is_valid_key(VECTOR_KEY));
  // The last entry still has 44 characters: 40 of them decode to 30 bytes and "AA==" to one more.
  // Checking the text length alone would accept it.
  const QByteArray Invalid[] = {
      "",
      VECTOR_KEY.chopped(1),                                   // padding missing
      QByteArray(VECTOR_KEY).replace('-', '+'),                // standard alphabet
      VECTOR_KEY + "\n",                                       // line end
      QByteArray(32, 'A').toBase64(QByteArray::Base64UrlEncoding).left(40) + "AA==",  // 31 bytes
  };
  for (const QByteArray& Key : Invalid) {
    EXPECT_FALSE(fernet::is_valid_key(Key)) << Key.constData();
    // A bad key is an exception when encrypting but an ordinary Failure when decrypting, so
    // callers must handle the two differently.
    EXPECT_THROW(fernet::encrypt(Key, "x"), fernet::InvalidKeyError);
    EXPECT_EQ(fernet::decrypt(Key, VECTOR_TOKEN).Reason, Failure::InvalidKey);
  }
}

}  // namespace
}  // namespace qz
