#include "platform/FileSearch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#include "platform/CaseInsensitive.h"

namespace platform {
namespace {

// Classic iterative glob: on a mismatch, let the last "*" take one more character.
template <typename Text>
bool MatchGlob(const Text& name, const Text& pattern) {
  std::size_t n = 0, p = 0;
  std::size_t starPattern = Text::npos, starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starPattern = p++;
      starName = n;
    } else if (starPattern != Text::npos) {
      p = starPattern + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool MatchIgnoringCase(std::string_view name, std::string_view pattern) {
  if (IsAscii(name) && IsAscii(pattern)) return MatchGlob(ToLowerAscii(name), ToLowerAscii(pattern));
  return MatchGlob(FoldCase(name), FoldCase(pattern));
}

EntryKind KindOf(const std::string& folder, const dirent& entry) {
  switch (entry.d_type) {
    case DT_REG:
      return EntryKind::File;
    case DT_DIR:
      return EntryKind::Folder;
    case DT_LNK:
    case DT_UNKNOWN:
      break;
    default:
      return EntryKind::System;
  }
  const std::string path = folder + entry.d_name;
  struct stat linkStat {};
  if (lstat(path.c_str(), &linkStat) != 0) return EntryKind::System;
  struct stat target = linkStat;
  const bool isLink = S_ISLNK(linkStat.st_mode);
  if (isLink && stat(path.c_str(), &target) != 0) return EntryKind::System;
  if (S_ISREG(target.st_mode)) return EntryKind::File;
  if (S_ISDIR(target.st_mode)) return isLink ? EntryKind::LinkedFolder : EntryKind::Folder;
  return EntryKind::System;
}

std::function<int(const std::string&)>& FolderReadFailure() {
  static std::function<int(const std::string&)> hook;
  return hook;
}

}  // namespace

bool MatchesFileSearchPattern(std::string_view name, std::string_view pattern) {
  if (MatchIgnoringCase(name, pattern)) return true;
  constexpr std::string_view kAnyExtension = ".*";
  return pattern.size() >= kAnyExtension.size() && pattern.ends_with(kAnyExtension) &&
         name.find('.') == std::string_view::npos &&
         MatchIgnoringCase(name, pattern.substr(0, pattern.size() - kAnyExtension.size()));
}

FolderListing ReadFolder(const std::string& folder, std::string_view pattern) {
  FolderListing listing;
  std::vector<FolderEntry>& entries = listing.entries;
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + '/';
  if (const auto& failing = FolderReadFailure(); failing) listing.error = failing(prefix);
  if (listing.error != 0) return listing;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(prefix.empty() ? "." : prefix.c_str()), closedir);
  if (!dir) {
    listing.error = errno;
    return listing;
  }
  const bool matchAll = pattern == "*" || pattern == "*.*";
  // readdir tells its end from its failure only through errno.
  for (errno = 0; const dirent* entry = readdir(dir.get()); errno = 0) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!matchAll && !MatchesFileSearchPattern(name, pattern)) continue;
    entries.push_back({std::string(name), KindOf(prefix, *entry)});
  }
  listing.error = errno;
  // Fold every name once rather than in each comparison: folders can hold many thousands.
  std::vector<std::pair<std::u32string, FolderEntry>> keyed;
  keyed.reserve(entries.size());
  for (auto& entry : entries) keyed.emplace_back(FoldCase(entry.name), std::move(entry));
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second.name < b.second.name;
  });
  for (std::size_t i = 0; i < keyed.size(); ++i) entries[i] = std::move(keyed[i].second);
  return listing;
}

void SetFolderReadFailureForTesting(std::function<int(const std::string& folder)> hook) {
  FolderReadFailure() = std::move(hook);
}

std::vector<FolderEntry> ListFolder(const std::string& folder, std::string_view pattern) {
  return ReadFolder(folder, pattern).entries;
}

}  // namespace platform
