/*
 * Begin opens the planned item's parent folder, making it if needed, reserves space for a file and
 * starts a TRestoredItem, whose output takes the engine's bytes. End turns the engine's verdict
 * into a report and puts the item in its place only when everything passed. When Begin fails, the
 * reason goes into refusals_ and Begin returns null, so the engine only checks the data and End
 * reports the refusal.
 */
#include "restore/ExtractReceiver.h"

#include "restore/ItemPaths.h"

TExtractReceiver::TExtractReceiver(const std::vector<TArchiveItem>& items, const std::vector<TPlannedItem>& planned,
                                   TDestinationFolder& destination)
    : items_(items), planned_(planned), destination_(destination), restoring_(planned.size()),
      refusals_(planned.size()), restored_(planned.size(), 0) {}

IItemOutput* TExtractReceiver::Begin(std::size_t position) {
  const TPlannedItem& planned = planned_[position];
  std::string error;
  const auto folder = destination_.OpenFolder(ParentOf(planned.Path), true, error);
  if (!folder) {
    refusals_[position] = error;
    return nullptr;
  }
  const TArchiveItem& archived = items_[planned.Index];
  TSpaceBudget::TReservation space;
  if (archived.Kind == TItemKind::File) {
    // Only files reserve space; folders and links start with an empty reservation.
    auto reserved = space_.Reserve(folder->Get(), archived.Size, error);
    if (!reserved) {
      refusals_[position] = error;
      return nullptr;
    }
    space = std::move(*reserved);
  }
  auto item = std::make_unique<TRestoredItem>(folder, planned.Path, archived.Kind, std::move(space));
  if (!item->Start()) {
    refusals_[position] = item->Error();
    return nullptr;
  }
  restoring_[position] = std::move(item);
  return restoring_[position].get();
}

void TExtractReceiver::End(std::size_t position, const TItemVerdict& verdict) {
  const TPlannedItem& planned = planned_[position];
  const TArchiveItem& item = items_[planned.Index];
  // Taken out of restoring_ here, so the item is destroyed when End returns, whatever the outcome.
  std::unique_ptr<TRestoredItem> restored = std::move(restoring_[position]);
  if (verdict.Stopped) return;  // its temporary file goes with it
  TItemReport report{item.DisplayName(), planned.Path, TItemOutcome::Failed, {}};
  // Reasons rank as Begin's refusal, then the engine's fault, then the item's own error, then "it
  // was not read" when no item was made.
  if (!refusals_[position].empty()) {
    report.Reason = refusals_[position];
  } else if (!verdict.Passed) {
    // The engine's fault first: a failed write after damaged data is its result.
    report.Reason = !verdict.Fault.empty() ? verdict.Fault : restored ? restored->Error() : "it was not read";
  } else if (!restored->Finish(item, planned.Placement)) {
    report.Reason = restored->Error();
  } else {
    report.Outcome = TItemOutcome::Restored;
    restored_[position] = 1;
    const std::string parent = ParentOf(planned.Path);
    // The report's path is rebuilt from the planned parent and the name the item was finally
    // placed under.
    report.Path = parent.empty() ? restored->PlacedName() : parent + "/" + restored->PlacedName();
  }
  Leave(std::move(report));
}
