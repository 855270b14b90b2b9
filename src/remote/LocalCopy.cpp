#include "remote/LocalCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/InputFile.h"
#include "platform/OwnerOnlyFile.h"

namespace {

constexpr mode_t kOwnerOnlyFolder = 0700;
constexpr std::size_t kCopyBlock = 1048576;

}  // namespace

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

TLocalCopy TLocalCopy::Replace(const std::string& path) {
  struct stat facts {};
  if (lstat(path.c_str(), &facts) == 0 && !S_ISDIR(facts.st_mode)) unlink(path.c_str());
  return CreateNew(path);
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

bool TLocalCopy::SetLastWriteTime(const struct timespec& time) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, time};
  return futimens(fd_, times) == 0;
}

bool TLocalCopy::Close() {
  if (fd_ < 0) return true;
  return close(std::exchange(fd_, -1)) == 0;
}

bool MakeNewPrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), kOwnerOnlyFolder) != 0) return false;
  // The mode of mkdir already keeps everyone else out; chmod gives the owner
  // back what the umask took. A disk without Unix modes (FAT, exFAT) refuses
  // or ignores it: a folder there is as private as the disk is.
  (void)chmod(path.c_str(), kOwnerOnlyFolder);
  return true;
}

bool MakePrivateFolder(const std::string& path) {
  if (MakeNewPrivateFolder(path)) return true;
  struct stat facts {};
  return errno == EEXIST && lstat(path.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode);
}

bool CopyFileWithTime(const std::string& source, const std::string& destination) {
  struct stat facts {};
  if (stat(source.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) return false;
  platform::InputFile input(source);
  if (!input.IsOpen()) return false;
  TLocalCopy output = TLocalCopy::Replace(destination);
  if (!output.IsOpen()) return false;
  std::vector<char> block(kCopyBlock);
  std::uint64_t copied = 0;
  bool complete = true;
  for (;;) {
    const std::ptrdiff_t got = input.Read(block.data(), block.size());
    if (got == 0) break;
    if (got < 0 || !output.Write(block.data(), static_cast<std::size_t>(got))) {
      complete = false;
      break;
    }
    copied += static_cast<std::uint64_t>(got);
  }
  // A copy shorter than the file it came from is no copy of it.
  complete = complete && copied == static_cast<std::uint64_t>(facts.st_size) &&
             output.SetLastWriteTime(facts.st_mtim);
  complete = output.Close() && complete;
  if (!complete) unlink(destination.c_str());
  return complete;
}
