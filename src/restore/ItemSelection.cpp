/*
 * Selects item indexes in ascending order, each at most once: an item is taken at the first mask
 * that matches its stored name or its display name, or a folder prefix of either.
 */
#include "restore/ItemSelection.h"

#include <fnmatch.h>

#include <numeric>

namespace {

// The name itself or one of the folders above it matches the mask.
bool MatchesOrLiesBelow(const std::string& name, const std::string& mask) {
  for (std::string part = name;;) {
    // Flags 0 let "*" match "/" too; for "docs/a/b.txt" the tries are that name, then "docs/a",
    // then "docs", so the mask "docs" selects it.
    if (::fnmatch(mask.c_str(), part.c_str(), 0) == 0) return true;
    const auto slash = part.rfind('/');
    if (slash == std::string::npos) return false;
    part.resize(slash);
  }
}

}  // namespace

std::vector<std::size_t> SelectItems(const std::vector<TArchiveItem>& items, const std::vector<std::string>& masks) {
  std::vector<std::size_t> selected;
  if (masks.empty()) {
    selected.resize(items.size());
    std::iota(selected.begin(), selected.end(), 0);
    return selected;
  }
  for (std::size_t index = 0; index < items.size(); ++index) {
    for (const std::string& mask : masks) {
      if (MatchesOrLiesBelow(items[index].Name, mask) || MatchesOrLiesBelow(items[index].DisplayName(), mask)) {
        selected.push_back(index);
        break;
      }
    }
  }
  return selected;
}
