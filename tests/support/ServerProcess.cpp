/*
 * Runs server processes for the tests and finds their ports. A server is forked into a process
 * group of its own, with a pipe feeding its standard input once and a pipe from its standard
 * output that ReadLine reads, while its standard error is appended to a log. Signal reaches the
 * group and, by walking /proc, descendants that left it. Kill then reaps the server. FreePort lets
 * the kernel choose a port by binding to port 0. WaitForPort tries connecting until something
 * accepts.
 */
#include "support/ServerProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace {

sockaddr_in LocalAddress(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// The processes the server started, also those that left its group (sshd
// gives each connection a session of its own).
std::vector<pid_t> Descendants(pid_t root) {
  // found grows while it is scanned. Each pass reads all of /proc for children of found[index], so
  // grandchildren are found in later passes. For root 100 with child 101, whose child is 102, the
  // result is {101, 102}; the root is dropped at the end because Signal reaches it through its
  // group.
  std::vector<pid_t> found{root};
  for (std::size_t index = 0; index < found.size(); ++index) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      std::getline(stat, line);
      // pid (command) state ppid ...: the command may hold spaces and brackets.
      const auto close = line.rfind(')');
      if (close == std::string::npos) continue;
      char state;
      int parent = 0;
      // After the last ')', the fields are the one-letter state and then the parent's process ID.
      if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == found[index]) {
        found.push_back(static_cast<pid_t>(std::stoi(name)));
      }
    }
  }
  found.erase(found.begin());
  return found;
}

}  // namespace

TServerProcess::TServerProcess(const std::vector<std::string>& arguments, const std::string& errorLog,
                               const std::string& input) {
  int toServer[2];
  int fromServer[2];
  // O_CLOEXEC keeps these descriptors out of the executed program. dup2 clears the flag on the
  // copies, so the new standard input and output survive execv.
  if (pipe2(toServer, O_CLOEXEC) != 0 || pipe2(fromServer, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  // Made before the fork: a child of a process with threads may not allocate.
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // The group is set in both child and parent so that it exists whichever runs first, before the
    // parent can signal -pid_.
    setpgid(0, 0);
    // A test that crashes takes its server with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(toServer[0], STDIN_FILENO);
    dup2(fromServer[1], STDOUT_FILENO);
    const int log = open(errorLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (log >= 0) dup2(log, STDERR_FILENO);
    // execv does no PATH search, so arguments[0] must be a full path. If execv fails, _exit(127)
    // ends the child without running the parent's exit handlers or destructors.
    execv(argv[0], argv.data());
    _exit(127);
  }
  setpgid(pid_, pid_);
  close(toServer[0]);
  close(fromServer[1]);
  if (!input.empty() && write(toServer[1], input.data(), input.size()) < 0) {
    // The server ended before it read; ReadLine reports that.
  }
  // Closing the write end gives the server end-of-file after the input.
  close(toServer[1]);
  output_ = fromServer[0];
}

TServerProcess::~TServerProcess() {
  Kill();
  if (output_ >= 0) close(output_);
}

// The output is read one byte at a time, so nothing after the newline is consumed. poll waits at
// most 100 ms so the deadline is checked again. A partial line at the deadline, or end of file,
// gives "".
std::string TServerProcess::ReadLine(std::chrono::milliseconds limit) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd waiting{output_, POLLIN, 0};
    if (poll(&waiting, 1, 100) <= 0) continue;
    char c;
    if (read(output_, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return {};
}

void TServerProcess::Signal(int signal) {
  if (pid_ <= 0) return;
  // Descendants are signalled first and then the whole group, because processes that left the
  // group are not reached by kill(-pid_).
  for (const pid_t child : Descendants(pid_)) kill(child, signal);
  kill(-pid_, signal);
}

void TServerProcess::Kill() {
  if (pid_ <= 0) return;
  Signal(SIGKILL);
  // Only the direct child is reaped. Setting pid_ to -1 makes a later Kill, such as the one in the
  // destructor, do nothing.
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

int FreePort() {
  const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = LocalAddress(0);
  socklen_t length = sizeof address;
  if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(probe);
    throw std::runtime_error("no free port");
  }
  // The port is released here, so it is free only until something else binds it.
  close(probe);
  return ntohs(address.sin_port);
}

bool WaitForPort(int port, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    // A fresh socket is used for each try because a socket whose connect failed is not reused.
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = LocalAddress(port);
    const bool open = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    if (open) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace testsupport
