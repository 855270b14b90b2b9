#pragma once

#include <string>
#include <string_view>

// Text from an archive as the command line prints it: one line that no
// terminal takes for a command. A backslash becomes "\\"; tab, line feed and
// carriage return "\t", "\n", "\r"; every other control byte (below 0x20,
// 0x7F) and every byte that is not part of valid UTF-8 "\xHH"; a C1 control
// character (U+0080 to U+009F) "\u00HH". Everything else is kept as it is.
std::string EscapedText(std::string_view text);
