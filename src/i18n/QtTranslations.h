#pragma once

#include <QLocale>
#include <QTranslator>
#include <string>

#include "i18n/LanguageList.h"

// The language of a language file for Qt: its file is named after the
// language in English ("English.lng", "German.lng"); the built-in language is
// Bulgarian. AnyLanguage when the name is no language Qt knows.
QLocale::Language QtLanguageOf(const TLanguage& language);

// Qt's own texts (file and folder pickers, the menus of text boxes) in the
// chosen language, from the translations Qt ships (qtbase_*.qm).
class tQtTranslations {
 public:
  // Installs the translator of the language, or none when Qt has none;
  // what was installed before goes. Installed first, so the program's own
  // translators, installed after it, are asked before it.
  void Install(QLocale::Language language);
  void Remove();
  bool Installed() const { return installed_; }

 private:
  QTranslator translator_;
  bool installed_ = false;
};
