#include "runs/SpaceNeeds.h"

#include <algorithm>
#include <cmath>

#include "platform/FileFacts.h"

namespace {

constexpr std::int64_t kMegabyte = 1048576;

std::int64_t WithGrowth(std::int64_t bytes, const ArchiverSettings& settings) {
  const std::int64_t value = settings.GrowthValue;
  switch (settings.GrowthUnit) {
    case kGrowthBytes:
      return bytes + value;
    case kGrowthKB:
      return bytes + value * 1024;
    case kGrowthMB:
      return bytes + value * kMegabyte;
    default:  // percent, and any unit the settings do not know
      return static_cast<std::int64_t>(
          std::nearbyint(static_cast<double>(bytes) * (static_cast<double>(value) / 100.0 + 1.0)));
  }
}

// The newest archive whose run reached its end.
std::optional<std::size_t> NewestGoodArchiveIndex(const std::vector<TCatalogueEntry>& entries) {
  for (std::size_t i = entries.size(); i-- > 0;) {
    if (entries[i].Item.IsGood()) return i;
  }
  return std::nullopt;
}

// The largest of the newest archives, and of what the runs among them that
// made no archive found they needed; the sources as they are now are asked
// only when such a need is the larger.
std::int64_t EstimateFromNewest(const TFolderSnapshot& folder, const std::vector<TCatalogueEntry>& entries,
                                const SourceBytesQuery& sourceBytes) {
  std::int64_t largestArchive = 0;
  std::int64_t largestNeed = 0;
  for (std::size_t i = entries.size() - std::min<std::size_t>(entries.size(), 3); i < entries.size(); ++i) {
    const tNoltItem& item = entries[i].Item;
    largestArchive = std::max(largestArchive, ArchiveSize(folder, item.FileName));
    if (item.IsLogOnly) largestNeed = std::max(largestNeed, item.NeededBytes);
  }
  if (largestNeed > largestArchive && sourceBytes) largestNeed = std::min(largestNeed, sourceBytes());
  return std::max(largestArchive, largestNeed);
}

}  // namespace

TSpaceNeeds ComputeSpaceNeeds(const TCatalogue& catalogue, const ArchiverSettings& settings,
                              const FreeBytesQuery& freeBytes, const SourceBytesQuery& sourceBytes) {
  TSpaceNeeds needs;
  needs.FreeBytes = freeBytes(settings.ArchiveFolder);
  const TFolderSnapshot folder(settings.ArchiveFolder);
  const auto& entries = catalogue.Entries();
  needs.NeededBytes = WithGrowth(EstimateFromNewest(folder, entries, sourceBytes), settings);
  if (!needs.FreeBytes) return needs;

  std::int64_t available = *needs.FreeBytes;
  if (settings.SpaceAllowanceMB != 0) {
    available = std::min(settings.SpaceAllowanceMB * kMegabyte - catalogue.TotalArchiveBytes(), available);
  }
  // The deletions happen before the new archive is made: were the newest
  // good archive among them, a run that then fails would leave no backup at
  // all. A partial or unfinished one is no backup to keep it for.
  const auto newestGood = NewestGoodArchiveIndex(entries);
  std::int64_t freed = 0;
  for (std::size_t i = 0; i < entries.size() && needs.NeededBytes > available; ++i) {
    if (i == newestGood) continue;
    needs.ToDelete.push_back(entries[i].Item.FileName);
    const std::int64_t bytes = ArchiveSize(folder, entries[i].Item.FileName);
    available += bytes;
    freed += bytes;
  }
  needs.Sufficient = needs.NeededBytes < available;
  const bool diskCanTakeIt = needs.NeededBytes < *needs.FreeBytes + freed;
  needs.AllowanceIsTheLimit = !needs.Sufficient && diskCanTakeIt;
  if (!diskCanTakeIt) needs.ToDelete.clear();
  return needs;
}

bool TSpaceCheck::IsDue(bool force, TDateTime now) const {
  constexpr TDateTime kOneMinute = 60 * platform::kOneSecond;
  return force || !lastCheck_ || last_.FreeBytes.value_or(0) == 0 || now - *lastCheck_ > kOneMinute;
}

void TSpaceCheck::Record(TSpaceNeeds needs, TDateTime now) {
  last_ = std::move(needs);
  lastCheck_ = now;
}

TSpaceFigures DescribeSpace(const TSpaceNeeds& needs, const ArchiverSettings& settings,
                            const ILocaleFormat& locale, const TMessageTable& infoText,
                            const TMessageTable& runText) {
  TSpaceFigures figures;
  figures.FreeUnknown = !needs.FreeBytes.has_value();
  figures.Free = needs.FreeBytes ? FormatMegabytes(locale, *needs.FreeBytes) + " MB" : runText[rtFreeSpaceUnknown];
  figures.Granted = settings.SpaceAllowanceMB == 0
                        ? infoText[itAllSpace]
                        : FormatWholeMegabytes(locale, settings.SpaceAllowanceMB) + " MB";
  figures.Needed = FormatMegabytes(locale, needs.NeededBytes) + " MB";
  return figures;
}

TDeletionNotice DescribeDeletions(const TSpaceNeeds& needs, const TMessageTable& infoText,
                                  const TMessageTable& runText) {
  TDeletionNotice notice;
  if (needs.ToDelete.size() == 1) notice.Heading = infoText[itWillBeDeletedOne];
  if (needs.ToDelete.size() > 1) notice.Heading = infoText[itWillBeDeletedMany];
  for (const auto& path : needs.ToDelete) notice.Text += platform::FileNamePart(path) + " ";
  // Without a free-space figure nothing is known to be missing.
  if (needs.FreeBytes && !needs.Sufficient) {
    // The user must know which figure to change.
    notice.Text = needs.AllowanceIsTheLimit ? runText[rtAllowanceTooSmall] : infoText[itNotEnoughSpace];
  }
  notice.Visible = !notice.Text.empty();
  return notice;
}
