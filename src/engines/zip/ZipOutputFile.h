#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TemporaryBeside.h"

// One archive file being written through an 8192-byte buffer. A write that
// the disk cannot take raises ENotEnoughRoom; afterWrite runs after every
// buffer that reaches the file, so the caller can keep its window alive.
class ZipOutputFile {
 public:
  // Existing: a volume written before, reopened to be cut back (Truncate).
  enum class Creation { Truncate, Existing };

  ZipOutputFile(const std::string& path, Creation creation, std::function<void()> afterWrite);
  // A file already made, such as a temporary one beside the archive.
  ZipOutputFile(platform::TTemporaryFile file, std::function<void()> afterWrite);
  ~ZipOutputFile();
  ZipOutputFile(const ZipOutputFile&) = delete;
  ZipOutputFile& operator=(const ZipOutputFile&) = delete;

  const std::string& Path() const { return path_; }
  std::uint64_t Size() const { return size_; }
  void Write(const void* data, std::size_t size);
  // Overwrites bytes already written (a header whose values are now known).
  void WriteAt(std::uint64_t offset, std::string_view bytes);
  // Drops everything from offset on; the next write goes there.
  void Truncate(std::uint64_t offset);
  // Flushes, forces the data to the disk and closes.
  void Close();
  // Closes without flushing and removes the file.
  void Discard();

  // Overwrites bytes of a closed file.
  static void WriteAt(const std::string& path, std::uint64_t offset, std::string_view bytes);

 private:
  void Flush();
  void WriteToDisk(const char* data, std::size_t size);

  std::string path_;
  int fd_ = -1;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  std::uint64_t size_ = 0;
  std::function<void()> afterWrite_;
};

// Raises the exception for a failed write of path with the errno value.
[[noreturn]] void ThrowWriteError(const std::string& path, int error);
