#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/LanguageList.h"

// Where the language files are looked for, in this order: the program folder
// (where a user's own files go), the executable's folder, and the installed
// data folder, found from the executable's folder.
std::vector<std::string> LanguageFolders(const std::string& programFolder);

// The locale that names the user's language for messages, as the C library
// chooses it: LC_ALL, else LC_MESSAGES, else LANG; empty when none is set.
std::string UserMessagesLocale();

// The language to set at start: the stored code when there is one (even one
// without a file; an empty one counts as none); else the language whose file name is the locale's language
// in English ("en_GB.UTF-8" -> "English.lng"); else the built-in language.
std::string StartLanguageCode(const std::optional<std::string>& stored, const std::vector<TLanguage>& languages,
                              std::string_view locale);
