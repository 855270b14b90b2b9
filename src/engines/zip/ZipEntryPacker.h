#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/InputFile.h"

struct PackedEntry {
  std::uint32_t crc32 = 0;
  std::uint64_t bytesRead = 0;
  std::uint64_t bytesWritten = 0;
  bool reachedLimit = false;  // the source had more than readLimit bytes
  int readError = 0;          // errno of a read that failed, 0 when the end was reached
};

using PackedOutput = std::function<void(const char* data, std::size_t size)>;

// Reads the source to its end (at most readLimit bytes) and stores it
// (level 0) or deflates it as a raw stream (window bits -15, memory level 8),
// computing the CRC-32 of what was read. onRead runs after every piece read.
PackedEntry PackEntryData(platform::InputFile& source, int level, std::uint64_t readLimit,
                          const PackedOutput& write, const std::function<void(std::size_t)>& onRead);
