#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "offsite/OffsiteDestination.h"
#include "offsite/OffsiteFailure.h"
#include "offsite/RcloneProcess.h"

namespace offsite {

// The destination as rclone reaches it. Every call has a time limit and
// reads rclone's output bounded; the cancel check ends a call at once.
class TOffsiteStore {
 public:
  TOffsiteStore(TDestination destination, TCancelCheck cancel)
      : destination_(std::move(destination)), cancel_(std::move(cancel)) {}

  const TDestination& Destination() const { return destination_; }

  // Lists the destination within a short time: what the settings' Test does
  // and every copy begins with. A folder must exist (an unmounted disk is not
  // filled in its place).
  std::optional<TFailure> Probe() const;

  // Copies a local file there under the name: uploaded under a temporary
  // name, which is checked (size, and a hash the destination offers, else
  // the copy read back) and only then renamed.
  std::optional<TFailure> CopyFile(const std::string& localPath, const std::string& name) const;

  // A small text file of the destination; empty text when it is not there.
  std::optional<std::string> ReadSmallFile(const std::string& name, TFailure& failure) const;
  // Replaces a small text file as CopyFile does, without the hash check.
  std::optional<TFailure> WriteSmallFile(const std::string& name, const std::string& text) const;
  // A file already gone counts as deleted.
  std::optional<TFailure> DeleteFile(const std::string& name) const;

  // The temporary name a copy travels under.
  static std::string TemporaryName(const std::string& name);

 private:
  TProcessResult Run(std::vector<std::string> arguments, const TProcessLimits& limits) const;
  TFailure FailureOf(const TProcessResult& result) const;
  std::optional<TFailure> Verify(const std::string& localPath, const std::string& remoteName,
                                 std::int64_t size) const;
  std::optional<TFailure> Move(const std::string& from, const std::string& to) const;

  TDestination destination_;
  TCancelCheck cancel_;
};

}  // namespace offsite
