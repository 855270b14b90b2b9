#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Text in the core is UTF-8. Files written by the Windows version of the
// program are Windows-1251 and ZIP names from DOS tools CP866; both are
// decoded here so that nothing else needs to know.
namespace platform {

void AppendUtf8(std::string& out, char32_t codePoint);
constexpr char32_t kStrayByteMark = 0x110000;  // above every real code point
// The code point at position, which then moves past it. A byte that starts no
// well-formed sequence (overlong forms, surrogates and values past U+10FFFF
// are not) gives kStrayByteMark + the byte and is passed over alone.
char32_t NextCodePoint(std::string_view text, std::size_t& position);
// Every code point of the text, as NextCodePoint reads them; EncodeUtf8 gives
// the same bytes back, stray bytes included.
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view codePoints);
bool IsValidUtf8(std::string_view text);
std::string Cp1251ToUtf8(std::string_view bytes);
std::string Cp866ToUtf8(std::string_view bytes);
// An archive entry name as text: its bytes when they are valid UTF-8, else
// read as CP866, the DOS code page of ZIP names without the UTF-8 flag. Both
// engines read names so, and a Linux name that is not UTF-8 shows alike in a
// ZIP and a 7z archive.
std::string ArchiveNameToUtf8(std::string_view bytes);

// At most maxBytes of the text, never ending inside a character.
std::string CutAtCharacter(std::string_view text, std::size_t maxBytes);

// UTF-8 with its byte-order mark skipped, or Windows-1251 when the bytes are
// not valid UTF-8.
std::string DecodeText(std::string_view bytes);

// A carriage return, a line feed or both end a line; a last line without an
// ending counts.
std::vector<std::string> SplitLines(std::string_view text);
std::string JoinLinesCrLf(const std::vector<std::string>& lines);

std::optional<std::string> ReadFileBytes(const std::string& path);
// Empty when the file cannot be read.
std::optional<std::vector<std::string>> ReadTextLines(const std::string& path);
// UTF-8, every line ended by CR LF; the file is replaced atomically and
// readable by its owner only.
bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines);

}  // namespace platform
