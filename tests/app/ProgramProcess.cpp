#include "app/ProgramProcess.h"

#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

TProgramWorld::TProgramWorld() {
  QDir().mkpath(QString::fromStdString(ProgramFolder()));
  mkdir((folder_ / "runtime").c_str(), 0700);
}

void TProgramWorld::ConfigureArchiving(bool withFile) const {
  QDir().mkpath(QString::fromStdString(folder_ / "source"));
  if (withFile) testsupport::WriteFile(folder_ / "source/notes.txt", "kept safe");
  testsupport::WriteFile(ProgramFolder() + "Nolt2.ini",
                         "[Архивиране]\r\nПът до архивите=" + ArchiveFolder() + "\r\n");
  testsupport::WriteFile(ProgramFolder() + "Nolt.lst", folder_ / "source/*.*\r\n");
}

void TProgramWorld::ConfigureRegularRunWithShutdown() const {
  ConfigureArchiving();
  testsupport::WriteFile(ProgramFolder() + "Nolt2.ini",
                         "[Архивиране]\r\nПът до архивите=" + ArchiveFolder() +
                             "\r\nИзчакване=0\r\n[Периоди]\r\nОт_0=00:00:00\r\nДо_0=23:59:59\r\n");
  testsupport::WriteFile(ConfigFile(), "[General]\nShutdown=1\n");
}

QProcessEnvironment TProgramWorld::Environment(const QString& display) const {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("DISPLAY"));
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
  environment.remove(QStringLiteral("LC_ALL"));
  environment.remove(QStringLiteral("LC_MESSAGES"));
  if (!display.isEmpty()) environment.insert(QStringLiteral("DISPLAY"), display);
  const auto set = [&environment](const char* name, const std::string& value) {
    environment.insert(QString::fromLatin1(name), QString::fromStdString(value));
  };
  set("HOME", folder_ / "home");
  set("NOLT2_HOME", ProgramFolder());
  set("LANG", Locale);
  set("XDG_CONFIG_HOME", folder_ / "config");
  set("XDG_RUNTIME_DIR", folder_ / "runtime");
  set("NOLT2_SHUTDOWN_COMMAND", "echo shutdown >> '" + ShutdownLog() + "'");
  return environment;
}

void TProgramWorld::Start(QProcess& process, const QStringList& arguments, const QString& display) const {
  process.setProcessEnvironment(Environment(display));
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QStringLiteral(NOLT2_EXECUTABLE), arguments);
  process.waitForStarted();
}

int TProgramWorld::Run(const QStringList& arguments, std::chrono::milliseconds limit, const QString& display) const {
  QProcess process;
  Start(process, arguments, display);
  if (!process.waitForFinished(static_cast<int>(limit.count()))) {
    process.kill();
    process.waitForFinished();
    return -1;
  }
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool TProgramWorld::WaitUntilRunning(std::chrono::milliseconds limit) const {
  QElapsedTimer clock;
  clock.start();
  const QDir runtime(QString::fromStdString(folder_ / "runtime"));
  while (clock.elapsed() < limit.count()) {
    if (!runtime.entryList({QStringLiteral("*-nolt2")}, QDir::System).isEmpty()) return true;
    QThread::msleep(20);
  }
  return false;
}

TRunningCopy::TRunningCopy(const TProgramWorld& world, const QStringList& arguments, const QString& display) {
  world.Start(process_, arguments, display);
}

TRunningCopy::~TRunningCopy() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.kill();
  process_.waitForFinished();
}
