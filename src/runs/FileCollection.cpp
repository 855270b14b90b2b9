/*
 * Builds the file lists that the two archive writers take from the user's source lines.
 * ExpandSourceLines expands each line in turn and drops the archive store's own files. It hands
 * the rest to a per-line callback while it drives the progress bar. CollectForZip appends
 * everything and leaves exclusion to the writer. CollectForSevenZip filters each path by mask and
 * removes duplicates through a case-folded sorted set.
 */
#include "runs/FileCollection.h"

#include <algorithm>
#include <set>

#include "platform/CaseInsensitive.h"
#include "platform/FileFacts.h"
#include "runs/ArchiveStoreFiles.h"
#include "runs/ArchiverView.h"
#include "runs/PathMask.h"
#include "runs/StagingFolders.h"

namespace {

// Each path once, sorted without regard to letter case. Only the same path
// is a duplicate: a.txt and A.txt are two files on Linux.
class TSortedUniquePaths {
 public:
  // The folded path sorts first and the exact path breaks ties, so a.txt and A.txt stay two
  // adjacent entries while a second a.txt is dropped.
  void Add(const std::string& path) { paths_.emplace(platform::FoldCase(path), path); }
  std::int64_t Count() const { return static_cast<std::int64_t>(paths_.size()); }
  std::vector<std::string> Take() {
    std::vector<std::string> sorted;
    sorted.reserve(paths_.size());
    // Set order is already folded order, so the vector needs no further sort.
    for (const auto& [folded, path] : paths_) sorted.push_back(path);
    return sorted;
  }

 private:
  std::set<std::pair<std::u32string, std::string>> paths_;
};

// Each mask string becomes a TPathMask through the vector's range constructor.
std::vector<TPathMask> ExclusionMasks(const std::string& text) {
  std::vector<std::string> masks;
  SplitMasks(masks, text);
  return {masks.begin(), masks.end()};
}

bool IsExcluded(const std::vector<TPathMask>& masks, const std::string& path) {
  // With no masks, any_of is false, so nothing is excluded.
  return std::any_of(masks.begin(), masks.end(), [&](const TPathMask& mask) { return mask.Matches(path); });
}

// Expands every source line in turn into a scratch list for perLine, without
// the archive store's files, with the progress bar running over the lines.
template <typename PerLine>
void ExpandSourceLines(const SourceList& sources, const ArchiverSettings& settings,
                       const TCollectionProgress& progress, PerLine perLine) {
  const int lineCount = static_cast<int>(sources.size());
  // With zero source lines the loop is skipped and the bar goes straight to its reset.
  progress.SetProgress(0, lineCount);
  TArchiveStoreFiles store(settings.ArchiveFolder);
  std::vector<std::string> scratch;
  std::vector<TUnreadableFolder> unreadable;
  for (int line = 0; line < lineCount; ++line) {
    // The scratch vectors are reused for every line, so clearing them keeps one line's results out
    // of the next.
    scratch.clear();
    unreadable.clear();
    ExpandMask(sources[static_cast<std::size_t>(line)], scratch, &unreadable);
    for (const auto& folder : unreadable) progress.ReportUnreadableFolder(folder);
    // Paths that the archive store holds in the archive folder never reach perLine.
    std::erase_if(scratch, [&store](const std::string& path) { return store.Holds(path); });
    perLine(scratch);
    // After each line the bar shows that line's index out of lineCount.
    progress.SetProgress(line, lineCount);
    // Lets the window handle its messages between lines, since a large folder can take long to
    // expand.
    progress.ProcessMessages();
  }
  // Resets the bar for whatever phase comes next.
  progress.SetProgress(0, kProgressMaximum);
}

// "/srv/data/a.txt" for the copy "<archive folder>/tmp/srv/data/a.txt".
std::unordered_map<std::string, std::string> RemotePathsOf(const std::vector<std::string>& copies,
                                                           const ArchiverSettings& settings) {
  const std::string staging = platform::WithTrailingSlash(settings.ArchiveFolder) + kStagingFolder + "/";
  std::unordered_map<std::string, std::string> remotePaths;
  for (const auto& copy : copies) {
    // With archive folder "/arch", staging is "/arch/tmp/" (10 characters). substr(9) keeps the
    // leading slash, so "/arch/tmp/srv/data/a.txt" maps to "/srv/data/a.txt". Copies outside
    // staging get no entry.
    if (copy.starts_with(staging)) remotePaths.emplace(copy, copy.substr(staging.size() - 1));
  }
  return remotePaths;
}

}  // namespace

TZipFileLists CollectForZip(const SourceList& sources,
                            const std::optional<std::vector<std::string>>& fetchedFiles,
                            const ArchiverSettings& settings, const TCollectionProgress& progress) {
  TZipFileLists lists;
  ExpandSourceLines(sources, settings, progress, [&](const std::vector<std::string>& found) {
    lists.FilesList.insert(lists.FilesList.end(), found.begin(), found.end());
    // The count includes duplicates, because FilesList keeps them.
    progress.ShowCount(static_cast<std::int64_t>(lists.FilesList.size()));
  });
  SplitMasks(lists.ExcludeList, settings.ExcludeMasks);
  // Two more copies of every fetched path, held until the archive is
  // tested: made only for masks to match.
  if (fetchedFiles && !lists.ExcludeList.empty()) lists.ExclusionNames = RemotePathsOf(*fetchedFiles, settings);
  return lists;
}

std::vector<std::string> CollectForSevenZip(const SourceList& sources,
                                            const std::optional<std::vector<std::string>>& fetchedFiles,
                                            const ArchiverSettings& settings,
                                            const TCollectionProgress& progress) {
  TSortedUniquePaths files;
  const auto exclusions = ExclusionMasks(settings.ExcludeMasks);
  ExpandSourceLines(sources, settings, progress, [&](const std::vector<std::string>& found) {
    for (const auto& path : found) {
      if (!IsExcluded(exclusions, path)) files.Add(path);
      // Only added paths count, and a duplicate does not raise Count.
      progress.ShowCount(files.Count());
    }
  });
  if (fetchedFiles) {
    // Fetched paths skip the mask test; one equal to a local path collapses into it.
    for (const auto& path : *fetchedFiles) files.Add(path);
  }
  return files.Take();
}
