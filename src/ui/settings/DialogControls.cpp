/*
 * Builds the settings dialog's controls with their object names, and turns a box's text into a
 * settings value or a problem. A labelled box's caption is a separate label made its buddy.
 * CaptionOf finds that label again by searching the window's labels, and CaptionText turns it into
 * the name the Take functions put in their messages. TakeWholeNumber and TakeText write target
 * only when the text passes; otherwise they return the box with a formatted message and leave
 * target as it was.
 */
#include "ui/settings/DialogControls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>

#include "platform/IniFile.h"
#include "runs/FormatText.h"
#include "ui/settings/SettingsChecks.h"
#include "ui/settings/SettingsTexts.h"
#include "ui/translation/ControlTexts.h"
#include "ui/translation/MessageBox.h"

namespace dialogcontrols {
namespace {

// Every caption made by LabelledBox gets this same object name; CaptionOf tells them apart by
// buddy, not by name.
constexpr char kLabelledBoxCaption[] = "SubLabel";

}  // namespace

QLabel* Label(QWidget* parent, const char* name, const QString& caption, QWidget* buddy) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QString::fromLatin1(name));
  // Plain text keeps markup-like characters in a caption from being read as HTML, and a buddy lets
  // the caption's & key move focus to the box.
  label->setTextFormat(Qt::PlainText);
  if (buddy != nullptr) label->setBuddy(buddy);
  return label;
}

QLineEdit* LabelledBox(QWidget* parent, const char* name, const QString& caption) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(QString::fromLatin1(name));
  // The label is not returned: its parent owns it, and CaptionOf finds it again through its buddy.
  Label(parent, kLabelledBoxCaption, caption, box);
  return box;
}

QLabel* CaptionOf(const QWidget& box) {
  // Checks every label in the box's window and returns the first whose buddy is the box, or null
  // if none is. The box must already sit in that window.
  for (QLabel* label : box.window()->findChildren<QLabel*>()) {
    if (label->buddy() == &box) return label;
  }
  return nullptr;
}

QString CaptionText(const QWidget& box) {
  const QLabel* caption = CaptionOf(box);
  // For example, "&Език:" gives "Език". The trim runs before the colon is cut, so trailing blanks
  // after the colon do not stop the cut. A box with no caption is named by its object name, such
  // as "eSize".
  QString text = caption != nullptr ? caption->text().remove(QLatin1Char('&')).trimmed() : box.objectName();
  if (text.endsWith(QLatin1Char(':'))) text.chop(1);
  return text;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  // With auto-default off, this button does not become the dialog's default when it gets focus, so
  // pressing Enter does not press it.
  button->setAutoDefault(false);
  return button;
}

QToolButton* ImageButton(QWidget* parent, const char* name, QStyle::StandardPixmap image, const QString& hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setIcon(button->style()->standardIcon(image));
  button->setToolTip(hint);
  return button;
}

QTimeEdit* TimePicker(QWidget* parent, const char* name) {
  auto* picker = new QTimeEdit(parent);
  picker->setObjectName(QString::fromLatin1(name));
  // Shows a 24-hour clock with hours, minutes and seconds.
  picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  return picker;
}

std::function<bool()> RowDeletionQuestion(QWidget* parent, const TMessageTable& infoText) {
  // The table is held by reference, so it must outlive the returned function. Any answer other
  // than Yes gives false.
  return [parent, &infoText] {
    return ShowMessageBox(parent, QMessageBox::Question, i18n::ToQt(infoText[itDeleteRowQuestion]),
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
}

std::optional<TBoxProblem> TakeWholeNumber(QLineEdit& box, const TMessageTable& dialogText, int& target, int lowest,
                                           int highest) {
  // The range includes both ends. With the default bounds, "-3" fails because it is below 0. On
  // failure the message gets the caption, lowest and highest, and target keeps its value.
  const auto number = checks::WholeNumber(box.text().toStdString());
  if (number && *number >= lowest && *number <= highest) {
    target = *number;
    return std::nullopt;
  }
  return TBoxProblem{&box, FormatText(dialogText[dtNotAWholeNumber], {CaptionText(box).toStdString(),
                                                                      std::int64_t{lowest}, std::int64_t{highest}})};
}

std::optional<TBoxProblem> TakeText(QLineEdit& box, const TMessageTable& dialogText, std::string& target) {
  const std::string text = box.text().toStdString();
  // Line breaks are checked before length, so a long text that also holds a break reports the
  // break.
  if (checks::HasLineBreak(text)) {
    return TBoxProblem{&box, FormatText(dialogText[dtLineBreak], {CaptionText(box).toStdString()})};
  }
  constexpr std::size_t kLongest = platform::TMyIniFile::kMaxValueBytes;
  // size counts the UTF-8 bytes from toStdString, so each Cyrillic letter counts as two toward the
  // limit.
  if (text.size() > kLongest) {
    return TBoxProblem{&box, FormatText(dialogText[dtTooLong],
                                        {CaptionText(box).toStdString(), static_cast<std::int64_t>(kLongest)})};
  }
  target = text;
  return std::nullopt;
}

}  // namespace dialogcontrols
