#pragma once

#include <array>
#include <csignal>

namespace platform {

// For a command-line verb: while the object lives, Ctrl+C, the end of a
// session or a kill (SIGINT, SIGTERM, SIGHUP) only note that the work is to
// stop at its next check; the former handlers come back after.
class TStopOnSignals {
 public:
  TStopOnSignals();
  ~TStopOnSignals();
  TStopOnSignals(const TStopOnSignals&) = delete;
  TStopOnSignals& operator=(const TStopOnSignals&) = delete;

  static bool Stopped();

 private:
  static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
  std::array<struct sigaction, 3> previous_{};
};

}  // namespace platform
