/*
 * Totals the sizes of the paths a 7z run's collection yields, using that collection with its
 * progress and error reports silenced.
 */
#include "runs/SourceBytes.h"

#include "platform/FileFacts.h"
#include "runs/FileCollection.h"

std::int64_t MeasureSourceBytes(const SourceList& sources, const std::optional<std::vector<std::string>>& fetchedFiles,
                                const ArchiverSettings& settings) {
  // The run's own collection reports what it cannot read; this one is silent.
  const TCollectionProgress silent{[](int, int) {}, [](std::int64_t) {}, [] {}, [](const TUnreadableFolder&) {}};
  std::int64_t bytes = 0;
  for (const auto& path : CollectForSevenZip(sources, fetchedFiles, settings, silent)) {
    const auto facts = platform::GetFileFacts(path);
    // Paths that are missing or are not regular files add nothing.
    if (facts && facts->isRegularFile) bytes += static_cast<std::int64_t>(facts->size);
  }
  return bytes;
}
