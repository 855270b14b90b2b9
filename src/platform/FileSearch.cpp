/*
 * Lists a folder's entries whose names match a wildcard pattern, ignoring case, and sorts them by
 * folded name. ReadFolder opens the folder, filters each name through MatchesFileSearchPattern,
 * classifies it with KindOf, then sorts with SortByFoldedName on ASCII or Unicode keys. A hook set
 * by SetFolderReadFailureForTesting can make ReadFolder report an error code before the folder is
 * opened. ListFolder returns only the entries and drops the error.
 */
#include "platform/FileSearch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <numeric>
#include <utility>

#include "platform/CaseInsensitive.h"

namespace platform {
namespace {

// Classic iterative glob: on a mismatch, let the last "*" take one more character.
template <typename Text>
bool MatchGlob(const Text& name, const Text& pattern) {
  std::size_t n = 0, p = 0;
  std::size_t starPattern = Text::npos, starName = 0;
  // Only the most recent "*" is remembered. For "abc" against "a*c", the star first takes nothing,
  // 'c' fails on 'b', the star then takes "b", and 'c' matches, so the result is true.
  while (n < name.size()) {
    // '?' matches one element: one byte in the ASCII path, or one code point in the folded one.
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
    // Links, and file systems that leave the type unknown, need lstat and stat to find out what
    // the entry is.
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
  // A dangling link, or an entry that vanished since readdir, counts as System.
  if (isLink && stat(path.c_str(), &target) != 0) return EntryKind::System;
  if (S_ISREG(target.st_mode)) return EntryKind::File;
  // LinkedFolder is given only to a link that leads to a folder; a link to a file counts as a
  // plain File.
  if (S_ISDIR(target.st_mode)) return isLink ? EntryKind::LinkedFolder : EntryKind::Folder;
  return EntryKind::System;
}

// Sorts by the folded names, then by the names themselves. Every name is
// folded once rather than in each comparison, and the order is found by
// index, so the entries move only once: folders can hold many thousands.
template <typename Fold>
void SortByFoldedName(std::vector<FolderEntry>& entries, Fold fold) {
  std::vector<decltype(fold(std::string_view()))> keys;
  keys.reserve(entries.size());
  for (const auto& entry : entries) keys.push_back(fold(entry.name));
  std::vector<std::uint32_t> order(entries.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const int folded = keys[a].compare(keys[b]);
    // Names that fold alike fall back to raw byte order, so "A" sorts before "a" and the order is
    // the same on every run.
    return folded != 0 ? folded < 0 : entries[a].name < entries[b].name;
  });
  std::vector<FolderEntry> sorted;
  sorted.reserve(entries.size());
  for (const std::uint32_t index : order) sorted.push_back(std::move(entries[index]));
  entries = std::move(sorted);
}

std::function<int(const std::string&)>& FolderReadFailure() {
  static std::function<int(const std::string&)> hook;
  return hook;
}

}  // namespace

bool MatchesFileSearchPattern(std::string_view name, std::string_view pattern) {
  if (MatchIgnoringCase(name, pattern)) return true;
  constexpr std::string_view kAnyExtension = ".*";
  // A pattern ending in ".*" also matches a name with no dot through its part before ".*", so
  // "Makefile" matches "*.*" through "*".
  return pattern.size() >= kAnyExtension.size() && pattern.ends_with(kAnyExtension) &&
         name.find('.') == std::string_view::npos &&
         MatchIgnoringCase(name, pattern.substr(0, pattern.size() - kAnyExtension.size()));
}

FolderListing ReadFolder(const std::string& folder, std::string_view pattern) {
  FolderListing listing;
  std::vector<FolderEntry>& entries = listing.entries;
  // The prefix ends in "/" so that KindOf can append a name. An empty folder stays empty, and
  // opendir gets "." instead.
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + '/';
  if (const auto& failing = FolderReadFailure(); failing) listing.error = failing(prefix);
  if (listing.error != 0) return listing;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(prefix.empty() ? "." : prefix.c_str()), closedir);
  if (!dir) {
    listing.error = errno;
    return listing;
  }
  // These two patterns match every name, so the matching is skipped.
  const bool matchAll = pattern == "*" || pattern == "*.*";
  // readdir tells its end from its failure only through errno.
  for (errno = 0; const dirent* entry = readdir(dir.get()); errno = 0) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!matchAll && !MatchesFileSearchPattern(name, pattern)) continue;
    entries.push_back({std::string(name), KindOf(prefix, *entry)});
  }
  // This is zero at the end of the folder, or the failure's code. Entries read before a failure
  // are still kept and sorted.
  listing.error = errno;
  // Names in ASCII, as nearly all are, fold to bytes that compare as their
  // code points do, many times faster than folded text.
  const bool ascii = std::all_of(entries.begin(), entries.end(), [](const auto& entry) { return IsAscii(entry.name); });
  if (ascii) {
    SortByFoldedName(entries, [](std::string_view name) { return ToLowerAscii(name); });
  } else {
    SortByFoldedName(entries, [](std::string_view name) { return FoldCase(name); });
  }
  return listing;
}

void SetFolderReadFailureForTesting(std::function<int(const std::string& folder)> hook) {
  FolderReadFailure() = std::move(hook);
}

std::vector<FolderEntry> ListFolder(const std::string& folder, std::string_view pattern) {
  return ReadFolder(folder, pattern).entries;
}

}  // namespace platform
