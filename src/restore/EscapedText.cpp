/*
 * Walks the text byte by byte, keeping printable ASCII and valid UTF-8 sequences, doubling
 * backslashes and turning tab, line feed and carriage return into their letters. SequenceLength
 * decides whether a byte at or above 0x80 starts a valid sequence, and every byte that does not
 * becomes \xHH.
 */
#include "restore/EscapedText.h"

#include <cstdio>

#include "platform/TextCodec.h"

namespace {

constexpr unsigned char kC1Lead = 0xC2;  // U+0080..U+00BF in UTF-8
constexpr unsigned char kLastC1Trail = 0x9F;

void AppendHex(std::string& out, const char* form, unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, form, value);
  out += text;
}

// The length of the UTF-8 sequence at the start of text, or 0 when it is not one.
std::size_t SequenceLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  // The length comes from the lead byte alone and is then checked whole: a lead from 0x80 to 0xBF,
  // or a lone 0xE9 at the end, gives 0.
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || length > text.size() || !platform::IsValidUtf8(text.substr(0, length))) return 0;
  return length;
}

}  // namespace

std::string EscapedText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      if (byte == '\\') out += '\\';
      out += static_cast<char>(byte);
      ++i;
    } else if (byte == '\t' || byte == '\n' || byte == '\r') {
      out += byte == '\t' ? "\\t" : byte == '\n' ? "\\n" : "\\r";
      ++i;
    } else if (const std::size_t length = byte >= 0x80 ? SequenceLength(text.substr(i)) : 0; length > 0) {
      const auto trail = static_cast<unsigned char>(text[i + 1]);
      if (byte == kC1Lead && trail <= kLastC1Trail) {
        AppendHex(out, "\\u%04x", trail);
      } else {
        out.append(text.substr(i, length));
      }
      i += length;
    } else {
      AppendHex(out, "\\x%02x", byte);
      ++i;
    }
  }
  return out;
}
