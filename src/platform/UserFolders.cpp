/*
 * Finds the user's home, configuration and cache folders, and makes folders that only their owner
 * can use. The two XDG folders build on HomeFolder, which prefers HOME and asks the password
 * database only when HOME is not an absolute path. MakePrivateFolders first makes the folder's
 * parent, through FolderPart and a recursive call, so folders are made from the top down.
 */
#include "platform/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/FileFacts.h"

namespace platform {

namespace {

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string AccountHome() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system sets no limit; 16384 bytes are tried then.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A failed lookup, no entry, or an entry whose home is not absolute gives an empty string, which
  // HomeFolder turns into "/".
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
  return IsAbsolute(found->pw_dir) ? found->pw_dir : std::string();
}

}  // namespace

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); IsAbsolute(home)) return WithTrailingSlash(home);
  const std::string account = AccountHome();
  return account.empty() ? "/" : WithTrailingSlash(account);
}

std::string ConfigHomeFolder() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); IsAbsolute(config)) return WithTrailingSlash(config);
  return HomeFolder() + ".config/";
}

std::string CacheHomeFolder() {
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); IsAbsolute(cache)) return WithTrailingSlash(cache);
  return HomeFolder() + ".cache/";
}

bool MakePrivateFolders(const std::string& folder) {
  if (folder.empty()) return false;
  if (DirectoryExists(folder)) return true;
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::string parent = FolderPart(path);
  if (!parent.empty() && parent != path && !MakePrivateFolders(parent)) return false;
  // When another process made the folder between the check and mkdir, EEXIST counts as success if
  // a folder is there, and chmod is then skipped.
  if (mkdir(path.c_str(), 0700) != 0) return errno == EEXIST && DirectoryExists(path);
  // mkdir's mode passes through the umask; a folder of secrets must not.
  return chmod(path.c_str(), 0700) == 0;
}

}  // namespace platform
