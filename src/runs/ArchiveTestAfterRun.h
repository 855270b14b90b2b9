#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "runs/RunLog.h"

class ZipAesKeyMemo;

// What the test at the end of a run works with: the run's log and error
// count, and its display.
struct TArchiveTestContext {
  TRunLog& Log;
  std::int64_t& ErrorCount;
  std::function<void(int percent)> ShowPercent;
  std::function<void()> ProcessMessages;
  std::function<bool()> StopRequested;
  bool OneThread = false;  // read on the run's own thread alone
  // Not null: the keys the run derived for the encrypted ZIP entries it wrote.
  const ZipAesKeyMemo* KnownKeys = nullptr;
};

// Reads back the archive a run has just made, every volume of it, as it
// stands on the disk (the system's cached copy is dropped first): each file's
// data is inflated or decoded and checked against its size and CRC. Every
// item that fails, and a damaged directory, is a " - Error" line of the log,
// counted; the last line says how many files passed. A stop ends the test
// early, which the last line says, without an error; true then. password
// reads an encrypted archive (empty: the archive is plain).
bool TestArchiveAfterRun(const std::string& archivePath, const std::string& password,
                         const TArchiveTestContext& context);
