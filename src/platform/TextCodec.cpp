/*
 * Converts between UTF-8 and code points, and turns CP1251 or CP866 bytes into UTF-8. Line-based
 * text files are read and written on top of that. Decoding never fails: a byte that is not part of
 * valid UTF-8 becomes kStrayByteMark plus the byte. EncodeUtf8 writes any value at or above
 * kStrayByteMark back as that single byte. Text files are read as UTF-8 when valid, after a BOM is
 * dropped, and otherwise as CP1251, while archive names fall back to CP866. Writing ends every
 * line with CRLF and goes through WriteFileAtomically with the private file mode.
 */
#include "platform/TextCodec.h"

#include <fstream>
#include <sstream>

#include "platform/AtomicFile.h"

namespace platform {
namespace {

// Code points of the bytes 0x80..0xFF in CP1251.
constexpr char16_t kCp1251[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Code points of the bytes 0x80..0xFF in CP866.
constexpr char16_t kCp866[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

std::string DecodeSingleByte(std::string_view bytes, const char16_t (&high)[128]) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes below 0x80 are ASCII in both code pages and pass through unchanged.
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      // The table is indexed by byte - 0x80, so 0x80 reads the first entry and 0xFF the last.
      AppendUtf8(out, high[byte - 0x80]);
    }
  }
  return out;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    // Two-byte form: U+00E9 gives 0xC0|0x03 = 0xC3, then 0x80|0x29 = 0xA9.
    out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    // Three-byte form: U+20AC gives 0xE2, 0x82, 0xAC.
    out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

// Reads one code point at position and moves position past it; position must lie inside text. Lead
// bytes 0xC0, 0xC1 and 0xF5 and above, as well as continuation bytes, get length 0 and come back
// as strays.
char32_t NextCodePoint(std::string_view text, std::size_t& position) {
  const auto lead = static_cast<unsigned char>(text[position]);
  if (lead < 0x80) {
    ++position;
    return lead;
  }
  std::size_t length = 0;
  char32_t minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    minimum = 0x10000;
  }
  const auto stray = [&] {
    ++position;
    return kStrayByteMark + lead;
  };
  // A sequence cut off by the end of text is also a stray; only its lead byte is consumed, so the
  // next call resumes at the following byte.
  if (length == 0 || position + length > text.size()) return stray();
  // 0x7F >> length keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four.
  char32_t codePoint = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[position + k]);
    if ((next & 0xC0) != 0x80) return stray();
    codePoint = codePoint << 6 | (next & 0x3F);
  }
  // Rejects overlong forms (0xE0 0x80 0x80 gives 0, below 0x800), values above U+10FFFF (0xF4 0x90
  // 0x80 0x80 gives 0x110000) and surrogates.
  if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return stray();
  position += length;
  return codePoint;
}

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string codePoints;
  codePoints.reserve(text.size());
  // Each call advances position by at least one byte, so the loop always ends.
  for (std::size_t position = 0; position < text.size();) codePoints.push_back(NextCodePoint(text, position));
  return codePoints;
}

std::string EncodeUtf8(std::u32string_view codePoints) {
  std::string text;
  for (const char32_t codePoint : codePoints) {
    if (codePoint >= kStrayByteMark) {
      text.push_back(static_cast<char>(codePoint - kStrayByteMark));
    } else {
      AppendUtf8(text, codePoint);
    }
  }
  return text;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t position = 0; position < text.size();) {
    // ASCII, most of nearly every name, needs no decoding.
    if (static_cast<unsigned char>(text[position]) < 0x80) {
      ++position;
    } else if (NextCodePoint(text, position) >= kStrayByteMark) {
      return false;
    }
  }
  return true;
}

std::string Cp1251ToUtf8(std::string_view bytes) { return DecodeSingleByte(bytes, kCp1251); }

std::string Cp866ToUtf8(std::string_view bytes) { return DecodeSingleByte(bytes, kCp866); }

// A CP866 name whose bytes happen to form valid UTF-8 is kept as UTF-8.
std::string ArchiveNameToUtf8(std::string_view bytes) {
  return IsValidUtf8(bytes) ? std::string(bytes) : Cp866ToUtf8(bytes);
}

std::string CutAtCharacter(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  std::size_t cut = maxBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut));
}

std::string DecodeText(std::string_view bytes) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  // The BOM is dropped before validation, so it never appears in the decoded text.
  if (bytes.substr(0, kBom.size()) == kBom) bytes.remove_prefix(kBom.size());
  if (IsValidUtf8(bytes)) return std::string(bytes);
  // A single invalid byte sends the whole text through CP1251, not just that byte.
  return Cp1251ToUtf8(bytes);
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // \r\n, a lone \r and a lone \n each end a line: "a\r\nb\n" gives {"a","b"}, while "a\n\n"
    // gives {"a",""}.
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Text after the last break becomes the last line; empty text gives no lines at all.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::optional<std::string> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  // A failed open gives nothing, and badbit after the copy marks a read error.
  if (in.bad()) return std::nullopt;
  return std::move(content).str();
}

std::optional<std::vector<std::string>> ReadTextLines(const std::string& path) {
  const auto bytes = ReadFileBytes(path);
  if (!bytes) return std::nullopt;
  return SplitLines(DecodeText(*bytes));
}

// Every line ends with CRLF, the last one included, so {"a"} gives "a\r\n", which SplitLines turns
// back into {"a"}.
std::string JoinLinesCrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines) {
  return WriteFileAtomically(path, JoinLinesCrLf(lines), kPrivateFileMode);
}

}  // namespace platform
