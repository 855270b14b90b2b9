#include "engines/zip/ZipMasks.h"

#include "platform/CaseInsensitive.h"
#include "platform/FileFacts.h"

namespace {

// Whether c belongs to the set between "<" and ">" (both excluded).
bool InCharacterSet(std::u32string_view set, char32_t c) {
  bool negate = false;
  if (!set.empty() && (set[0] == U'!' || set[0] == U'^')) {
    negate = true;
    set.remove_prefix(1);
  }
  bool found = false;
  for (std::size_t i = 0; i < set.size() && !found; ++i) {
    if (i + 2 < set.size() && set[i + 1] == U'-') {
      found = set[i] <= c && c <= set[i + 2];
      i += 2;
    } else {
      found = set[i] == c;
    }
  }
  return found != negate;
}

// Matches one mask element at mask[m] against c; on success next is the
// position after the element. A "<" without its ">" stands for itself.
bool MatchElement(std::u32string_view mask, std::size_t m, char32_t c, std::size_t& next) {
  if (mask[m] == U'<') {
    const auto close = mask.find(U'>', m + 1);
    if (close != std::u32string_view::npos) {
      next = close + 1;
      return InCharacterSet(mask.substr(m + 1, close - m - 1), c);
    }
  }
  next = m + 1;
  return mask[m] == U'?' || mask[m] == c;
}

}  // namespace

bool MatchesZipMask(std::string_view name, std::string_view mask) {
  const std::u32string text = platform::FoldCase(name);
  const std::u32string pattern = platform::FoldCase(mask);
  // Greedy match that backtracks only to the last "*": linear in practice and
  // never exponential, whatever the mask.
  std::size_t n = 0, m = 0;
  std::size_t starMask = std::u32string::npos, starText = 0;
  while (n < text.size()) {
    std::size_t next = 0;
    if (m < pattern.size() && pattern[m] == U'*') {
      starMask = ++m;
      starText = n;
    } else if (m < pattern.size() && MatchElement(pattern, m, text[n], next)) {
      m = next;
      ++n;
    } else if (starMask != std::u32string::npos) {
      m = starMask;
      n = ++starText;
    } else {
      return false;
    }
  }
  while (m < pattern.size() && pattern[m] == U'*') ++m;
  return m == pattern.size();
}

bool MatchesZipMaskList(const std::string& name, const std::vector<std::string>& masks) {
  const std::string fileName = platform::FileNamePart(name);
  for (const auto& mask : masks) {
    const bool wholeName = mask.find('/') != std::string::npos;
    if (MatchesZipMask(wholeName ? name : fileName, mask)) return true;
  }
  return false;
}
