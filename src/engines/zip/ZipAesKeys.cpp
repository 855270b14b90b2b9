#include "engines/zip/ZipAesKeys.h"

#include <string.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/CryptoLibrary.h"

namespace {

constexpr int kIterations = 1000;
constexpr std::size_t kBlockSize = SHA_CBLOCK;
constexpr std::size_t kDigestSize = SHA_DIGEST_LENGTH;
// Four digests make the 66 bytes of AES-256 keys and verifier.
constexpr std::size_t kMostDigests = 4;

// The HMAC-SHA1 states after the padded key, as every iteration starts.
struct KeyedStates {
  SHA_CTX inner{};
  SHA_CTX outer{};
  ~KeyedStates() {
    explicit_bzero(&inner, sizeof inner);
    explicit_bzero(&outer, sizeof outer);
  }
};

void StartKeyed(const platform::TCryptoCalls& crypto, std::string_view password, KeyedStates& states) {
  std::array<unsigned char, kBlockSize> key{};
  if (password.size() > kBlockSize) {
    crypto.SHA1(reinterpret_cast<const unsigned char*>(password.data()), password.size(), key.data());
  } else {
    std::copy(password.begin(), password.end(), key.begin());
  }
  std::array<unsigned char, kBlockSize> pad{};
  for (std::size_t i = 0; i < kBlockSize; ++i) pad[i] = key[i] ^ 0x36;
  crypto.SHA1_Init(&states.inner);
  crypto.SHA1_Update(&states.inner, pad.data(), pad.size());
  for (std::size_t i = 0; i < kBlockSize; ++i) pad[i] = key[i] ^ 0x5c;
  crypto.SHA1_Init(&states.outer);
  crypto.SHA1_Update(&states.outer, pad.data(), pad.size());
  explicit_bzero(key.data(), key.size());
  explicit_bzero(pad.data(), pad.size());
}

// A digest as the next hash's message: its 20 bytes, then SHA-1's padding
// for a message of one key block and 20 bytes, always the same.
using MessageBlock = std::array<unsigned char, kBlockSize>;

MessageBlock PaddedBlock() {
  MessageBlock block{};
  constexpr unsigned kMessageBits = (kBlockSize + kDigestSize) * 8;
  block[kDigestSize] = 0x80;
  block[kBlockSize - 2] = static_cast<unsigned char>(kMessageBits >> 8);
  block[kBlockSize - 1] = static_cast<unsigned char>(kMessageBits);
  return block;
}

void PutDigest(const SHA_CTX& context, MessageBlock& block) {
  const SHA_LONG words[] = {context.h0, context.h1, context.h2, context.h3, context.h4};
  for (std::size_t i = 0; i < std::size(words); ++i) {
    for (std::size_t byte = 0; byte < 4; ++byte) {
      block[4 * i + byte] = static_cast<unsigned char>(words[i] >> (24 - 8 * byte));
    }
  }
}

}  // namespace

void DeriveZipAesKeys(const platform::TCryptoCalls& crypto, std::string_view password, std::string_view salt,
                      unsigned char* out, std::size_t length) {
  KeyedStates states;
  StartKeyed(crypto, password, states);
  const std::size_t digests = std::min(kMostDigests, (length + kDigestSize - 1) / kDigestSize);
  std::array<MessageBlock, kMostDigests> u{};
  std::array<std::array<unsigned char, kDigestSize>, kMostDigests> t{};
  std::array<SHA_CTX, kMostDigests> contexts{};
  // The first iteration hashes the salt and the digest's number.
  for (std::size_t d = 0; d < digests; ++d) {
    const auto block = static_cast<std::uint32_t>(d + 1);
    const unsigned char index[4] = {static_cast<unsigned char>(block >> 24), static_cast<unsigned char>(block >> 16),
                                    static_cast<unsigned char>(block >> 8), static_cast<unsigned char>(block)};
    u[d] = PaddedBlock();
    contexts[d] = states.inner;
    crypto.SHA1_Update(&contexts[d], salt.data(), salt.size());
    crypto.SHA1_Update(&contexts[d], index, sizeof index);
    crypto.SHA1_Final(u[d].data(), &contexts[d]);
    contexts[d] = states.outer;
    crypto.SHA1_Update(&contexts[d], u[d].data(), kDigestSize);
    crypto.SHA1_Final(u[d].data(), &contexts[d]);
    std::copy_n(u[d].begin(), kDigestSize, t[d].begin());
  }
  // The rest hash one ready-padded block each, straight through the
  // compression function; the digests' chains are independent, and taken
  // side by side the processor overlaps them.
  for (int iteration = 1; iteration < kIterations; ++iteration) {
    for (std::size_t d = 0; d < digests; ++d) {
      contexts[d] = states.inner;
      crypto.SHA1_Transform(&contexts[d], u[d].data());
      PutDigest(contexts[d], u[d]);
    }
    for (std::size_t d = 0; d < digests; ++d) {
      contexts[d] = states.outer;
      crypto.SHA1_Transform(&contexts[d], u[d].data());
      PutDigest(contexts[d], u[d]);
      for (std::size_t i = 0; i < kDigestSize; ++i) t[d][i] ^= u[d][i];
    }
  }
  for (std::size_t d = 0; d < digests; ++d) {
    const std::size_t piece = std::min(length, kDigestSize);
    out = std::copy_n(t[d].begin(), piece, out);
    length -= piece;
  }
  explicit_bzero(contexts.data(), sizeof contexts);
  explicit_bzero(u.data(), sizeof u);
  explicit_bzero(t.data(), sizeof t);
}
