#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "i18n/LangStrings.h"
#include "i18n/LanguageList.h"

// The languages that can be chosen and the dictionary of the one set. It
// needs no window: the command-line verbs translate their messages with it
// alone, and the windows' translation system is built on it.
class TLanguageDictionary {
 public:
  // Builds the language list from the folders (the first is the program folder).
  explicit TLanguageDictionary(const std::vector<std::string>& folders);

  const std::vector<TLanguage>& Languages() const { return languages_; }
  const std::string& CurrentCode() const { return code_; }
  const tLangStrings& Strings() const { return strings_; }

  // The code becomes current and its file, when it can be read, replaces the
  // dictionary; otherwise the dictionary stays as it is. The language of the
  // code, or null when none has it.
  const TLanguage* SetLanguage(const std::string& code);

  // On text whose line breaks are carriage returns: the key's value replaces
  // the text; when the key has no value, the text is stored under it. True
  // when the key had a value.
  bool TranslateText(std::string_view key, std::string& text);

  // Entry i of a message table under "prefix[i]" ("MainForm.RunText[3]"),
  // for every entry.
  template <class Table>
  void TranslateTable(std::string_view prefix, Table& table) {
    const std::string start = std::string(prefix) + "[";
    for (std::size_t i = 0; i < table.Count(); ++i) {
      std::string text = table[i];
      TranslateText(start + std::to_string(i) + "]", text);
      table.Replace(i, std::move(text));
    }
  }

 private:
  std::vector<TLanguage> languages_;
  tLangStrings strings_;
  std::string code_ = kBuiltInLanguageCode;
};
