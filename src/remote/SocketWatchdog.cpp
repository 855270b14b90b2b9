#include "remote/SocketWatchdog.h"

#include <sys/socket.h>

TSocketWatchdog::TSocketWatchdog() : thread_([this] { Run(); }) {}

TSocketWatchdog::~TSocketWatchdog() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  changed_.notify_one();
  thread_.join();
}

void TSocketWatchdog::Watch(int socket, std::chrono::milliseconds limit) {
  const std::lock_guard lock(mutex_);
  socket_ = socket;
  limit_ = limit;
  armed_ = false;
  fired_ = false;
}

void TSocketWatchdog::Release() {
  const std::lock_guard lock(mutex_);
  socket_ = -1;
  armed_ = false;
}

void TSocketWatchdog::Arm() {
  {
    const std::lock_guard lock(mutex_);
    armed_ = true;
    deadline_ = std::chrono::steady_clock::now() + limit_;
  }
  changed_.notify_one();
}

void TSocketWatchdog::Disarm() {
  const std::lock_guard lock(mutex_);
  armed_ = false;
}

bool TSocketWatchdog::Fired() const {
  const std::lock_guard lock(mutex_);
  return fired_;
}

void TSocketWatchdog::Run() {
  std::unique_lock lock(mutex_);
  while (!ending_) {
    if (!armed_ || socket_ < 0) {
      changed_.wait(lock);
      continue;
    }
    const auto deadline = deadline_;
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && armed_ && socket_ >= 0 &&
        deadline_ == deadline) {
      // Under the lock, so the socket cannot be closed and its number reused meanwhile.
      shutdown(socket_, SHUT_RDWR);
      fired_ = true;
      armed_ = false;
    }
  }
}
