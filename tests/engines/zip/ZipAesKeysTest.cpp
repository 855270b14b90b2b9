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

// OpenSSL's PBKDF2 is the reference: empty, short, a whole HMAC block, a
// password longer than a block (which HMAC hashes first), UTF-8; the salts
// and lengths of AES-128, -192 and -256.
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
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.password.size());
    std::vector<unsigned char> expected(c.length);
    ASSERT_EQ(PKCS5_PBKDF2_HMAC(c.password.data(), static_cast<int>(c.password.size()),
                                reinterpret_cast<const unsigned char*>(c.salt.data()), static_cast<int>(c.salt.size()),
                                1000, EVP_sha1(), static_cast<int>(c.length), expected.data()),
              1);
    std::vector<unsigned char> derived(c.length);
    DeriveZipAesKeys(*crypto, c.password, c.salt, derived.data(), derived.size());
    EXPECT_EQ(derived, expected);
  }
}

}  // namespace
