/*
 * Owns the dictionary and the Qt hooks of the translation system, and publishes the current
 * instance through a file-level pointer. Construction fills the standard texts with the built-in
 * ones and installs the button translator and the tool-tip filter. SetLanguage translates the
 * standard texts again, reinstalls Qt's translations and then signals the open windows.
 */
#include "ui/translation/Translation.h"

#include <QCoreApplication>

#include "i18n/QtTranslations.h"
#include "ui/translation/PlainToolTips.h"
#include "ui/translation/StandardTexts.h"

namespace {

tTranslation* current = nullptr;

}  // namespace

tTranslation::tTranslation(const std::vector<std::string>& folders)
    : dictionary_(folders),
      buttonTranslator_(std::make_unique<tStandardButtonTranslator>()),
      qtTranslations_(std::make_unique<tQtTranslations>()),
      plainToolTips_(std::make_unique<tPlainToolTips>()) {
  // Filled in table order, so the positions StandardTextIndex returns index this vector.
  for (const TStandardText& text : StandardTexts()) standardTexts_.emplace_back(text.BuiltIn);
  current = this;
  // Without an application object the Qt hooks are not installed, and the destructor does not
  // remove them either.
  if (QCoreApplication::instance() != nullptr) {
    QCoreApplication::installTranslator(buttonTranslator_.get());
    QCoreApplication::instance()->installEventFilter(plainToolTips_.get());
  }
}

tTranslation::~tTranslation() {
  if (QCoreApplication::instance() != nullptr) {
    QCoreApplication::removeTranslator(buttonTranslator_.get());
    QCoreApplication::instance()->removeEventFilter(plainToolTips_.get());
  }
  qtTranslations_->Remove();
  // Cleared only when no later instance has taken its place.
  if (current == this) current = nullptr;
}

tTranslation* tTranslation::Current() { return current; }

void tTranslation::SetLanguage(const std::string& code) {
  const TLanguage* language = dictionary_.SetLanguage(code);
  const auto texts = StandardTexts();
  // Each standard text is passed to the dictionary in place, under its key.
  for (std::size_t i = 0; i < texts.size(); ++i) TranslateText(texts[i].Key, standardTexts_[i]);
  if (language != nullptr) {
    InstallQtTranslations(QtLanguageOf(*language));
  } else if (!qtTranslations_->Installed()) {
    // Bulgarian matches the built-in texts. Once any Qt translations are installed, an unknown
    // code leaves them as they are.
    InstallQtTranslations(QLocale::Bulgarian);  // the built-in texts stay
  }
  // Sent last, so windows that translate themselves on this signal already see the new standard
  // texts and Qt texts.
  emit LanguageChanged();
}

void tTranslation::InstallQtTranslations(QLocale::Language language) {
  if (QCoreApplication::instance() == nullptr) return;
  // Qt asks the translator installed last first: the program's button texts
  // go before Qt's own.
  QCoreApplication::removeTranslator(buttonTranslator_.get());
  qtTranslations_->Install(language);
  QCoreApplication::installTranslator(buttonTranslator_.get());
}

const std::string& tTranslation::StandardText(std::string_view key) const {
  // at throws std::out_of_range for a key that is not in the table, because its index is the
  // table's size.
  return standardTexts_.at(StandardTextIndex(key));
}

const std::string& tTranslation::Area() const { return StandardText(kAreaKey); }

std::string CurrentArea() { return CurrentStandardText(kAreaKey); }

std::string CurrentStandardText(std::string_view key) {
  if (const tTranslation* translation = tTranslation::Current()) return translation->StandardText(key);
  return std::string(StandardTexts()[StandardTextIndex(key)].BuiltIn);
}
