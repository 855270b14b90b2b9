#include "update/SetupLaunch.h"

#include <sys/stat.h>

#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <cstdlib>

namespace update {

bool StartSetupProgram(const TOpenedFile& verified, const std::string& path, const std::string& runParameters) {
  // Through the opened file, so the bit lands on what was verified.
  if (fchmod(verified.Descriptor(), 0700) != 0) return false;
  const QString program = QString::fromStdString(path);
  QStringList arguments{QStringLiteral("/silent")};
  arguments += QProcess::splitCommand(QString::fromStdString(runParameters));
  return QProcess::startDetached(program, arguments, QFileInfo(program).absolutePath());
}

void EndProcessAtOnce(int exitCode) {
  std::fflush(nullptr);
  std::_Exit(exitCode);
}

}  // namespace update
