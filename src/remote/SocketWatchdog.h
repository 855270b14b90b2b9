#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Cuts a connection whose server stays silent for too long. Once connected,
// the SSH library waits for an answer without a time limit; shutting the
// socket down from here makes that wait end with an error.
class TSocketWatchdog {
 public:
  TSocketWatchdog();
  ~TSocketWatchdog();
  TSocketWatchdog(const TSocketWatchdog&) = delete;
  TSocketWatchdog& operator=(const TSocketWatchdog&) = delete;

  // The socket to cut, and how long a wait may last; Release before the
  // socket is closed.
  void Watch(int socket, std::chrono::milliseconds limit);
  void Release();

  // A wait for the server begins (or made progress) and ends.
  void Arm();
  void Disarm();
  // True once the socket was cut.
  bool Fired() const;

 private:
  void Run();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int socket_ = -1;
  std::chrono::milliseconds limit_{0};
  std::chrono::steady_clock::time_point deadline_;
  bool armed_ = false;
  bool fired_ = false;
  bool ending_ = false;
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
