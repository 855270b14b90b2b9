#pragma once

#include <memory>
#include <optional>
#include <string>

#include "offsite/OffsiteDestination.h"
#include "offsite/OffsiteFailure.h"
#include "offsite/RcloneDaemon.h"

namespace offsite {

// The destination as the copy sees it. Every operation is bounded in time
// and ends at once when the cancel check says so.
class TOffsiteStore {
 public:
  virtual ~TOffsiteStore() = default;

  // Reaches the destination within a short time: what the settings' Test
  // does. A folder must exist (an unmounted disk is not filled in its place).
  virtual std::optional<TFailure> Probe() = 0;

  // Copies a local file there under the name. It travels under a temporary
  // name, is checked there (size, and a hash of what was read here against
  // the destination's) and only then renamed.
  virtual std::optional<TFailure> CopyFile(const std::string& localPath, const std::string& name,
                                           const TByteProgress& progress = {}) = 0;

  // A small text file of the destination; empty text when it is not there.
  virtual std::optional<std::string> ReadSmallFile(const std::string& name, TFailure& failure) = 0;
  // Replaces a small text file as CopyFile does, without the hash check.
  virtual std::optional<TFailure> WriteSmallFile(const std::string& name, const std::string& text) = 0;
  // A file already gone counts as deleted.
  virtual std::optional<TFailure> DeleteFile(const std::string& name) = 0;

  // The temporary name a copy travels under.
  static std::string TemporaryName(const std::string& name);
};

// A folder is written with the system's own calls; a remote through rclone.
std::unique_ptr<TOffsiteStore> OpenOffsiteStore(const TDestination& destination, TCancelCheck cancel);

}  // namespace offsite
