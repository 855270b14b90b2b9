/*
 * Builds message boxes whose title is the standard text for their kind. ShowMessageBox makes the
 * box with MakeMessageBox, sets the default button when one is given and runs the box modally.
 */
#include "ui/translation/MessageBox.h"

#include "ui/translation/ControlTexts.h"
#include "ui/translation/Translation.h"

namespace {

// The box's title says its kind, in the current language.
QString TitleOf(QMessageBox::Icon kind) {
  // Information, NoIcon and any other kind not named here all take the information title.
  const char* key = kind == QMessageBox::Warning    ? "MsgDlg.Warning"
                    : kind == QMessageBox::Critical ? "MsgDlg.Error"
                    : kind == QMessageBox::Question ? "MsgDlg.Confirm"
                                                    : "MsgDlg.Information";
  return i18n::ToQt(CurrentStandardText(key));
}

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, QMessageBox::Icon kind, const QString& text,
                                            QMessageBox::StandardButtons buttons) {
  auto box = std::make_unique<QMessageBox>(kind, TitleOf(kind), text, buttons, parent);
  // Plain text, so a message that holds markup-like characters is shown as it is written.
  box->setTextFormat(Qt::PlainText);
  return box;
}

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, QMessageBox::Icon kind, const QString& text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton) {
  const auto box = MakeMessageBox(parent, kind, text, buttons);
  // NoButton leaves the choice of default button to Qt.
  if (defaultButton != QMessageBox::NoButton) box->setDefaultButton(defaultButton);
  // exec returns the value of the standard button that was pressed; the box is deleted when the
  // pointer goes out of scope.
  return static_cast<QMessageBox::StandardButton>(box->exec());
}
