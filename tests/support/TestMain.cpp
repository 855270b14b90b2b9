#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "support/TempDir.h"

// Every test process gets its own home, configuration folder and shutdown
// command before any test runs, so nothing can reach the user's real settings,
// autostart entries or the power state.
int main(int argc, char** argv) {
  static testsupport::TempDir home;
  setenv("HOME", home.Path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home.Path() + "config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home.Path() + "cache").c_str(), 1);
  const std::string runtime = home.Path() + "runtime";
  mkdir(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("NOLT2_HOME", (home.Path() + "program/").c_str(), 1);
  setenv("NOLT2_SHUTDOWN_COMMAND", "/bin/true", 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
