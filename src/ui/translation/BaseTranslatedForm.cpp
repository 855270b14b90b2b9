/*
 * Connects each dialog to the current translation system's LanguageChanged signal when it is
 * built, so TranslateForm reruns through the virtual ChangeLanguage both when Loaded is called and
 * on every language switch.
 */
#include "ui/translation/BaseTranslatedForm.h"

#include "ui/translation/Translation.h"
#include "ui/translation/WidgetWalk.h"

tBaseTranslatedForm::tBaseTranslatedForm(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {
  // Without a translation system no connection is made, so later language changes never reach this
  // window.
  if (tTranslation* translation = tTranslation::Current()) {
    connect(translation, &tTranslation::LanguageChanged, this, &tBaseTranslatedForm::ChangeLanguageMsg);
  }
}

void tBaseTranslatedForm::Loaded() { ChangeLanguage(); }

void tBaseTranslatedForm::ChangeLanguage() { TranslateForm(*this); }

void tBaseTranslatedForm::ChangeLanguageMsg() { ChangeLanguage(); }
