#pragma once

#include <memory>
#include <vector>

#include "restore/DestinationFolder.h"
#include "restore/ReadingRun.h"
#include "restore/RestorePlan.h"
#include "restore/RestoredItem.h"

// Puts each planned file or link into the destination as its data comes,
// under a temporary name until the engine's check has passed.
class TExtractReceiver final : public TReceiverBase {
 public:
  TExtractReceiver(const std::vector<TArchiveItem>& items, const std::vector<TPlannedItem>& planned,
                   TDestinationFolder& destination);

  IItemOutput* Begin(std::size_t position) override;
  void End(std::size_t position, const TItemVerdict& verdict) override;

 private:
  const std::vector<TArchiveItem>& items_;
  const std::vector<TPlannedItem>& planned_;
  TDestinationFolder& destination_;
  // One per planned item, alive from Begin to End; each is touched by one
  // thread at a time, so the vector itself needs no lock.
  std::vector<std::unique_ptr<TRestoredItem>> restoring_;
  std::vector<std::string> refusals_;
};
