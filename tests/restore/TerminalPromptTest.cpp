#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/TempDir.h"

using testing::HasSubstr;
using testing::Not;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::WriteFile;

namespace {

constexpr const char* kPassword = "right one";

// The program's LIST of an archive with enciphered names, on a terminal of
// its own (on-terminal.py), where someone types at the password prompt.
class TerminalPromptTest : public ::testing::Test {
 protected:
  TerminalPromptTest() {
    WriteFile(dir_ / "src/hidden-name.txt", "hidden");
    const auto made = RunCommand("cd " + ShellQuote(dir_ / "src") + " && 7z a -bd -mhe=on " +
                                 ShellQuote(std::string("-p") + kPassword) + " ../a.7z hidden-name.txt");
    EXPECT_EQ(made.exitCode, 0) << made.output;
  }

  std::string Typed(const std::string& input) const {
    // A private program folder and configuration; no keyring is reachable.
    return RunCommand("NOLT2_HOME=" + ShellQuote(dir_ / "program/") + " XDG_CONFIG_HOME=" +
                      ShellQuote(dir_ / "config") + " DBUS_SESSION_BUS_ADDRESS=disabled: python3 " +
                      ShellQuote(TERMINAL_SCRIPT) + " 'Password for' " + ShellQuote(input) + " -- " +
                      ShellQuote(NOLT2_EXECUTABLE) + " LIST " + ShellQuote(dir_ / "a.7z"))
        .output;
  }

  testsupport::TempDir dir_;
};

TEST_F(TerminalPromptTest, ThePasswordIsReadWithoutEchoAndEchoIsBackHoweverTheReadingEnds) {
  const struct {
    std::string typed;
    std::string ending;  // Python escapes: \x03 is Ctrl+C
    std::string exit;
    std::string said;
  } cases[] = {
      {kPassword, "\\n", "exit=0", "hidden-name.txt"},
      {"xyzzy", "\\n", "exit=1", "The password is wrong"},
      // Ctrl+C at the prompt: no password, not the process killed mid-way.
      {"righ", "\\x03", "exit=1", "is encrypted: give its password"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string transcript = Typed(c.typed + c.ending);
    EXPECT_THAT(transcript, HasSubstr("echo-at-prompt=0\n"));
    EXPECT_THAT(transcript, HasSubstr("echo-after=1\n"));
    EXPECT_THAT(transcript, HasSubstr("\n" + c.exit + "\n"));
    EXPECT_THAT(transcript, HasSubstr(c.said));
    EXPECT_THAT(transcript, Not(HasSubstr(c.typed)));
  }
}

}  // namespace
