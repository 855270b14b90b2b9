#include "update/HttpServerProcess.h"

#include <sys/prctl.h>

#include <QRegularExpression>
#include <csignal>
#include <stdexcept>

#include "support/TempDir.h"

namespace updatetest {

namespace {

constexpr int kStartMilliseconds = 10000;

}  // namespace

std::vector<std::string> THttpServerProcess::ServingFolder(const std::string& folder) {
  return {"-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder};
}

std::vector<std::string> THttpServerProcess::Misbehaving(const std::vector<std::string>& modeAndArguments) {
  std::vector<std::string> arguments{MISBEHAVING_SERVER_SCRIPT};
  arguments.insert(arguments.end(), modeAndArguments.begin(), modeAndArguments.end());
  return arguments;
}

THttpServerProcess::THttpServerProcess(const std::vector<std::string>& arguments, const std::string& logPath)
    : logPath_(logPath) {
  QStringList list{QStringLiteral("-u")};
  for (const std::string& argument : arguments) list << QString::fromStdString(argument);
  process_.setStandardErrorFile(QString::fromStdString(logPath));
  // The server ends with the test program, even when that is killed.
  process_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
  process_.start(QStringLiteral("python3"), list);
  const QRegularExpression portLine(QStringLiteral("port (\\d+)"));
  QByteArray output;
  while (port_ == 0 && process_.waitForReadyRead(kStartMilliseconds)) {
    output += process_.readAllStandardOutput();
    const QRegularExpressionMatch match = portLine.match(QString::fromUtf8(output));
    if (match.hasMatch()) port_ = match.captured(1).toInt();
  }
  if (port_ == 0) throw std::runtime_error("the HTTP server did not start: " + testsupport::ReadFile(logPath));
}

THttpServerProcess::~THttpServerProcess() {
  process_.kill();
  process_.waitForFinished();
}

std::string THttpServerProcess::Url(const std::string& path, const std::string& scheme) const {
  return scheme + "://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

int THttpServerProcess::RequestsFor(const std::string& path) const {
  const std::string log = testsupport::ReadFile(logPath_);
  const std::string request = "\"GET /" + path + " ";
  int count = 0;
  for (std::size_t at = log.find(request); at != std::string::npos; at = log.find(request, at + 1)) ++count;
  return count;
}

}  // namespace updatetest
