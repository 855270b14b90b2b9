#pragma once

#include <QProcess>
#include <QString>
#include <chrono>

// An Xvfb server of its own for a test; ended with the object.
class TVirtualDisplay {
 public:
  TVirtualDisplay();
  ~TVirtualDisplay();
  TVirtualDisplay(const TVirtualDisplay&) = delete;
  TVirtualDisplay& operator=(const TVirtualDisplay&) = delete;

  // False when Xvfb is missing or did not come up.
  bool Ready() const { return ready_; }
  QString Name() const { return name_; }

  // The id of the top-level window with that title ("0x..."), empty if none.
  QString WindowId(const QString& title) const;
  // Waits until the window is mapped (shown) or unmapped (hidden).
  bool WaitForWindowMapped(const QString& title, bool mapped, std::chrono::milliseconds limit) const;

 private:
  QString Describe(const QString& title) const;

  QProcess server_;
  QString name_;
  bool ready_ = false;
};
