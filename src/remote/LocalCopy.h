#pragma once

#include <cstddef>
#include <ctime>
#include <string>

// A local copy of a remote file, readable by its owner only whatever the
// umask: the copies may hold anything the server keeps.
class TLocalCopy {
 public:
  TLocalCopy() = default;
  ~TLocalCopy();
  TLocalCopy(TLocalCopy&& other) noexcept;
  TLocalCopy& operator=(TLocalCopy&& other) noexcept;
  TLocalCopy(const TLocalCopy&) = delete;
  TLocalCopy& operator=(const TLocalCopy&) = delete;

  // Makes a new file; fails (IsOpen false, errno set) when the path exists.
  static TLocalCopy CreateNew(const std::string& path);
  // As CreateNew, after removing a regular file or link of that name.
  static TLocalCopy Replace(const std::string& path);

  bool IsOpen() const { return fd_ >= 0; }
  bool Write(const char* data, std::size_t size);  // all of it, or false
  bool SetLastWriteTime(const struct timespec& time);
  bool Close();

 private:
  explicit TLocalCopy(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// A folder for the copies, for its owner only whatever the umask. The first
// fails when anything is at the path; the second is content with a real
// folder (not a link) that is already there.
bool MakeNewPrivateFolder(const std::string& path);
bool MakePrivateFolder(const std::string& path);

// Copies source to destination (replacing it) with the source's last-write
// time; true only when every byte arrived. A failed copy leaves no destination.
bool CopyFileWithTime(const std::string& source, const std::string& destination);
