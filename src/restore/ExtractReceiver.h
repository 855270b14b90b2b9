#pragma once

#include <memory>
#include <vector>

#include "restore/DestinationFolder.h"
#include "restore/ReadingRun.h"
#include "restore/RestorePlan.h"
#include "restore/RestoredItem.h"
#include "restore/SpaceBudget.h"

// Puts each planned file or link into the destination as its data comes,
// under a temporary name until the engine's check has passed.
class TExtractReceiver final : public TReceiverBase {
 public:
  TExtractReceiver(const std::vector<TArchiveItem>& items, const std::vector<TPlannedItem>& planned,
                   TDestinationFolder& destination);

  IItemOutput* Begin(std::size_t position) override;
  void End(std::size_t position, const TItemVerdict& verdict) override;
  // Whether the item at the position took its place; once the reading is done.
  bool Restored(std::size_t position) const { return restored_[position] != 0; }

 private:
  const std::vector<TArchiveItem>& items_;
  const std::vector<TPlannedItem>& planned_;
  TDestinationFolder& destination_;
  // One per planned item, alive from Begin to End; each is touched by one
  // thread at a time, so the vector itself needs no lock.
  std::vector<std::unique_ptr<TRestoredItem>> restoring_;
  std::vector<std::string> refusals_;
  std::vector<char> restored_;  // per planned item, set by its End
  TSpaceBudget space_;
};
