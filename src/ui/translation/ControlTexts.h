#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <string>
#include <string_view>

class QAction;
class QGroupBox;
class QRadioButton;
class QToolButton;
class QWidget;
class tTranslation;

// The texts of Qt widgets as the translation system sees them.
namespace i18n {

// Dictionary texts break lines with a carriage return, Qt texts with a line feed.
QString ToQt(std::string_view text);
std::string FromQt(const QString& text);
// The common step of the translation on a Qt text; true when the key had a value.
bool TranslateText(tTranslation& translation, const std::string& key, QString& text);

// The caption of the kinds of control that have one: windows (title), labels,
// buttons, group boxes, dock panels and the pages of a tab widget. Labels
// show a caption as plain text, never as rich text.
std::optional<QString> Caption(const QWidget& control);
void SetCaption(QWidget& control, const QString& caption);

// A radio group is a group box holding radio buttons without names: its
// items. Named radio buttons are controls of their own.
QList<QRadioButton*> RadioGroupItems(const QGroupBox& group);

// The action whose texts a button shows, or none.
QAction* LinkedAction(const QWidget& control);
// The button that shows a toolbar's hidden items.
QToolButton* ChevronButton(const QWidget& toolbar);

}  // namespace i18n
