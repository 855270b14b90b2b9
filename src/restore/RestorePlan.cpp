/*
 * Plans an extraction before anything is written. TPlanner checks each item's path, looks at what
 * the destination holds there, and files the item into Folders, Items or HeldBack, sending every
 * refusal or skip through the report callback. taken_ maps each planned path to whether it is a
 * folder and, for files, its slot in plan_.Items, so a later entry of the same name or a path
 * below an archive file is caught. Questions about existing files go to question_, and an answer
 * given for all is reused. PlanRestore adds the selection in order, stops at a Stop answer, and
 * processes messages every 256 items.
 */
#include "restore/RestorePlan.h"

#include <optional>
#include <unordered_map>

#include "platform/TextCodec.h"
#include "restore/ItemPaths.h"

namespace {

// i % 256 == 255 calls processMessages after the 256th, 512th, ... item.
constexpr std::size_t kItemsBetweenMessages = 256;

class TPlanner {
 public:
  TPlanner(const std::vector<TArchiveItem>& items, const TDestinationFolder& destination,
           const TOverwriteQuestion& question, const std::function<void(const TItemReport&)>& report)
      : items_(items), destination_(destination), question_(question), report_(report) {}

  void Add(std::size_t index);
  TRestorePlan Take();
  bool Stopped() const { return plan_.Stopped; }

 private:
  struct TTaken {
    bool folder = false;
    // Unused for folders, which are stored with 0.
    std::size_t position = 0;  // in plan_.Items for a file or link
  };

  void Report(const TArchiveItem& item, const std::string& path, TItemOutcome outcome, std::string reason) {
    report_({item.DisplayName(), path, outcome, std::move(reason)});
  }
  // The nearest folder above path that an item of the archive takes as a file.
  std::optional<std::string> FileAbove(const std::string& path) const;
  void AddFolder(std::size_t index, const std::string& path, const TDestinationFolder::TProbe& probe);
  void AddFile(std::size_t index, const std::string& path, const TDestinationFolder::TProbe& probe);
  std::optional<TPlacement> PlacementOverExisting(const TArchiveItem& item, const std::string& path);

  const std::vector<TArchiveItem>& items_;
  const TDestinationFolder& destination_;
  const TOverwriteQuestion& question_;
  const std::function<void(const TItemReport&)>& report_;
  std::unordered_map<std::string, TTaken> taken_;
  std::optional<TOverwriteChoice> forAll_;
  TRestorePlan plan_;
};

std::optional<std::string> TPlanner::FileAbove(const std::string& path) const {
  // Walks upward through ParentOf until it yields an empty name, checking only paths planned so
  // far.
  for (std::string folder = ParentOf(path); !folder.empty(); folder = ParentOf(folder)) {
    const auto found = taken_.find(folder);
    if (found != taken_.end() && !found->second.folder) return folder;
  }
  return std::nullopt;
}

void TPlanner::Add(std::size_t index) {
  const TArchiveItem& item = items_.at(index);
  const TSafePath safe = SafeRelativePath(item.Name);
  // A folder "./" is the chosen folder itself.
  if (item.Kind == TItemKind::Folder && safe.NamesNothing) return;
  // An empty path means SafeRelativePath refused the name; its Refusal is the reason.
  if (safe.Path.empty()) return Report(item, {}, TItemOutcome::Failed, safe.Refusal);
  const std::string& path = safe.Path;
  // Checked before probing the destination, so a conflict inside the archive wins over one on
  // disk.
  if (const auto file = FileAbove(path)) {
    return Report(item, path, TItemOutcome::Failed, "the archive's own file " + *file + " stands where a folder must be");
  }
  const TDestinationFolder::TProbe probe = destination_.Probe(path);
  // Blocked fails a folder or a file alike.
  if (probe.State == TDestinationFolder::TState::Blocked) return Report(item, path, TItemOutcome::Failed, probe.Reason);
  if (item.Kind == TItemKind::Folder) {
    AddFolder(index, path, probe);
  } else {
    AddFile(index, path, probe);
  }
}

void TPlanner::AddFolder(std::size_t index, const std::string& path, const TDestinationFolder::TProbe& probe) {
  const TArchiveItem& item = items_[index];
  const auto taken = taken_.find(path);
  // A folder named like an earlier file fails; a repeated folder is merged silently, since only a
  // new path is added.
  if (taken != taken_.end() && !taken->second.folder) {
    return Report(item, path, TItemOutcome::Failed, "a file of the archive has the same name");
  }
  // An existing folder or a missing one is accepted; a file or anything else is refused.
  if (probe.State == TDestinationFolder::TState::File || probe.State == TDestinationFolder::TState::Other) {
    return Report(item, path, TItemOutcome::Failed, "a file of that name stands where the folder must be");
  }
  if (taken == taken_.end()) {
    taken_[path] = {true, 0};
    plan_.Folders.push_back({index, path, TPlacement::New});
  }
}

void TPlanner::AddFile(std::size_t index, const std::string& path, const TDestinationFolder::TProbe& probe) {
  const TArchiveItem& item = items_[index];
  TPlacement placement = TPlacement::New;
  if (const auto taken = taken_.find(path); taken != taken_.end()) {
    if (taken->second.folder) return Report(item, path, TItemOutcome::Failed, "a folder of the archive has the same name");
    // Two entries of one name: the later one is what the archive holds
    // last, but only if it can be restored.
    TPlannedItem& earlier = plan_.Items[taken->second.position];
    // Example: "x" first sits at Items[2] with Replace. A second "x" moves it to HeldBack[0], and
    // Items[2] becomes the new entry with Replace and Earlier 0. A third "x" moves the second,
    // whose Earlier is 0, to HeldBack[1] and points Items[2] at 1. No new question is asked.
    plan_.HeldBack.push_back(std::move(earlier));
    earlier = {index, path, plan_.HeldBack.back().Placement, plan_.HeldBack.size() - 1};
    return;
  }
  if (probe.State == TDestinationFolder::TState::Folder) {
    return Report(item, path, TItemOutcome::Failed, "a folder of that name is in the way");
  }
  // Any other existing thing asks what to do; Blocked has already returned.
  if (probe.State != TDestinationFolder::TState::Missing) {
    const auto chosen = PlacementOverExisting(item, path);
    if (!chosen) return;
    placement = *chosen;
  }
  // The slot is recorded before the push, so it is the new entry's index.
  taken_[path] = {false, plan_.Items.size()};
  plan_.Items.push_back({index, path, placement});
}

std::optional<TPlacement> TPlanner::PlacementOverExisting(const TArchiveItem& item, const std::string& path) {
  TOverwriteChoice choice;
  // An answer given for all is reused without asking; with no question at all, choice keeps its
  // default-constructed answer.
  if (forAll_) {
    choice = *forAll_;
  } else if (question_) {
    choice = question_(platform::ArchiveNameToUtf8(path));
    if (choice.ForAll) forAll_ = choice;
  }
  switch (choice.Answer) {
    case TOverwriteAnswer::Replace:
      return TPlacement::Replace;
    case TOverwriteAnswer::KeepBoth:
      return TPlacement::KeepBoth;
    case TOverwriteAnswer::Stop:
      // Sets plan_.Stopped, which ends PlanRestore's loop; this item gets no report.
      plan_.Stopped = true;
      return std::nullopt;
    case TOverwriteAnswer::Skip:
      break;
  }
  // Skip reaches here.
  Report(item, path, TItemOutcome::Skipped, "a file of that name is there and was kept");
  return std::nullopt;
}

TRestorePlan TPlanner::Take() { return std::move(plan_); }

}  // namespace

TRestorePlan PlanRestore(const std::vector<TArchiveItem>& items, const std::vector<std::size_t>& selection,
                         const TDestinationFolder& destination, const TOverwriteQuestion& question,
                         const std::function<void(const TItemReport&)>& report,
                         const std::function<void()>& processMessages) {
  TPlanner planner(items, destination, question, report);
  // Order matters: of two entries with one name, the later in the selection is the one restored
  // first.
  for (std::size_t i = 0; i < selection.size() && !planner.Stopped(); ++i) {
    planner.Add(selection[i]);
    if (processMessages && i % kItemsBetweenMessages == kItemsBetweenMessages - 1) processMessages();
  }
  return planner.Take();
}
