#include "offsite/FolderStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "offsite/CopyHasher.h"
#include "platform/InputFile.h"
#include "platform/OwnerOnlyFile.h"

namespace offsite {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kChunkBytes = 1 << 20;
constexpr std::size_t kSmallFileBytes = 1 << 20;
// Written back while the copy goes on, so the sync before the rename is
// short and a Stop never waits for more than two of these to reach the disk.
constexpr std::int64_t kWritebackBytes = 8 << 20;
// Fast where the processor has SHA instructions, and no weaker than the
// destination's own hash would be.
constexpr char kHashName[] = "sha256";
// The cancel check may let the window work: not for every chunk.
constexpr auto kCancelInterval = 50ms;

std::string SystemWords(int error) {
  std::array<char, 256> buffer{};
  return strerror_r(error, buffer.data(), buffer.size());
}

class TDescriptor {
 public:
  explicit TDescriptor(int fd) : fd_(fd) {}
  ~TDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

int WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = write(fd, bytes, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return errno;
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return 0;
}

int SyncFolder(const std::string& folder) {
  const TDescriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.Get() < 0) return errno;
  // Some shares cannot sync a folder; they write its names through anyway.
  if (fsync(fd.Get()) != 0 && errno != EINVAL) return errno;
  return 0;
}

// A file on its way to its final name: made under the temporary name, the
// owner's alone whatever the umask, and removed unless it got the final name.
class TTemporaryCopy {
 public:
  explicit TTemporaryCopy(std::string path) : path_(std::move(path)) {
    // Left by a copy that was killed; the copy lock keeps out another writer.
    unlink(path_.c_str());
    // Read back through the same descriptor: no other file can slip in under the name.
    fd_ = platform::OpenOwnerOnlyFile(path_, O_RDWR | O_EXCL);
    if (fd_ < 0) error_ = errno;
  }
  ~TTemporaryCopy() {
    if (fd_ >= 0) close(fd_);
    if (!named_) unlink(path_.c_str());
  }
  TTemporaryCopy(const TTemporaryCopy&) = delete;
  TTemporaryCopy& operator=(const TTemporaryCopy&) = delete;

  int Error() const { return error_; }
  int Descriptor() const { return fd_; }

  // The data on the disk before the file may take its name.
  int Flush() {
    if (fdatasync(fd_) != 0) return errno;
    const int closed = close(fd_);
    fd_ = -1;
    return closed == 0 ? 0 : errno;
  }
  // The name on the disk too, before anything records it as copied.
  int Rename(const std::string& finalPath, const std::string& folder) {
    if (rename(path_.c_str(), finalPath.c_str()) != 0) return errno;
    named_ = true;
    return SyncFolder(folder);
  }

 private:
  std::string path_;
  int fd_ = -1;
  int error_ = 0;
  bool named_ = false;
};

// Starts writing back the window just filled and waits for the one before
// it: the disk works while the copy goes on, and what waits in memory is bounded.
void StreamWriteback(int fd, std::int64_t windowStart, std::int64_t windowEnd) {
  sync_file_range(fd, windowStart, windowEnd - windowStart, SYNC_FILE_RANGE_WRITE);
  if (windowStart >= kWritebackBytes) {
    sync_file_range(fd, windowStart - kWritebackBytes, kWritebackBytes,
                    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
  }
}

}  // namespace

TFolderStore::TFolderStore(TDestination destination, TCancelCheck cancel)
    : destination_(std::move(destination)), cancel_(std::move(cancel)) {}

std::string TFolderStore::PathOf(const std::string& name) const { return destination_.FileAt(name); }

TFailure TFolderStore::FailureOf(int error) const {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return {TFailureKind::NoSpace, {}};
    case EACCES:
    case EPERM:
      return {TFailureKind::AccessDenied, {}};
    case EROFS:
      return {TFailureKind::ReadOnly, {}};
    case ENOENT:
    case ENOTDIR:
      return {TFailureKind::FolderMissing, destination_.Root};
    case ETIMEDOUT:
      return {TFailureKind::TimedOut, {}};
    case ENOTCONN:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ECONNRESET:
    case ESTALE:
      return {TFailureKind::Unreachable, {}};
    default:
      return {TFailureKind::FolderFailed, SystemWords(error)};
  }
}

std::optional<TFailure> TFolderStore::FolderMissing() const {
  struct stat facts {};
  if (stat(destination_.Root.c_str(), &facts) != 0 || !S_ISDIR(facts.st_mode)) {
    return TFailure{TFailureKind::FolderMissing, destination_.Root};
  }
  return std::nullopt;
}

std::optional<TFailure> TFolderStore::Probe() {
  if (auto failure = FolderMissing()) return failure;
  struct statvfs facts {};
  if (statvfs(destination_.Root.c_str(), &facts) == 0 && (facts.f_flag & ST_RDONLY) != 0) {
    return TFailure{TFailureKind::ReadOnly, {}};
  }
  if (access(destination_.Root.c_str(), R_OK | W_OK | X_OK) != 0) return FailureOf(errno);
  return std::nullopt;
}

std::optional<TFailure> TFolderStore::CopyFile(const std::string& localPath, const std::string& name,
                                               const TByteProgress& progress) {
  platform::InputFile source(localPath);
  if (!source.IsOpen() || !source.Facts().isRegularFile) return TFailure{TFailureKind::ArchiveMissing, localPath};
  if (auto failure = FolderMissing()) return failure;
  TTemporaryCopy copy(PathOf(TemporaryName(name)));
  if (copy.Error() != 0) return FailureOf(copy.Error());
  const auto size = static_cast<std::int64_t>(source.Facts().size);
  // A disk too small says so before the bytes are moved; a file system
  // that cannot reserve says it at the write that fails.
  if (size > 0 && fallocate(copy.Descriptor(), 0, 0, size) != 0 && errno != EOPNOTSUPP) return FailureOf(errno);

  std::optional<TCopyHasher::TDigests> digests;
  std::int64_t written = 0;
  {
    // Before the hasher, which may still read one of them until it ends.
    std::array<std::vector<char>, 2> buffers{std::vector<char>(kChunkBytes), std::vector<char>(kChunkBytes)};
    TCopyHasher hasher(kHashName, copy.Descriptor());
    std::int64_t windowStart = 0;
    auto nextCancelCheck = Clock::now();
    for (std::size_t turn = 0;; turn ^= 1) {
      std::vector<char>& buffer = buffers[turn];
      const std::ptrdiff_t got = source.Read(buffer.data(), buffer.size());
      if (got < 0) return TFailure{TFailureKind::ArchiveMissing, localPath};
      if (got == 0) break;
      hasher.Add(std::string_view(buffer.data(), static_cast<std::size_t>(got)), written);
      if (const int error = WriteAll(copy.Descriptor(), buffer.data(), static_cast<std::size_t>(got))) {
        return FailureOf(error);
      }
      written += got;
      if (written - windowStart >= kWritebackBytes) {
        StreamWriteback(copy.Descriptor(), windowStart, written);
        windowStart = written;
      }
      if (progress) progress(written);
      if (cancel_ && Clock::now() >= nextCancelCheck) {
        if (cancel_()) return TFailure{TFailureKind::Stopped, {}};
        nextCancelCheck = Clock::now() + kCancelInterval;
      }
    }
    digests = hasher.Finish(written);
  }
  if (cancel_ && cancel_()) return TFailure{TFailureKind::Stopped, {}};
  struct stat copied {};
  if (fstat(copy.Descriptor(), &copied) != 0) return FailureOf(errno);
  if (!digests || copied.st_size != written || digests->Read != digests->ReadBack) {
    return TFailure{TFailureKind::NotVerified, localPath};
  }
  if (const int error = copy.Flush()) return FailureOf(error);
  if (const int error = copy.Rename(PathOf(name), destination_.Root)) return FailureOf(error);
  return std::nullopt;
}

std::optional<std::string> TFolderStore::ReadSmallFile(const std::string& name, TFailure& failure) {
  if (auto missing = FolderMissing()) {
    failure = *missing;
    return std::nullopt;
  }
  // Never waits at the open: a FIFO put under the name by another user of a
  // shared folder would hold the copy, and a Stop, for ever.
  const TDescriptor file(open(PathOf(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (file.Get() < 0 && errno == ENOENT) return std::string();
  if (file.Get() < 0) {
    failure = FailureOf(errno);
    return std::nullopt;
  }
  struct stat facts {};
  if (fstat(file.Get(), &facts) != 0 || !S_ISREG(facts.st_mode)) {
    failure = {TFailureKind::FolderFailed, name + ": " + SystemWords(EINVAL)};
    return std::nullopt;
  }
  std::string text(kSmallFileBytes + 1, '\0');
  std::size_t held = 0;
  while (held < text.size()) {
    const ssize_t got = read(file.Get(), text.data() + held, text.size() - held);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failure = FailureOf(errno);
      return std::nullopt;
    }
    if (got == 0) break;
    held += static_cast<std::size_t>(got);
  }
  if (held > kSmallFileBytes) {
    failure = {TFailureKind::FolderFailed, name + ": " + SystemWords(EFBIG)};
    return std::nullopt;
  }
  text.resize(held);
  return text;
}

std::optional<TFailure> TFolderStore::WriteSmallFile(const std::string& name, const std::string& text) {
  if (auto failure = FolderMissing()) return failure;
  TTemporaryCopy copy(PathOf(TemporaryName(name)));
  if (copy.Error() != 0) return FailureOf(copy.Error());
  if (const int error = WriteAll(copy.Descriptor(), text.data(), text.size())) return FailureOf(error);
  if (const int error = copy.Flush()) return FailureOf(error);
  if (const int error = copy.Rename(PathOf(name), destination_.Root)) return FailureOf(error);
  return std::nullopt;
}

std::optional<TFailure> TFolderStore::DeleteFile(const std::string& name) {
  if (auto failure = FolderMissing()) return failure;
  if (unlink(PathOf(name).c_str()) != 0 && errno != ENOENT) return FailureOf(errno);
  return std::nullopt;
}

}  // namespace offsite
