#pragma once

#include <QLocale>
#include <QObject>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/LanguageDictionary.h"

class tPlainToolTips;
class tQtTranslations;
class tStandardButtonTranslator;

// The windows' translation system: the dictionary of the current language,
// with the standard texts and Qt's own texts following it. It is made at start before the first
// window and lives until exit; while none exists, every translation does
// nothing and the built-in texts stay.
class tTranslation : public QObject {
  Q_OBJECT

 public:
  // Builds the language list from the folders (the first is the program folder).
  explicit tTranslation(const std::vector<std::string>& folders);
  ~tTranslation() override;
  tTranslation(const tTranslation&) = delete;
  tTranslation& operator=(const tTranslation&) = delete;

  static tTranslation* Current();

  const std::vector<TLanguage>& Languages() const { return dictionary_.Languages(); }
  const std::string& CurrentCode() const { return dictionary_.CurrentCode(); }

  // The code becomes current and its file, when it can be read, replaces the
  // dictionary; otherwise the dictionary stays as it is. Then the standard
  // texts are translated, Qt's own texts follow the language, and
  // LanguageChanged is sent, so that the open windows translate themselves.
  void SetLanguage(const std::string& code);

  const tLangStrings& Strings() const { return dictionary_.Strings(); }
  TLanguageDictionary& Dictionary() { return dictionary_; }
  // The common step of every translation (TLanguageDictionary::TranslateText).
  bool TranslateText(std::string_view key, std::string& text) { return dictionary_.TranslateText(key, text); }

  // A standard message-box title or button text ("MsgDlg.OK") or "Area".
  const std::string& StandardText(std::string_view key) const;
  // The language's region word, which chooses the maker's web address.
  const std::string& Area() const;

 signals:
  void LanguageChanged();

 private:
  void InstallQtTranslations(QLocale::Language language);

  TLanguageDictionary dictionary_;
  std::vector<std::string> standardTexts_;  // in the order of StandardTexts()
  std::unique_ptr<tStandardButtonTranslator> buttonTranslator_;
  std::unique_ptr<tQtTranslations> qtTranslations_;
  std::unique_ptr<tPlainToolTips> plainToolTips_;
};

// The current language's region word, the built-in one while no translation
// system exists.
std::string CurrentArea();
// A standard text ("MsgDlg.Warning") in the current language, the built-in
// one while no translation system exists.
std::string CurrentStandardText(std::string_view key);
