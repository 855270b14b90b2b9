#include "app/VirtualDisplay.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

namespace {

QString RunTool(const QString& program, const QStringList& arguments) {
  QProcess tool;
  tool.start(program, arguments);
  if (!tool.waitForFinished(5000)) return {};
  return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < limit.count()) {
    if (condition()) return true;
    QThread::msleep(50);
  }
  return false;
}

}  // namespace

TVirtualDisplay::TVirtualDisplay() {
  int number = 90;
  while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) ||
         QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) {
    ++number;
  }
  name_ = QStringLiteral(":%1").arg(number);
  server_.start(QStringLiteral("Xvfb"), {name_, QStringLiteral("-screen"), QStringLiteral("0"),
                                         QStringLiteral("1024x600x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
  if (!server_.waitForStarted(5000)) return;
  ready_ = WaitFor([this] { return !RunTool(QStringLiteral("xwininfo"), {QStringLiteral("-display"), name_,
                                                                          QStringLiteral("-root")})
                                       .isEmpty(); },
                   std::chrono::seconds(10));
}

TVirtualDisplay::~TVirtualDisplay() {
  if (server_.state() == QProcess::NotRunning) return;
  server_.terminate();
  if (!server_.waitForFinished(5000)) server_.kill();
}

QString TVirtualDisplay::Describe(const QString& title) const {
  return RunTool(QStringLiteral("xwininfo"), {QStringLiteral("-display"), name_, QStringLiteral("-name"), title});
}

QString TVirtualDisplay::WindowId(const QString& title) const {
  static const QRegularExpression id(QStringLiteral("Window id: (0x[0-9a-f]+)"));
  return id.match(Describe(title)).captured(1);
}

bool TVirtualDisplay::WaitForWindowMapped(const QString& title, bool mapped, std::chrono::milliseconds limit) const {
  const QString state = mapped ? QStringLiteral("IsViewable") : QStringLiteral("IsUnMapped");
  return WaitFor([&] { return Describe(title).contains(state); }, limit);
}
