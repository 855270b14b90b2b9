#pragma once

#include <chrono>
#include <functional>

// A monotonic clock; tests give a run one of their own.
using TTicks = std::function<std::chrono::steady_clock::time_point()>;

// Lets one of many frequent calls through per interval: engines report far
// more often than a person can see or a window needs to be served.
class TPacer {
 public:
  TPacer(const TTicks& clock, std::chrono::milliseconds interval) : clock_(clock), interval_(interval) {}

  // The next Due is true whatever the time.
  void Restart() { due_ = true; }
  // True when the interval since the last true answer has passed.
  bool Due();

 private:
  const TTicks& clock_;
  std::chrono::milliseconds interval_;
  std::chrono::steady_clock::time_point last_{};
  bool due_ = true;
};
