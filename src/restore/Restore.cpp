/*
 * Implements TRestore over the engine that OpenArchiveEngine returns. Test turns the selection
 * into sorted, unique, non-folder indexes and reads them through a TTestReceiver. Extract first
 * plans everything with PlanRestore, creates the planned folders, then reads files in rounds
 * through a TExtractReceiver, where an earlier entry of a repeated name is read only when the
 * later one failed; folder modes and times are set last. Both report the engine's Damage before
 * and after reading, and the second time only what reading added.
 */
#include "restore/Restore.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <numeric>

#include "platform/DropCachedPages.h"
#include "platform/FileFacts.h"
#include "restore/DestinationFolder.h"
#include "restore/ExtractReceiver.h"
#include "restore/OpenArchive.h"
#include "restore/ReadingRun.h"
#include "restore/RestorePlan.h"

namespace {

// Drops set-user-ID and set-group-ID, keeping the sticky and permission bits: 07777 without 04000
// and 02000 is 01777.
constexpr mode_t kWithoutSetIdBits = 07777 & ~(S_ISUID | S_ISGID);

std::vector<std::size_t> EveryIndex(std::size_t count) {
  // count 3 gives {0, 1, 2}.
  std::vector<std::size_t> indexes(count);
  std::iota(indexes.begin(), indexes.end(), 0);
  return indexes;
}

std::uint64_t TotalSize(const std::vector<TArchiveItem>& items, const std::vector<std::size_t>& indexes) {
  // The total that RunReading turns into a percentage.
  std::uint64_t total = 0;
  for (const std::size_t index : indexes) total += items[index].Size;
  return total;
}

// Modes and times of the folders the archive holds, given once their
// contents are in (a file written into a folder changes its time, and a
// read-only folder takes no files); the deepest first.
void FinishFolders(const std::vector<TArchiveItem>& items, const std::vector<TPlannedItem>& folders,
                   TDestinationFolder& destination) {
  std::vector<const TPlannedItem*> deepestFirst;
  for (const TPlannedItem& folder : folders) deepestFirst.push_back(&folder);
  // Sorting by the number of '/' puts "a/b/c" (2) before "a/b" (1) before "a"; stable, so equal
  // depths keep plan order.
  std::stable_sort(deepestFirst.begin(), deepestFirst.end(), [](const TPlannedItem* a, const TPlannedItem* b) {
    return std::count(a->Path.begin(), a->Path.end(), '/') > std::count(b->Path.begin(), b->Path.end(), '/');
  });
  for (const TPlannedItem* planned : deepestFirst) {
    const TArchiveItem& item = items[planned->Index];
    std::string error;
    // A folder that cannot be opened is left as it is, with no report.
    const auto folder = destination.OpenFolder(planned->Path, false, error);
    if (!folder) continue;
    if (item.Mode) ::fchmod(folder->Get(), *item.Mode & kWithoutSetIdBits);
    if (item.ModifiedUnix) {
      // Access and modification times both get the archive's modified time.
      const timespec time{static_cast<time_t>(*item.ModifiedUnix), static_cast<long>(item.ModifiedNanoseconds)};
      const timespec times[2] = {time, time};
      ::futimens(folder->Get(), times);
    }
  }
}

}  // namespace

TRestore::TRestore(const std::string& archivePath, const std::function<void()>& processMessages,
                   const std::string& password, const ZipAesKeyMemo* knownKeys)
    : archivePath_(archivePath), engine_(OpenArchiveEngine(archivePath, processMessages, password, knownKeys)) {}

TRestore::~TRestore() = default;

std::vector<std::size_t> TRestore::DataItems(const std::vector<std::size_t>& selection) const {
  // Empty selection means every item. Example: {5, 2, 5} becomes {2, 5}, then folders are removed;
  // at() throws for an index beyond the items.
  std::vector<std::size_t> indexes = selection.empty() ? EveryIndex(Items().size()) : selection;
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  std::erase_if(indexes, [this](std::size_t index) { return Items().at(index).Kind == TItemKind::Folder; });
  return indexes;
}

void TRestore::ReportDamage(const TRestoreEvents& events, TRestoreSummary& summary, std::string& reported) const {
  const std::string damage = Damage();
  // No damage, or the same text as last time, reports nothing.
  if (damage.empty() || damage == reported) return;
  // What reading the items found beyond what was known before.
  const bool grown = !reported.empty() && damage.starts_with(reported + "; ");
  const TItemReport report{platform::FileNamePart(archivePath_), {}, TItemOutcome::Failed,
                           "the archive is damaged: " + (grown ? damage.substr(reported.size() + 2) : damage)};
  // Remembered so the next call compares against it.
  reported = damage;
  summary.Count(report);
  if (events.OnItem) events.OnItem(report);
}

TRestoreSummary TRestore::Test(const std::vector<std::size_t>& selection, const TRestoreEvents& events,
                               bool fromDisk) {
  TRestoreSummary summary;
  std::string damage;
  // Damage known from opening is reported before any reading.
  ReportDamage(events, summary, damage);
  if (fromDisk) {
    // Only with fromDisk; otherwise cached pages may serve the read.
    for (const std::string& file : Files()) platform::DropCachedPages(file);
  }
  const std::vector<std::size_t> indexes = DataItems(selection);
  TTestReceiver receiver(Items(), indexes);
  // Threads == 1 selects reading on this thread.
  RunReading(*engine_, indexes, true, Threads == 1, receiver, TotalSize(Items(), indexes), events, summary);
  // Reports only damage that the reading itself added.
  ReportDamage(events, summary, damage);
  return summary;
}

TRestoreSummary TRestore::Extract(const std::vector<std::size_t>& selection, const std::string& destination,
                                  const TRestoreEvents& events) {
  TRestoreSummary summary;
  TDestinationFolder folder(destination);
  std::string damage;
  ReportDamage(events, summary, damage);
  // Same sort and dedupe as DataItems, but folders are kept because the plan creates them.
  std::vector<std::size_t> ordered = selection.empty() ? EveryIndex(Items().size()) : selection;
  std::sort(ordered.begin(), ordered.end());
  ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
  // Counts and forwards a report just as Deliver does for the engine's.
  const auto report = [&](const TItemReport& item) {
    summary.Count(item);
    if (events.OnItem) events.OnItem(item);
  };
  const TRestorePlan plan = PlanRestore(Items(), ordered, folder, events.OnExistingFile, report, events.ProcessMessages);
  summary.Stopped = plan.Stopped;
  // A Stop answered during planning returns before any folder is made or file read, and skips the
  // second damage report and FinishFolders.
  if (plan.Stopped) return summary;
  for (const TPlannedItem& planned : plan.Folders) {
    std::string error;
    // true creates the folder; a failure is reported per folder, and files planned below it are
    // still attempted.
    if (!folder.OpenFolder(planned.Path, true, error)) report({Items()[planned.Index].DisplayName(), planned.Path, TItemOutcome::Failed, error});
  }
  // Entries held back for a later one of their name are read in a next
  // round, when that one could not be restored.
  for (std::vector<TPlannedItem> round = plan.Items; !round.empty() && !summary.Stopped;) {
    std::vector<std::size_t> indexes;
    for (const TPlannedItem& planned : round) indexes.push_back(planned.Index);
    TExtractReceiver receiver(Items(), round, folder);
    RunReading(*engine_, indexes, false, Threads == 1, receiver, TotalSize(Items(), indexes), events, summary);
    // A stop ends the rounds without reporting held-back entries.
    if (summary.Stopped) break;
    std::vector<TPlannedItem> next;
    for (std::size_t position = 0; position < round.size(); ++position) {
      const std::size_t earlier = round[position].Earlier;
      if (earlier == TPlannedItem::kNoEarlier) continue;
      if (!receiver.Restored(position)) {
        // The held-back entry keeps its own Earlier, so its older namesakes follow it to the next
        // round.
        next.push_back(plan.HeldBack[earlier]);
        continue;
      }
      // Every older entry of the name down the chain is reported skipped.
      for (std::size_t skipped = earlier; skipped != TPlannedItem::kNoEarlier; skipped = plan.HeldBack[skipped].Earlier) {
        const TPlannedItem& held = plan.HeldBack[skipped];
        report({Items()[held.Index].DisplayName(), held.Path, TItemOutcome::Skipped,
                "a later entry of the same name was restored instead"});
      }
    }
    round = std::move(next);
  }
  ReportDamage(events, summary, damage);
  // Last, after every round, so no file written afterwards changes a folder's time.
  FinishFolders(Items(), plan.Folders, folder);
  return summary;
}
