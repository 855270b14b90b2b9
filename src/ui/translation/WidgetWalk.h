#pragma once

class QAbstractItemView;
class QObject;
class QWidget;

// Translation of windows through their object names (see TranslationKeys.h).
// Each text is looked up under its key: a value found replaces the text, and a
// text without value stays and is stored under its key. Nothing happens while
// no translation system exists.
//
// What a window needs to be translated: object names on the window, its
// actions and its controls, and a call to TranslateForm when it has been
// built (tBaseTranslatedForm makes that call) and again on LanguageChanged.
// An action's hint is its status tip; its tool tip shows the hint, or the
// caption when it has none.

// The window's own texts, its actions, its file dialogs, then all its controls.
void TranslateForm(QWidget& form);
// One control's texts, as the walk translates them, without its children.
void TranslateControl(QWidget& control);
// The column captions of a list view whose columns were made anew.
void TranslateListViewColumns(QAbstractItemView& listView);

// Values and texts that their window fills itself (with translated patterns)
// are left alone by the walk; their children are still walked.
void ExcludeFromTranslation(QObject& object);
