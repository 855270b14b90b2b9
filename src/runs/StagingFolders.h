#pragma once

#include <string>

// The folders of the archive folder that fetched copies wait in until they
// are packed: this connection's and the previous one's. A mark file beside
// each tells that the folder is the program's own, not a user's "tmp".
inline constexpr const char* kStagingFolder = "tmp";
inline constexpr const char* kPreviousStagingFolder = "tmp2";

inline std::string StagingMarkName(const std::string& folderName) { return ".nolt2-" + folderName; }
