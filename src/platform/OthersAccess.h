#pragma once

#include <optional>
#include <string>

namespace platform {

// Settings decide what the program runs and whom it trusts, so they are
// honoured only from a file that no other user can change: the file and every
// folder above it belong to this user or to root and give no other user the
// right to write (a sticky folder, such as /tmp, guards the names it holds).
// Returns the first of them that another user could change, with what is
// wrong with it; empty when the file is safe or is missing from a safe folder.
struct TOpenToOthers {
  std::string Path;
  std::string Problem;  // "belongs to user 1001", "can be written by its group", ...

  // What the user reads: the file, the place and what to do.
  std::string Refusal(const std::string& file) const;
};
std::optional<TOpenToOthers> FindOpenToOthers(const std::string& path);

// A folder of this user's own that no one else can enter (lstat: a link does
// not count).
bool IsPrivateFolder(const std::string& folder);

// Takes every right of others from a regular file of this user (0644 becomes
// 0600), whatever mode an older version or the umask gave it. A link is
// never followed. False when the file is not there or cannot be changed.
bool KeepFromOthers(const std::string& file);

}  // namespace platform
