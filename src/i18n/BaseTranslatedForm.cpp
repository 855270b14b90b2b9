/*
 * Dialog base that retranslates its widgets with TranslateForm once when Loaded is called, and
 * again whenever the current translation signals a language change; with no current translation at
 * construction, only Loaded translates.
 */
#include "i18n/BaseTranslatedForm.h"

#include "i18n/Translation.h"
#include "i18n/WidgetWalk.h"

tBaseTranslatedForm::tBaseTranslatedForm(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {
  if (tTranslation* translation = tTranslation::Current()) {
    connect(translation, &tTranslation::LanguageChanged, this, &tBaseTranslatedForm::ChangeLanguageMsg);
  }
}

void tBaseTranslatedForm::Loaded() { ChangeLanguage(); }

void tBaseTranslatedForm::ChangeLanguage() { TranslateForm(*this); }

void tBaseTranslatedForm::ChangeLanguageMsg() { ChangeLanguage(); }
