/*
 * Reads a language file only when it is small enough, has no NUL bytes and names its language. It
 * decodes the text and splits it into lines, and HeaderValue reads the header entries from those
 * lines.
 */
#include "i18n/LanguageFile.h"

#include <filesystem>
#include <system_error>

#include "platform/TextCodec.h"

namespace i18n {

std::optional<std::vector<std::string>> ReadLanguageFile(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  // The size is checked before reading, so a huge file is never loaded.
  if (error || size > kMaxLanguageFileBytes) return std::nullopt;
  const auto bytes = platform::ReadFileBytes(path);
  // The file may have grown since; NUL bytes mean it is not text.
  if (!bytes || bytes->size() > kMaxLanguageFileBytes || bytes->find('\0') != std::string::npos) return std::nullopt;
  std::vector<std::string> lines = platform::SplitLines(platform::DecodeText(*bytes));
  if (HeaderValue(lines, "LANGUAGE").empty()) return std::nullopt;
  return lines;
}

std::string HeaderValue(const std::vector<std::string>& lines, const std::string& key) {
  const std::string prefix = key + "=";
  for (const std::string& line : lines) {
    // The '=' is part of the prefix, so "LANGUAGE" never matches "LANGUAGE_UI=…"; the first
    // matching line wins.
    if (line.starts_with(prefix)) return line.substr(prefix.size());
  }
  return {};
}

}  // namespace i18n
