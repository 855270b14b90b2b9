/*
 * Runs the shell tools that place this build under a temporary root: cmake --install with DESTDIR
 * for an installation, cpack for the Debian package, and dpkg-deb to unpack that package. The tool
 * and build paths come from compile-time macros, and every path passed to the shell goes through
 * ShellQuote.
 */
#include "install/InstalledTree.h"

#include <filesystem>

namespace installtest {

using testsupport::RunCommand;
using testsupport::ShellQuote;

testsupport::CommandResult InstallInto(const std::string& root) {
  return RunCommand("DESTDIR=" + ShellQuote(root) + " " + ShellQuote(CMAKE_COMMAND_PATH) + " --install " +
                    ShellQuote(NOLT2_BUILD_FOLDER) + " --prefix /usr");
}

TPackage BuildPackageIn(const std::string& folder) {
  // Under umask 077 the package is built the way a careful user's shell would build it.
  const auto result = RunCommand("umask 077 && " + ShellQuote(CPACK_COMMAND_PATH) + " -G DEB --config " +
                                 ShellQuote(std::string(NOLT2_BUILD_FOLDER) + "/CPackConfig.cmake") + " -B " +
                                 ShellQuote(folder));
  const std::string architecture = RunCommand("dpkg --print-architecture").output;
  // dpkg prints the architecture with a trailing newline, which is cut off here: "amd64\n" gives
  // nolt2_<version>_amd64.deb. The folder must end with '/'.
  const std::string path = folder + "nolt2_" NOLT2_VERSION "_" + architecture.substr(0, architecture.find('\n')) + ".deb";
  // The path is empty when cpack failed or the expected file is absent, and cpack's output is
  // returned either way.
  return {result.exitCode == 0 && std::filesystem::exists(path) ? path : std::string(), result.output};
}

testsupport::CommandResult UnpackInto(const std::string& package, const std::string& root) {
  return RunCommand("dpkg-deb -x " + ShellQuote(package) + " " + ShellQuote(root));
}

}  // namespace installtest
