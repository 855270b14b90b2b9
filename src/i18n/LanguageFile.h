#pragma once

#include <optional>
#include <string>
#include <vector>

// A language file "*.lng": text lines key "=" value, UTF-8 or Windows-1251,
// with the header entries "LANGUAGE" (the code), "LANGUAGE_UI" (the name shown)
// and optionally "LANGUAGE_ICON" (a Base64 bitmap).
namespace i18n {

// Larger files are not language files; reading one must not hold up the start.
constexpr std::size_t kMaxLanguageFileBytes = 4 * 1024 * 1024;

// The lines of a readable language file; nothing when the file cannot be read,
// is too large, holds NUL bytes or names no language code.
std::optional<std::vector<std::string>> ReadLanguageFile(const std::string& path);

// The value of a header entry (exact key) or empty.
std::string HeaderValue(const std::vector<std::string>& lines, const std::string& key);

}  // namespace i18n
