#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace offsite {

// How one rclone call ended.
enum class TProcessEnd { Exited, NotInstalled, TimedOut, Cancelled, Failed };

struct TProcessResult {
  TProcessEnd End = TProcessEnd::Failed;
  int ExitCode = -1;   // when Exited
  std::string Output;  // standard output, at most the limit asked for
  std::string Errors;  // standard error, its last kErrorBytes
  bool OutputCut = false;

  bool Succeeded() const { return End == TProcessEnd::Exited && ExitCode == 0; }
};

struct TProcessLimits {
  std::chrono::milliseconds Time{std::chrono::minutes(2)};
  std::size_t OutputBytes = 1 << 20;
};

// Polled about ten times a second while rclone works; true ends the call
// (Stop, or the program told to end). It may let the window work.
using TCancelCheck = std::function<bool()>;

constexpr std::size_t kErrorBytes = 64 * 1024;

// The rclone executable: $NOLT2_RCLONE when set, else "rclone" on PATH.
std::string RcloneExecutable();

// Runs rclone with the arguments, its input empty; it is killed at the time
// limit or a cancel. Nothing is ever passed through a shell.
TProcessResult RunRclone(const std::vector<std::string>& arguments, const TProcessLimits& limits,
                         const TCancelCheck& cancel);

}  // namespace offsite
