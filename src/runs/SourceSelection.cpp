#include "runs/SourceSelection.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <iterator>
#include <thread>

#include "platform/FileFacts.h"
#include "platform/FileSearch.h"

namespace {

bool IsEnteredBySubFolderMarker(const platform::FolderEntry& entry) {
  return entry.kind == platform::EntryKind::Folder && !entry.name.starts_with('.');
}

// Anything that is not a folder is listed: the engines report what they cannot
// read (a FIFO, a dangling link) instead of it vanishing unnoticed.
bool IsListedAsFile(const platform::FolderEntry& entry) {
  return entry.kind == platform::EntryKind::File || entry.kind == platform::EntryKind::System;
}

// Appends the files of one folder listing that the name part matches.
std::int64_t AppendMatchingFiles(const std::string& folder, const std::vector<platform::FolderEntry>& entries,
                                 const std::string& namePart, std::vector<std::string>& target) {
  const bool matchesEveryName = namePart == "*" || namePart == "*.*";
  std::int64_t found = 0;
  for (const auto& entry : entries) {
    if (IsListedAsFile(entry) &&
        (matchesEveryName || platform::MatchesFileSearchPattern(entry.name, namePart))) {
      target.push_back(folder + entry.name);
      ++found;
    }
  }
  return found;
}

bool IsLiteralName(const std::string& namePart) { return namePart.find_first_of("*?") == std::string::npos; }

bool HasEntryNamed(const std::vector<platform::FolderEntry>& entries, const std::string& name) {
  return std::any_of(entries.begin(), entries.end(), [&](const auto& entry) { return entry.name == name; });
}

platform::FolderListing ReadSourceFolder(const std::string& folder, std::vector<TUnreadableFolder>* unreadable) {
  platform::FolderListing listing = platform::ReadFolder(folder);
  if (listing.error != 0 && unreadable) unreadable->push_back({folder, listing.error});
  return listing;
}

void ExpandSubfoldersOnEveryCore(const std::vector<std::string>& subfolders, const std::string& namePart,
                                 std::vector<std::string>& target, std::vector<TUnreadableFolder>* unreadable);

// A folder with all the folders below it, deepest first; the count is of
// its own files. Names found on disk are taken literally, never as a mask, so
// a folder named "*" or "a?" stands only for itself. The first folder with
// several folders to enter has them read on every core, each into a list of
// its own, joined in order: reading folders was most of a collection's time.
std::int64_t ExpandFolderTree(const std::string& folder, const std::string& namePart,
                              std::vector<std::string>& target, std::vector<TUnreadableFolder>* unreadable,
                              bool spreadOverCores) {
  const auto entries = ReadSourceFolder(folder, unreadable).entries;
  std::vector<std::string> subfolders;
  for (const auto& entry : entries) {
    if (IsEnteredBySubFolderMarker(entry)) subfolders.push_back(folder + entry.name + '/');
  }
  if (spreadOverCores && subfolders.size() > 1) {
    ExpandSubfoldersOnEveryCore(subfolders, namePart, target, unreadable);
  } else {
    for (const auto& subfolder : subfolders) ExpandFolderTree(subfolder, namePart, target, unreadable, spreadOverCores);
  }
  return AppendMatchingFiles(folder, entries, namePart, target);
}

void ExpandSubfoldersOnEveryCore(const std::vector<std::string>& subfolders, const std::string& namePart,
                                 std::vector<std::string>& target, std::vector<TUnreadableFolder>* unreadable) {
  struct Subtree {
    std::vector<std::string> files;
    std::vector<TUnreadableFolder> unreadable;
  };
  std::vector<Subtree> subtrees(subfolders.size());
  std::atomic<std::size_t> next{0};
  const auto expandNext = [&] {
    for (std::size_t i = next++; i < subfolders.size(); i = next++) {
      ExpandFolderTree(subfolders[i], namePart, subtrees[i].files, unreadable ? &subtrees[i].unreadable : nullptr,
                       false);
    }
  };
  const std::size_t helpers =
      std::min<std::size_t>(subfolders.size(), std::max(1u, std::thread::hardware_concurrency())) - 1;
  std::vector<std::future<void>> helping;
  for (std::size_t i = 0; i < helpers; ++i) helping.push_back(std::async(std::launch::async, expandNext));
  expandNext();
  for (auto& helper : helping) helper.get();
  for (auto& subtree : subtrees) {
    target.insert(target.end(), std::make_move_iterator(subtree.files.begin()),
                  std::make_move_iterator(subtree.files.end()));
    if (unreadable) unreadable->insert(unreadable->end(), subtree.unreadable.begin(), subtree.unreadable.end());
  }
}

}  // namespace

std::int64_t ExpandMask(const std::string& Mask, std::vector<std::string>& Target,
                        std::vector<TUnreadableFolder>* Unreadable) {
  // "." and ".." of the mask never reach a stored name, nor name a file twice.
  const std::string folderPart = platform::NormalisePath(platform::FolderPart(Mask));
  const std::string namePart = platform::FileNamePart(Mask);
  if (namePart.empty()) return 0;
  const auto marker = folderPart.find('*');
  const std::string baseFolder =
      platform::WithTrailingSlash(marker == std::string::npos ? folderPart : folderPart.substr(0, marker));
  if (marker != std::string::npos) return ExpandFolderTree(baseFolder, namePart, Target, Unreadable, true);
  const platform::FolderListing listing = ReadSourceFolder(baseFolder, Unreadable);
  if (listing.error != 0) return 0;
  const std::int64_t found = AppendMatchingFiles(baseFolder, listing.entries, namePart, Target);
  // A file the user named without a wildcard is expected to be there: handed
  // on, the engine reports it as not found instead of it vanishing unnoticed.
  if (found == 0 && IsLiteralName(namePart) && !HasEntryNamed(listing.entries, namePart)) {
    Target.push_back(baseFolder + namePart);
  }
  return found;
}

void SplitMasks(std::vector<std::string>& Target, const std::string& Text) {
  Target.clear();
  std::string::size_type start = 0;
  for (auto separator = Text.find(';'); separator != std::string::npos;
       separator = Text.find(';', start)) {
    Target.push_back(Text.substr(start, separator - start));
    start = separator + 1;
  }
  if (start < Text.size()) Target.push_back(Text.substr(start));
}
