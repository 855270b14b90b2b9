#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engines/zip/ZipAesCipher.h"
#include "engines/zip/ZipAesKeyMemo.h"

// Fresh salts and their AES-256 ciphers for the entries a build encrypts.
// The keys are derived several entries at a time, as many as the vector
// lanes take in one go (see Pbkdf2Lanes.h): a salt owes nothing to the
// entry's data, so the keys of the entries to come are ready before their
// data is. Any thread may ask; the keys are wiped as they go.
class ZipAesKeySupply {
 public:
  // password is the caller's, kept until the supply ends; so is memo,
  // which, not null, remembers every cipher's keys.
  explicit ZipAesKeySupply(std::string_view password, ZipAesKeyMemo* memo = nullptr);
  ZipAesKeySupply(const ZipAesKeySupply&) = delete;
  ZipAesKeySupply& operator=(const ZipAesKeySupply&) = delete;

  // A cipher under a salt used for no other entry; salt receives it.
  std::unique_ptr<ZipAesCipher> NextCipher(std::string& salt);

 private:
  struct Keys {
    std::string salt;
    ZipAesCipher::DerivedKeys derived;  // wipes itself
  };
  // Derives a batch without the lock, so the threads that ask derive side
  // by side.
  std::vector<Keys> DeriveBatch() const;

  const std::string_view password_;
  ZipAesKeyMemo* const memo_;
  std::mutex mutex_;
  std::vector<Keys> ready_;
};
