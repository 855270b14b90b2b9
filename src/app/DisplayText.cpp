/*
 * Converts through i18n::ToQt; the single-line form then turns each line feed into a space.
 */
#include "app/DisplayText.h"

#include "ui/translation/ControlTexts.h"

QString DisplayText(std::string_view text) { return i18n::ToQt(text); }

QString SingleLineText(std::string_view text) { return DisplayText(text).replace(QLatin1Char('\n'), QLatin1Char(' ')); }
