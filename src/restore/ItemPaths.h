#pragma once

#include <string>
#include <string_view>

// Where an item may come back, relative to the chosen folder: the segments of
// its name without "." and empty ones. Path is empty, and Refusal says why,
// when the name would lead out of the folder (absolute, or with a ".."
// segment) or names nothing (empty, or with a NUL byte).
struct TSafePath {
  std::string Path;
  std::string Refusal;
  bool NamesNothing = false;  // only "." and empty segments: the folder itself
};
TSafePath SafeRelativePath(std::string_view name);

// Whether a link restored at the safe relative path, pointing at target,
// leads to a place inside the chosen folder: a relative target whose ".."
// segments all come first and climb no higher than that folder.
bool LinkStaysInside(std::string_view linkPath, std::string_view target);

// The folder part of a safe relative path ("" at the top) and its last segment.
std::string ParentOf(const std::string& relative);
std::string LastSegmentOf(const std::string& relative);

// "report (2).txt" for "report.txt" and 2: the name with " (n)" before its
// extension, as a second file of one name is kept.
std::string NumberedName(const std::string& name, int number);
