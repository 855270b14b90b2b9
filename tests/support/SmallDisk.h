#pragma once

#include <string>

namespace testsupport {

// A memory disk of the size given mounted on an existing empty folder while
// the object lives: a real full disk, where a run's archive and its log
// compete for the last bytes. Mounting needs the rights CI has as root; where
// they are missing, Ready() is false and the test skips.
class SmallDisk {
 public:
  SmallDisk(std::string folder, unsigned long bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Ready() const { return mounted_; }
  // Fills the disk with a file of its own up to the last byte.
  void Fill(const std::string& filler) const;

 private:
  std::string folder_;
  bool mounted_ = false;
};

}  // namespace testsupport
