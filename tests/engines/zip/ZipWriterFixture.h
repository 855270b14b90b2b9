/*
 * A shared gtest fixture for writer tests. SetUp attaches the event recorder to the writer and
 * then names the archive. TearDown clears the platform's open-failure and read hooks that a test
 * may install, so one test's hooks do not reach the next. PythonEntries and
 * ExpectStandardToolsAccept check the built archive through outside tools.
 */
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ZipTestTools.h"
#include "engines/zip/ZipWriter.h"
#include "platform/InputFile.h"
#include "support/TempDir.h"

// A writer on a folder of sources and an empty output folder, its events
// recorded, and the views of the archive that other tools give.
class ZipWriterFixture : public testing::Test {
 protected:
  void SetUp() override {
    events.Attach(writer);
    writer.SetZipName(archive);
  }
  void TearDown() override {
    platform::SetOpenFailureForTesting({});
    platform::SetReadHookForTesting({});
  }

  std::string Source(const std::string& name, const std::string& content) {
    const std::string path = sources / name;
    testsupport::WriteFile(path, content);
    return path;
  }
  // Python's per-entry lines (after "testzip" and "comment").
  std::vector<std::string> PythonEntries() { return PythonEntries(archive); }
  std::vector<std::string> PythonEntries(const std::string& zip) {
    // Python reads names relative to the sources root, so its per-entry lines can be compared with
    // the source files.
    const auto report = ziptest::ReadWithPython(zip, sources.Path());
    EXPECT_EQ(report.exitCode, 0) << report.output;
    EXPECT_THAT(report.output, testing::HasSubstr("testzip ok")) << report.output;
    std::vector<std::string> lines;
    std::istringstream in(report.output);
    for (std::string line; std::getline(in, line);) {
      // rfind with position 0 tests whether the line starts with the prefix. Lines that start with
      // the summary words are dropped, and the per-entry lines are kept.
      if (line.rfind("testzip", 0) != 0 && line.rfind("comment", 0) != 0) lines.push_back(line);
    }
    return lines;
  }
  void ExpectStandardToolsAccept() {
    const auto unzip = ziptest::Run("unzip -t", archive);
    EXPECT_EQ(unzip.exitCode, 0) << unzip.output;
    const auto sevenZip = ziptest::Run("7z t", archive);
    EXPECT_EQ(sevenZip.exitCode, 0) << sevenZip.output;
  }

  testsupport::TempDir sources;
  testsupport::TempDir output;
  std::string archive = output / "Data01.zip";
  TZipWriter writer;
  ziptest::WriterEvents events;
};
