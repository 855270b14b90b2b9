#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>

// Answers the next modal message box once it is open, and hands over its text.
inline void PressInNextMessageBox(QMessageBox::StandardButton button, QString* text = nullptr, int triesLeft = 200) {
  QTimer::singleShot(10, [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      if (triesLeft > 0) PressInNextMessageBox(button, text, triesLeft - 1);
      return;
    }
    if (text != nullptr) *text = box->text();
    box->button(button)->click();
  });
}
