#pragma once

#include <sys/types.h>

#include <string>

#include "restore/ArchiveEngine.h"
#include "restore/DestinationFolder.h"
#include "restore/SpaceBudget.h"

// How a restored item takes its name in its folder.
enum class TPlacement {
  New,       // only while the name is free
  Replace,   // over the file of that name
  KeepBoth,  // the first free "name (n).ext" when the name is taken
};

// One file or link on its way into the destination: written under a
// temporary name in its own folder, and given its name only once it is
// complete and its data passed the check, so a failed or stopped item leaves
// nothing under its name. Its output may be used from any one thread.
class TRestoredItem final : public IItemOutput {
 public:
  // relative: the item's safe path below the destination; folder: its
  // folder; space: what its bytes may take of the free space.
  TRestoredItem(TDestinationFolder::TFolder folder, std::string relative, TItemKind kind,
                TSpaceBudget::TReservation space = {});
  ~TRestoredItem() override;
  TRestoredItem(const TRestoredItem&) = delete;
  TRestoredItem& operator=(const TRestoredItem&) = delete;

  // Makes the temporary file of a file item; false with Error() set.
  bool Start();
  bool Write(const char* data, std::size_t size) override;
  // Gives the item the archive's mode (without set-id bits; a file without
  // one gets the user's default) and time, then its name as placement says.
  // False with Error() set; nothing is left under a temporary name then.
  bool Finish(const TArchiveItem& item, TPlacement placement);
  // Removes what was written.
  void Discard();

  const std::string& Error() const { return error_; }
  // The name it got in its folder: its own, or "name (n).ext".
  const std::string& PlacedName() const { return placedName_; }

 private:
  bool Fail(const std::string& what, int error);
  bool MakeLink(const TArchiveItem& item);
  bool Place(TPlacement placement);

  TDestinationFolder::TFolder folder_;
  std::string relative_;
  std::string name_;
  TItemKind kind_;
  TSpaceBudget::TReservation space_;
  TFileDescriptor file_;
  std::string temporary_;  // in the folder; empty when there is none
  std::string linkTarget_;
  std::string placedName_;
  std::string error_;
};
