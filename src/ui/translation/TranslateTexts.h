#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "runs/MessageTable.h"

class QLabel;
class QWidget;

// Translation of texts that no control shows by itself: message tables,
// single variables and the patterns of formatted labels. Like the walk, each
// does nothing while no translation system exists.

// Entry i under "Form.Table[i]" ("MainForm.InfoText[3]"), for every entry.
void TranslateTable(const QWidget& form, std::string_view tableName, TMessageTable& table);

// One text under "Form.KeyName", or "KeyName" without a form.
void TranslateVariable(const QWidget* form, std::string_view keyName, std::string& text);
void TranslateVariable(const QWidget* form, std::string_view keyName, QString& text);

// A label that shows a pattern filled with values ("Версия %s") keeps the
// pattern; it is translated under the label's caption key, and the caller
// fills it with FormatText and shows the result.
void TranslateFormattedLabel(const QLabel& label, QString& pattern);
