#pragma once

#include <string>

#include "support/TempDir.h"

// This build's program where an installation or the Debian package puts it:
// a folder that stands for "/" (as DESTDIR does), with the program under /usr.
namespace installtest {

// Installs this build into the folder with `cmake --install`.
testsupport::CommandResult InstallInto(const std::string& root);

// Builds the Debian package of this build in the folder with cpack, under
// the umask of a careful user (077); its path, or empty with cpack's output.
struct TPackage {
  std::string Path;
  std::string Output;
};
TPackage BuildPackageIn(const std::string& folder);

// Unpacks the package's files into the folder, as dpkg places them under "/".
testsupport::CommandResult UnpackInto(const std::string& package, const std::string& root);

inline std::string InstalledExecutable(const std::string& root) { return root + "usr/bin/nolt2"; }

}  // namespace installtest
