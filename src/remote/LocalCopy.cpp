#include "remote/LocalCopy.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/InputFile.h"
#include "platform/OwnerOnlyFile.h"

namespace {

constexpr mode_t kOwnerOnlyFolder = 0700;
constexpr std::size_t kCopyBlock = 1048576;
constexpr int kTemporaryNameAttempts = 100;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The mode of mkdir already keeps everyone else out; chmod gives the owner
// back what the umask took. A disk without Unix modes (FAT, exFAT) refuses
// or ignores it: a folder there is as private as the disk is.
void GiveOwnerEverything(int folder) { (void)fchmod(folder, kOwnerOnlyFolder); }

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(std::exchange(fd, -1));
}

}  // namespace

// ---------------------------------------------------------------- TLocalCopy

TLocalCopy::~TLocalCopy() { Close(); }

TLocalCopy::TLocalCopy(TLocalCopy&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TLocalCopy& TLocalCopy::operator=(TLocalCopy&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

TLocalCopy TLocalCopy::CreateNew(const std::string& path) {
  // O_EXCL also refuses a link planted at the path.
  const int fd = platform::OpenOwnerOnlyFile(path, O_WRONLY | O_EXCL);
  return fd < 0 ? TLocalCopy() : TLocalCopy(fd);
}

bool TLocalCopy::Write(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd_, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool TLocalCopy::WriteAt(std::uint64_t offset, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = pwrite(fd_, data, size, static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    offset += static_cast<std::uint64_t>(written);
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool TLocalCopy::SetLastWriteTime(const struct timespec& time) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, time};
  return futimens(fd_, times) == 0;
}

bool TLocalCopy::Close() {
  if (fd_ < 0) return true;
  return close(std::exchange(fd_, -1)) == 0;
}

// ---------------------------------------------------------------- TPendingCopy

TPendingCopy::~TPendingCopy() { Discard(); }

TPendingCopy::TPendingCopy(TPendingCopy&& other) noexcept
    : folder_(std::exchange(other.folder_, -1)),
      name_(std::move(other.name_)),
      temporary_(std::exchange(other.temporary_, {})),
      file_(std::move(other.file_)) {}

TPendingCopy& TPendingCopy::operator=(TPendingCopy&& other) noexcept {
  if (this != &other) {
    Discard();
    folder_ = std::exchange(other.folder_, -1);
    name_ = std::move(other.name_);
    temporary_ = std::exchange(other.temporary_, {});
    file_ = std::move(other.file_);
  }
  return *this;
}

void TPendingCopy::Discard() {
  file_.Close();
  if (!temporary_.empty()) unlinkat(folder_, std::exchange(temporary_, {}).c_str(), 0);
}

bool TPendingCopy::Commit(const struct timespec& lastWrite) {
  const bool written = file_.IsOpen() && file_.SetLastWriteTime(lastWrite) && file_.Close();
  if (!written || renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) {
    Discard();
    return false;
  }
  temporary_.clear();
  return true;
}

// ---------------------------------------------------------------- TCopyFolder

TCopyFolder::~TCopyFolder() { CloseIfOpen(fd_); }

TCopyFolder::TCopyFolder(TCopyFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

TCopyFolder& TCopyFolder::operator=(TCopyFolder&& other) noexcept {
  if (this != &other) {
    CloseIfOpen(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

TCopyFolder TCopyFolder::Open(const std::string& root, std::string_view relative, bool create) {
  TCopyFolder folder;
  std::string rootPath = root;
  while (rootPath.size() > 1 && rootPath.back() == '/') rootPath.pop_back();
  folder.fd_ = open(rootPath.c_str(), kFolderFlags);
  folder.path_ = rootPath + "/";
  while (folder.IsOpen() && !relative.empty()) {
    const std::size_t slash = std::min(relative.find('/'), relative.size());
    const std::string level(relative.substr(0, slash));
    relative.remove_prefix(std::min(slash + 1, relative.size()));
    if (level.empty()) continue;
    const bool made = create && mkdirat(folder.fd_, level.c_str(), kOwnerOnlyFolder) == 0;
    const int next = openat(folder.fd_, level.c_str(), kFolderFlags);
    const int error = errno;
    CloseIfOpen(folder.fd_);
    folder.fd_ = next;
    errno = error;
    if (made && next >= 0) GiveOwnerEverything(next);
    folder.path_ += level + "/";
  }
  return folder;
}

std::optional<struct stat> TCopyFolder::Facts(const std::string& name) const {
  struct stat facts {};
  if (fstatat(fd_, name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return facts;
}

TPendingCopy TCopyFolder::BeginCopy(const std::string& name) const {
  // One program writes here at a time (the archive folder is locked for the
  // run), so a name made of the process and a counter is free unless a
  // server sent a file of that name; then the next one is tried.
  static unsigned counter = 0;
  TPendingCopy copy;
  for (int attempt = 0; attempt < kTemporaryNameAttempts && !copy.IsOpen(); ++attempt) {
    const std::string temporary = ".nolt2-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".part";
    const int fd = openat(fd_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          platform::kOwnerOnlyFileMode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) break;
    (void)fchmod(fd, platform::kOwnerOnlyFileMode);  // what the umask took is not given to others
    copy.folder_ = fd_;
    copy.name_ = name;
    copy.temporary_ = temporary;
    copy.file_ = TLocalCopy(fd);
  }
  return copy;
}

// ---------------------------------------------------------------- helpers

bool MakeNewPrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), kOwnerOnlyFolder) != 0) return false;
  const int folder = open(path.c_str(), kFolderFlags);
  if (folder >= 0) {
    GiveOwnerEverything(folder);
    close(folder);
  }
  return true;
}

bool CopyFileWithTime(const TCopyFolder& from, const TCopyFolder& to, const std::string& name) {
  const auto facts = from.Facts(name);
  if (!facts || !S_ISREG(facts->st_mode)) return false;
  // Read by its path, through the file layer every engine reads with; its
  // folder's levels were checked when the folder was opened.
  platform::InputFile input(from.Path() + name);
  if (!input.IsOpen()) return false;
  TPendingCopy output = to.BeginCopy(name);
  if (!output.IsOpen()) return false;
  std::vector<char> block(kCopyBlock);
  std::uint64_t copied = 0;
  for (;;) {
    const std::ptrdiff_t got = input.Read(block.data(), block.size());
    if (got == 0) break;
    if (got < 0 || !output.Write(block.data(), static_cast<std::size_t>(got))) return false;
    copied += static_cast<std::uint64_t>(got);
  }
  // A copy shorter than the file it came from is no copy of it.
  return copied == static_cast<std::uint64_t>(facts->st_size) && output.Commit(facts->st_mtim);
}
