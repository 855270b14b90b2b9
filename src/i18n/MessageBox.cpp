/*
 * Shows a modal QMessageBox titled with the application display name, with the text forced to
 * plain text, and returns the button pressed.
 */
#include "i18n/MessageBox.h"

#include <QApplication>

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, QMessageBox::Icon kind, const QString& text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton) {
  QMessageBox box(kind, QApplication::applicationDisplayName(), text, buttons, parent);
  box.setTextFormat(Qt::PlainText);
  // NoButton leaves the default button to Qt.
  if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}
