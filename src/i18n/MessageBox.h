#pragma once

#include <QMessageBox>

// A standard message box of the program: the application title, the text as
// plain text (a translation never shows as rich text), and the button texts
// of the current language. Returns the button pressed.
QMessageBox::StandardButton ShowMessageBox(QWidget* parent, QMessageBox::Icon kind, const QString& text,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                           QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
