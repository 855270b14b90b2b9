/*
 * Works out where language files are looked for and which language the program starts in.
 * LanguageFolders lists the folders without duplicates. UserMessagesLocale reads the locale from
 * the environment. StartLanguageCode combines a stored choice, that locale and the languages found
 * into one code.
 */
#include "i18n/SelectLang.h"

#include <QLocale>
#include <algorithm>
#include <cstdlib>

#include "platform/CaseInsensitive.h"
#include "platform/FileFacts.h"
#include "platform/ProgramFolder.h"

namespace {

// "en_GB.UTF-8@euro" -> "en_GB"
std::string_view WithoutCodesetAndModifier(std::string_view locale) {
  // With neither '.' nor '@' present, find_first_of gives npos and the whole string is kept.
  return locale.substr(0, locale.find_first_of(".@"));
}

}  // namespace

std::vector<std::string> LanguageFolders(const std::string& programFolder) {
  std::vector<std::string> folders;
  const std::string executableFolder = platform::FolderPart(platform::ExecutablePath());
  const std::string dataFolder =
      executableFolder.empty() ? std::string() : executableFolder + NOLT2_LANGUAGE_DIR_FROM_EXECUTABLE;
  // Each folder is a copy because it gets a trailing slash before the duplicate test, so "/opt/x"
  // and "/opt/x/" count once.
  for (std::string folder : {programFolder, executableFolder, dataFolder}) {
    if (folder.empty()) continue;
    folder = platform::WithTrailingSlash(folder);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  return folders;
}

std::string UserMessagesLocale() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // A variable that is set but empty is passed over as if unset.
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

std::string StartLanguageCode(const std::optional<std::string>& stored, const std::vector<TLanguage>& languages,
                              std::string_view locale) {
  if (stored && !stored->empty()) return *stored;
  const std::string_view name = WithoutCodesetAndModifier(locale);
  const QLocale::Language language = QLocale(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))).language();
  // C and AnyLanguage name no language file, so the search is skipped and the built-in code is
  // returned.
  if (!name.empty() && language != QLocale::C && language != QLocale::AnyLanguage) {
    const std::string fileName = QLocale::languageToString(language).toStdString() + ".lng";
    for (const TLanguage& candidate : languages) {
      if (platform::EqualsIgnoringCase(candidate.FileName(), fileName)) return candidate.Code;
    }
  }
  return kBuiltInLanguageCode;
}
