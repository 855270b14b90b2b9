#pragma once

#include <string>
#include <string_view>

// Letter case is not significant in file names and masks, as on the system the
// archive formats and settings come from.
namespace platform {

// Code points of UTF-8 text with case folded; bytes that are not valid UTF-8
// stand for themselves, so every name has a folding.
std::u32string FoldCase(std::string_view utf8);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
// Negative, zero or positive, like strcmp, on the folded code points.
int CompareIgnoringCase(std::string_view a, std::string_view b);
bool IsAscii(std::string_view text);
std::string ToUpperAscii(std::string_view text);
std::string ToLowerAscii(std::string_view text);

}  // namespace platform
