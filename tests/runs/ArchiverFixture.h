#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/DateTime.h"
#include "platform/FileFacts.h"
#include "runs/Archiver.h"
#include "runs/RunLogFormat.h"
#include "runs/PlacedArchive.h"
#include "runs/RecordingView.h"
#include "support/TempDir.h"

// An archiver on a temporary source and archive folder, with a clock and a
// free-space figure the test sets, and a window that records what it shows.
class ArchiverFixture : public ::testing::Test {
 protected:
  ArchiverFixture() {
    mkdir(source.c_str(), 0700);
    mkdir(archive.c_str(), 0700);
    options.Now = [this] { return now; };
    // Each reading a second later, as on a very slow machine, unless a test
    // says: every report of an engine is shown and lets the window work.
    options.Ticks = [this] { return ticks += tickStep; };
    options.FreeBytes = [this](const std::string&) {
      ++freeQueries;
      return free;
    };
  }

  TArchiver& Archiver() {
    if (!instance) {
      instance = std::make_unique<TArchiver>(view, locale, options);
      instance->Settings.ArchiveFolder = archive;
      instance->Settings.SpaceAllowanceMB = 0;
      instance->Settings.WaitSeconds = 60;
      instance->Sources = {source + "*.*"};
    }
    return *instance;
  }
  // A new archiver and window for the next case of a table.
  void Remake() {
    instance.reset();
    view = RecordingView();
  }

  // A finished run of the past in the archive folder.
  void PlaceArchive(const std::string& name, TDateTime written, const std::string& content = "zip") {
    ::PlaceArchive(archive + name, written, content);
  }

  std::string ReadLog(const std::string& name) const { return testsupport::ReadFile(archive + name); }

  testsupport::TempDir dir;
  const std::string source = dir / "src/";
  const std::string archive = dir / "archive/";
  TDateTime now = platform::EncodeDateTime({2026, 3, 9, 7, 5, 9, 0});
  std::chrono::steady_clock::time_point ticks;
  std::chrono::steady_clock::duration tickStep = std::chrono::seconds(1);
  std::optional<std::int64_t> free = std::int64_t{1} << 40;
  int freeQueries = 0;
  RecordingView view;
  TFixedLocaleFormat locale;
  TArchiverOptions options;
  std::unique_ptr<TArchiver> instance;
};
