/*
 * Runs RequestShutdown with NOLT2_SHUTDOWN_COMMAND set to a shell command: a command that writes a
 * marker file counts as success, and "exit 3" gives false. Here the variable is set directly with
 * setenv and put back at the end instead of being restored by a scoped object.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Shutdown.h"
#include "support/TempDir.h"

TEST(Shutdown, RunsTheConfiguredCommandInsteadOfPoweringOff) {
  testsupport::TempDir dir;
  const std::string command = "echo requested > " + testsupport::ShellQuote(dir / "marker");
  setenv("NOLT2_SHUTDOWN_COMMAND", command.c_str(), 1);
  EXPECT_TRUE(platform::RequestShutdown());
  EXPECT_EQ(testsupport::ReadFile(dir / "marker"), "requested\n");
  setenv("NOLT2_SHUTDOWN_COMMAND", "exit 3", 1);
  EXPECT_FALSE(platform::RequestShutdown());
  setenv("NOLT2_SHUTDOWN_COMMAND", "/bin/true", 1);  // as the test main set it
}
