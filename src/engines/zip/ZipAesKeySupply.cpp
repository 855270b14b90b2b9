/*
 * Hands out AES-256 ciphers under fresh random salts from a shared stack of keys derived in
 * advance. When the stack is empty, the asking thread derives a whole batch outside the lock and
 * pushes it. Each key handed out is also given to the memo, if there is one.
 */
#include "engines/zip/ZipAesKeySupply.h"

#include <algorithm>
#include <iterator>

ZipAesKeySupply::ZipAesKeySupply(std::string_view password, ZipAesKeyMemo* memo)
    : password_(password), memo_(memo) {}

std::vector<ZipAesKeySupply::Keys> ZipAesKeySupply::DeriveBatch() const {
  std::vector<Keys> batch(ZipAesCipher::EntriesDerivedAtOnce());
  std::vector<std::string_view> salts;
  std::vector<ZipAesCipher::DerivedKeys> derived(batch.size());
  for (Keys& keys : batch) {
    keys.salt = ZipAesCipher::NewSalt();
    salts.push_back(keys.salt);
  }
  ZipAesCipher::DeriveKeys(password_, salts, ZipAesCipher::kStrength256, derived);
  for (std::size_t i = 0; i < batch.size(); ++i) batch[i].derived = derived[i];
  return batch;
}

std::unique_ptr<ZipAesCipher> ZipAesKeySupply::NextCipher(std::string& salt) {
  std::unique_lock lock(mutex_);
  if (ready_.empty()) {
    // Two threads that both find the stack empty each derive a batch; the surplus keys wait in
    // ready_ for later calls.
    lock.unlock();
    std::vector<Keys> batch = DeriveBatch();
    lock.lock();
    std::move(batch.begin(), batch.end(), std::back_inserter(ready_));
  }
  const Keys keys = std::move(ready_.back());
  ready_.pop_back();
  lock.unlock();
  salt = keys.salt;
  if (memo_ != nullptr) memo_->Remember(salt, keys.derived);
  return std::make_unique<ZipAesCipher>(keys.derived, ZipAesCipher::kStrength256);
}
