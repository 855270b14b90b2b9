/*
 * Holds INI text as a vector of lines and edits it line by line. Helpers classify a line as a
 * header or a key=value pair, and find the first section of a name and a key in it, ignoring
 * letter case. Every TMyIniFile read reloads the file. Each of its writes builds a TMyIniEdit,
 * applies one change and commits it. An edit loads the file once, refuses all changes when an
 * existing file could not be read, and rewrites the file only if something changed.
 */
#include "platform/IniFile.h"

#include <algorithm>
#include <optional>

#include "platform/AtomicFile.h"
#include "platform/CaseInsensitive.h"
#include "platform/FileFacts.h"
#include "platform/IntegerText.h"
#include "platform/OthersAccess.h"
#include "platform/TextCodec.h"

namespace platform {
namespace {

using Lines = std::vector<std::string>;

// Where a section stands: the header line, and the line after its last line.
struct SectionSpan {
  std::size_t header;
  // Index of the next header, or lines.size() for the last section, so the lines from header+1 up
  // to end form the body.
  std::size_t end;
};

// A header is any line whose first non-blank character is '['. Its name runs to the first ']' or
// to the end of the line, trimmed, so "  [ Main ] x" gives "Main".
std::optional<std::string_view> SectionNameOf(std::string_view line) {
  line = TrimBlanks(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  line.remove_prefix(1);
  return TrimBlanks(line.substr(0, line.find(']')));
}

// The text before the first '=', trimmed, is the key, and it may be empty, as in "=x". Lines
// starting with ';' or '[' never count as keys.
std::optional<std::string_view> KeyOf(std::string_view line) {
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view key = TrimBlanks(line.substr(0, equals));
  if (!key.empty() && (key.front() == ';' || key.front() == '[')) return std::nullopt;
  return key;
}

// Only for lines that KeyOf accepted, which always hold '='; "a = b " gives "b".
std::string_view ValueOf(std::string_view line) {
  return TrimBlanks(line.substr(line.find('=') + 1));
}

bool IsKeyLine(std::string_view line, std::string_view ident) {
  const auto key = KeyOf(line);
  return key && EqualsIgnoringCase(*key, ident);
}

// Only the first section of the name is found; a later duplicate is never read or edited.
std::optional<SectionSpan> FindSection(const Lines& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto name = SectionNameOf(lines[i]);
    if (!name || !EqualsIgnoringCase(*name, section)) continue;
    std::size_t end = i + 1;
    while (end < lines.size() && !SectionNameOf(lines[end])) ++end;
    return SectionSpan{i, end};
  }
  return std::nullopt;
}

std::optional<std::size_t> FindKey(const Lines& lines, const SectionSpan& span, std::string_view ident) {
  for (std::size_t i = span.header + 1; i < span.end; ++i) {
    if (IsKeyLine(lines[i], ident)) return i;
  }
  return std::nullopt;
}

// An absent file reads as empty; a file that is there but cannot be read is
// empty too for readers, while writers must not replace it.
std::optional<Lines> LoadLines(const std::string& fileName) {
  const auto bytes = ReadFileBytes(fileName);
  if (bytes) return SplitLines(DecodeText(*bytes));
  // No bytes, but the file has facts: it exists and cannot be read.
  if (GetFileFacts(fileName)) return std::nullopt;
  return Lines{};
}

Lines LinesForReading(const std::string& fileName) { return LoadLines(fileName).value_or(Lines{}); }

bool StoreLines(const std::string& fileName, const Lines& lines) {
  return WriteFileAtomically(fileName, JoinLinesCrLf(lines), kPrivateFileMode);
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Accepts only what reads back unchanged. A ']' would end the section name early, '=' would split
// the key, a leading ';' or '[' turns the line into a non-key, blanks around the key would be
// trimmed away, and line breaks would split the line.
bool CanStore(std::string_view section, std::string_view ident, std::string_view value) {
  const std::string_view key = TrimBlanks(ident);
  return !HasLineBreak(section) && section.find(']') == std::string_view::npos && !key.empty() &&
         key == ident && !HasLineBreak(key) && key.find('=') == std::string_view::npos &&
         key.front() != ';' && key.front() != '[' && !HasLineBreak(value);
}

std::string KeyLine(std::string_view ident, std::string_view value) {
  std::string line(ident);
  line += '=';
  line += value;
  return line;
}

}  // namespace

TMyIniFile::TMyIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

std::string TMyIniFile::ReadString(std::string_view section, std::string_view ident,
                                   std::string_view defaultValue) const {
  const Lines lines = LinesForReading(fileName_);
  const auto span = FindSection(lines, section);
  if (!span) return std::string(defaultValue);
  const auto key = FindKey(lines, *span, ident);
  if (!key) return std::string(defaultValue);
  return CutAtCharacter(ValueOf(lines[*key]), kMaxValueBytes);
}

int TMyIniFile::ReadInteger(std::string_view section, std::string_view ident, int defaultValue) const {
  // With an empty default, a missing key and a malformed value both fail to parse, so both give
  // defaultValue; "0x10" gives 16.
  return ParseInteger(ReadString(section, ident, "")).value_or(defaultValue);
}

bool TMyIniFile::ReadBool(std::string_view section, std::string_view ident, bool defaultValue) const {
  // The default goes in as 1 or 0, so a missing key returns it unchanged; "2" reads as true.
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

bool TMyIniFile::ValueExists(std::string_view section, std::string_view ident) const {
  const Lines lines = LinesForReading(fileName_);
  const auto span = FindSection(lines, section);
  return span && FindKey(lines, *span, ident).has_value();
}

std::vector<std::string> TMyIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> keys;
  for (auto& entry : ReadSectionValues(section)) keys.push_back(std::move(entry.Key));
  return keys;
}

std::vector<TMyIniFile::Entry> TMyIniFile::ReadSectionValues(std::string_view section) const {
  const Lines lines = LinesForReading(fileName_);
  std::vector<Entry> entries;
  const auto span = FindSection(lines, section);
  if (!span) return entries;
  for (std::size_t i = span->header + 1; i < span->end; ++i) {
    if (const auto key = KeyOf(lines[i])) {
      entries.push_back({std::string(*key), CutAtCharacter(ValueOf(lines[i]), kMaxValueBytes)});
    }
  }
  return entries;
}

bool TMyIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
  TMyIniEdit edit(*this);
  // A rejected name or value never reaches Commit, so the file stays untouched.
  return edit.WriteString(section, ident, value) && edit.Commit();
}

bool TMyIniFile::WriteInteger(std::string_view section, std::string_view ident, int value) {
  return WriteString(section, ident, std::to_string(value));
}

bool TMyIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
  return WriteString(section, ident, value ? "1" : "0");
}

bool TMyIniFile::DeleteKey(std::string_view section, std::string_view ident) {
  TMyIniEdit edit(*this);
  edit.DeleteKey(section, ident);
  // Commit runs even when no key was removed, so the file's mode is still tightened.
  return edit.Commit();
}

bool TMyIniFile::EraseSection(std::string_view section) {
  TMyIniEdit edit(*this);
  edit.EraseSection(section);
  return edit.Commit();
}

// lines_ stays empty when an existing file cannot be read. Every change is then ignored and Commit
// fails, so that file is never overwritten.
TMyIniEdit::TMyIniEdit(const TMyIniFile& file) : fileName_(file.FileName()), lines_(LoadLines(fileName_)) {}

bool TMyIniEdit::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
  if (!lines_ || !CanStore(section, ident, value)) return false;
  Lines& lines = *lines_;
  changed_ = true;
  const auto span = FindSection(lines, section);
  if (!span) {
    // A blank line separates the new section from the text before it, unless the text already ends
    // with one.
    if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(KeyLine(ident, value));
    return true;
  }
  if (const auto key = FindKey(lines, *span, ident)) {
    // The line is rebuilt, so the key takes the caller's letter case.
    lines[*key] = KeyLine(ident, value);
    return true;
  }
  // A new key goes after the last line of the section that is not blank.
  std::size_t insertAt = span->end;
  while (insertAt > span->header + 1 && TrimBlanks(lines[insertAt - 1]).empty()) --insertAt;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), KeyLine(ident, value));
  return true;
}

bool TMyIniEdit::WriteInteger(std::string_view section, std::string_view ident, int value) {
  return WriteString(section, ident, std::to_string(value));
}

bool TMyIniEdit::WriteBool(std::string_view section, std::string_view ident, bool value) {
  return WriteString(section, ident, value ? "1" : "0");
}

void TMyIniEdit::DeleteKey(std::string_view section, std::string_view ident) {
  if (!lines_) return;
  Lines& lines = *lines_;
  const auto span = FindSection(lines, section);
  if (!span) return;
  const auto first = lines.begin() + static_cast<std::ptrdiff_t>(span->header + 1);
  const auto last = lines.begin() + static_cast<std::ptrdiff_t>(span->end);
  // Every line of that key in the section goes, duplicates included.
  const auto kept = std::remove_if(first, last, [&](const std::string& line) { return IsKeyLine(line, ident); });
  if (kept == last) return;
  lines.erase(kept, last);
  changed_ = true;
}

void TMyIniEdit::EraseSection(std::string_view section) {
  if (!lines_) return;
  const auto span = FindSection(*lines_, section);
  if (!span) return;
  lines_->erase(lines_->begin() + static_cast<std::ptrdiff_t>(span->header),
                lines_->begin() + static_cast<std::ptrdiff_t>(span->end));
  changed_ = true;
}

bool TMyIniEdit::ReplaceSection(std::string_view section, const std::vector<TMyIniFile::Entry>& entries) {
  if (!lines_) return false;
  // All entries are checked first, so a rejected one leaves the edit unchanged.
  for (const auto& entry : entries) {
    if (!CanStore(section, entry.Key, entry.Value)) return false;
  }
  EraseSection(section);
  Lines& lines = *lines_;
  // The section is rebuilt at the end of the file, as a bare header when entries is empty.
  if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
  lines.push_back("[" + std::string(section) + "]");
  for (const auto& entry : entries) lines.push_back(KeyLine(entry.Key, entry.Value));
  changed_ = true;
  return true;
}

bool TMyIniEdit::Commit() {
  if (!lines_) return false;
  // A file an older version or the user left readable by others still holds
  // the enciphered password: it is tightened whenever the program writes it.
  if (!changed_) return !FileExists(fileName_) || KeepFromOthers(fileName_);
  if (!StoreLines(fileName_, *lines_)) return false;
  changed_ = false;
  return true;
}

}  // namespace platform
