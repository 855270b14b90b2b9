#pragma once

#include <QApplication>
#include <ostream>

// The one application object a widget test needs, made on first use. It is
// never destroyed: Qt does not allow one to outlive main().
inline QApplication& TestApplication() {
  static int argc = 1;
  static char name[] = "nolt2-tests";
  static char* argv[] = {name, nullptr};
  static auto* application = [] {
    auto* created = new QApplication(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Nolt 2"));
    return created;
  }();
  return *application;
}

// Failure messages show texts as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
