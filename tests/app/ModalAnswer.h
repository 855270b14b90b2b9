#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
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

// Acts on the next message box once it is open, passing over the modal
// window already open below it: on a busy machine that window may still be
// the active one when the first look comes, while it works before the box.
inline void WhenMessageBoxOpens(const std::function<void(QMessageBox*)>& act, int triesLeft = kDialogTries) {
  QTimer::singleShot(10, [=] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      act(box);
    } else if (triesLeft > 0) {
      WhenMessageBoxOpens(act, triesLeft - 1);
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

// Types the name into a file dialog's name field, as the user would, and
// accepts it. selectFile() leaves the field as it is once it has the focus,
// which on a loaded machine it may have before the test acts.
inline void AcceptFileName(QFileDialog& dialog, const QString& name) {
  if (auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    field->setText(name);
  } else {
    dialog.selectFile(name);
  }
  static_cast<QDialog&>(dialog).accept();  // the dialog checks the name first
}
