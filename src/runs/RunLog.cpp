#include "runs/RunLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/ControlCharacters.h"
#include "platform/OwnerOnlyFile.h"

namespace {

// Text is handed to the file in pieces of about this size.
constexpr std::size_t kWriteAt = 8192;
// What a kill may take of the log at most.
constexpr auto kFlushEvery = std::chrono::seconds(1);
// What a disk that refuses the log may leave waiting; the rest is dropped.
constexpr std::size_t kPendingLimit = 1 << 20;
// Kept allocated past the end of the log: the closing lines and an error line.
constexpr std::uint64_t kReserve = 16384;
constexpr std::uint64_t kReserveAgainBelow = 8192;

}  // namespace

TRunLog::~TRunLog() { Close(); }

bool TRunLog::Create(const std::string& path) {
  Close();
  pending_.clear();
  size_ = reservedTo_ = 0;
  lineOpen_ = lost_ = false;
  error_.clear();
  // A run's log takes a name no file has: anything found under it was put
  // there by someone else, and is left alone.
  fd_ = platform::OpenOwnerOnlyFile(path, O_WRONLY | O_EXCL);
  if (fd_ < 0) {
    error_ = std::strerror(errno);
    return false;
  }
  ReserveAhead();
  return true;
}

void TRunLog::Write(std::string_view text) {
  if (fd_ < 0 || text.empty()) return;
  lineOpen_ = true;
  if (pending_.size() >= kPendingLimit) {
    lost_ = true;
    return;
  }
  // Names hold what their owners chose, line feeds too: only EndLine ends a
  // line, so no name can add a line of its own to the log.
  pending_ += platform::PrintableText(text);
  if (pending_.size() >= kWriteAt) Flush();
  FlushIfDue();
}

void TRunLog::EndLine() {
  if (fd_ < 0) return;
  lineOpen_ = false;
  pending_ += "\r\n";
  if (pending_.size() >= kWriteAt) Flush();
  FlushIfDue();
}

void TRunLog::WriteLine(std::string_view text) {
  Write(text);
  EndLine();
}

void TRunLog::EndOpenLine() {
  if (lineOpen_) EndLine();
}

void TRunLog::FlushIfDue() {
  if (!pending_.empty() && std::chrono::steady_clock::now() - flushedAt_ >= kFlushEvery) Flush();
}

bool TRunLog::Flush() {
  flushedAt_ = std::chrono::steady_clock::now();
  std::size_t done = 0;
  while (fd_ >= 0 && done < pending_.size()) {
    const ssize_t written = ::write(fd_, pending_.data() + done, pending_.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      Fail(written == 0 ? ENOSPC : errno);
      break;
    }
    done += static_cast<std::size_t>(written);
  }
  pending_.erase(0, done);
  size_ += done;
  if (done > 0) ReserveAhead();
  return pending_.empty();
}

bool TRunLog::Close() {
  if (fd_ < 0) return false;
  bool whole = Flush();
  // The room reserved past the end is given back; kept, it only wastes it.
  if (reservedTo_ > 0) (void)::ftruncate(fd_, static_cast<off_t>(size_));
  if (::close(fd_) != 0) {
    Fail(errno);
    whole = false;
  }
  fd_ = -1;
  if (lost_) error_ = "the disk took too little of it, and some of it was dropped";
  return whole && !lost_;
}

void TRunLog::Fail(int error) { error_ = std::strerror(error); }

void TRunLog::ReserveAhead() {
  if (reservedTo_ >= size_ + kReserveAgainBelow) return;
  // Blocks past the end, which an archive filling the disk cannot take. A
  // file system without the call simply has no reserve.
  if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(size_), static_cast<off_t>(kReserve)) == 0) {
    reservedTo_ = size_ + kReserve;
  }
}
