#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "runs/RunLog.h"
#include "support/TempDir.h"

namespace {

// A run of many small files writes its log in blocks, not a line at a time,
// yet a kill takes at most the last second of it.
TEST(RunLog, TextReachesTheFileInBlocksAndAtLeastEverySecond) {
  testsupport::TempDir dir;
  const std::string path = dir / "Data01.log";
  TRunLog log;
  ASSERT_TRUE(log.Create(path));
  // The first text goes at once, the rest once a second has passed.
  log.WriteLine("BEGIN");
  log.Write("/home/u/a.txt");
  log.WriteLine(" - 40% OK");
  log.Write("/home/u/b.txt");
  EXPECT_EQ(testsupport::ReadFile(path), "BEGIN");

  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  // The engine is still at b.txt: its name stands in the file all the same.
  log.FlushIfDue();
  EXPECT_EQ(testsupport::ReadFile(path), "BEGIN\r\n/home/u/a.txt - 40% OK\r\n/home/u/b.txt");
  log.WriteLine(" - 40% OK");
  EXPECT_TRUE(log.Close());
  EXPECT_EQ(testsupport::ReadFile(path), "BEGIN\r\n/home/u/a.txt - 40% OK\r\n/home/u/b.txt - 40% OK\r\n");
}

}  // namespace
