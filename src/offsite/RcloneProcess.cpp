#include "offsite/RcloneProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace offsite {
namespace {

class TPipe {
 public:
  TPipe() {
    if (pipe2(ends_.data(), O_CLOEXEC) != 0) ends_ = {-1, -1};
  }
  ~TPipe() {
    CloseRead();
    CloseWrite();
  }
  TPipe(const TPipe&) = delete;
  TPipe& operator=(const TPipe&) = delete;
  bool Valid() const { return ends_[0] >= 0; }
  int Read() const { return ends_[0]; }
  int Write() const { return ends_[1]; }
  void CloseRead() { Close(ends_[0]); }
  void CloseWrite() { Close(ends_[1]); }

 private:
  static void Close(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  std::array<int, 2> ends_{};
};

// Keeps the first `limit` bytes of a stream (or its last, for errors,
// where the reason stands at the end).
void Keep(std::string& into, const char* data, std::size_t size, std::size_t limit, bool keepTail, bool& cut) {
  into.append(data, size);
  if (into.size() <= limit) return;
  cut = true;
  if (keepTail) {
    into.erase(0, into.size() - limit);
  } else {
    into.resize(limit);
  }
}

int WaitForChild(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// rclone closed its output: it is ending. Waited for within the same limits,
// should something of it linger.
bool WaitForExit(pid_t child, std::chrono::steady_clock::time_point deadline, const TCancelCheck& cancel,
                 int& status) {
  while (true) {
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) return true;
    if (ended < 0 && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline || (cancel && cancel())) return false;
    usleep(10000);
  }
}

}  // namespace

std::string RcloneExecutable() {
  const char* chosen = std::getenv("NOLT2_RCLONE");
  return chosen != nullptr && *chosen != '\0' ? chosen : "rclone";
}

TProcessResult RunRclone(const std::vector<std::string>& arguments, const TProcessLimits& limits,
                         const TCancelCheck& cancel) {
  TProcessResult result;
  TPipe output;
  TPipe errors;
  if (!output.Valid() || !errors.Valid()) return result;

  const std::string executable = RcloneExecutable();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(executable.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output.Write(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors.Write(), STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // In the program's own group, so a kill of the group (a terminal's, a
  // session's) ends rclone with it.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attributes, &all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  pid_t child = 0;
  // What rclone makes (a folder destination's files and folders) is the
  // user's alone, whatever the umask.
  const mode_t umaskBefore = umask(077);
  const int spawned = posix_spawnp(&child, executable.c_str(), &actions, &attributes, argv.data(), environ);
  umask(umaskBefore);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  output.CloseWrite();
  errors.CloseWrite();
  if (spawned != 0) {
    result.End = spawned == ENOENT || spawned == EACCES ? TProcessEnd::NotInstalled : TProcessEnd::Failed;
    return result;
  }

  const auto deadline = std::chrono::steady_clock::now() + limits.Time;
  std::array<pollfd, 2> streams{pollfd{output.Read(), POLLIN, 0}, pollfd{errors.Read(), POLLIN, 0}};
  std::array<char, 65536> buffer{};
  bool errorsCut = false;
  int open = 2;
  result.End = TProcessEnd::Exited;
  while (open > 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      result.End = TProcessEnd::TimedOut;
      break;
    }
    if (cancel && cancel()) {
      result.End = TProcessEnd::Cancelled;
      break;
    }
    const int ready = poll(streams.data(), streams.size(), 100);
    if (ready < 0 && errno != EINTR) {
      result.End = TProcessEnd::Failed;
      break;
    }
    for (std::size_t n = 0; n < streams.size() && ready > 0; ++n) {
      if (streams[n].fd < 0 || streams[n].revents == 0) continue;
      const ssize_t got = read(streams[n].fd, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        streams[n].fd = -1;
        --open;
        continue;
      }
      if (n == 0) {
        Keep(result.Output, buffer.data(), static_cast<std::size_t>(got), limits.OutputBytes, false, result.OutputCut);
      } else {
        Keep(result.Errors, buffer.data(), static_cast<std::size_t>(got), kErrorBytes, true, errorsCut);
      }
    }
  }
  int status = -1;
  if (result.End == TProcessEnd::Exited && !WaitForExit(child, deadline, cancel, status)) {
    result.End = TProcessEnd::TimedOut;
  }
  if (result.End != TProcessEnd::Exited) {
    kill(child, SIGKILL);
    WaitForChild(child);
  } else {
    if (WIFEXITED(status)) {
      result.ExitCode = WEXITSTATUS(status);
    } else {
      result.End = TProcessEnd::Failed;
    }
  }
  return result;
}

}  // namespace offsite
