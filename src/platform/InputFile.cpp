/*
 * Wraps a read-only descriptor that is kept only for regular files. Two process-wide test hooks
 * live in function-local statics: one makes opens fail, the other runs before each read. The open
 * records the file's facts and change time so ChangedSinceOpen can compare them later, and Read
 * counts the bytes it returns for the read hook. Moves hand the descriptor over and leave the
 * source closed.
 */
#include "platform/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {
namespace {

std::function<bool(const std::string&)>& OpenFailurePredicate() {
  static std::function<bool(const std::string&)> predicate;
  return predicate;
}

std::function<int(const std::string&, std::uint64_t)>& ReadHook() {
  static std::function<int(const std::string&, std::uint64_t)> hook;
  return hook;
}

std::int64_t ChangeNanosOf(const struct stat& st) {
  // Change time in nanoseconds: 2 s and 5 ns give 2000000005.
  return std::int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
}

}  // namespace

void SetOpenFailureForTesting(std::function<bool(const std::string& path)> predicate) {
  OpenFailurePredicate() = std::move(predicate);
}

void SetReadHookForTesting(std::function<int(const std::string& path, std::uint64_t bytesRead)> hook) {
  ReadHook() = std::move(hook);
}

InputFile::InputFile(const std::string& path) : path_(path) {
  const auto& failing = OpenFailurePredicate();
  if (failing && failing(path)) {
    error_ = EACCES;
    return;
  }
  // O_NONBLOCK keeps the open of a FIFO from waiting; O_NOCTTY keeps a terminal from becoming the
  // controlling one.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  // The non-blocking flag stays: reads of a regular file ignore it, and
  // clearing it cost two calls per file (Read copes with a file system that
  // honours it).
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    error_ = S_ISREG(st.st_mode) ? errno : ENOENT;
    Close();
    return;
  }
  facts_ = FileFactsOf(st, path);
  changeNanos_ = ChangeNanosOf(st);
}

bool InputFile::ChangedSinceOpen() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return true;
  // Any difference in size, modification time or change time counts as a change, and so does a
  // closed file or a failed fstat.
  return static_cast<std::uint64_t>(st.st_size) != facts_.size ||
         std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec != facts_.lastWriteNanos ||
         ChangeNanosOf(st) != changeNanos_;
}

InputFile::~InputFile() { Close(); }

// The source's descriptor becomes -1, so its destructor closes nothing.
InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      error_(other.error_),
      path_(std::move(other.path_)),
      bytesRead_(other.bytesRead_),
      facts_(other.facts_),
      changeNanos_(other.changeNanos_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    // The descriptor this object held is closed before it takes the other's.
    Close();
    fd_ = std::exchange(other.fd_, -1);
    error_ = other.error_;
    path_ = std::move(other.path_);
    bytesRead_ = other.bytesRead_;
    facts_ = other.facts_;
    changeNanos_ = other.changeNanos_;
  }
  return *this;
}

std::ptrdiff_t InputFile::Read(void* buffer, std::size_t size) {
  if (const auto& hook = ReadHook()) {
    if (const int error = hook(path_, bytesRead_)) {
      error_ = error;
      return -1;
    }
  }
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, size);
    if (got >= 0) {
      bytesRead_ += static_cast<std::uint64_t>(got);
      return got;
    }
    // A read that would wait turns the flag off and retries. If the flag was clear already or
    // cannot be cleared, the read fails.
    if (errno == EAGAIN && ClearNonBlocking()) continue;
    if (errno != EINTR) {
      error_ = errno;
      return -1;
    }
  }
}

bool InputFile::ClearNonBlocking() {
  const int flags = ::fcntl(fd_, F_GETFL);
  return flags >= 0 && (flags & O_NONBLOCK) != 0 && ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

bool InputFile::Seek(std::uint64_t offset) {
  // bytesRead_ is left as it was, so the read hook sees the bytes read so far, not the position.
  return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

void InputFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace platform
