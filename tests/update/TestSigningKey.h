#pragma once

#include <openssl/evp.h>

#include <string>
#include <string_view>

namespace updatetest {

// A throwaway Ed25519 key pair made for one test.
class TTestSigningKey {
 public:
  TTestSigningKey();
  ~TTestSigningKey();
  TTestSigningKey(const TTestSigningKey&) = delete;
  TTestSigningKey& operator=(const TTestSigningKey&) = delete;

  // Base64 of the raw public key, as the update settings keep it.
  std::string PublicKeyBase64() const;
  // Base64 of the signature, as "mxStatementSignature" carries it.
  std::string SignBase64(std::string_view message) const;

 private:
  EVP_PKEY* key_;
};

std::string EncodeBase64(std::string_view bytes);

// The release statement of a setup program, as scripts/sign-update.sh writes it.
std::string ReleaseStatement(const std::string& product, const std::string& version, const std::string& fileName,
                             const std::string& content, const std::string& parameters);

}  // namespace updatetest
