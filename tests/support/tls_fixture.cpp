/*
 * Makes a throwaway certificate authority and a server certificate signed by it, and writes both
 * certificates and their keys as PEM files. make_test_ca generates each key first, since a
 * certificate carries its subject's public key, and the CA's certificate before the server's,
 * which takes its issuer name and key identifier from it. Failures caught by check leave as
 * std::runtime_error, and the owning pointers free the keys and certificates on the way out.
 */
#include "support/tls_fixture.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace qz::test {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* K) const { EVP_PKEY_free(K); }
};
struct CertFree {
  void operator()(X509* C) const { X509_free(C); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void check(bool Ok, const char* What) {
  if (!Ok) throw std::runtime_error(std::string("test CA: ") + What);
}

Key new_key() {
  Key K(EVP_EC_gen("P-256"));
  check(K != nullptr, "key generation");
  return K;
}

void add_extension(X509* Subject, X509* Issuer, int Nid, const char* Value) {
  X509V3_CTX Ctx;
  X509V3_set_ctx_nodb(&Ctx);
  X509V3_set_ctx(&Ctx, Issuer, Subject, nullptr, nullptr, 0);
  X509_EXTENSION* Ext = X509V3_EXT_conf_nid(nullptr, &Ctx, Nid, Value);
  check(Ext != nullptr, "extension");
  // Appends a copy (-1 means at the end), so Ext is still owned here and must be freed.
  X509_add_ext(Subject, Ext, -1);
  X509_EXTENSION_free(Ext);
}

// A certificate for Subject's key; IssuerCert null makes it self-signed.
Cert new_cert(EVP_PKEY* SubjectKey, const char* CommonName, X509* IssuerCert, EVP_PKEY* IssuerKey, bool IsCa,
              const std::string& AltNames) {
  Cert C(X509_new());
  check(C != nullptr, "certificate");
  // Versions count from zero: 2 means X.509 v3, which extensions require.
  X509_set_version(C.get(), 2);
  unsigned char Serial[16];
  check(RAND_bytes(Serial, sizeof Serial) == 1, "serial");
  // Clears the top bit so that the serial fits 16 bytes as a positive DER integer: a first byte of
  // 0xFF becomes 0x7F.
  Serial[0] &= 0x7F;
  BIGNUM* Number = BN_bin2bn(Serial, sizeof Serial, nullptr);
  BN_to_ASN1_INTEGER(Number, X509_get_serialNumber(C.get()));
  BN_free(Number);
  // Both times are offsets from now in seconds: valid from an hour ago, which tolerates a slightly
  // slow clock, until 24 hours ahead.
  X509_gmtime_adj(X509_getm_notBefore(C.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(C.get()), 24 * 3600);
  X509_set_pubkey(C.get(), SubjectKey);
  X509_NAME* Name = X509_get_subject_name(C.get());
  X509_NAME_add_entry_by_txt(Name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(CommonName), -1, -1, 0);
  X509* Issuer = IssuerCert != nullptr ? IssuerCert : C.get();
  X509_set_issuer_name(C.get(), X509_get_subject_name(Issuer));
  // "hash" is computed from the public key set above. It must precede the authority identifier,
  // which copies the issuer's, and a self-signed certificate is its own issuer.
  add_extension(C.get(), Issuer, NID_subject_key_identifier, "hash");
  add_extension(C.get(), Issuer, NID_authority_key_identifier, "keyid:always");
  if (IsCa) {
    add_extension(C.get(), Issuer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(C.get(), Issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(C.get(), Issuer, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(C.get(), Issuer, NID_key_usage, "critical,digitalSignature");
    add_extension(C.get(), Issuer, NID_ext_key_usage, "serverAuth");
    add_extension(C.get(), Issuer, NID_subject_alt_name, AltNames.c_str());
  }
  // Signing comes last because the signature covers every field and extension set before it.
  check(X509_sign(C.get(), IssuerKey, EVP_sha256()) > 0, "signing");
  return C;
}

void write_pem(const std::string& Path, X509* C, EVP_PKEY* K) {
  BIO* Out = BIO_new_file(Path.c_str(), "w");
  check(Out != nullptr, "open output file");
  const bool Ok = C != nullptr ? PEM_write_bio_X509(Out, C) == 1
                               : PEM_write_bio_PrivateKey(Out, K, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  // Closes the file before check can throw, so a failed write does not leak it.
  BIO_free(Out);
  check(Ok, "write PEM");
}

}  // namespace

TestCa make_test_ca(const std::string& Folder, const std::string& ServerAltNames) {
  const Key CaKey = new_key();
  const Cert CaCert = new_cert(CaKey.get(), "Quillora Test CA", nullptr, CaKey.get(), true, {});
  const Key ServerKey = new_key();
  const Cert ServerCert = new_cert(ServerKey.get(), "localhost", CaCert.get(), CaKey.get(), false, ServerAltNames);

  TestCa Files{Folder + "/ca.pem", Folder + "/ca.key", Folder + "/server.pem", Folder + "/server.key"};
  write_pem(Files.CaCertFile, CaCert.get(), nullptr);
  write_pem(Files.CaKeyFile, nullptr, CaKey.get());
  write_pem(Files.ServerCertFile, ServerCert.get(), nullptr);
  write_pem(Files.ServerKeyFile, nullptr, ServerKey.get());
  return Files;
}

}  // namespace qz::test
