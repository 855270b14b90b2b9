#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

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

  bool IsOpen() const { return fd_ >= 0; }
  bool Write(const char* data, std::size_t size);  // all of it, or false
  bool WriteAt(std::uint64_t offset, const char* data, std::size_t size);
  bool SetLastWriteTime(const struct timespec& time);
  bool Close();

 private:
  friend class TCopyFolder;
  explicit TLocalCopy(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// A copy while it is written. It stays under a temporary name in its folder
// until it is complete, so a copy already at its name is replaced only by a
// whole one, and a copy cut short never stands under a file's name. One that
// is not committed is removed.
class TPendingCopy {
 public:
  TPendingCopy() = default;
  ~TPendingCopy();
  TPendingCopy(TPendingCopy&& other) noexcept;
  TPendingCopy& operator=(TPendingCopy&& other) noexcept;
  TPendingCopy(const TPendingCopy&) = delete;
  TPendingCopy& operator=(const TPendingCopy&) = delete;

  bool IsOpen() const { return file_.IsOpen(); }
  bool Write(const char* data, std::size_t size) { return file_.Write(data, size); }
  bool WriteAt(std::uint64_t offset, const char* data, std::size_t size) { return file_.WriteAt(offset, data, size); }
  // Gives the copy its last-write time and its name, replacing what had the
  // name; false, and nothing left, when a step fails.
  bool Commit(const struct timespec& lastWrite);

 private:
  friend class TCopyFolder;
  void Discard();

  int folder_ = -1;  // borrowed from the folder that made the copy
  std::string name_;
  std::string temporary_;
  TLocalCopy file_;
};

// A folder of copies under a staging folder ("tmp" or "tmp2"), reached from
// it level by level without following a link at any level, the staging
// folder's own name included: a link planted there can neither send a copy
// elsewhere nor pass a file from elsewhere off as an earlier copy. Must
// outlive the copies it begins.
class TCopyFolder {
 public:
  TCopyFolder() = default;
  ~TCopyFolder();
  TCopyFolder(TCopyFolder&& other) noexcept;
  TCopyFolder& operator=(TCopyFolder&& other) noexcept;
  TCopyFolder(const TCopyFolder&) = delete;
  TCopyFolder& operator=(const TCopyFolder&) = delete;

  // The folder at relative ("srv/data/", "" for the staging folder itself)
  // under the staging folder at root. With create, missing levels are made,
  // for their owner only. Not open (errno set) when a level is missing, is
  // no folder or is a link.
  static TCopyFolder Open(const std::string& root, std::string_view relative, bool create);

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }  // ends with "/"
  // What has the name in the folder; a link is reported as a link.
  std::optional<struct stat> Facts(const std::string& name) const;
  // A new copy that is to have the name.
  TPendingCopy BeginCopy(const std::string& name) const;

 private:
  int fd_ = -1;
  std::string path_;
};

// A folder for the copies, for its owner only whatever the umask; fails when
// anything is at the path.
bool MakeNewPrivateFolder(const std::string& path);

// Copies the regular file of the name (not a link) from one folder to the
// other, replacing what had the name there, with the source's last-write
// time; true only when every byte arrived. A failed copy leaves nothing.
bool CopyFileWithTime(const TCopyFolder& from, const TCopyFolder& to, const std::string& name);
