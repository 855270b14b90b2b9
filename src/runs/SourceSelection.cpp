#include "runs/SourceSelection.h"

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

}  // namespace

std::int64_t ExpandMask(const std::string& Mask, std::vector<std::string>& Target) {
  const std::string folderPart = platform::FolderPart(Mask);
  const std::string namePart = platform::FileNamePart(Mask);
  const auto star = folderPart.find('*');
  const std::string baseFolder =
      platform::WithTrailingSlash(star == std::string::npos ? folderPart : folderPart.substr(0, star));

  // One listing serves both the sub-folders and the files of this folder.
  const auto entries = platform::ListFolder(baseFolder);
  if (star != std::string::npos) {
    for (const auto& entry : entries) {
      if (IsEnteredBySubFolderMarker(entry)) {
        ExpandMask(baseFolder + entry.name + "/*/" + namePart, Target);
      }
    }
  }
  std::int64_t found = 0;
  if (namePart.empty()) return found;
  const bool matchesEveryName = namePart == "*" || namePart == "*.*";
  for (const auto& entry : entries) {
    if (IsListedAsFile(entry) &&
        (matchesEveryName || platform::MatchesFileSearchPattern(entry.name, namePart))) {
      Target.push_back(baseFolder + entry.name);
      ++found;
    }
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
