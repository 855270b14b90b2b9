#include "remote/SocketWatchdog.h"

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstddef>

#include "platform/TerminationSignal.h"

namespace {

// How often a watched socket is looked at: the most a wait may last beyond
// its limit.
constexpr std::chrono::milliseconds kLongestLook{200};

// What the server sent so far, counted by the system as it arrives, before
// the library reads it; 0 where the system does not tell, and then a wait
// is given up when it lasts too long.
std::uint64_t BytesReceived(int socket) {
  tcp_info facts{};
  socklen_t length = sizeof facts;
  if (getsockopt(socket, IPPROTO_TCP, TCP_INFO, &facts, &length) != 0 ||
      length < offsetof(tcp_info, tcpi_bytes_received) + sizeof facts.tcpi_bytes_received) {
    return 0;
  }
  return facts.tcpi_bytes_received;
}

}  // namespace

TSocketWatchdog::TSocketWatchdog() : thread_([this] { Run(); }) {}

TSocketWatchdog::~TSocketWatchdog() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  changed_.notify_one();
  thread_.join();
}

void TSocketWatchdog::Watch(int socket, std::chrono::milliseconds silence, Clock::time_point deadline) {
  {
    const std::lock_guard lock(mutex_);
    socket_ = socket;
    silence_ = silence;
    deadline_ = deadline;
    armed_ = false;
    cut_ = TCut::None;
    if (givenUp_) CutSocket(TCut::Ending);
  }
  changed_.notify_one();
}

void TSocketWatchdog::Release() {
  const std::lock_guard lock(mutex_);
  socket_ = -1;
  armed_ = false;
}

void TSocketWatchdog::Arm() {
  // No wake-up: while a socket is watched, the watchdog looks at it often
  // enough, and a wait per request of a fast transfer stays cheap.
  const std::lock_guard lock(mutex_);
  armed_ = true;
  quietSince_ = Clock::now();
  signalsSeen_ = platform::TerminationSignalCount();
  if (socket_ >= 0) received_ = BytesReceived(socket_);
}

void TSocketWatchdog::Disarm() {
  const std::lock_guard lock(mutex_);
  armed_ = false;
}

TSocketWatchdog::TCut TSocketWatchdog::Cut() const {
  const std::lock_guard lock(mutex_);
  return cut_;
}

void TSocketWatchdog::GiveUp() {
  const std::lock_guard lock(mutex_);
  givenUp_ = true;
  if (socket_ >= 0) CutSocket(TCut::Ending);
}

void TSocketWatchdog::CutSocket(TCut why) {
  // Under the lock, so the socket cannot be closed and its number reused meanwhile.
  shutdown(socket_, SHUT_RDWR);
  cut_ = why;
  armed_ = false;
}

void TSocketWatchdog::Run() {
  std::unique_lock lock(mutex_);
  while (!ending_) {
    if (socket_ < 0) {
      changed_.wait(lock);
      continue;
    }
    const auto now = Clock::now();
    if (!armed_) {
      changed_.wait_until(lock, now + kLongestLook);
      continue;
    }
    if (const std::uint64_t received = BytesReceived(socket_); received != received_) {
      received_ = received;
      quietSince_ = now;
    }
    if (platform::TerminationSignalCount() != signalsSeen_) {
      CutSocket(TCut::Ending);
    } else if (now >= deadline_) {
      CutSocket(TCut::TimeUp);
    } else if (now - quietSince_ >= silence_) {
      CutSocket(TCut::Silence);
    } else {
      changed_.wait_until(lock, std::min({quietSince_ + silence_, deadline_, now + kLongestLook}));
    }
  }
}
