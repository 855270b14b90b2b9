#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "offsite/OffsiteStore.h"
#include "offsite/RcloneDaemon.h"

namespace offsite {

// The destination as rclone reaches it, through one rclone for all the
// calls. Every call has a time limit and reads rclone's answer bounded.
class TRcloneStore final : public TOffsiteStore {
 public:
  TRcloneStore(TDestination destination, TCancelCheck cancel);

  std::optional<TFailure> Probe() override;
  std::optional<TFailure> CopyFile(const std::string& localPath, const std::string& name,
                                   const TByteProgress& progress = {}) override;
  std::optional<std::string> ReadSmallFile(const std::string& name, TFailure& failure) override;
  std::optional<TFailure> WriteSmallFile(const std::string& name, const std::string& text) override;
  std::optional<TFailure> DeleteFile(const std::string& name) override;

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
