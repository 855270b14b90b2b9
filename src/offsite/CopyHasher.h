#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "offsite/FileDigest.h"

namespace offsite {

// The two digests a verified copy compares, on a thread of its own so that
// hashing overlaps the copy: the chunks as the copy read them, in order, and
// the copy itself read back from the destination, trailing what is written.
class TCopyHasher {
 public:
  // `copy` is open for reading; it stays the caller's.
  TCopyHasher(const std::string& hashName, int copy);
  ~TCopyHasher();
  TCopyHasher(const TCopyHasher&) = delete;
  TCopyHasher& operator=(const TCopyHasher&) = delete;

  // Waits for the previous chunk, then hashes this one; its bytes stay
  // untouched until the next call. The copy's first `written` bytes are on
  // their way there and are read back meanwhile.
  void Add(std::string_view chunk, std::int64_t written);

  struct TDigests {
    std::string Read;
    std::string ReadBack;
  };
  // Both digests once the copy's `written` bytes are read back; empty when
  // the copy cannot be read back whole.
  std::optional<TDigests> Finish(std::int64_t written);

 private:
  void Work();
  void ReadBackTo(std::int64_t written);

  TDigest read_;
  TDigest readBack_;
  int copy_;
  std::int64_t readBackBytes_ = 0;
  bool failed_ = false;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::pair<std::string_view, std::int64_t>> job_;
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace offsite
