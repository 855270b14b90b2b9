#include "app/VirtualDisplay.h"

#include <QElapsedTimer>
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
  // Xvfb picks a free display number itself and writes it to standard output,
  // so tests running side by side never race for the same one. Without
  // -noreset the server resets whenever its last client leaves (the readiness
  // probe below) and refuses the program that connects in that moment.
  server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
                                         QStringLiteral("0"), QStringLiteral("1024x600x24"), QStringLiteral("-nolisten"),
                                         QStringLiteral("tcp")});
  if (!server_.waitForStarted(5000)) return;
  QByteArray number;
  const bool announced = WaitFor([this, &number] {
    server_.waitForReadyRead(50);
    number += server_.readAllStandardOutput();
    return number.contains('\n');
  }, std::chrono::seconds(30));
  if (!announced) return;
  name_ = QStringLiteral(":%1").arg(QString::fromLatin1(number).trimmed());
  ready_ = !RunTool(QStringLiteral("xwininfo"), {QStringLiteral("-display"), name_, QStringLiteral("-root")}).isEmpty();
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
