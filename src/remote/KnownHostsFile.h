#pragma once

#include <optional>
#include <string>

// The known_hosts file of a program folder: runs and the settings dialog
// trust the same keys.
inline std::string KnownHostsFileIn(const std::string& programFolder) { return programFolder + "known_hosts"; }

// The keys of FTPS servers whose certificates no authority vouches for, kept
// beside known_hosts in its form ("[host]:port sha256 <Base64>"); a file of
// their own, as the SSH library reads every line of known_hosts as its own.
inline std::string KnownTlsHostsFileBeside(const std::string& knownHostsPath) {
  return knownHostsPath.substr(0, knownHostsPath.rfind('/') + 1) + "known_tls_hosts";
}

// Stores a host's key line ("[host]:port type key" as OpenSSH writes it) in a
// known_hosts file, replacing every earlier line for the same host. The file
// is rewritten atomically, so a kill never leaves it half written.
bool StoreKnownHost(const std::string& path, const std::string& entryLine);

// The key part ("type base64") of the first line stored for the host of an
// entry line; empty when there is none.
std::optional<std::string> StoredHostKey(const std::string& path, const std::string& entryLine);
