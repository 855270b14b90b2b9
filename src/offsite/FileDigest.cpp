/*
 * Wraps the EVP digest calls, reached through the platform::CryptoCalls table, into TDigest, an
 * incremental digest that ends in lower-case hex. FileDigestHex uses it to hash a whole file.
 * TContext owns one EVP_MD_CTX and frees it through the same call table. A TDigest without a
 * context ignores Add and gives an empty Hex.
 */
#include "offsite/FileDigest.h"

#include <array>

#include "platform/CryptoLibrary.h"
#include "platform/InputFile.h"

namespace offsite {

struct TDigest::TContext {
  explicit TContext(const platform::TCryptoCalls& calls) : Crypto(calls), Context(calls.EVP_MD_CTX_new()) {}
  ~TContext() { Crypto.EVP_MD_CTX_free(Context); }
  TContext(const TContext&) = delete;
  TContext& operator=(const TContext&) = delete;

  const platform::TCryptoCalls& Crypto;
  EVP_MD_CTX* Context;
};

TDigest::TDigest(const std::string& hashName) {
  const platform::TCryptoCalls* crypto = platform::CryptoCalls(problem_);
  // problem_ is handed to CryptoCalls to receive the reason; any early return leaves context_
  // null, so Valid() is false.
  if (crypto == nullptr) return;
  const EVP_MD* digest = crypto->EVP_get_digestbyname(hashName.c_str());
  if (digest == nullptr) return;
  auto context = std::make_unique<TContext>(*crypto);
  if (context->Context == nullptr || crypto->EVP_DigestInit_ex(context->Context, digest, nullptr) != 1) return;
  // The context is kept only after init succeeds; on any earlier return the local unique_ptr frees
  // it.
  context_ = std::move(context);
}

TDigest::~TDigest() = default;

void TDigest::Add(std::string_view bytes) {
  if (context_) context_->Crypto.EVP_DigestUpdate(context_->Context, bytes.data(), bytes.size());
}

std::string TDigest::Hex() {
  if (!context_) return {};
  std::array<unsigned char, EVP_MAX_MD_SIZE> value{};
  unsigned int length = 0;
  if (context_->Crypto.EVP_DigestFinal_ex(context_->Context, value.data(), &length) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int n = 0; n < length; ++n) {
    // High nibble first: byte 0x3a gives "3a".
    hex += kHex[value[n] >> 4];
    hex += kHex[value[n] & 0xF];
  }
  return hex;
}

std::string DigestLibraryProblem() {
  std::string problem;
  platform::CryptoCalls(problem);
  return problem;
}

std::optional<std::string> FileDigestHex(const std::string& path, const std::string& hashName,
                                         std::stop_token stop) {
  TDigest digest(hashName);
  if (!digest.Valid()) return std::nullopt;
  platform::InputFile file(path);
  if (!file.IsOpen()) return std::nullopt;
  std::array<char, 1 << 16> buffer{};
  while (!stop.stop_requested()) {
    const auto got = file.Read(buffer.data(), buffer.size());
    // A negative count is a read error; zero marks the end of the file and finalises the digest.
    if (got < 0) return std::nullopt;
    if (got == 0) return digest.Hex();
    digest.Add(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
  return std::nullopt;
}

}  // namespace offsite
