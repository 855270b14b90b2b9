/*
 * Keeps the language list built once at construction and the dictionary of the chosen language.
 * SetLanguage swaps the dictionary, and TranslateText reads it and fills it with texts it lacks.
 */
#include "i18n/LanguageDictionary.h"

#include <algorithm>

#include "i18n/LanguageFile.h"
#include "platform/CaseInsensitive.h"

TLanguageDictionary::TLanguageDictionary(const std::vector<std::string>& folders)
    : languages_(BuildLanguageList(folders)) {}

const TLanguage* TLanguageDictionary::SetLanguage(const std::string& code) {
  // The code becomes current even when no language has it.
  code_ = code;
  const auto language = std::find_if(languages_.begin(), languages_.end(), [&code](const TLanguage& candidate) {
    return platform::EqualsIgnoringCase(candidate.Code, code);
  });
  if (language == languages_.end()) return nullptr;
  // An empty path, as for an unwritten built-in language, keeps the current dictionary.
  if (!language->Path.empty()) {
    if (auto lines = i18n::ReadLanguageFile(language->Path)) strings_ = tLangStrings(std::move(*lines));
  }
  return &*language;
}

bool TLanguageDictionary::TranslateText(std::string_view key, std::string& text) {
  std::string value = strings_.LookUp(key);
  if (value.empty()) {
    // Later lookups return this text; an empty text stores nothing.
    strings_.Store(key, text);
    return false;
  }
  text = std::move(value);
  return true;
}
