/*
 * Detects and masks the C0 control bytes and DEL one byte at a time, so UTF-8 sequences, all of
 * whose bytes are 0x80 or above, pass through untouched.
 */
#include "platform/ControlCharacters.h"

#include <algorithm>

namespace platform {
namespace {

bool IsControlCharacter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

}  // namespace

bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), IsControlCharacter);
}

std::string PrintableText(std::string_view text) {
  std::string printable(text);
  std::replace_if(printable.begin(), printable.end(), IsControlCharacter, '?');
  return printable;
}

}  // namespace platform
