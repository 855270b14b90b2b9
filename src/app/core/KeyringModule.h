#pragma once

#include <string>

#include "config/Keyring.h"

// The one entry of the keyring module: Keyring.h's calls as the module makes
// them, with QtKeychain and its D-Bus libraries.
struct TKeyringCalls {
  TKeyringRead (*Read)(const std::string& key);
  TKeyringStatus (*Write)(const std::string& key, const std::string& secret, std::string& problem);
  TKeyringStatus (*Delete)(const std::string& key, std::string& problem);
};

inline constexpr char kKeyringModuleName[] = "nolt2-keyring.so";
inline constexpr char kKeyringEntry[] = "NoltKeyringCalls";
using TKeyringCallsEntry = const TKeyringCalls* (*)();
