/*
 * Copies the format one character at a time, replacing %d or %s with the next argument and %% with
 * one percent sign. Any other percent, or one at the end, is copied as it stands.
 */
#include "runs/FormatText.h"

std::string FormatText(std::string_view format, std::initializer_list<TextArgument> arguments) {
  std::string text;
  auto next = arguments.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    const char kind = i + 1 < format.size() ? format[i + 1] : '\0';
    if (c != '%' || (kind != 'd' && kind != 's' && kind != '%')) {
      text += c;
      continue;
    }
    ++i;
    if (kind == '%') {
      text += '%';
    } else if (next != arguments.end()) {
      // The argument's own type decides its form, not the placeholder letter.
      if (const auto* number = std::get_if<std::int64_t>(&*next)) {
        text += std::to_string(*number);
      } else {
        text += std::get<std::string>(*next);
      }
      ++next;
    }
  }
  return text;
}
