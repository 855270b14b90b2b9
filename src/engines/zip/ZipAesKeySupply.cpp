#include "engines/zip/ZipAesKeySupply.h"

#include <algorithm>
#include <iterator>

#include "engines/zip/Pbkdf2Lanes.h"

namespace {

// An AES-256 entry takes four chains; what the lanes take beyond them costs
// nothing more.
std::size_t EntriesPerBatch() {
  constexpr std::size_t kChainsPerEntry = 4;
  const auto lanes = Pbkdf2LanesHere();
  return lanes.empty() ? 1 : std::max<std::size_t>(1, Pbkdf2LaneWidth(lanes.front()) / kChainsPerEntry);
}

}  // namespace

ZipAesKeySupply::ZipAesKeySupply(std::string_view password) : password_(password) {}

std::vector<ZipAesKeySupply::Keys> ZipAesKeySupply::DeriveBatch() const {
  std::vector<Keys> batch(EntriesPerBatch());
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
    lock.unlock();
    std::vector<Keys> batch = DeriveBatch();
    lock.lock();
    std::move(batch.begin(), batch.end(), std::back_inserter(ready_));
  }
  const Keys keys = std::move(ready_.back());
  ready_.pop_back();
  lock.unlock();
  salt = keys.salt;
  return std::make_unique<ZipAesCipher>(keys.derived, ZipAesCipher::kStrength256);
}
