/*
 * Looks up texts that no control shows by itself, building each key from a window and a name; each
 * function does nothing while tTranslation::Current is null.
 */
#include "ui/translation/TranslateTexts.h"

#include <QLabel>

#include "ui/translation/ControlTexts.h"
#include "ui/translation/Translation.h"
#include "ui/translation/TranslationKeys.h"

namespace {

void TranslateQtText(const std::string& key, QString& text) {
  if (tTranslation* translation = tTranslation::Current()) i18n::TranslateText(*translation, key, text);
}

}  // namespace

void TranslateTable(const QWidget& form, std::string_view tableName, TMessageTable& table) {
  tTranslation* translation = tTranslation::Current();
  if (translation == nullptr) return;
  // The dictionary gets the base key, such as "MainForm.InfoText", and looks up each entry under
  // it with the entry's index.
  translation->Dictionary().TranslateTable(i18n::ComponentKey(&form, tableName), table);
}

void TranslateVariable(const QWidget* form, std::string_view keyName, std::string& text) {
  // With a null form, ComponentKey gives the bare key name.
  if (tTranslation* translation = tTranslation::Current()) translation->TranslateText(i18n::ComponentKey(form, keyName), text);
}

void TranslateVariable(const QWidget* form, std::string_view keyName, QString& text) {
  TranslateQtText(i18n::ComponentKey(form, keyName), text);
}

void TranslateFormattedLabel(const QLabel& label, QString& pattern) {
  // A label "lbVersion" in "MainForm" looks its pattern up under "MainForm.lbVersion.Caption", the
  // same key the walk uses for captions.
  TranslateQtText(i18n::ControlKey(label) + ".Caption", pattern);
}
