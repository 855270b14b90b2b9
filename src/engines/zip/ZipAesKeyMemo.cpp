/*
 * Stores derived AES-256 keys in a mutex-guarded map keyed by the 16-byte salt, so a later test
 * can recall them instead of deriving them again. Salts of any other length are neither stored nor
 * found.
 */
#include "engines/zip/ZipAesKeyMemo.h"

#include <algorithm>
#include <cstring>

std::size_t ZipAesKeyMemo::SaltHash::operator()(const Salt& salt) const {
  // The salt is random already.
  std::size_t hash = 0;
  // The hash is the salt's first sizeof(std::size_t) bytes.
  std::memcpy(&hash, salt.data(), sizeof hash);
  return hash;
}

void ZipAesKeyMemo::Remember(std::string_view salt, const ZipAesCipher::DerivedKeys& keys) {
  if (salt.size() != kSaltSize) return;
  Salt key;
  std::copy(salt.begin(), salt.end(), key.begin());
  const std::lock_guard lock(mutex_);
  // A salt already held is still overwritten when the map is full, since that adds no entry; only
  // a new salt is dropped and marks the memo.
  if (keys_.size() >= mostKeys_ && !keys_.contains(key)) {
    forgot_ = true;
    return;
  }
  keys_.insert_or_assign(key, keys);
}

std::optional<ZipAesCipher::DerivedKeys> ZipAesKeyMemo::Recall(std::string_view salt) const {
  if (salt.size() != kSaltSize) return std::nullopt;
  Salt key;
  std::copy(salt.begin(), salt.end(), key.begin());
  const std::lock_guard lock(mutex_);
  const auto found = keys_.find(key);
  if (found == keys_.end()) return std::nullopt;
  return found->second;
}

bool ZipAesKeyMemo::HoldsEveryKey() const {
  const std::lock_guard lock(mutex_);
  return !forgot_;
}
