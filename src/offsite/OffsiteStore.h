#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "offsite/OffsiteDestination.h"
#include "offsite/OffsiteFailure.h"
#include "offsite/RcloneDaemon.h"

namespace offsite {

// The destination as rclone reaches it, through one rclone for all the
// calls. Every call has a time limit and reads rclone's answer bounded; the
// cancel check ends a call at once.
class TOffsiteStore {
 public:
  TOffsiteStore(TDestination destination, TCancelCheck cancel);

  const TDestination& Destination() const { return destination_; }

  // Lists the destination within a short time: what the settings' Test does.
  // A folder must exist (an unmounted disk is not filled in its place).
  std::optional<TFailure> Probe();

  // Copies a local file there under the name: uploaded under a temporary
  // name, which is checked (size, and a hash the destination offers against
  // the one computed here while it uploads, else the copy read back) and
  // only then renamed.
  std::optional<TFailure> CopyFile(const std::string& localPath, const std::string& name,
                                   const TByteProgress& progress = {});

  // A small text file of the destination; empty text when it is not there.
  std::optional<std::string> ReadSmallFile(const std::string& name, TFailure& failure);
  // Replaces a small text file as CopyFile does, without the hash check.
  std::optional<TFailure> WriteSmallFile(const std::string& name, const std::string& text);
  // A file already gone counts as deleted.
  std::optional<TFailure> DeleteFile(const std::string& name);

  // The temporary name a copy travels under.
  static std::string TemporaryName(const std::string& name);

 private:
  TFailure FailureOf(const TRcloneReply& reply) const;
  // Reaches the destination once and learns which hash it offers.
  std::optional<TFailure> Open();
  std::optional<TFailure> Upload(const std::string& localPath, const std::string& remoteName, std::int64_t size,
                                 const TByteProgress& progress);
  // The destination's digest of its file, by the hash chosen at Open.
  std::optional<std::string> RemoteDigest(const std::string& remoteName, std::int64_t size, TFailure& failure);
  std::optional<TFailure> Move(const std::string& from, const std::string& to);

  TDestination destination_;
  TRcloneDaemon rclone_;
  bool opened_ = false;
  // "md5" or "sha256"; empty where the destination offers neither.
  std::string hashName_;
};

}  // namespace offsite
