#include "engines/zip/ZipAesKeys.h"

// The SHA-1 context API is deprecated in OpenSSL 3.0 in favour of EVP, whose
// context copies are what cost the time here.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr int kIterations = 1000;
constexpr std::size_t kBlockSize = SHA_CBLOCK;
constexpr std::size_t kDigestSize = SHA_DIGEST_LENGTH;

// The HMAC-SHA1 states after the padded key, as every iteration starts.
struct KeyedStates {
  SHA_CTX inner{};
  SHA_CTX outer{};
  ~KeyedStates() {
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
  }
};

void StartKeyed(std::string_view password, KeyedStates& states) {
  std::array<unsigned char, kBlockSize> key{};
  if (password.size() > kBlockSize) {
    SHA1(reinterpret_cast<const unsigned char*>(password.data()), password.size(), key.data());
  } else {
    std::copy(password.begin(), password.end(), key.begin());
  }
  std::array<unsigned char, kBlockSize> pad{};
  for (std::size_t i = 0; i < kBlockSize; ++i) pad[i] = key[i] ^ 0x36;
  SHA1_Init(&states.inner);
  SHA1_Update(&states.inner, pad.data(), pad.size());
  for (std::size_t i = 0; i < kBlockSize; ++i) pad[i] = key[i] ^ 0x5c;
  SHA1_Init(&states.outer);
  SHA1_Update(&states.outer, pad.data(), pad.size());
  OPENSSL_cleanse(key.data(), key.size());
  OPENSSL_cleanse(pad.data(), pad.size());
}

}  // namespace

void DeriveZipAesKeys(std::string_view password, std::string_view salt, unsigned char* out, std::size_t length) {
  KeyedStates states;
  StartKeyed(password, states);
  SHA_CTX context{};
  std::array<unsigned char, kDigestSize> u{};
  std::array<unsigned char, kDigestSize> t{};
  for (std::uint32_t block = 1; length > 0; ++block) {
    const unsigned char index[4] = {static_cast<unsigned char>(block >> 24), static_cast<unsigned char>(block >> 16),
                                    static_cast<unsigned char>(block >> 8), static_cast<unsigned char>(block)};
    context = states.inner;
    SHA1_Update(&context, salt.data(), salt.size());
    SHA1_Update(&context, index, sizeof index);
    SHA1_Final(u.data(), &context);
    context = states.outer;
    SHA1_Update(&context, u.data(), u.size());
    SHA1_Final(u.data(), &context);
    t = u;
    for (int iteration = 1; iteration < kIterations; ++iteration) {
      context = states.inner;
      SHA1_Update(&context, u.data(), u.size());
      SHA1_Final(u.data(), &context);
      context = states.outer;
      SHA1_Update(&context, u.data(), u.size());
      SHA1_Final(u.data(), &context);
      for (std::size_t i = 0; i < kDigestSize; ++i) t[i] ^= u[i];
    }
    const std::size_t piece = std::min(length, kDigestSize);
    out = std::copy_n(t.begin(), piece, out);
    length -= piece;
  }
  OPENSSL_cleanse(&context, sizeof context);
  OPENSSL_cleanse(u.data(), u.size());
  OPENSSL_cleanse(t.data(), t.size());
}
