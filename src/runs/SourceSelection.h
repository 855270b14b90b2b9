#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A folder a source mask leads to that could not be read, with the errno
// value of the failure (ENOENT: it is not there, as on a disk not plugged in).
struct TUnreadableFolder {
  std::string Folder;
  int Error = 0;
};

// Appends the files one source mask names to Target and returns how many were
// found in the mask's own folder; appends the folders it could not read to
// Unreadable, when given, so that no file goes unarchived unnoticed. A file
// named without a wildcard that its folder lacks is appended all the same, for
// the engine to report. A folder named "*" in the mask
// ("/home/u/docs/*/*.txt") stands for that folder and every folder below it;
// the files of the deepest folders come first. Folders whose name begins with
// "." and linked folders are not entered. Names are matched without regard to
// letter case, "*.*" matching every name, and come in sorted order.
std::int64_t ExpandMask(const std::string& Mask, std::vector<std::string>& Target,
                        std::vector<TUnreadableFolder>* Unreadable = nullptr);

// Empties Target and fills it with the ";"-separated masks of Text, untrimmed;
// an empty text between two ";" is a mask, a last empty one is not.
void SplitMasks(std::vector<std::string>& Target, const std::string& Text);
