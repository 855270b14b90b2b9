#include "runs/PathMask.h"

#include <fnmatch.h>

#include <utility>

namespace {

// fnmatch() would read an unclosed "[" as a plain character; a set is closed
// by a "]" that is not its first member (after an optional negation).
bool HasUnclosedSet(const std::string& mask) {
  for (std::size_t at = mask.find('['); at != std::string::npos; at = mask.find('[', at)) {
    std::size_t member = at + 1;
    if (member < mask.size() && (mask[member] == '!' || mask[member] == '^')) ++member;
    if (member < mask.size() && mask[member] == ']') ++member;
    const auto close = mask.find(']', member);
    if (close == std::string::npos) return true;
    at = close + 1;
  }
  return false;
}

}  // namespace

TPathMask::TPathMask(std::string mask) : mask_(std::move(mask)), malformed_(HasUnclosedSet(mask_)) {}

bool TPathMask::Matches(const std::string& path) const {
  // Without FNM_PATHNAME "*" runs over "/"; without escapes "\" is itself.
  return !malformed_ && fnmatch(mask_.c_str(), path.c_str(), FNM_NOESCAPE | FNM_CASEFOLD) == 0;
}
