#pragma once

#include <string>

namespace qz::test {

// PEM files of a throw-away certificate authority and a server certificate it signed.
struct TestCa {
  std::string CaCertFile;
  std::string CaKeyFile;
  std::string ServerCertFile;
  std::string ServerKeyFile;
};

// Makes a fresh CA (EC P-256) in Folder and a server certificate signed by it for the given
// subject alternative names (OpenSSL's "DNS:...,IP:..." form), valid from an hour ago for a
// day. Throws std::runtime_error when OpenSSL refuses.
TestCa make_test_ca(const std::string& Folder, const std::string& ServerAltNames = "DNS:localhost,IP:127.0.0.1");

}  // namespace qz::test
