#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "engines/zip/ZipAesCipher.h"

// The AES-256 keys a build derived, by salt, for the test of the same
// archive under the same password right after it: deriving them a second
// time cost as much as the first, and gives the same bytes. The test still
// reads every entry and checks its verifier and MAC with them. One memo
// serves one password; its keys are wiped with it. It holds a bounded number
// of keys (about 120 bytes each): the test derives the others again.
class ZipAesKeyMemo {
 public:
  static constexpr std::size_t kMostKeys = std::size_t{1} << 17;

  explicit ZipAesKeyMemo(std::size_t mostKeys = kMostKeys) : mostKeys_(mostKeys) {}
  ZipAesKeyMemo(const ZipAesKeyMemo&) = delete;
  ZipAesKeyMemo& operator=(const ZipAesKeyMemo&) = delete;

  // Any thread may remember and recall. A full memo forgets what it is told.
  void Remember(std::string_view salt, const ZipAesCipher::DerivedKeys& keys);
  std::optional<ZipAesCipher::DerivedKeys> Recall(std::string_view salt) const;
  // False once a key was forgotten.
  bool HoldsEveryKey() const;

 private:
  static constexpr std::size_t kSaltSize = 16;  // of AES-256
  using Salt = std::array<char, kSaltSize>;
  struct SaltHash {
    std::size_t operator()(const Salt& salt) const;
  };

  const std::size_t mostKeys_;
  mutable std::mutex mutex_;
  std::unordered_map<Salt, ZipAesCipher::DerivedKeys, SaltHash> keys_;
  bool forgot_ = false;
};
