#include "restore/TerminalPassword.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "config/SecretMemory.h"
#include "platform/StopOnSignals.h"

namespace {

// Far more than any password: a bound on what a pasted file makes us keep.
constexpr std::size_t kLongestPassword = 4096;

// Echo comes back however the reading ends.
class TEchoOff {
 public:
  TEchoOff() {
    if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  ~TEchoOff() {
    if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }
  TEchoOff(const TEchoOff&) = delete;
  TEchoOff& operator=(const TEchoOff&) = delete;

 private:
  termios saved_{};
  bool active_ = false;
};

}  // namespace

std::optional<std::string> AskPasswordOnTerminal(const std::string& prompt) {
  if (isatty(STDIN_FILENO) == 0) return std::nullopt;
  std::fputs(prompt.c_str(), stderr);
  std::fflush(stderr);
  // Ctrl+C or a kill at the prompt ends the reading, not the process: the
  // terminal must get its echo back.
  const platform::TStopOnSignals signals;
  const TEchoOff echoOff;
  std::string password;
  password.reserve(kLongestPassword);
  char c = 0;
  ssize_t got = 0;
  // Byte by byte from the descriptor: no stdio buffer keeps a copy.
  while ((got = read(STDIN_FILENO, &c, 1)) == 1 && c != '\n') {
    if (password.size() < kLongestPassword) password.push_back(c);
  }
  c = 0;
  // A reading cut short is no password, never the part typed so far.
  if (got < 0 || platform::TStopOnSignals::Stopped()) {
    WipeText(password);
    return std::nullopt;
  }
  if (!password.empty() && password.back() == '\r') password.pop_back();
  if (password.empty()) return std::nullopt;
  return password;
}
