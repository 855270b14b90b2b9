#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/ArchiverSettings.h"
#include "runs/SourceSelection.h"

// How the collection shows its progress: the bar runs over the source lines,
// the count of files gathered so far goes into the status text. A source
// folder it cannot read is reported as it is met.
struct TCollectionProgress {
  std::function<void(int Position, int Maximum)> SetProgress;
  std::function<void(std::int64_t Collected)> ShowCount;
  std::function<void()> ProcessMessages;
  std::function<void(const TUnreadableFolder& Folder)> ReportUnreadableFolder;
};

// The ZIP writer's lists: every expanded source line in order, duplicates
// kept (the writer keeps the first); the writer applies the exclusion masks
// itself (and the no-compression masks, which the run gives it before the
// fetch). The fetched files are not copied in: the
// writer reads them from the fetch's own list after these. A fetched copy is
// matched against the exclusions by its remote path: the folder it waits in
// is none the user wrote a mask for.
struct TZipFileLists {
  std::vector<std::string> FilesList;
  std::vector<std::string> ExcludeList;
  std::unordered_map<std::string, std::string> ExclusionNames;
};
TZipFileLists CollectForZip(const SourceList& sources,
                            const std::optional<std::vector<std::string>>& fetchedFiles,
                            const ArchiverSettings& settings, const TCollectionProgress& progress);

// The 7-Zip list: every path once (exactly: letter case counts), sorted
// without regard to letter case,
// local paths that match an exclusion mask left out; fetched files are added
// unfiltered.
// Neither list holds what the archive store keeps in the archive folder
// (TArchiveStoreFiles); the fetched copies come in through fetchedFiles once.
std::vector<std::string> CollectForSevenZip(const SourceList& sources,
                                            const std::optional<std::vector<std::string>>& fetchedFiles,
                                            const ArchiverSettings& settings,
                                            const TCollectionProgress& progress);
