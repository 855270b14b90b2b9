#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct evp_cipher_ctx_st;
struct evp_mac_ctx_st;
namespace platform {
struct TCryptoCalls;
}

// The AES encryption of one ZIP entry's data (the AE-1/AE-2 format): keys
// and a password verifier from PBKDF2-HMAC-SHA1 over the password and the
// entry's salt, AES in CTR mode with a little-endian counter starting at 1,
// and HMAC-SHA1 over the encrypted bytes. The keys are wiped when it ends.
class ZipAesCipher {
 public:
  static constexpr std::size_t kVerifierSize = 2;
  static constexpr std::size_t kMacSize = 10;
  // The strength byte of the extra record for AES-256, the one written.
  static constexpr std::uint8_t kStrength256 = 3;

  // Salt bytes of a strength (1, 2, 3: AES-128, -192, -256); 0 for another.
  static std::size_t SaltSize(std::uint8_t strength);
  // Salt, verifier and MAC: what the encryption adds to the data.
  static std::size_t Overhead(std::uint8_t strength) { return SaltSize(strength) + kVerifierSize + kMacSize; }
  // A fresh salt for AES-256 from the kernel's random generator.
  static std::string NewSalt();

  // An entry's keys and verifier, as derived from the password and its
  // salt; wiped when it ends.
  struct DerivedKeys {
    static constexpr std::size_t kMaxKeySize = 32;
    std::array<unsigned char, 2 * kMaxKeySize + kVerifierSize> bytes{};
    DerivedKeys() = default;
    DerivedKeys(const DerivedKeys&) = default;
    DerivedKeys& operator=(const DerivedKeys&) = default;
    ~DerivedKeys();
  };
  // AES-256 entries whose keys DeriveKeys derives together in the time of
  // one entry's.
  static std::size_t EntriesDerivedAtOnce();
  // The keys of several salts of one strength, side by side (see
  // ZipAesKeys.h); keys has a place for each. Loads libcrypto at the first.
  static void DeriveKeys(std::string_view password, std::span<const std::string_view> salts, std::uint8_t strength,
                         std::span<DerivedKeys> keys);

  // salt must have SaltSize(strength) bytes. Loads libcrypto at the first.
  ZipAesCipher(std::string_view password, std::string_view salt, std::uint8_t strength);
  // keys as DeriveKeys made them for strength.
  ZipAesCipher(const DerivedKeys& keys, std::uint8_t strength);
  ~ZipAesCipher();
  ZipAesCipher(const ZipAesCipher&) = delete;
  ZipAesCipher& operator=(const ZipAesCipher&) = delete;

  std::string_view Verifier() const {
    return {reinterpret_cast<const char*>(verifier_.data()), verifier_.size()};
  }
  // In place, continuing where the last call ended; the MAC takes the
  // encrypted bytes.
  void Encrypt(char* data, std::size_t size);
  void Decrypt(char* data, std::size_t size);
  // The first kMacSize bytes of the MAC of everything so far; ends the MAC.
  std::string Mac();

 private:
  void ApplyKeystream(char* data, std::size_t size);
  void RefillKeystream();
  void AddToMac(const char* data, std::size_t size);

  static constexpr std::size_t kKeystreamBlocks = 256;
  const platform::TCryptoCalls& crypto_;
  evp_cipher_ctx_st* aes_ = nullptr;
  evp_mac_ctx_st* mac_ = nullptr;
  // The 128-bit counter, in two halves.
  std::uint64_t counterLow_ = 1;
  std::uint64_t counterHigh_ = 0;
  std::array<unsigned char, 16 * kKeystreamBlocks> counters_{};
  std::array<unsigned char, 16 * kKeystreamBlocks> keystream_{};
  std::size_t keystreamUsed_ = 16 * kKeystreamBlocks;
  std::array<unsigned char, kVerifierSize> verifier_{};
};
