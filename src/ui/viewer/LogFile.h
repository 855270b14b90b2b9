#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

// A run log read for showing: UTF-8, or Windows-1251 when the bytes are not
// valid UTF-8 (logs of the Windows program).
struct TLogFile {
  QString Text;
  int Error = 0;          // errno when the file could not be read
  bool TooLarge = false;  // larger than the viewer takes
};

// A text document counts its characters in int; far below that, a log this
// large would not fit in memory as a document.
constexpr std::uint64_t kMaxLogBytes = std::uint64_t{256} << 20;

// processMessages runs after each piece read.
TLogFile ReadLogFile(const std::string& path, const std::function<void()>& processMessages);
