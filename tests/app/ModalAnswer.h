#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>

// Looks for the dialog for about 15 s: a file dialog's first opening on a
// busy machine takes seconds, and a dialog never answered hangs the test.
constexpr int kDialogTries = 1500;

// Acts on the next modal dialog once it is open (it runs its own event loop).
inline void WhenDialogOpens(const std::function<void(QWidget*)>& act, int triesLeft = kDialogTries) {
  QTimer::singleShot(10, [=] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      act(dialog);
    } else if (triesLeft > 0) {
      WhenDialogOpens(act, triesLeft - 1);
    }
  });
}

// Presses a button of the next message box and hands over its text.
inline void PressInNextMessageBox(QMessageBox::StandardButton button, QString* text = nullptr,
                                  int triesLeft = kDialogTries) {
  WhenDialogOpens(
      [=](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (box == nullptr) return;
        if (text != nullptr) *text = box->text();
        box->button(button)->click();
      },
      triesLeft);
}
