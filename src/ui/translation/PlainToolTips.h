#pragma once

#include <QObject>

// Shows every widget's tool tip as plain text: Qt takes a tip that looks like
// markup for rich text, and hints come from translations and file names.
class tPlainToolTips : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
