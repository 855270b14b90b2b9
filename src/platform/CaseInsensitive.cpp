#include "platform/CaseInsensitive.h"

#include <QChar>

namespace platform {
namespace {

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Decodes one code point at i and advances i; an invalid byte maps to a
// private value above the Unicode range so it never equals a real letter.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || i + length > text.size()) {
    ++i;
    return 0x110000u + lead;
  }
  char32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) {
      ++i;
      return 0x110000u + lead;
    }
    codePoint = codePoint << 6 | (next & 0x3F);
  }
  i += length;
  return codePoint;
}

}  // namespace

std::u32string FoldCase(std::string_view utf8) {
  std::u32string folded;
  folded.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      folded.push_back(static_cast<unsigned char>(FoldAscii(utf8[i++])));
      continue;
    }
    const char32_t codePoint = NextCodePoint(utf8, i);
    folded.push_back(codePoint > 0x10FFFF ? codePoint : QChar::toCaseFolded(codePoint));
  }
  return folded;
}

int CompareIgnoringCase(std::string_view a, std::string_view b) {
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

std::string ToUpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return upper;
}

}  // namespace platform
