#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <string>
#include <vector>

#include "engines/zip/ZipAesKeys.h"
#include "platform/CryptoLibrary.h"

namespace {

struct KeyCase {
  std::string password;
  std::string salt;
  std::size_t length;
};

std::vector<unsigned char> OpenSslKeys(const std::string& password, const std::string& salt, std::size_t length) {
  std::vector<unsigned char> keys(length);
  EXPECT_EQ(PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                              reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), 1000,
                              EVP_sha1(), static_cast<int>(length), keys.data()),
            1);
  return keys;
}

// Every way this processor derives: one chain after another, and each lane
// variant it runs.
std::vector<std::vector<TPbkdf2Lanes>> WaysHere() {
  std::vector<std::vector<TPbkdf2Lanes>> ways{{}};
  for (TPbkdf2Lanes lanes : Pbkdf2LanesHere()) ways.push_back({lanes});
  return ways;
}

// OpenSSL's PBKDF2 is the reference: empty, short, a whole HMAC block, a
// password longer than a block (which HMAC hashes first), UTF-8; the salts
// and lengths of AES-128, -192 and -256; each through every way there is.
TEST(ZipAesKeysTest, TheKeysAreThoseOfOpenSslsPbkdf2) {
  const std::vector<KeyCase> cases{
      {"", std::string(8, 's'), 34},
      {"a", "0123456789ab", 50},
      {std::string(64, 'k'), "0123456789abcdef", 66},
      {std::string(65, 'k'), "0123456789abcdef", 66},
      {"парола с интервали", std::string("\x00\xff\x10\x20\x30\x40\x50\x60\x70\x80\x90\xa0\xb0\xc0\xd0\xe0", 16), 66},
  };
  std::string problem;
  const platform::TCryptoCalls* crypto = platform::CryptoCalls(problem);
  ASSERT_NE(crypto, nullptr) << problem;
  for (const auto& way : WaysHere()) {
    SCOPED_TRACE(way.empty() ? -1 : static_cast<int>(way.front()));
    for (const KeyCase& c : cases) {
      SCOPED_TRACE(c.password.size());
      std::vector<unsigned char> derived(c.length);
      const std::string_view salt = c.salt;
      DeriveZipAesKeys(*crypto, c.password, {&salt, 1}, derived.data(), derived.size(), way);
      EXPECT_EQ(derived, OpenSslKeys(c.password, c.salt, c.length));
    }
  }
}

// Several salts at once fill the lanes and spill into a last, partly filled
// group; each salt's keys are its own.
TEST(ZipAesKeysTest, SeveralSaltsAtOnceGetTheKeysEachWouldAlone) {
  std::string problem;
  const platform::TCryptoCalls* crypto = platform::CryptoCalls(problem);
  ASSERT_NE(crypto, nullptr) << problem;
  const std::string password = "общ ключ";
  constexpr std::size_t kLength = 66;
  std::vector<std::string> salts;
  for (char c = 'a'; c < 'a' + 7; ++c) salts.push_back(std::string(15, c) + static_cast<char>(c - 'a'));
  const std::vector<std::string_view> views(salts.begin(), salts.end());
  for (const auto& way : WaysHere()) {
    SCOPED_TRACE(way.empty() ? -1 : static_cast<int>(way.front()));
    std::vector<unsigned char> derived(salts.size() * kLength);
    DeriveZipAesKeys(*crypto, password, views, derived.data(), kLength, way);
    for (std::size_t i = 0; i < salts.size(); ++i) {
      const std::vector<unsigned char> mine(derived.begin() + static_cast<std::ptrdiff_t>(i * kLength),
                                            derived.begin() + static_cast<std::ptrdiff_t>((i + 1) * kLength));
      EXPECT_EQ(mine, OpenSslKeys(password, salts[i], kLength)) << i;
    }
  }
}

}  // namespace
