/*
 * Maps a language entry to a Qt language and installs Qt's own qtbase translation for it into the
 * running application. Install first removes whatever it installed before, so this object holds at
 * most one installed translator, and installed_ records whether Remove has one to take out.
 */
#include "i18n/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QMetaEnum>

#include "platform/CaseInsensitive.h"

QLocale::Language QtLanguageOf(const TLanguage& language) {
  // Only the built-in code without a file counts as Bulgarian; a file that names the same code
  // goes by its file name.
  if (platform::EqualsIgnoringCase(language.Code, kBuiltInLanguageCode) && language.Path.empty()) {
    return QLocale::Bulgarian;
  }
  std::string name = language.FileName();
  // The stem before the first dot ("German.lng" gives "German") is looked up among the
  // QLocale::Language enum key names.
  name = name.substr(0, name.find('.'));
  bool known = false;
  const int value = QMetaEnum::fromType<QLocale::Language>().keyToValue(name.c_str(), &known);
  return known ? static_cast<QLocale::Language>(value) : QLocale::AnyLanguage;
}

void tQtTranslations::Install(QLocale::Language language) {
  Remove();
  // Returns with nothing installed when there is no application object or no known language.
  if (QCoreApplication::instance() == nullptr || language == QLocale::AnyLanguage) return;
  if (!translator_.load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return;
  }
  installed_ = QCoreApplication::installTranslator(&translator_);
}

void tQtTranslations::Remove() {
  if (installed_ && QCoreApplication::instance() != nullptr) QCoreApplication::removeTranslator(&translator_);
  installed_ = false;
}
