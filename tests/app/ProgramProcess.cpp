/*
 * Builds an isolated world in which the real program runs as a child process. Each world gets its
 * own folders, a config that turns automatic update checks off, and a hard link or copy of the
 * executable named after the world. Its environment points home, config, runtime and the shutdown
 * command into the world. Start, Run and RunToEnd launch the program through QProcess.
 * WaitUntilRunning polls for the copy's instance socket in the shared meeting folder, named from a
 * SHA-256 digest of the canonical program folder. TRunningCopy kills a child still running when it
 * is destroyed.
 */
#include "app/ProgramProcess.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

namespace {

// Linking is tried first, and copying is the fallback when linking fails, for example across file
// systems. copy_file throws if that also fails.
void LinkOrCopy(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code linkError;
  std::filesystem::create_hard_link(from, to, linkError);
  if (linkError) std::filesystem::copy_file(from, to);
}

// Someone listens at the socket (a killed copy leaves its socket behind).
bool Answers(const std::string& socketPath) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path needs room for the terminating zero, so a path of sizeof sun_path bytes or more
  // cannot be used and counts as not answering.
  if (socketPath.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
  const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // A socket file left by a killed copy refuses the connection, so its mere presence is not
  // enough.
  const bool connected = connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(client);
  return connected;
}

}  // namespace

TProgramWorld::TProgramWorld() {
  QDir().mkpath(QString::fromStdString(ProgramFolder()));
  // Used as XDG_RUNTIME_DIR, which is kept private to the user with mode 0700.
  mkdir((folder_ / "runtime").c_str(), 0700);
  // A test never asks the real update servers.
  testsupport::WriteFile(ConfigFile(), "[WebUpdateForm]\nAutoCheck=0\n");
  mkdir((folder_ / "bin").c_str(), 0700);
  // The executable's file name is the world's name.
  executable_ = folder_ / ("bin/" + WorldName());
  LinkOrCopy(NOLT2_EXECUTABLE, executable_);
  // The sibling programs and the language files the build puts beside the executable.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(NOLT2_EXECUTABLE).parent_path())) {
    if (entry.path().extension() == ".lng" || entry.path().filename().string().starts_with("nolt2-")) {
      LinkOrCopy(entry.path(), folder_ / ("bin/" + entry.path().filename().string()));
    }
  }
}

// An installed world makes no program folder of its own. Its link is put beside the installed
// executable and removed by the destructor.
TProgramWorld::TProgramWorld(const std::string& installedExecutable) : installed_(true) {
  mkdir((folder_ / "runtime").c_str(), 0700);
  testsupport::WriteFile(ConfigFile(), "[WebUpdateForm]\nAutoCheck=0\n");
  executable_ = (std::filesystem::path(installedExecutable).parent_path() / WorldName()).string();
  LinkOrCopy(installedExecutable, executable_);
}

TProgramWorld::~TProgramWorld() {
  std::error_code ignored;
  if (installed_) std::filesystem::remove(executable_, ignored);
  // The meeting folder is shared by every world: the copies' traces go with this one.
  if (std::filesystem::exists(ProgramFolder(), ignored)) {
    // InstanceName canonicalises the program folder, which throws if that folder is gone, hence
    // the existence check first.
    for (const char* trace : {".socket", ".lock"}) std::filesystem::remove(InstanceName() + trace, ignored);
  }
}

std::string TProgramWorld::WorldName() const { return std::filesystem::path(folder_.Path()).parent_path().filename(); }

// The settings use CRLF line ends, and moreSettings is appended after the archive path line, so it
// continues that section unless it opens another.
void TProgramWorld::ConfigureArchiving(bool withFile, const std::string& moreSettings) const {
  QDir().mkpath(QString::fromStdString(folder_ / "source"));
  QDir().mkpath(QString::fromStdString(ArchiveFolder()));
  if (withFile) testsupport::WriteFile(folder_ / "source/notes.txt", "kept safe");
  testsupport::WriteFile(ProgramFolder() + "Nolt2.ini",
                         "[Архивиране]\r\nПът до архивите=" + ArchiveFolder() + "\r\n" + moreSettings);
  testsupport::WriteFile(ProgramFolder() + "Nolt.lst", folder_ / "source/*.*\r\n");
}

void TProgramWorld::ConfigureRegularRunWithShutdown() const {
  // A zero wait and a period spanning the whole day make a regular run due whenever the copy
  // looks.
  ConfigureArchiving(true, "Изчакване=0\r\n[Периоди]\r\nОт_0=00:00:00\r\nДо_0=23:59:59\r\n");
  testsupport::WriteFile(ConfigFile(), testsupport::ReadFile(ConfigFile()) + "[General]\nShutdown=1\n");
}

QProcessEnvironment TProgramWorld::Environment(const QString& display) const {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("DISPLAY"));
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
  // LC_ALL and LC_MESSAGES would override LANG, so they are removed and Locale alone chooses the
  // language.
  environment.remove(QStringLiteral("LC_ALL"));
  environment.remove(QStringLiteral("LC_MESSAGES"));
  if (!display.isEmpty()) environment.insert(QStringLiteral("DISPLAY"), display);
  const auto set = [&environment](const char* name, const std::string& value) {
    environment.insert(QString::fromLatin1(name), QString::fromStdString(value));
  };
  set("HOME", HomeFolder());
  if (installed_) {
    environment.remove(QStringLiteral("NOLT2_HOME"));
  } else {
    set("NOLT2_HOME", ProgramFolder());
  }
  set("LANG", Locale);
  set("XDG_CONFIG_HOME", ConfigFolder());
  set("XDG_RUNTIME_DIR", folder_ / "runtime");
  set("NOLT2_SHUTDOWN_COMMAND", "echo shutdown >> '" + ShutdownLog() + "'");
  environment.insert(variables_);
  // Applied last, the test's own variables and removals override everything set above.
  for (const QString& name : unset_) environment.remove(name);
  return environment;
}

void TProgramWorld::Start(QProcess& process, const QStringList& arguments, const QString& display) const {
  process.setProcessEnvironment(Environment(display));
  // Standard error is merged into standard output, so a reader sees one stream.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QString::fromStdString(executable_), arguments);
  process.waitForStarted();
}

// Returns -1 both when the limit passes, after killing the process, and when the process crashes.
// Otherwise it returns the exit code.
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

// Unlike Start, the two channels stay separate. Both are read even after a kill, so a hung run
// still yields what it printed.
TProgramWorld::Ended TProgramWorld::RunToEnd(const QStringList& arguments, std::chrono::milliseconds limit) const {
  QProcess process;
  process.setProcessEnvironment(Environment());
  process.start(QString::fromStdString(executable_), arguments);
  Ended ended;
  if (process.waitForStarted() && process.waitForFinished(static_cast<int>(limit.count())) &&
      process.exitStatus() == QProcess::NormalExit) {
    ended.exitCode = process.exitCode();
  } else {
    process.kill();
    process.waitForFinished();
  }
  ended.out = process.readAllStandardOutput().toStdString();
  ended.err = process.readAllStandardError().toStdString();
  return ended;
}

std::string TProgramWorld::MeetingFolder() {
  // The program's rule: the session's runtime folder when it is the user's
  // alone, else a folder of the program's own in /tmp.
  const std::string session = "/run/user/" + std::to_string(getuid());
  // lstat does not follow links, so a symbolic link cannot stand in for the folder. Mode bits &
  // 077 being zero means no group or other access.
  struct stat facts {};
  if (lstat(session.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode) && facts.st_uid == getuid() &&
      (facts.st_mode & 077) == 0) {
    return session + "/";
  }
  return "/tmp/nolt2-" + std::to_string(getuid()) + "/";
}

std::string TProgramWorld::InstanceName() const {
  // Named after the bytes of the program folder as the system resolves it.
  const std::string folder = std::filesystem::canonical(ProgramFolder()).string();
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray::fromStdString(folder), QCryptographicHash::Sha256).toHex().left(32);
  return MeetingFolder() + "nolt2-" + digest.toStdString();
}

bool TProgramWorld::WaitUntilRunning(std::chrono::milliseconds limit) const {
  QElapsedTimer clock;
  clock.start();
  // Polls every 20 ms until the limit passes.
  while (clock.elapsed() < limit.count()) {
    // Its name is known once the copy has made its program folder.
    std::error_code missing;
    if (std::filesystem::exists(ProgramFolder(), missing) && Answers(InstanceName() + ".socket")) return true;
    QThread::msleep(20);
  }
  return false;
}

TRunningCopy::TRunningCopy(const TProgramWorld& world, const QStringList& arguments, const QString& display) {
  world.Start(process_, arguments, display);
}

TRunningCopy::~TRunningCopy() {
  // A copy that ended on its own is left alone. Otherwise it is killed and reaped, so no child
  // outlives the test.
  if (process_.state() == QProcess::NotRunning) return;
  process_.kill();
  process_.waitForFinished();
}
