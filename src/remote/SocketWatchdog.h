#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// Cuts a connection whose server stays silent for too long, or that is still
// waited for when its time is up. Once connected, the SSH library waits for
// an answer without a time limit; shutting the socket down from here makes
// that wait end with an error. Silence is time without a byte from the
// server: a server that answers slowly but steadily is not cut. A
// termination signal cuts a wait at once.
class TSocketWatchdog {
 public:
  using Clock = std::chrono::steady_clock;
  enum class TCut { None, Silence, TimeUp, Ending };

  TSocketWatchdog();
  ~TSocketWatchdog();
  TSocketWatchdog(const TSocketWatchdog&) = delete;
  TSocketWatchdog& operator=(const TSocketWatchdog&) = delete;

  // The socket to cut, how long the server may be silent while it is waited
  // for, and when waiting must end at the latest. Release before the socket
  // is closed.
  void Watch(int socket, std::chrono::milliseconds silence, Clock::time_point deadline = Clock::time_point::max());
  void Release();

  // A wait for the server begins, and ends.
  void Arm();
  void Disarm();
  // Why the socket was cut, if it was.
  TCut Cut() const;
  // From any thread: the socket watched now, and every one watched later, is
  // cut at once (as at the program's end), for a call nobody waits for.
  void GiveUp();

 private:
  void Run();
  void CutSocket(TCut why);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int socket_ = -1;
  std::chrono::milliseconds silence_{0};
  Clock::time_point deadline_ = Clock::time_point::max();
  Clock::time_point quietSince_;
  std::uint64_t received_ = 0;
  std::uint64_t signalsSeen_ = 0;
  bool armed_ = false;
  TCut cut_ = TCut::None;
  bool ending_ = false;
  bool givenUp_ = false;
  std::thread thread_;
};

// Arms the watchdog for the length of one call to the library.
class TServerWait {
 public:
  explicit TServerWait(TSocketWatchdog& watchdog) : watchdog_(watchdog) { watchdog_.Arm(); }
  ~TServerWait() { watchdog_.Disarm(); }
  TServerWait(const TServerWait&) = delete;
  TServerWait& operator=(const TServerWait&) = delete;

 private:
  TSocketWatchdog& watchdog_;
};
