/*
 * Decides whether a server's version is newer than the installed one. Each version is split on
 * dots into digit strings without leading zeros, the shorter list is padded with empty parts, and
 * the parts are compared from the left until one differs.
 */
#include "update/VersionCompare.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/IntegerText.h"

namespace update {

namespace {

// A part's digits without leading zeros, so that parts of any length compare
// by length first and then as text; "" stands for 0.
std::string PartValue(std::string_view part) {
  part = platform::TrimBlanks(part);
  // Any non-digit, as in "3b", makes the whole part count as 0. Blanks around a part are dropped
  // first.
  if (part.empty() || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return {};
  }
  // All zeros, as in "000", give the same empty string as a missing part.
  const std::size_t firstNonZero = part.find_first_not_of('0');
  return firstNonZero == std::string_view::npos ? std::string() : std::string(part.substr(firstNonZero));
}

std::vector<std::string> Parts(std::string_view version) {
  std::vector<std::string> parts;
  version = platform::TrimBlanks(version);
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = version.find('.', start);
    // An empty part between two dots, as in "2..1", becomes 0.
    parts.push_back(PartValue(version.substr(start, dot == std::string_view::npos ? dot : dot - start)));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

int ComparePart(const std::string& a, const std::string& b) {
  // Without leading zeros, a longer digit string is the bigger number. So "10" beats "9" by length
  // alone, and no integer conversion can overflow.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

}  // namespace

bool IsNewerVersion(std::string_view installed, std::string_view newest) {
  std::vector<std::string> mine = Parts(installed);
  std::vector<std::string> theirs = Parts(newest);
  const std::size_t count = std::max(mine.size(), theirs.size());
  mine.resize(count);
  theirs.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const int order = ComparePart(mine[i], theirs[i]);
    if (order != 0) return order < 0;
  }
  // Equal versions are not newer.
  return false;
}

}  // namespace update
