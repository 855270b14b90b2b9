/*
 * Builds the list of languages from the "*.lng" files of the given folders, reading each with
 * ReadLanguageFile and its header values. A code seen in an earlier folder hides later files with
 * the same code, so the first folder wins. The list is sorted by file name, and when no folder
 * yields a language, the built-in one is added, with its file written into the first folder if
 * possible.
 */
#include "i18n/LanguageList.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "i18n/LanguageFile.h"
#include "platform/CaseInsensitive.h"
#include "platform/FileFacts.h"
#include "platform/FileSearch.h"
#include "platform/TextCodec.h"

namespace {

constexpr char kBuiltInFileName[] = "Bulgarian.lng";

// Codes are compared ignoring case, so "EN" and "en" count as one language.
bool Known(const std::vector<TLanguage>& languages, const std::string& code) {
  return std::any_of(languages.begin(), languages.end(),
                     [&code](const TLanguage& language) { return platform::EqualsIgnoringCase(language.Code, code); });
}

TLanguage BuiltInLanguage(const std::string& folder) {
  const std::string path = folder + kBuiltInFileName;
  const std::string code = kBuiltInLanguageCode;
  const std::string name = kBuiltInLanguageName;
  // A file of that name that could not be read is the user's: it stays. An
  // installed program folder may be read-only. The language exists anyway.
  std::error_code error;
  // symlink_status rather than status, so a dangling link also counts as taken and nothing is
  // written through it; other errors leave the file unwritten.
  const bool free = std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found;
  const bool written = free && platform::WriteTextLines(path, {"LANGUAGE=" + code, "LANGUAGE_UI=" + name});
  return {code, written ? path : std::string(), name, {}};
}

}  // namespace

std::vector<TLanguage> BuildLanguageList(const std::vector<std::string>& folders) {
  std::vector<TLanguage> languages;
  for (const std::string& folder : folders) {
    for (const platform::FolderEntry& entry : platform::ListFolder(folder, "*.lng")) {
      if (entry.kind != platform::EntryKind::File) continue;
      const std::string path = platform::WithTrailingSlash(folder) + entry.name;
      const auto lines = i18n::ReadLanguageFile(path);
      if (!lines) continue;
      const std::string code = i18n::HeaderValue(*lines, "LANGUAGE");
      if (Known(languages, code)) continue;
      std::string name = i18n::HeaderValue(*lines, "LANGUAGE_UI");
      // Without a shown name, the file name without its four-character extension is used:
      // "German.lng" gives "German".
      if (name.empty()) name = entry.name.substr(0, entry.name.size() - 4);
      languages.push_back({code, path, name, i18n::HeaderValue(*lines, "LANGUAGE_ICON")});
    }
  }
  // Stable, so entries with equal file names keep their folder order.
  std::stable_sort(languages.begin(), languages.end(), [](const TLanguage& a, const TLanguage& b) {
    return platform::CompareIgnoringCase(a.FileName(), b.FileName()) < 0;
  });
  // Only when every folder yielded nothing; with no folders at all the list stays empty.
  if (languages.empty() && !folders.empty()) languages.push_back(BuiltInLanguage(platform::WithTrailingSlash(folders.front())));
  return languages;
}
