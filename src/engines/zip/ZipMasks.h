#pragma once

#include <string>
#include <string_view>
#include <vector>

// The mask language of the exclusion and no-compress lists: "*" any run,
// "?" one character, "<a-z>" one character of a set ("<!...>" or "<^...>" of
// its complement); letter case is not significant and the whole name must be
// consumed.
bool MatchesZipMask(std::string_view name, std::string_view mask);

// A mask with a "/" is matched against the whole name, any other mask against
// the file-name part.
bool MatchesZipMaskList(const std::string& name, const std::vector<std::string>& masks);
