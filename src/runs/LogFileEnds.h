#pragma once

#include <optional>
#include <string>
#include <vector>

// The first and the last lines of a text file, read from its two ends only,
// so the cost is the same for a log of any length. A last line is the text
// after the last line break, one line ending at the very end of the file
// ignored; a CR LF pair is one line break. Lines are cut to their first (or
// last) 64 KiB; a log line is far shorter.
struct TFileEnds {
  std::string FirstLine;
  // The last lines asked for, the last one last; fewer when the file has fewer.
  std::vector<std::string> LastLines;

  const std::string& LastLine() const { return LastLines.back(); }
};

// Empty when the file cannot be read. The last lines are looked for in the
// last tailBytes of the file at most, the first of them cut where those
// begin; 0: as far as lastLineCount lines of the longest kept length reach.
std::optional<TFileEnds> ReadFileEnds(const std::string& path, std::size_t lastLineCount = 1,
                                      std::size_t tailBytes = 0);
