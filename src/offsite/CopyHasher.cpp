/*
 * Hashes a copy twice on one worker thread: the chunks that Add hands over, and the destination
 * file read back with pread up to the bytes written so far. Add and the worker pass a single job
 * slot under the mutex. Finish waits for the last job, ends and joins the worker, then reads back
 * the rest on the calling thread.
 */
#include "offsite/CopyHasher.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace offsite {
namespace {

constexpr std::size_t kReadBackBytes = 1 << 20;

}  // namespace

TCopyHasher::TCopyHasher(const std::string& hashName, int copy)
    : read_(hashName), readBack_(hashName), copy_(copy), thread_([this] { Work(); }) {}

TCopyHasher::~TCopyHasher() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TCopyHasher::Work() {
  std::unique_lock lock(mutex_);
  while (true) {
    // Wakes for a job or for the end; a job that is still pending when ending_ is set is hashed
    // before the return.
    changed_.wait(lock, [this] { return job_.has_value() || ending_; });
    if (!job_) return;
    const auto [chunk, written] = *job_;
    // The lock is released while hashing, so the caller can write the chunk and fill the other
    // buffer meanwhile.
    lock.unlock();
    read_.Add(chunk);
    ReadBackTo(written);
    lock.lock();
    job_.reset();
    changed_.notify_all();
  }
}

void TCopyHasher::ReadBackTo(std::int64_t written) {
  std::vector<char> buffer;
  while (!failed_ && readBackBytes_ < written) {
    if (buffer.empty()) buffer.resize(kReadBackBytes);
    // At most 1 MiB per pread: with 3 MiB written and 1 MiB read back, 1 MiB is asked for, and the
    // loop runs twice.
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(written - readBackBytes_, kReadBackBytes));
    const ssize_t got = pread(copy_, buffer.data(), wanted, readBackBytes_);
    if (got < 0 && errno == EINTR) continue;
    // Shorter than what was written there: the copy is not whole.
    if (got <= 0) {
      failed_ = true;
      return;
    }
    readBack_.Add(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    readBackBytes_ += got;
  }
}

void TCopyHasher::Add(std::string_view chunk, std::int64_t written) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !job_.has_value(); });
  job_.emplace(chunk, written);
  changed_.notify_all();
}

std::optional<TCopyHasher::TDigests> TCopyHasher::Finish(std::int64_t written) {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !job_.has_value(); });
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
  ReadBackTo(written);
  if (failed_ || !read_.Valid()) return std::nullopt;
  return TDigests{read_.Hex(), readBack_.Hex()};
}

}  // namespace offsite
