/*
 * Converts between the program's UTF-8 and the library's UTF-16 units held in wchar_t, and makes
 * and reads the library's length-prefixed strings. ToLibraryText escapes stray bytes into a
 * private range, and FromLibraryTextBytes turns that range back into the same bytes, so names that
 * are not UTF-8 survive a round trip. FromLibraryText then passes those bytes through
 * ArchiveNameToUtf8. AllocateBstr and FreeBstr must be paired, because the pointer handed out sits
 * past a prefix inside the malloc block.
 */
#include "engines/sevenzip/WideText.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/TextCodec.h"

namespace lib7z {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kEscapeBase = 0xEF00;
constexpr char32_t kFirstEscape = kEscapeBase + 0x80;
constexpr char32_t kLastEscape = kEscapeBase + 0xFF;

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::wstring ToLibraryText(std::string_view utf8) {
  std::wstring units;
  units.reserve(utf8.size());
  for (std::size_t position = 0; position < utf8.size();) {
    char32_t codePoint = platform::NextCodePoint(utf8, position);
    // Values from kStrayByteMark up stand for a stray byte; their distance from the mark is added
    // to kEscapeBase.
    if (codePoint >= platform::kStrayByteMark) {
      units.push_back(static_cast<wchar_t>(kEscapeBase + (codePoint - platform::kStrayByteMark)));
    } else if (codePoint > 0xFFFF) {
      // A surrogate pair: U+1F600 becomes 0xF600 after the subtraction, giving 0xD83D then 0xDE00.
      codePoint -= 0x10000;
      units.push_back(static_cast<wchar_t>(0xD800 + (codePoint >> 10)));
      units.push_back(static_cast<wchar_t>(0xDC00 + (codePoint & 0x3FF)));
    } else {
      units.push_back(static_cast<wchar_t>(codePoint));
    }
  }
  return units;
}

std::string FromLibraryText(std::wstring_view units) {
  return platform::ArchiveNameToUtf8(FromLibraryTextBytes(units));
}

std::string FromLibraryTextBytes(std::wstring_view units) {
  std::string utf8;
  utf8.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    auto unit = static_cast<char32_t>(units[i]);
    // Only U+EF80 to U+EFFF turn back into the single bytes 0x80 to 0xFF; U+EF00 to U+EF7F stay
    // characters.
    if (unit >= kFirstEscape && unit <= kLastEscape) {
      utf8.push_back(static_cast<char>(unit - kEscapeBase));
      continue;
    }
    // A high surrogate joins the next unit only when that unit is a low one. Either half alone,
    // and anything above U+10FFFF, becomes U+FFFD.
    if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(static_cast<char32_t>(units[i + 1]))) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (static_cast<char32_t>(units[++i]) - 0xDC00);
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit) || unit > 0x10FFFF) {
      unit = kReplacement;
    }
    platform::AppendUtf8(utf8, unit);
  }
  return utf8;
}

BSTR AllocateBstr(std::string_view utf8) {
  const std::wstring units = ToLibraryText(utf8);
  const std::size_t bytes = units.size() * sizeof(wchar_t);
  // Room for the 32-bit byte count, the units, and a terminating null that the prefix does not
  // count.
  auto* block = static_cast<unsigned char*>(std::malloc(sizeof(std::uint32_t) + bytes + sizeof(wchar_t)));
  if (block == nullptr) throw std::bad_alloc();
  const auto prefix = static_cast<std::uint32_t>(bytes);
  std::memcpy(block, &prefix, sizeof prefix);
  auto* text = reinterpret_cast<wchar_t*>(block + sizeof prefix);
  std::memcpy(text, units.data(), bytes);
  text[units.size()] = L'\0';
  // The caller gets the pointer past the prefix; FreeBstr steps back by the prefix's size to free
  // the block.
  return text;
}

void FreeBstr(BSTR text) {
  if (text != nullptr) std::free(reinterpret_cast<unsigned char*>(text) - sizeof(std::uint32_t));
}

namespace {

std::wstring_view BstrUnits(const wchar_t* text) {
  if (text == nullptr) return {};
  std::uint32_t bytes = 0;
  std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(text) - sizeof bytes, sizeof bytes);
  // The prefix counts bytes, so it is divided by sizeof(wchar_t) to get units.
  return {text, bytes / sizeof(wchar_t)};
}

}  // namespace

std::string BstrToUtf8(const wchar_t* text) { return FromLibraryText(BstrUnits(text)); }

std::string BstrToBytes(const wchar_t* text) { return FromLibraryTextBytes(BstrUnits(text)); }

}  // namespace lib7z
