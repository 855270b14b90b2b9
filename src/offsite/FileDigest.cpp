#include "offsite/FileDigest.h"

#include <openssl/evp.h>

#include <array>
#include <memory>

#include "platform/InputFile.h"

namespace offsite {
namespace {

struct TContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

std::optional<std::string> FileDigestHex(const std::string& path, const std::string& hashName) {
  const EVP_MD* digest = EVP_get_digestbyname(hashName.c_str());
  if (digest == nullptr) return std::nullopt;
  std::unique_ptr<EVP_MD_CTX, TContextFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), digest, nullptr) != 1) return std::nullopt;
  platform::InputFile file(path);
  if (!file.IsOpen()) return std::nullopt;
  std::array<unsigned char, 1 << 16> buffer{};
  while (true) {
    const auto got = file.Read(buffer.data(), buffer.size());
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(got));
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> value{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), value.data(), &length) != 1) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int n = 0; n < length; ++n) {
    hex += kHex[value[n] >> 4];
    hex += kHex[value[n] & 0xF];
  }
  return hex;
}

}  // namespace offsite
