/*
 * Writes an archive file through an 8 KiB buffer, and can also patch bytes already written,
 * truncate the file, and sync it on Close. size_ counts every byte written, buffered ones
 * included; the buffer holds the last used_ of them. The afterWrite_ callback runs after each
 * write that reaches the disk. Errors from the system are thrown as exceptions, with full-disk and
 * quota errors as ENotEnoughRoom.
 */
#include "engines/zip/ZipOutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engines/zip/ZipErrors.h"
#include "platform/OwnerOnlyFile.h"

namespace {

constexpr std::size_t kBufferSize = 8192;

// A file-size or quota limit is reported like a full disk.
bool IsOutOfRoom(int error) { return error == ENOSPC || error == EFBIG || error == EDQUOT; }

// pwrite until done; the same error rules as a normal write.
void WriteAllAt(int fd, const std::string& path, std::uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as out of room, so the loop cannot spin on it.
    if (written <= 0) ThrowWriteError(path, written == 0 ? ENOSPC : errno);
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += static_cast<std::uint64_t>(written);
  }
}

}  // namespace

void ThrowWriteError(const std::string& path, int error) {
  if (IsOutOfRoom(error)) throw ENotEnoughRoom();
  throw EZipException("Cannot write " + path + ": " + std::strerror(error));
}

ZipOutputFile::ZipOutputFile(const std::string& path, Creation creation, std::function<void()> afterWrite)
    : path_(path), buffer_(kBufferSize), afterWrite_(std::move(afterWrite)) {
  fd_ = platform::OpenOwnerOnlyFile(path, O_WRONLY | (creation == Creation::Truncate ? O_TRUNC : 0));
  if (fd_ < 0) throw EZipException("Cannot create " + path + ": " + std::strerror(errno));
}

ZipOutputFile::ZipOutputFile(platform::TTemporaryFile file, std::function<void()> afterWrite)
    : path_(std::move(file.Path)), fd_(file.Descriptor), buffer_(kBufferSize), afterWrite_(std::move(afterWrite)) {}

ZipOutputFile::~ZipOutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

void ZipOutputFile::Write(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  size_ += size;
  if (used_ + size <= buffer_.size()) {
    std::memcpy(buffer_.data() + used_, bytes, size);
    used_ += size;
    return;
  }
  Flush();
  // After the flush, a piece as large as the buffer goes straight to the disk instead of through
  // it.
  if (size >= buffer_.size()) {
    WriteToDisk(bytes, size);
  } else {
    std::memcpy(buffer_.data(), bytes, size);
    used_ = size;
  }
}

void ZipOutputFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
  // The local header of a small file, filled in after its data, is most
  // often still in the buffer.
  const std::uint64_t bufferStart = size_ - used_;
  // With size_ 10000 and used_ 3000 the buffer starts at 7000, so 30 bytes at 7100 are patched in
  // memory.
  if (offset >= bufferStart && offset + bytes.size() <= size_) {
    std::memcpy(buffer_.data() + (offset - bufferStart), bytes.data(), bytes.size());
    return;
  }
  // Flushing first keeps a later flush from writing the old buffered bytes over the patch.
  Flush();
  WriteAllAt(fd_, path_, offset, bytes);
}

void ZipOutputFile::Truncate(std::uint64_t offset) {
  Flush();
  // Seeking too makes later appending writes start at the new end.
  if (::ftruncate(fd_, static_cast<off_t>(offset)) != 0 || ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    ThrowWriteError(path_, errno);
  }
  size_ = offset;
}

// Patches a file given by path, with a descriptor of its own that is closed on every path.
void ZipOutputFile::WriteAt(const std::string& path, std::uint64_t offset, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) throw EZipException("Cannot open " + path + ": " + std::strerror(errno));
  try {
    WriteAllAt(fd, path, offset, bytes);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0) ThrowWriteError(path, errno);
}

void ZipOutputFile::Close() {
  Flush();
  const int fd = fd_;
  // Clearing fd_ first means the destructor does not close the descriptor again, even if this
  // throws.
  fd_ = -1;
  // A backup is only as good as what reached the disk before the rename
  // that makes it visible.
  const bool synced = ::fsync(fd) == 0;
  // errno is saved before close can change it; EINVAL, where the file cannot be synced, is
  // tolerated.
  const int syncError = errno;
  if (::close(fd) != 0) ThrowWriteError(path_, errno);
  if (!synced && syncError != EINVAL) ThrowWriteError(path_, syncError);
}

void ZipOutputFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  std::remove(path_.c_str());
}

void ZipOutputFile::Flush() {
  if (used_ == 0) return;
  const std::size_t used = used_;
  // Emptying the buffer before the write means that bytes from a failed write are not written
  // again by a later Flush.
  used_ = 0;
  WriteToDisk(buffer_.data(), used);
}

void ZipOutputFile::WriteToDisk(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd_, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) ThrowWriteError(path_, written == 0 ? ENOSPC : errno);
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  // Called once per disk write, never for bytes that only reached the buffer.
  if (afterWrite_) afterWrite_();
}
