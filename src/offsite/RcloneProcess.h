#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace offsite {

constexpr std::size_t kErrorBytes = 64 * 1024;

// The rclone executable: $NOLT2_RCLONE when set, else "rclone" on PATH.
std::string RcloneExecutable();

// One rclone process of the program's: its input and output are empty, its
// standard error is read (the last kErrorBytes kept), and it is killed when
// this ends or when the thread that started it ends (even by kill -9), so no
// rclone outlives the copy that needed it. Nothing goes through a shell, and
// what it creates is the user's alone whatever the umask.
class TRcloneProcess {
 public:
  // `environment` is the whole environment the child gets.
  TRcloneProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment);
  ~TRcloneProcess();
  TRcloneProcess(const TRcloneProcess&) = delete;
  TRcloneProcess& operator=(const TRcloneProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  // The executable is missing or cannot be run.
  bool NotInstalled() const { return notInstalled_; }
  // Standard error, for poll(); -1 once it closed.
  int ErrorStream() const { return errors_; }
  // Reads what standard error has without waiting; false once it closed.
  bool ReadErrors();
  const std::string& Errors() const { return errorText_; }
  bool Running();
  // SIGTERM, then SIGKILL after a grace time; waits for it.
  void End();

 private:
  pid_t pid_ = -1;
  int errors_ = -1;
  bool notInstalled_ = false;
  std::string errorText_;
};

}  // namespace offsite
