#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

// Answers every message box that opens while it lives with one button and
// keeps the boxes' texts, so a box nobody expected never blocks a test.
class TMessageBoxAnswers {
 public:
  explicit TMessageBoxAnswers(QMessageBox::StandardButton answer = QMessageBox::Ok) : answer_(answer) {
    timer_.callOnTimeout([this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || box->isHidden()) return;
      Texts << box->text();
      if (QAbstractButton* button = box->button(answer_)) {
        button->click();
      } else {
        box->reject();
      }
    });
    timer_.start(5);
  }

  QStringList Texts;

 private:
  QMessageBox::StandardButton answer_;
  QTimer timer_;
};
