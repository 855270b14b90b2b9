/*
 * Tests the process priority helpers and the shutdown request. Each priority check runs in a
 * forked child through InChild, so nice changes end with it. The child returns the nice value as
 * its exit code, or a sentinel from 96 to 99 naming the step that failed. ScopedEnvironment sets a
 * variable and restores or removes it on destruction, so the shutdown command is replaced only
 * inside the test.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "platform/ProcessPriority.h"
#include "platform/Shutdown.h"
#include "support/TempDir.h"

namespace {

// Runs the body in a child process, so that priority changes cannot reach the
// test runner; the child's exit code is the body's result.
int InChild(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal gives -1, which matches no expected value.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    // The old value is copied into a string before setenv changes the variable.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

TEST(ProcessPriority, LowersAndRaisesWhenAllowed) {
  // The exit status keeps only the low 8 bits, so the negative kNiceHigh value is negated in the
  // child and compared negated.
  EXPECT_EQ(InChild([] { return platform::SetProcessNiceValue(platform::kNiceIdle) ? platform::ProcessNiceValue() : 99; }),
            platform::kNiceIdle);
  if (geteuid() != 0) GTEST_SKIP() << "raising the priority needs root";
  EXPECT_EQ(InChild([] { return platform::SetProcessNiceValue(platform::kNiceHigh) ? -platform::ProcessNiceValue() : 99; }),
            -platform::kNiceHigh);
}

TEST(ProcessPriority, RefusalLeavesThePriorityUnchanged) {
  const int result = InChild([] {
    // The child first lowers itself to 5, then drops root if it has it, then tries kNiceRealTime.
    // The expected 5 shows the refused call changed nothing.
    if (!platform::SetProcessNiceValue(5)) return 98;
    // Without the privilege, going back up is refused.
    if (geteuid() == 0 && setuid(65534) != 0) return 97;
    if (platform::SetProcessNiceValue(platform::kNiceRealTime)) return 96;
    return platform::ProcessNiceValue();
  });
  EXPECT_EQ(result, 5);
}

TEST(Shutdown, RunsTheConfiguredCommandInsteadOfPoweringOff) {
  testsupport::TempDir dir;
  {
    ScopedEnvironment command("NOLT2_SHUTDOWN_COMMAND", "echo requested > " + testsupport::ShellQuote(dir / "marker"));
    EXPECT_TRUE(platform::RequestShutdown());
  }
  EXPECT_EQ(testsupport::ReadFile(dir / "marker"), "requested\n");
  ScopedEnvironment failing("NOLT2_SHUTDOWN_COMMAND", "exit 3");
  // A command that exits with 3 makes RequestShutdown return false.
  EXPECT_FALSE(platform::RequestShutdown());
}
