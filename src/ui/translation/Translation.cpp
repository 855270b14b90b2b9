#include "ui/translation/Translation.h"

#include <QCoreApplication>
#include <algorithm>

#include "i18n/LanguageFile.h"
#include "i18n/QtTranslations.h"
#include "platform/CaseInsensitive.h"
#include "ui/translation/PlainToolTips.h"
#include "ui/translation/StandardTexts.h"

namespace {

tTranslation* current = nullptr;

}  // namespace

tTranslation::tTranslation(const std::vector<std::string>& folders)
    : languages_(BuildLanguageList(folders)),
      buttonTranslator_(std::make_unique<tStandardButtonTranslator>()),
      qtTranslations_(std::make_unique<tQtTranslations>()),
      plainToolTips_(std::make_unique<tPlainToolTips>()) {
  for (const TStandardText& text : StandardTexts()) standardTexts_.emplace_back(text.BuiltIn);
  current = this;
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
  if (current == this) current = nullptr;
}

tTranslation* tTranslation::Current() { return current; }

void tTranslation::SetLanguage(const std::string& code) {
  code_ = code;
  const auto language = std::find_if(languages_.begin(), languages_.end(), [&code](const TLanguage& candidate) {
    return platform::EqualsIgnoringCase(candidate.Code, code);
  });
  if (language != languages_.end() && !language->Path.empty()) {
    if (auto lines = i18n::ReadLanguageFile(language->Path)) strings_ = tLangStrings(std::move(*lines));
  }
  const auto texts = StandardTexts();
  for (std::size_t i = 0; i < texts.size(); ++i) TranslateText(texts[i].Key, standardTexts_[i]);
  if (language != languages_.end()) {
    InstallQtTranslations(QtLanguageOf(*language));
  } else if (!qtTranslations_->Installed()) {
    InstallQtTranslations(QLocale::Bulgarian);  // the built-in texts stay
  }
  emit LanguageChanged();
}

bool tTranslation::TranslateText(std::string_view key, std::string& text) {
  std::string value = strings_.LookUp(key);
  if (value.empty()) {
    strings_.Store(key, text);
    return false;
  }
  text = std::move(value);
  return true;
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
  return standardTexts_.at(StandardTextIndex(key));
}

const std::string& tTranslation::Area() const { return StandardText(kAreaKey); }

std::string CurrentArea() { return CurrentStandardText(kAreaKey); }

std::string CurrentStandardText(std::string_view key) {
  if (const tTranslation* translation = tTranslation::Current()) return translation->StandardText(key);
  return std::string(StandardTexts()[StandardTextIndex(key)].BuiltIn);
}
