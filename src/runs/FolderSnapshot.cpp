/*
 * Lists one folder once, keeping regular files that are not links, each with a case-folded name.
 * It answers case-insensitive lookups by binary search over that list. Both lookups rely on files_
 * being ordered by FoldedName, which the constructor takes from the listing's order without
 * sorting it itself.
 */
#include "runs/FolderSnapshot.h"

#include <algorithm>
#include <utility>

#include "platform/CaseInsensitive.h"
#include "platform/FileFacts.h"
#include "platform/FileSearch.h"

namespace {

// Comparator for lower_bound, with a stored file on the left and the folded key on the right.
bool FoldedLess(const TFolderSnapshot::File& file, const std::u32string& folded) {
  return file.FoldedName < folded;
}

}  // namespace

TFolderSnapshot::TFolderSnapshot(std::string folder) : folder_(std::move(folder)) {
  for (auto& entry : platform::ListFolder(folder_)) {
    if (entry.kind != platform::EntryKind::File) continue;
    const auto facts = platform::GetFileFacts(folder_ + entry.name);
    // What a link leads to is no file of this folder's.
    if (!facts || facts->isLink) continue;
    File file;
    file.FoldedName = platform::FoldCase(entry.name);
    file.Size = static_cast<std::int64_t>(facts->size);
    file.Name = std::move(entry.name);
    files_.push_back(std::move(file));
  }
}

std::optional<std::string> TFolderSnapshot::FindIgnoringCase(const std::string& name) const {
  const std::u32string folded = platform::FoldCase(name);
  const auto found = std::lower_bound(files_.begin(), files_.end(), folded, FoldedLess);
  // lower_bound gives the first name not below the key, so equality must still be checked.
  if (found == files_.end() || found->FoldedName != folded) return std::nullopt;
  return found->Name;
}

std::vector<const TFolderSnapshot::File*> TFolderSnapshot::FilesWithBaseName(
    const std::string& baseName) const {
  std::vector<const File*> matches;
  const std::u32string base = platform::FoldCase(baseName);
  auto at = std::lower_bound(files_.begin(), files_.end(), base, FoldedLess);
  // The exact base name comes first: "data01" finds "Data01".
  if (at != files_.end() && at->FoldedName == base) matches.push_back(&*at);
  const std::u32string withDot = base + U'.';
  // Names that start with base plus a dot form one contiguous run in sorted order, beginning at or
  // after the exact match. "data01.zip" and "data01.log" are included; "data012.zip" is not.
  for (at = std::lower_bound(at, files_.end(), withDot, FoldedLess);
       at != files_.end() && at->FoldedName.starts_with(withDot); ++at) {
    matches.push_back(&*at);
  }
  return matches;
}

std::string BaseNameOf(const std::string& path) {
  const std::string name = platform::FileNamePart(path);
  // Cuts as many characters as the extension part has from the file name, so "Data01.zip" gives
  // "Data01".
  return name.substr(0, name.size() - platform::ExtensionOf(name).size());
}
