#pragma once

#include <QMessageBox>
#include <memory>

// A standard message box of the program: a title that names its kind and the
// button texts in the current language (the system adds the program's name),
// the text as plain text (a translation never shows as rich text). Returns the
// button pressed.
QMessageBox::StandardButton ShowMessageBox(QWidget* parent, QMessageBox::Icon kind, const QString& text,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                           QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
// The same box, made but not shown.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, QMessageBox::Icon kind, const QString& text,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok);
