/*
 * Computes PBKDF2-HMAC-SHA1 for many salts by hand. The password's HMAC inner and outer states are
 * prepared once and copied for every hash. The first iteration of each digest goes through the
 * ordinary SHA-1 calls, and the other 999 feed one fixed-layout block straight to the compression
 * function or to the lanes. Each salt needs up to four 20-byte digests, numbered from 1; each
 * digest is its own chain u, and the XOR of all its u values, t, becomes the output.
 */
#include "engines/zip/ZipAesKeys.h"

#include <string.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/CryptoLibrary.h"

namespace {

constexpr int kIterations = 1000;
constexpr std::size_t kBlockSize = SHA_CBLOCK;
constexpr std::size_t kDigestSize = SHA_DIGEST_LENGTH;
// Four digests make the 66 bytes of AES-256 keys and verifier.
constexpr std::size_t kMostDigests = 4;

// After a final padded block, the five state words are the digest, read as big-endian words.
TSha1Words WordsOf(const SHA_CTX& context) { return {{context.h0, context.h1, context.h2, context.h3, context.h4}}; }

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
  // HMAC replaces a key longer than one 64-byte block with its SHA-1; a shorter key stays
  // zero-padded to the block.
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

// The five words go out big-endian into bytes 0 to 19, then 0x80 at byte 20. The last two bytes
// hold (64 + 20) * 8 = 672 bits, so one transform over this block finishes a hash that began with
// the 64-byte pad block.
MessageBlock PaddedBlock(const TSha1Words& digest) {
  MessageBlock block{};
  for (std::size_t i = 0; i < std::size(digest.word); ++i) {
    for (std::size_t byte = 0; byte < 4; ++byte) {
      block[4 * i + byte] = static_cast<unsigned char>(digest.word[i] >> (24 - 8 * byte));
    }
  }
  constexpr unsigned kMessageBits = (kBlockSize + kDigestSize) * 8;
  block[kDigestSize] = 0x80;
  block[kBlockSize - 2] = static_cast<unsigned char>(kMessageBits >> 8);
  block[kBlockSize - 1] = static_cast<unsigned char>(kMessageBits);
  return block;
}

// The first iteration hashes the salt and the digest's number.
TSha1Words FirstU(const platform::TCryptoCalls& crypto, const KeyedStates& states, std::string_view salt,
                  std::uint32_t number) {
  // The digest number is appended big-endian, so digest 2 adds 00 00 00 02.
  const unsigned char index[4] = {static_cast<unsigned char>(number >> 24), static_cast<unsigned char>(number >> 16),
                                  static_cast<unsigned char>(number >> 8), static_cast<unsigned char>(number)};
  std::array<unsigned char, kDigestSize> inner{};
  SHA_CTX context = states.inner;
  crypto.SHA1_Update(&context, salt.data(), salt.size());
  crypto.SHA1_Update(&context, index, sizeof index);
  crypto.SHA1_Final(inner.data(), &context);
  context = states.outer;
  crypto.SHA1_Update(&context, inner.data(), inner.size());
  // Final's padding is hashed, but the words of the state are the digest.
  crypto.SHA1_Final(inner.data(), &context);
  const TSha1Words u = WordsOf(context);
  explicit_bzero(&context, sizeof context);
  explicit_bzero(inner.data(), inner.size());
  return u;
}

// The rest, one chain after another, straight through the compression
// function.
void IterateOneByOne(const platform::TCryptoCalls& crypto, const KeyedStates& states, std::vector<TSha1Words>& u,
                     std::vector<TSha1Words>& t) {
  SHA_CTX context{};
  for (std::size_t chain = 0; chain < u.size(); ++chain) {
    // FirstU was iteration 1, so this loop runs the other 999.
    for (int iteration = 1; iteration < kIterations; ++iteration) {
      MessageBlock block = PaddedBlock(u[chain]);
      context = states.inner;
      crypto.SHA1_Transform(&context, block.data());
      block = PaddedBlock(WordsOf(context));
      context = states.outer;
      crypto.SHA1_Transform(&context, block.data());
      u[chain] = WordsOf(context);
      // t began as a copy of the first u, so it ends as the XOR of all 1000.
      for (std::size_t word = 0; word < std::size(u[chain].word); ++word) t[chain].word[word] ^= u[chain].word[word];
      explicit_bzero(block.data(), block.size());
    }
  }
  explicit_bzero(&context, sizeof context);
}

}  // namespace

void DeriveZipAesKeys(const platform::TCryptoCalls& crypto, std::string_view password,
                      std::span<const std::string_view> salts, unsigned char* out, std::size_t length,
                      std::span<const TPbkdf2Lanes> lanes) {
  KeyedStates states;
  StartKeyed(crypto, password, states);
  // Rounds length up to whole digests, at most four: 66 bytes gives (66 + 19) / 20 = 4.
  const std::size_t digests = std::min(kMostDigests, (length + kDigestSize - 1) / kDigestSize);
  std::vector<TSha1Words> u;
  u.reserve(salts.size() * digests);
  for (std::string_view salt : salts) {
    // Chains lie salt by salt, so chain i is digest i % digests of salt i / digests.
    for (std::size_t d = 0; d < digests; ++d) u.push_back(FirstU(crypto, states, salt, static_cast<std::uint32_t>(d + 1)));
  }
  std::vector<TSha1Words> t = u;
  if (lanes.empty()) {
    IterateOneByOne(crypto, states, u, t);
  } else {
    // The lanes start from the keyed states' words; only the first lane set is used.
    IteratePbkdf2(lanes.front(), WordsOf(states.inner), WordsOf(states.outer), u, t, kIterations);
  }
  for (std::size_t chain = 0; chain < t.size(); ++chain) {
    // This is the digest's place within its salt's output. The last digest gives only what is
    // still missing: for 66 bytes the fourth gives 66 - 60 = 6.
    const std::size_t offset = (chain % digests) * kDigestSize;
    // The block's first bytes are the digest's.
    MessageBlock digest = PaddedBlock(t[chain]);
    // out advances, so each salt's length bytes follow the previous salt's.
    out = std::copy_n(digest.begin(), std::min(length - offset, kDigestSize), out);
    explicit_bzero(digest.data(), digest.size());
  }
  explicit_bzero(u.data(), u.size() * sizeof(TSha1Words));
  explicit_bzero(t.data(), t.size() * sizeof(TSha1Words));
}
