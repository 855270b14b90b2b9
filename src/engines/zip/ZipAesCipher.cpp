/*
 * Encrypts and decrypts ZIP entry data with AES in a counter mode that counts little-endian, and
 * keeps an HMAC-SHA1 of the ciphertext. DeriveKeys turns a password and salts into each entry's
 * AES key, MAC key and password verifier in one batch through DeriveZipAesKeys. A cipher object is
 * then built from one entry's keys. Encrypt and Decrypt may be called repeatedly on successive
 * pieces; Mac finishes the HMAC after the last piece. The AES and HMAC algorithms are fetched once
 * for the process and shared by every cipher.
 */
#include "engines/zip/ZipAesCipher.h"

#include <openssl/core_names.h>
#include <string.h>
#include <sys/random.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

#include "engines/zip/Pbkdf2Lanes.h"
#include "engines/zip/ZipAesKeys.h"
#include "engines/zip/ZipErrors.h"
#include "platform/CryptoLibrary.h"

namespace {

// AES key bytes for strength 1, 2 or 3: 16, 24 or 32.
std::size_t KeySize(std::uint8_t strength) { return 8 + 8 * static_cast<std::size_t>(strength); }

void Fail(const std::string& what) { throw EZipException("AES encryption failed: " + what); }

const platform::TCryptoCalls& Crypto() {
  std::string problem;
  const platform::TCryptoCalls* calls = platform::CryptoCalls(problem);
  // Fail throws, so the dereference below never meets null.
  if (calls == nullptr) Fail(problem);
  return *calls;
}

// Fetched once: a fetch per entry costs a lookup under OpenSSL's locks.
struct FetchedAlgorithms {
  FetchedAlgorithms()
      : crypto(Crypto()),
        aes128(crypto.EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr)),
        aes192(crypto.EVP_CIPHER_fetch(nullptr, "AES-192-ECB", nullptr)),
        aes256(crypto.EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr)),
        hmac(crypto.EVP_MAC_fetch(nullptr, "HMAC", nullptr)) {}
  ~FetchedAlgorithms() {
    crypto.EVP_CIPHER_free(aes128);
    crypto.EVP_CIPHER_free(aes192);
    crypto.EVP_CIPHER_free(aes256);
    crypto.EVP_MAC_free(hmac);
  }
  FetchedAlgorithms(const FetchedAlgorithms&) = delete;
  FetchedAlgorithms& operator=(const FetchedAlgorithms&) = delete;

  const platform::TCryptoCalls& crypto;
  EVP_CIPHER* aes128;
  EVP_CIPHER* aes192;
  EVP_CIPHER* aes256;
  EVP_MAC* hmac;
};

const FetchedAlgorithms& Algorithms() {
  // Built on first use, thread-safely, and shared by every cipher object.
  static const FetchedAlgorithms algorithms;
  return algorithms;
}

const EVP_CIPHER* AesOf(std::uint8_t strength) {
  const FetchedAlgorithms& algorithms = Algorithms();
  // Strength 1 and 2 pick AES-128 and AES-192; any other value picks AES-256. The constructor
  // rejects strengths outside 1 to 3 before calling this.
  return strength == 1 ? algorithms.aes128 : strength == 2 ? algorithms.aes192 : algorithms.aes256;
}

// A word at a time: byte by byte, the XOR cost as much as the MAC.
void XorInto(char* data, const unsigned char* key, std::size_t size) {
  std::size_t i = 0;
  // Whole 8-byte words go first, copied through memcpy so unaligned data is allowed, then the
  // remaining 0 to 7 bytes.
  for (; i + sizeof(std::uint64_t) <= size; i += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::uint64_t keyWord;
    std::memcpy(&word, data + i, sizeof word);
    std::memcpy(&keyWord, key + i, sizeof keyWord);
    word ^= keyWord;
    std::memcpy(data + i, &word, sizeof word);
  }
  for (; i < size; ++i) data[i] = static_cast<char>(data[i] ^ key[i]);
}

void StoreLittleEndian(unsigned char* out, std::uint64_t value) {
  // The counter must be stored little-endian, so on a big-endian host it is swapped before
  // copying.
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
  std::memcpy(out, &value, sizeof value);
}

}  // namespace

std::size_t ZipAesCipher::SaltSize(std::uint8_t strength) {
  // The salt is half the key: 8, 12 or 16 bytes. 0 marks an unknown strength, which callers test
  // for.
  return strength >= 1 && strength <= 3 ? KeySize(strength) / 2 : 0;
}

std::string ZipAesCipher::NewSalt() {
  std::string salt(SaltSize(kStrength256), '\0');
  // The kernel's generator, seeded once the system starts: a short read or
  // a signal only delays it.
  for (std::size_t filled = 0; filled < salt.size();) {
    const ssize_t got = getrandom(salt.data() + filled, salt.size() - filled, 0);
    // EINTR retries and any other failure throws. A read of 0 bytes loops again.
    if (got < 0 && errno != EINTR) Fail("no random salt");
    if (got > 0) filled += static_cast<std::size_t>(got);
  }
  return salt;
}

std::size_t ZipAesCipher::EntriesDerivedAtOnce() {
  // An AES-256 entry takes four chains.
  constexpr std::size_t kChainsPerEntry = 4;
  const auto lanes = Pbkdf2LanesHere();
  // Without AVX2, entries are derived one at a time. AVX-512's 16 lanes give 4 entries at once,
  // and AVX2's 8 lanes give 2.
  return lanes.empty() ? 1 : std::max<std::size_t>(1, Pbkdf2LaneWidth(lanes.front()) / kChainsPerEntry);
}

// Wipes the key material when the holder is destroyed.
ZipAesCipher::DerivedKeys::~DerivedKeys() { explicit_bzero(bytes.data(), bytes.size()); }

void ZipAesCipher::DeriveKeys(std::string_view password, std::span<const std::string_view> salts,
                              std::uint8_t strength, std::span<DerivedKeys> keys) {
  const std::size_t saltSize = SaltSize(strength);
  // Each salt must have the strength's salt size, and there must be one key slot per salt;
  // otherwise nothing is derived.
  if (saltSize == 0 || keys.size() != salts.size() ||
      std::any_of(salts.begin(), salts.end(), [saltSize](std::string_view salt) { return salt.size() != saltSize; })) {
    Fail("unknown strength");
  }
  // Each entry's block holds the AES key, the MAC key, then the verifier; strength 3 gives 32 + 32
  // + kVerifierSize bytes.
  const std::size_t derived = 2 * KeySize(strength) + kVerifierSize;
  std::vector<unsigned char> bytes(salts.size() * derived);
  DeriveZipAesKeys(Crypto(), password, salts, bytes.data(), derived);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i * derived), derived, keys[i].bytes.begin());
  }
  // The scratch copy is wiped, leaving the result only in the DerivedKeys.
  explicit_bzero(bytes.data(), bytes.size());
}

ZipAesCipher::ZipAesCipher(std::string_view password, std::string_view salt, std::uint8_t strength)
    : ZipAesCipher(
          [&] {
            // The lambda lets the one-salt case reuse the batch path. The temporary keys wipe
            // themselves in their destructor once the other constructor has read them.
            DerivedKeys keys;
            DeriveKeys(password, {&salt, 1}, strength, {&keys, 1});
            return keys;
          }(),
          strength) {}

ZipAesCipher::ZipAesCipher(const DerivedKeys& keys, std::uint8_t strength) : crypto_(Crypto()) {
  if (SaltSize(strength) == 0) Fail("unknown strength");
  const std::size_t keySize = KeySize(strength);
  // The verifier comes after the two keys, at byte 2 * keySize.
  std::copy_n(keys.bytes.data() + 2 * keySize, kVerifierSize, verifier_.begin());

  aes_ = crypto_.EVP_CIPHER_CTX_new();
  mac_ = crypto_.EVP_MAC_CTX_new(Algorithms().hmac);
  char digest[] = "SHA1";
  // The HMAC's digest is named through these parameters and takes effect in EVP_MAC_init.
  const OSSL_PARAM parameters[] = {crypto_.OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                   crypto_.OSSL_PARAM_construct_end()};
  // Padding is off because the counter buffer is always whole 16-byte blocks. The MAC key starts
  // right after the AES key.
  if (aes_ == nullptr || mac_ == nullptr ||
      crypto_.EVP_EncryptInit_ex2(aes_, AesOf(strength), keys.bytes.data(), nullptr, nullptr) != 1 ||
      crypto_.EVP_CIPHER_CTX_set_padding(aes_, 0) != 1 ||
      crypto_.EVP_MAC_init(mac_, keys.bytes.data() + keySize, keySize, parameters) != 1) {
    // Both contexts are freed here because a constructor that throws never runs the destructor.
    crypto_.EVP_CIPHER_CTX_free(aes_);
    crypto_.EVP_MAC_CTX_free(mac_);
    Fail("no cipher");
  }
}

ZipAesCipher::~ZipAesCipher() {
  crypto_.EVP_CIPHER_CTX_free(aes_);
  crypto_.EVP_MAC_CTX_free(mac_);
  explicit_bzero(keystream_.data(), keystream_.size());
}

void ZipAesCipher::Encrypt(char* data, std::size_t size) {
  // The XOR comes first so that the MAC covers ciphertext.
  ApplyKeystream(data, size);
  AddToMac(data, size);
}

void ZipAesCipher::Decrypt(char* data, std::size_t size) {
  // The MAC takes the data before the XOR, so again it covers ciphertext.
  AddToMac(data, size);
  ApplyKeystream(data, size);
}

std::string ZipAesCipher::Mac() {
  unsigned char full[EVP_MAX_MD_SIZE];
  std::size_t length = 0;
  // The full HMAC-SHA1 is computed and only its first kMacSize bytes are kept.
  if (crypto_.EVP_MAC_final(mac_, full, &length, sizeof full) != 1 || length < kMacSize) Fail("no MAC");
  return {reinterpret_cast<const char*>(full), kMacSize};
}

void ZipAesCipher::AddToMac(const char* data, std::size_t size) {
  // Empty pieces skip the update call.
  if (size > 0 && crypto_.EVP_MAC_update(mac_, reinterpret_cast<const unsigned char*>(data), size) != 1) Fail("no MAC");
}

void ZipAesCipher::ApplyKeystream(char* data, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    // Keystream left over from one call carries into the next. Data may therefore arrive in pieces
    // of any size and still line up with the counter.
    if (keystreamUsed_ == keystream_.size()) RefillKeystream();
    const std::size_t piece = std::min(size - done, keystream_.size() - keystreamUsed_);
    XorInto(data + done, keystream_.data() + keystreamUsed_, piece);
    done += piece;
    keystreamUsed_ += piece;
  }
}

void ZipAesCipher::RefillKeystream() {
  // libcrypto's CTR mode counts big-endian; this format counts little-endian,
  // so the counter blocks are made here and encrypted in one ECB call, which
  // AES-NI runs several blocks at a time.
  std::uint64_t low = counterLow_;
  std::uint64_t high = counterHigh_;
  for (std::size_t block = 0; block < kKeystreamBlocks; ++block) {
    StoreLittleEndian(counters_.data() + 16 * block, low);
    StoreLittleEndian(counters_.data() + 16 * block + 8, high);
    // For example, a low word of 2^64 - 1 wraps to 0 and carries into the high word.
    if (++low == 0) ++high;
  }
  counterLow_ = low;
  counterHigh_ = high;
  int length = 0;
  // With padding off, ECB over the whole counter buffer must return exactly the keystream's size.
  if (crypto_.EVP_EncryptUpdate(aes_, keystream_.data(), &length, counters_.data(), static_cast<int>(counters_.size())) != 1 ||
      static_cast<std::size_t>(length) != keystream_.size()) {
    Fail("no keystream");
  }
  // Reset only after a refill that fully succeeded.
  keystreamUsed_ = 0;
}
