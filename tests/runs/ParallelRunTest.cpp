// A ZIP run with the writer on every core, against the same run on one.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <regex>
#include <string>

#include "config/Priority.h"
#include "platform/InputFile.h"
#include "platform/ProcessorCount.h"
#include "runs/ArchiverFixture.h"
#include "support/ChangingFile.h"
#include "support/RandomBytes.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::WriteFile;

// Text of numbered lines; several megabytes make several blocks of the writer.
std::string Lines(std::size_t size) {
  std::string text;
  for (int n = 0; text.size() < size; ++n) text += "line " + std::to_string(n * 7919 % 100003) + " of the backup\n";
  text.resize(size);
  return text;
}

int ThreadsOfThisProcess() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("Threads:")) return std::stoi(line.substr(8));
  }
  return 0;
}

class ParallelRunTest : public ArchiverFixture {
 protected:
  void TearDown() override {
    platform::SetOpenFailureForTesting(nullptr);
    platform::SetReadHookForTesting(nullptr);
  }
  std::string TestedByUnzip(const std::string& name) {
    return RunCommand("unzip -tq " + ShellQuote(archive + name)).output;
  }
};

TEST_F(ParallelRunTest, AtTheIdlePriorityTheWriterPacksOnTheRunsOwnThread) {
  for (int i = 0; i < 3; ++i) WriteFile(source + "f" + std::to_string(i) + ".txt", Lines(3 << 20));
  for (const int priority : {kPriorityIdle, kPriorityNormal}) {
    SCOPED_TRACE(priority);
    Archiver().Settings.Priority = priority;
    const int before = ThreadsOfThisProcess();
    int most = before;
    view.onProcessMessages = [&] { most = std::max(most, ThreadsOfThisProcess()); };
    Archiver().RunArchive("c");
    if (priority == kPriorityIdle) {
      EXPECT_EQ(most, before);
    } else if (platform::UsableProcessorCount() > 1) {
      EXPECT_GT(most, before);
    }
    EXPECT_EQ(Archiver().LastRun().Outcome(), TRunOutcome::Archived);
  }
}

TEST_F(ParallelRunTest, RunsOnOneThreadAndOnEveryProcessorWriteTheSameLog) {
  WriteFile(source + "a.txt", "first");
  WriteFile(source + "big.txt", Lines((3 << 20) + 4321));
  WriteFile(source + "empty.txt", "");
  WriteFile(source + "locked.txt", "busy");
  WriteFile(source + "photo.zip", testsupport::RandomBytes(1500000));
  WriteFile(source + "skip.tmp", "excluded");
  const std::string growing = source + "growing.log";
  const std::string locked = source + "locked.txt";
  Archiver().Settings.ExcludeMasks = "*.tmp";
  platform::SetOpenFailureForTesting([&](const std::string& path) { return path == locked; });
  // Saved again during every reading: the second reading is torn too.
  std::optional<testsupport::ChangeDuringReading> grows;
  platform::SetReadHookForTesting([&](const std::string& path, std::uint64_t bytesRead) { return (*grows)(path, bytesRead); });

  std::vector<std::string> logs;
  for (const int priority : {kPriorityIdle, kPriorityNormal}) {
    grows.emplace(growing, 1, [](const std::string& grown) { std::ofstream(grown, std::ios::app) << "one more line\n"; });
    WriteFile(growing, Lines(1500000));
    Archiver().Settings.Priority = priority;
    Archiver().RunArchive("c");
    const std::string name = "Data0" + std::to_string(logs.size() + 1);
    EXPECT_NE(TestedByUnzip(name + ".zip").find("No errors detected"), std::string::npos);
    // Block by block, deflate may end a little differently: the ratios may differ.
    logs.push_back(std::regex_replace(ReadFile(archive + name + ".log"), std::regex("[0-9]+\\.[0-9]% OK"), "% OK"));
  }
  EXPECT_EQ(logs[0], logs[1]);
  EXPECT_NE(logs[1].find(locked + " - Skipping\r\n"), std::string::npos) << logs[1];
  EXPECT_NE(logs[1].find(growing + " - % OK\r\n" + growing + " - Error: The file changed while it was read"),
            std::string::npos)
      << logs[1];
  EXPECT_NE(logs[1].find("Found 2 errors!"), std::string::npos) << logs[1];
}

TEST_F(ParallelRunTest, StopDuringALargeFileLeavesItOutOfAnArchiveEveryToolReads) {
  WriteFile(source + "a.txt", "first");
  WriteFile(source + "b.txt", Lines(5 << 20));
  WriteFile(source + "c.txt", "third");
  WriteFile(source + "d.txt", Lines(2 << 20));
  Archiver().Settings.Priority = kPriorityNormal;
  view.onProcessMessages = [&] {
    if (view.commands[ArchiverCommand::Stop] && !view.statuses.empty() && view.statuses.back().text.ends_with("(b.txt)")) {
      Archiver().Stop();
    }
  };
  Archiver().RunArchive("stopped");

  const std::string log = ReadFile(archive + "Data01.log");
  for (const char* left : {"b.txt", "c.txt", "d.txt"}) {
    EXPECT_NE(log.find("\n" + source + left + " - Skipping: the run was stopped\r\n"), std::string::npos) << left;
  }
  // Nothing of the large file stays in the archive, which every tool reads.
  EXPECT_NE(TestedByUnzip("Data01.zip").find("No errors detected"), std::string::npos);
  EXPECT_EQ(RunCommand("zipinfo -1 " + ShellQuote(archive + "Data01.zip")).output, source.substr(1) + "a.txt\n");
  EXPECT_EQ(view.LastStatus().text, "Архивирането е спряно. В архива са добавени само 1 файла.");
}

}  // namespace
