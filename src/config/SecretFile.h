#pragma once

#include <optional>
#include <string>

// A secret kept in a file of its own (a passphrase, a password): its first
// line. The file must be a regular file of the user, closed to everyone
// else, and small; otherwise Problem says why in words fit for a log.
struct TSecretFile {
  std::optional<std::string> Secret;
  std::string Problem;
};

TSecretFile ReadSecretFile(const std::string& path);
