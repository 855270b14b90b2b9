#pragma once

#include <string>
#include <string_view>
#include <vector>

// The dictionary of the current language: lines of the form key "=" value, in
// file order. Keys are compared without regard to letter case and the first
// matching line wins; a value keeps a line break as the two characters "^M".
class tLangStrings {
 public:
  tLangStrings() = default;
  explicit tLangStrings(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  // The value with each "^M" turned into a carriage return; empty when the key
  // has no line.
  std::string LookUp(std::string_view key) const;
  // An empty value removes the key's line. Otherwise carriage returns become
  // "^M", line feeds are dropped, and the line replaces the key's first line or
  // is appended.
  void Store(std::string_view key, std::string_view value);

  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string>::iterator Find(std::string_view key);
  std::vector<std::string>::const_iterator Find(std::string_view key) const;

  std::vector<std::string> lines_;
};
