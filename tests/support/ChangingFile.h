#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace testsupport {

// A read hook (platform::SetReadHookForTesting) that changes one file once in
// each reading of it, as soon as that reading has passed the bytes given, for
// the number of readings given: a program that keeps saving the file while a
// backup reads it. Readings of the file must come one after another.
class ChangeDuringReading {
 public:
  ChangeDuringReading(std::string path, std::uint64_t after, std::function<void(const std::string& path)> change,
                      int readings = INT_MAX)
      : path_(std::move(path)), after_(after), change_(std::move(change)), readingsLeft_(readings) {}

  int operator()(const std::string& path, std::uint64_t bytesRead) {
    if (path != path_) return 0;
    if (bytesRead < lastBytesRead_) changedThisReading_ = false;  // a new reading began
    lastBytesRead_ = bytesRead;
    if (bytesRead < after_ || changedThisReading_ || readingsLeft_ == 0) return 0;
    changedThisReading_ = true;
    --readingsLeft_;
    change_(path_);
    return 0;
  }

 private:
  std::string path_;
  std::uint64_t after_;
  std::function<void(const std::string&)> change_;
  int readingsLeft_;
  std::uint64_t lastBytesRead_ = 0;
  bool changedThisReading_ = false;
};

}  // namespace testsupport
