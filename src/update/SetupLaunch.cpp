#include "update/SetupLaunch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/FileFacts.h"

extern char** environ;

namespace update {

namespace {

std::vector<std::string> CommandLine(const std::string& path, const std::string& runParameters) {
  std::vector<std::string> arguments{path, "/silent"};
  for (const QString& parameter : QProcess::splitCommand(QString::fromStdString(runParameters))) {
    arguments.push_back(parameter.toStdString());
  }
  return arguments;
}

// In the grandchild, which belongs to no one once its parent is gone: only
// calls that are safe after a fork. A failure reports its errno to the pipe.
[[noreturn]] void ExecuteVerified(int file, const char* folder, char* const argv[], int report) {
  // Without its folder the setup program runs all the same, from where the program stood.
  [[maybe_unused]] const int moved = chdir(folder);
  // A script's interpreter reads the file through /dev/fd, so it must stay open.
  fcntl(file, F_SETFD, 0);
  fexecve(file, argv, environ);
  const int error = errno;
  [[maybe_unused]] const auto written = write(report, &error, sizeof error);
  _exit(127);
}

}  // namespace

bool StartSetupProgram(const TOpenedFile& verified, const std::string& path, const std::string& runParameters) {
  // Through the opened file, so the bit lands on what was verified.
  if (fchmod(verified.Descriptor(), 0700) != 0) return false;
  std::vector<std::string> arguments = CommandLine(path, runParameters);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const std::string folder = platform::FolderPart(path);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    setsid();
    // Started from a child that ends at once, the setup program is nobody's
    // to wait for and outlives this process.
    const pid_t grandchild = fork();
    if (grandchild == 0) ExecuteVerified(verified.Descriptor(), folder.c_str(), argv.data(), report[1]);
    _exit(grandchild > 0 ? 0 : 1);
  }
  close(report[1]);
  int status = -1;
  while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The pipe closes without a word when the program was started.
  int error = 0;
  ssize_t reported = 0;
  do {
    reported = read(report[0], &error, sizeof error);
  } while (reported < 0 && errno == EINTR);
  close(report[0]);
  return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && reported == 0;
}

void EndProcessAtOnce(int exitCode) {
  std::fflush(nullptr);
  std::_Exit(exitCode);
}

}  // namespace update
