#pragma once

#include <optional>
#include <string>

#include "offsite/OffsiteStore.h"

namespace offsite {

// A folder (another disk, a mounted share) written with the system's own
// calls. A copy counts only once it is on the disk: its data is synced before
// the rename and the folder after it, so a power cut cannot leave the record
// saying copied over a file that was lost.
class TFolderStore final : public TOffsiteStore {
 public:
  TFolderStore(TDestination destination, TCancelCheck cancel);

  std::optional<TFailure> Probe() override;
  std::optional<TFailure> CopyFile(const std::string& localPath, const std::string& name,
                                   const TByteProgress& progress = {}) override;
  std::optional<std::string> ReadSmallFile(const std::string& name, TFailure& failure) override;
  std::optional<TFailure> WriteSmallFile(const std::string& name, const std::string& text) override;
  std::optional<TFailure> DeleteFile(const std::string& name) override;

 private:
  std::string PathOf(const std::string& name) const;
  TFailure FailureOf(int error) const;
  std::optional<TFailure> FolderMissing() const;

  TDestination destination_;
  TCancelCheck cancel_;
};

}  // namespace offsite
