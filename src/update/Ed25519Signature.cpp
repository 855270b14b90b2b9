/*
 * Decodes Base64 and checks Ed25519 signatures with OpenSSL's EVP calls. Each OpenSSL object sits
 * in a unique_ptr with its own free functor, so every early return frees what was made.
 */
#include "update/Ed25519Signature.h"

#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace update {

namespace {

constexpr std::size_t kPublicKeyBytes = 32;

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct DigestFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct DecodeFree {
  void operator()(EVP_ENCODE_CTX* context) const { EVP_ENCODE_CTX_free(context); }
};

const unsigned char* Bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

std::optional<std::string> DecodeBase64(std::string_view text) {
  // Longer text could overflow the int length OpenSSL takes, so it is refused before any decoding.
  if (text.size() > static_cast<std::size_t>(INT32_MAX) / 2) return std::nullopt;
  const std::unique_ptr<EVP_ENCODE_CTX, DecodeFree> context(EVP_ENCODE_CTX_new());
  if (!context) return std::nullopt;
  // Four Base64 characters give at most three bytes, and spare room is added beyond that: 8
  // characters get 6 + 83 = 89 bytes.
  std::vector<unsigned char> decoded(text.size() / 4 * 3 + 3 + 80);
  EVP_DecodeInit(context.get());
  int written = 0;
  // Only a negative result is an error; 0 and 1 both mean the input was taken.
  if (EVP_DecodeUpdate(context.get(), decoded.data(), &written, Bytes(text), static_cast<int>(text.size())) < 0) {
    return std::nullopt;
  }
  int last = 0;
  if (EVP_DecodeFinal(context.get(), decoded.data() + written, &last) != 1) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(decoded.data()), static_cast<std::size_t>(written + last));
}

bool VerifyEd25519(std::string_view message, std::string_view signature, std::string_view publicKey) {
  // Wrong lengths are refused before any key is built.
  if (signature.size() != kEd25519SignatureBytes || publicKey.size() != kPublicKeyBytes) return false;
  const std::unique_ptr<EVP_PKEY, PkeyFree> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, Bytes(publicKey), publicKey.size()));
  const std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
  if (!key || !context) return false;
  // Ed25519 hashes the message itself: no digest is named.
  if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  // Only exactly 1 accepts: 0 is a mismatch and negative values are errors.
  return EVP_DigestVerify(context.get(), Bytes(signature), signature.size(), Bytes(message), message.size()) == 1;
}

}  // namespace update
