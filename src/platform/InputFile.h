#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/FileFacts.h"

namespace platform {

// A source file opened for reading. Every engine opens its sources through
// here, so that tests can make an open fail the way a file locked by another
// program does (CI runs as root, where permissions do not stop reads).
//
// Only a regular file is opened: a FIFO or a device put at the path after the
// files were listed would block the run for ever, so the open never waits and
// anything else is refused as missing (Error() is ENOENT).
class InputFile {
 public:
  InputFile() = default;
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Error() const { return error_; }  // errno of a failed open or read
  // The file as it stood when it was opened.
  const FileFacts& Facts() const { return facts_; }
  // Its size, modification or change time differ from those at the open:
  // what was read may be a mixture that never existed on the disk.
  bool ChangedSinceOpen() const;
  // Bytes read, 0 at the end, -1 on an error; retries interrupted reads.
  std::ptrdiff_t Read(void* buffer, std::size_t size);
  bool Seek(std::uint64_t offset);
  void Close();

 private:
  // After a read that would have waited (a file system that honours the
  // flag for regular files): false when it was clear already.
  bool ClearNonBlocking();

  int fd_ = -1;
  int error_ = 0;
  std::string path_;
  std::uint64_t bytesRead_ = 0;
  FileFacts facts_;
  std::int64_t changeNanos_ = 0;
};

// While set, opening a path for which the predicate is true fails with EACCES.
// Tests only; pass an empty function to remove it.
void SetOpenFailureForTesting(std::function<bool(const std::string& path)> predicate);
// While set, runs before every read with the path the file was opened under
// and the bytes read from it so far: a test can make the file grow there, or
// answer an errno value for the read to fail with (0 lets it go on). It runs
// on the thread that reads. Tests only; pass an empty function to remove it.
void SetReadHookForTesting(std::function<int(const std::string& path, std::uint64_t bytesRead)> hook);

}  // namespace platform
