#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

// A server a test starts: it runs in a process group of its own, which the
// test can stop, continue or kill as a whole, and which is killed at the end.
// Its standard error goes to a file; its standard input gets the text given.
class TServerProcess {
 public:
  TServerProcess(const std::vector<std::string>& arguments, const std::string& errorLog,
                 const std::string& input = {});
  ~TServerProcess();
  TServerProcess(const TServerProcess&) = delete;
  TServerProcess& operator=(const TServerProcess&) = delete;

  // The first line the server prints, or "" when none comes in time.
  std::string ReadLine(std::chrono::milliseconds limit);
  // To the server and every process it started.
  void Signal(int signal);
  // Kills the group and waits for the server.
  void Kill();

 private:
  pid_t pid_ = -1;
  int output_ = -1;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
int FreePort();
// True once something accepts connections on 127.0.0.1 at the port.
bool WaitForPort(int port, std::chrono::milliseconds limit);

}  // namespace testsupport
