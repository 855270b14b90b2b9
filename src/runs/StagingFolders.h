#pragma once

#include <string>

// The folders of the archive folder that fetched copies wait in until they
// are packed: this connection's and the previous one's. A mark file inside
// each tells that the folder is the program's own, not a user's "tmp"; it
// goes wherever the folder goes, and is gone with it.
inline constexpr const char* kStagingFolder = "tmp";
inline constexpr const char* kPreviousStagingFolder = "tmp2";
inline constexpr const char* kStagingMark = ".nolt2-staging";

inline std::string StagingMarkPath(const std::string& folder) { return folder + "/" + kStagingMark; }
// Earlier versions kept the mark beside the folder under this name.
inline std::string StagingMarkName(const std::string& folderName) { return ".nolt2-" + folderName; }
