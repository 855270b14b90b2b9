#pragma once

#include <QString>
#include <QStyle>
#include <functional>
#include <limits>
#include <optional>

#include "runs/MessageTable.h"
#include "ui/settings/SettingsChoice.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QToolButton;
class QWidget;

// Controls of the settings dialog, named as their translation keys are made.
namespace dialogcontrols {

QLabel* Label(QWidget* parent, const char* name, const QString& caption, QWidget* buddy = nullptr);
// A text box whose caption is its "SubLabel", as a labelled box has it.
QLineEdit* LabelledBox(QWidget* parent, const char* name, const QString& caption);
// The label whose buddy the box is, and its words without the mnemonic and
// the closing colon.
QLabel* CaptionOf(const QWidget& box);
QString CaptionText(const QWidget& box);
QPushButton* Button(QWidget* parent, const char* name, const QString& caption);
// A small button showing an image, explained by its hint.
QToolButton* ImageButton(QWidget* parent, const char* name, QStyle::StandardPixmap image, const QString& hint);
QTimeEdit* TimePicker(QWidget* parent, const char* name);

// The question before a row of a list is deleted; true for Yes.
std::function<bool()> RowDeletionQuestion(QWidget* parent, const TMessageTable& infoText);

// The whole number of a labelled box, from lowest to highest, into target,
// or the problem naming the box by its caption and the range.
std::optional<TBoxProblem> TakeWholeNumber(QLineEdit& box, const TMessageTable& dialogText, int& target,
                                           int lowest = 0, int highest = std::numeric_limits<int>::max());
// The text of a box into target, or the problem: a line break (a pasted
// text can hold one) would not fit the line of the settings file, and the
// file reads back no more than its longest value, so a longer text would
// come back cut short at the next start.
std::optional<TBoxProblem> TakeText(QLineEdit& box, const TMessageTable& dialogText, std::string& target);

}  // namespace dialogcontrols
