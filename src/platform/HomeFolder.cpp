/*
 * Reads HOME, trims its trailing slashes, and puts it in place of a leading tilde.
 */
#include "platform/HomeFolder.h"

#include <cstdlib>

namespace platform {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  // The trailing slashes are cut down to at least one character, so "/" survives and "/home/u//"
  // gives "/home/u".
  std::string folder = home != nullptr ? home : "";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string ExpandHomeFolder(const std::string& path) {
  const std::string home = HomeFolder();
  if (home.empty()) return path;
  if (path == "~") return home;
  if (path.rfind("~/", 0) == 0) return home + path.substr(1);
  return path;
}

}  // namespace platform
