#pragma once

#include <string>
#include <string_view>

namespace platform {

// Whether the text holds a control character (below 0x20, or 0x7F): in a
// name it would forge log lines and FTP commands.
bool HasControlCharacter(std::string_view text);
// The text with every control character shown as "?", as the run log writes it.
std::string PrintableText(std::string_view text);

}  // namespace platform
