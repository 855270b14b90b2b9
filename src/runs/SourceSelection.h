#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Appends the files one source mask names to Target and returns how many were
// found in the mask's own folder. A folder named "*" in the mask
// ("/home/u/docs/*/*.txt") stands for that folder and every folder below it;
// the files of the deepest folders come first. Folders whose name begins with
// "." and linked folders are not entered. Names are matched without regard to
// letter case, "*.*" matching every name, and come in sorted order.
std::int64_t ExpandMask(const std::string& Mask, std::vector<std::string>& Target);

// Empties Target and fills it with the ";"-separated masks of Text, untrimmed;
// an empty text between two ";" is a mask, a last empty one is not.
void SplitMasks(std::vector<std::string>& Target, const std::string& Text);
