#pragma once

#include <optional>
#include <string>

// The first and the last line of a text file, read from its two ends only, so
// the cost is the same for a log of any length. A last line is the text after
// the last line break, one line ending at the very end of the file ignored.
// Lines are cut to their first (or last) 64 KiB; a log line is far shorter.
struct TFileEnds {
  std::string FirstLine;
  std::string LastLine;
};

// Empty when the file cannot be read.
std::optional<TFileEnds> ReadFileEnds(const std::string& path);
