#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/ServerProcess.h"

namespace updatetest {

// A Python HTTP server on 127.0.0.1 at a port it chose itself, stopped with
// the object. Its request log goes to a file.
class THttpServerProcess {
 public:
  // python3 -m http.server over the folder.
  static std::vector<std::string> ServingFolder(const std::string& folder);
  // The misbehaving server of this folder with its mode and arguments.
  static std::vector<std::string> Misbehaving(const std::vector<std::string>& modeAndArguments);

  THttpServerProcess(const std::vector<std::string>& pythonArguments, const std::string& logPath);

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>/" + path
  std::string Url(const std::string& path, const std::string& scheme = "http") const;
  // How many requests of the log name the path.
  int RequestsFor(const std::string& path) const;

 private:
  std::string logPath_;
  std::unique_ptr<testsupport::TServerProcess> process_;
  int port_ = 0;
};

}  // namespace updatetest
