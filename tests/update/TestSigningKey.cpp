/*
 * Makes an Ed25519 key pair with OpenSSL for one test, frees it with the object, and gives the raw
 * public key and signatures as Base64, so tests can feed them to the program's decoder and
 * verifier. ReleaseStatement builds the text that such signatures cover, in the fixed line order
 * that the program parses.
 */
#include "update/TestSigningKey.h"

#include <openssl/evp.h>

#include <stdexcept>
#include <vector>

#include "update/Sha256.h"

namespace updatetest {

// EVP_PKEY_Q_keygen returns null on failure; throwing then means the destructor never runs for
// this object.
TTestSigningKey::TTestSigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {
  if (key_ == nullptr) throw std::runtime_error("no Ed25519 key");
}

TTestSigningKey::~TTestSigningKey() { EVP_PKEY_free(key_); }

std::string TTestSigningKey::PublicKeyBase64() const {
  // A raw Ed25519 public key is 32 bytes; OpenSSL sets length to what it wrote.
  unsigned char raw[32];
  std::size_t length = sizeof raw;
  if (EVP_PKEY_get_raw_public_key(key_, raw, &length) != 1) throw std::runtime_error("no public key");
  return EncodeBase64(std::string_view(reinterpret_cast<const char*>(raw), length));
}

std::string TTestSigningKey::SignBase64(std::string_view message) const {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  unsigned char signature[64];
  std::size_t length = sizeof signature;
  // Ed25519 signs in one pass with no separate digest, hence the null digest; the context is freed
  // on every path before a possible throw.
  const bool signedOk = context != nullptr && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_) == 1 &&
                        EVP_DigestSign(context, signature, &length,
                                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  EVP_MD_CTX_free(context);
  if (!signedOk) throw std::runtime_error("signing failed");
  return EncodeBase64(std::string_view(reinterpret_cast<const char*>(signature), length));
}

std::string EncodeBase64(std::string_view bytes) {
  // EVP_EncodeBlock writes 4 characters for each started group of 3 bytes plus a closing NUL: 32
  // bytes need 4*11+1 = 45 places.
  std::vector<unsigned char> text(4 * ((bytes.size() + 2) / 3) + 1);
  const int length = EVP_EncodeBlock(text.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
  // The returned length leaves out the NUL.
  return std::string(reinterpret_cast<const char*>(text.data()), static_cast<std::size_t>(length));
}

std::string ReleaseStatement(const std::string& product, const std::string& version, const std::string& fileName,
                             const std::string& content, const std::string& parameters) {
  // Every line ends in LF and the keys keep this order; the parser refuses any other order or line
  // ending.
  return "nolt2 release statement 1\nproduct=" + product + "\nversion=" + version + "\nfile=" + fileName +
         "\nsize=" + std::to_string(content.size()) + "\nsha256=" + update::Sha256Hex(content) +
         "\nparameters=" + parameters + "\n";
}

}  // namespace updatetest
