#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "restore/ArchiveItem.h"
#include "restore/DestinationFolder.h"
#include "restore/RestoreReport.h"
#include "restore/RestoredItem.h"

// An item that will be restored, and where.
struct TPlannedItem {
  static constexpr std::size_t kNoEarlier = std::numeric_limits<std::size_t>::max();

  std::size_t Index = 0;  // in the engine's items
  std::string Path;       // safe, relative to the chosen folder
  TPlacement Placement = TPlacement::New;
  // The earlier entry of the same name, in TRestorePlan::HeldBack: it is
  // restored only when this one cannot be.
  std::size_t Earlier = kNoEarlier;
};

struct TRestorePlan {
  std::vector<TPlannedItem> Folders;   // made before the data, in archive order
  std::vector<TPlannedItem> Items;     // files and links, whose data is read
  std::vector<TPlannedItem> HeldBack;  // earlier entries of the names of later ones
  bool Stopped = false;                // the user stopped at a question
};

// Decides, on the caller's thread, where each selected item goes: names that
// would lead out of the folder are refused, and a file that is there already
// is replaced, kept beside or skipped as the question's answers say (skipped
// without a question). Items refused or skipped are reported at once. Of two
// entries with one name the later one is planned and the earlier one held
// back, for when the later one cannot be restored (a link that leads out,
// damaged data).
// processMessages runs every few hundred items.
TRestorePlan PlanRestore(const std::vector<TArchiveItem>& items, const std::vector<std::size_t>& selection,
                         const TDestinationFolder& destination, const TOverwriteQuestion& question,
                         const std::function<void(const TItemReport&)>& report,
                         const std::function<void()>& processMessages);
