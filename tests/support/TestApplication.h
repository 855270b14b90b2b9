#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <iostream>
#include <ostream>

// A modal dialog no test answered (one that opened too late for its
// answer) would hang the suite until ctest's limit: after a minute it is
// closed, so that test fails and the others go on.
inline void CloseDialogsLeftOpen(QApplication& application) {
  auto* check = new QTimer(&application);
  QObject::connect(check, &QTimer::timeout, [openSince = QElapsedTimer(), open = QPointer<QWidget>()]() mutable {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != open.data()) {
      open = modal;
      openSince.restart();
    } else if (modal != nullptr && openSince.elapsed() > 60000) {
      std::cerr << "A dialog no test answered was closed: " << modal->metaObject()->className() << "\n";
      if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
      } else {
        modal->close();
      }
    }
  });
  check->start(1000);
}

// The one application object a widget test needs, made on first use. It is
// never destroyed: Qt does not allow one to outlive main().
inline QApplication& TestApplication() {
  static int argc = 1;
  static char name[] = "nolt2-tests";
  static char* argv[] = {name, nullptr};
  static auto* application = [] {
    auto* created = new QApplication(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Nolt 2"));
    CloseDialogsLeftOpen(*created);
    return created;
  }();
  return *application;
}

// Failure messages show texts as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
