#pragma once

#include <array>
#include <chrono>
#include <string>

#include "platform/RegFile.h"

// Where the update check asks and whom it trusts, kept in the per-user store
// beside the update window's stored choices.
namespace update {

inline constexpr const char* kUpdateSection = "WebUpdateForm";

struct TUpdateSettings {
  // Base addresses, asked in this order; the product key is appended.
  std::array<std::string, 3> Servers;
  // Base64 of the raw 32-byte Ed25519 key that signs release statements.
  std::string PublicKey;
  // How long after the start the automatic check runs.
  std::chrono::seconds CheckDelay{30};
};

// The product's own servers and release key, compiled in.
TUpdateSettings DefaultUpdateSettings();
// "Server1".."Server3", "PublicKey" and "CheckDelay" (seconds), each falling
// back to its default.
TUpdateSettings ReadUpdateSettings(const platform::TMyRegFile& store);

}  // namespace update
