#include "update/HttpServerProcess.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "support/TempDir.h"

namespace updatetest {

namespace {

// Debian's interpreter, unbuffered so the line with the port comes at once.
const std::vector<std::string> kPython = {"/usr/bin/python3", "-u"};
// The trailing space lets atoi start right at the digits.
constexpr std::string_view kPortWord = "port ";

}  // namespace

std::vector<std::string> THttpServerProcess::ServingFolder(const std::string& folder) {
  // Port 0 lets the system pick a free port, which the server then prints.
  return {"-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder};
}

std::vector<std::string> THttpServerProcess::Misbehaving(const std::vector<std::string>& modeAndArguments) {
  std::vector<std::string> arguments{MISBEHAVING_SERVER_SCRIPT};
  arguments.insert(arguments.end(), modeAndArguments.begin(), modeAndArguments.end());
  return arguments;
}

THttpServerProcess::THttpServerProcess(const std::vector<std::string>& pythonArguments, const std::string& logPath)
    : logPath_(logPath) {
  std::vector<std::string> arguments = kPython;
  arguments.insert(arguments.end(), pythonArguments.begin(), pythonArguments.end());
  // If the constructor throws below, process_ is already a constructed member, so the server is
  // stopped.
  process_ = std::make_unique<testsupport::TServerProcess>(arguments, logPath);
  // "Serving HTTP on 127.0.0.1 port N ...", or "port N".
  const std::string line = process_->ReadLine(std::chrono::seconds(20));
  const std::size_t word = line.find(kPortWord);
  if (word != std::string::npos) port_ = std::atoi(line.c_str() + word + kPortWord.size());
  if (port_ <= 0) throw std::runtime_error("the HTTP server did not start: " + testsupport::ReadFile(logPath));
}

std::string THttpServerProcess::Url(const std::string& path, const std::string& scheme) const {
  return scheme + "://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

int THttpServerProcess::RequestsFor(const std::string& path) const {
  const std::string log = testsupport::ReadFile(logPath_);
  // The quote and the trailing space match the whole logged path, so "a" does not count "a.txt".
  const std::string request = "\"GET /" + path + " ";
  int count = 0;
  for (std::size_t at = log.find(request); at != std::string::npos; at = log.find(request, at + 1)) ++count;
  return count;
}

}  // namespace updatetest
