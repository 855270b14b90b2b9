/*
 * Folds and compares letter case for file names. Pure ASCII text takes a byte fast path; anything
 * else is decoded to code points and case folded through Qt, and CompareIgnoringCase orders by
 * those folded values.
 */
#include "platform/CaseInsensitive.h"

#include <QChar>

#include "platform/TextCodec.h"

namespace platform {
namespace {

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

}  // namespace

std::u32string FoldCase(std::string_view utf8) {
  std::u32string folded;
  folded.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    // ASCII bytes are folded here without decoding; for other bytes the loop relies on
    // NextCodePoint to move i on.
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      folded.push_back(static_cast<unsigned char>(FoldAscii(utf8[i++])));
      continue;
    }
    const char32_t codePoint = NextCodePoint(utf8, i);
    // Values above 0x10FFFF are not Unicode code points, so they are kept as they are instead of
    // being folded.
    folded.push_back(codePoint > 0x10FFFF ? codePoint : QChar::toCaseFolded(codePoint));
  }
  return folded;
}

int CompareIgnoringCase(std::string_view a, std::string_view b) {
  // Bytes can be compared directly only when both are ASCII: 'B' and 'b' both become 'b', and a
  // shorter equal prefix sorts first, so "ab" comes before "abc".
  if (IsAscii(a) && IsAscii(b)) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
      const char x = FoldAscii(a[i]);
      const char y = FoldAscii(b[i]);
      if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
  }
  const std::u32string x = FoldCase(a);
  const std::u32string y = FoldCase(b);
  return x.compare(y) < 0 ? -1 : x == y ? 0 : 1;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return CompareIgnoringCase(a, b) == 0;
}

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string ToUpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return upper;
}

std::string ToLowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = FoldAscii(c);
  return lower;
}

}  // namespace platform
