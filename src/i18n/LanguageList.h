#pragma once

#include <string>
#include <vector>

// One language that can be chosen: its code, its file, the name the language
// box shows, and its flag as the file gives it (the windows draw it).
struct TLanguage {
  std::string Code;
  std::string Path;  // full path of the file; empty for the built-in language without a file
  std::string DisplayName;
  std::string PictureText;  // the "LANGUAGE_ICON" value, empty when it has none

  // The file's name without its folder.
  std::string FileName() const { return Path.substr(Path.rfind('/') + 1); }
};

inline constexpr char kBuiltInLanguageCode[] = "BLG";
inline constexpr char kBuiltInLanguageName[] = "Bulgarian (Български)";

// The languages of the "*.lng" files in the folders, in the order of their
// file names without regard to case. A file that cannot be read, names no
// code, or repeats a code already found (earlier folders first) is left out.
// When no folder holds any, the first folder gets a "Bulgarian.lng" naming the
// built-in language, and the list holds that language even if the file could
// not be written.
std::vector<TLanguage> BuildLanguageList(const std::vector<std::string>& folders);
