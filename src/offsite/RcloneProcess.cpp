/*
 * Starts rclone as a child process without a shell and keeps hold of it until it ends. The
 * constructor resolves the executable and builds every argv and envp pointer before fork, so the
 * child only runs the plain system calls in BecomeRclone. A close-on-exec failure pipe reports how
 * exec went: end of file means rclone is running, and an errno in it means execve failed.
 * ReadErrors drains standard error into a bounded buffer, Running reaps the child without
 * blocking, and End escalates from SIGTERM to SIGKILL before closing the error pipe.
 */
#include "offsite/RcloneProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace offsite {
namespace {

using namespace std::chrono_literals;

// The executable as execve needs it: PATH is searched here, before the fork,
// where searching may allocate.
std::string ResolveExecutable(const std::string& name) {
  // A name with a slash is used as given and PATH is not searched.
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  const std::string folders = path != nullptr && *path != '\0' ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t begin = 0;
  // The `<=` gives a trailing colon its own empty entry: for "a:" the loop tries "a" and then ".",
  // since an empty entry stands for the current folder.
  while (begin <= folders.size()) {
    std::size_t end = folders.find(':', begin);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = end > begin ? folders.substr(begin, end - begin) : ".";
    const std::string candidate = folder + "/" + name;
    struct stat facts {};
    // Only a regular file the user may execute counts, so a folder of the same name is skipped.
    if (stat(candidate.c_str(), &facts) == 0 && S_ISREG(facts.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    begin = end + 1;
  }
  // Empty means not found, which the constructor reports as not installed.
  return {};
}

// The pointers stay valid only while `texts` lives unchanged; the final nullptr ends the array as
// execve requires.
std::vector<char*> PointersTo(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const auto& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// Between fork and exec: only calls that are safe in a child of a threaded
// process.
[[noreturn]] void BecomeRclone(pid_t parent, int nullDevice, int errorWrite, int failureWrite, const char* executable,
                               char* const* argv, char* const* envp) {
  // Killed with the thread that started it: a kill -9 of the program leaves
  // no rclone behind that could go on writing at the destination.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // If the parent died before prctl took effect, no death signal would ever come, so the child
  // gives up at once.
  if (getppid() != parent) _exit(127);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  // Ignored signals stay ignored across exec, so every handler is reset; the calls for SIGKILL and
  // SIGSTOP fail harmlessly.
  for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &byDefault, nullptr);
  sigset_t none;
  sigemptyset(&none);
  // The signal mask survives exec, so it is cleared here; otherwise the SIGTERM from End could
  // stay blocked.
  sigprocmask(SIG_SETMASK, &none, nullptr);
  umask(077);
  dup2(nullDevice, STDIN_FILENO);
  dup2(nullDevice, STDOUT_FILENO);
  dup2(errorWrite, STDERR_FILENO);
  // Nothing else of the program's reaches rclone: no lock it holds, no socket.
  constexpr int kFailureStream = 3;
  // The copy at descriptor 3 is close-on-exec, so a successful exec closes it and the parent reads
  // end of file.
  if (failureWrite != kFailureStream && dup3(failureWrite, kFailureStream, O_CLOEXEC) < 0) _exit(127);
  // Every descriptor above 3 is closed; 0 to 2 and the failure stream stay open.
  close_range(kFailureStream + 1, ~0U, 0);
  execve(executable, argv, envp);
  const int error = errno;
  (void)!write(kFailureStream, &error, sizeof error);
  _exit(127);
}

}  // namespace

std::string RcloneExecutable() {
  const char* chosen = std::getenv("NOLT2_RCLONE");
  return chosen != nullptr && *chosen != '\0' ? chosen : "rclone";
}

TRcloneProcess::TRcloneProcess(const std::vector<std::string>& arguments,
                               const std::vector<std::string>& environment) {
  // The search is done before fork because it may allocate.
  const std::string executable = ResolveExecutable(RcloneExecutable());
  if (executable.empty()) {
    notInstalled_ = true;
    return;
  }
  std::vector<std::string> argvTexts{executable};
  argvTexts.insert(argvTexts.end(), arguments.begin(), arguments.end());
  const std::vector<char*> argv = PointersTo(argvTexts);
  const std::vector<char*> envp = PointersTo(environment);
  std::array<int, 2> errorPipe{-1, -1};
  std::array<int, 2> failurePipe{-1, -1};
  const int nullDevice = open("/dev/null", O_RDWR | O_CLOEXEC);
  // On any failure, whatever was opened is closed and pid_ stays -1, so Started() is false.
  if (nullDevice < 0 || pipe2(errorPipe.data(), O_CLOEXEC) != 0 || pipe2(failurePipe.data(), O_CLOEXEC) != 0) {
    for (int fd : {nullDevice, errorPipe[0], errorPipe[1], failurePipe[0], failurePipe[1]}) {
      if (fd >= 0) close(fd);
    }
    return;
  }
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    BecomeRclone(parent, nullDevice, errorPipe[1], failurePipe[1], executable.c_str(), argv.data(), envp.data());
  }
  // The parent must drop its write ends, or the read below would never see end of file.
  close(nullDevice);
  close(errorPipe[1]);
  close(failurePipe[1]);
  if (child < 0) {
    close(errorPipe[0]);
    close(failurePipe[0]);
    return;
  }
  int execError = 0;
  ssize_t got = 0;
  // Blocks until the child either execs (got is 0) or writes its errno.
  while ((got = read(failurePipe[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
  }
  close(failurePipe[0]);
  pid_ = child;
  errors_ = errorPipe[0];
  if (got == sizeof execError) {
    // These errno values mean the file is missing or cannot be run; any other value is a plain
    // failure.
    notInstalled_ = execError == ENOENT || execError == EACCES || execError == ENOEXEC;
    End();
    return;
  }
  // Non-blocking, so ReadErrors stops when the pipe is empty instead of waiting.
  fcntl(errors_, F_SETFL, fcntl(errors_, F_GETFL) | O_NONBLOCK);
}

TRcloneProcess::~TRcloneProcess() { End(); }

bool TRcloneProcess::ReadErrors() {
  std::array<char, 16384> buffer{};
  while (errors_ >= 0) {
    const ssize_t got = read(errors_, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return true;  // nothing more for now
    if (got == 0) {
      close(errors_);
      errors_ = -1;
      break;
    }
    errorText_.append(buffer.data(), static_cast<std::size_t>(got));
    // The reason stands at the end.
    if (errorText_.size() > kErrorBytes) errorText_.erase(0, errorText_.size() - kErrorBytes);
  }
  return false;
}

// A reaped child, or a waitpid error other than EINTR, counts as ended, and what remains on
// standard error is read.
bool TRcloneProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  const pid_t ended = waitpid(pid_, &status, WNOHANG);
  if (ended == pid_ || (ended < 0 && errno != EINTR)) {
    pid_ = -1;
    ReadErrors();
    return false;
  }
  return true;
}

void TRcloneProcess::End() {
  if (Running()) {
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (Running() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      // A blocking wait after SIGKILL reaps the child, so no zombie is left.
      while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
    }
  }
  if (errors_ >= 0) {
    close(errors_);
    errors_ = -1;
  }
}

}  // namespace offsite
