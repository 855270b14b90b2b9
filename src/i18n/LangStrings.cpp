/*
 * Keeps the language lines as one vector. Each lookup scans it with the shared Find, so LookUp and
 * Store always see the first line whose key matches.
 */
#include "i18n/LangStrings.h"

#include <algorithm>

#include "platform/CaseInsensitive.h"

namespace {

constexpr std::string_view kLineBreak = "^M";

std::string_view KeyOf(std::string_view line) { return line.substr(0, line.find('=')); }

}  // namespace

std::vector<std::string>::const_iterator tLangStrings::Find(std::string_view key) const {
  // Lines without '=' are comments or headers and never match; the key is the text before the
  // first '='.
  return std::find_if(lines_.begin(), lines_.end(), [key](const std::string& line) {
    return line.find('=') != std::string::npos && platform::EqualsIgnoringCase(KeyOf(line), key);
  });
}

std::vector<std::string>::iterator tLangStrings::Find(std::string_view key) {
  // Reuses the const search and turns its offset into a mutable iterator, so both overloads find
  // the same line.
  return lines_.begin() + (static_cast<const tLangStrings&>(*this).Find(key) - lines_.cbegin());
}

std::string tLangStrings::LookUp(std::string_view key) const {
  const auto line = Find(key);
  if (line == lines_.end()) return {};
  std::string value = line->substr(line->find('=') + 1);
  // The search resumes after the inserted "\r", so "a^Mb^Mc" becomes "a\rb\rc".
  for (std::size_t at = value.find(kLineBreak); at != std::string::npos; at = value.find(kLineBreak, at + 1)) {
    value.replace(at, kLineBreak.size(), "\r");
  }
  return value;
}

void tLangStrings::Store(std::string_view key, std::string_view value) {
  const auto line = Find(key);
  if (value.empty()) {
    if (line != lines_.end()) lines_.erase(line);
    return;
  }
  std::string stored(key);
  stored += '=';
  // "a\r\nb" is stored as "a^Mb", keeping the whole value on one line.
  for (const char c : value) {
    if (c == '\r') {
      stored += kLineBreak;
    } else if (c != '\n') {
      stored += c;
    }
  }
  if (line == lines_.end()) {
    lines_.push_back(std::move(stored));
  } else {
    *line = std::move(stored);
  }
}
