/*
 * Gathers stat results into FileFacts and provides small path helpers. GetFileFacts uses lstat to
 * see whether the path is a link, then stat for what it leads to, and FactsOf derives the kind,
 * size, times and DOS attributes from one stat record. The remaining calls each wrap a system call
 * or a string search and report success, failure or the text found.
 */
#include "platform/FileFacts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace platform {
namespace {

std::uint32_t DosAttributesOf(const std::string& path, const struct stat& st, bool isSystem) {
  std::uint32_t attributes = 0;
  if (S_ISDIR(st.st_mode)) {
    attributes |= kAttrDirectory;
  } else if (S_ISREG(st.st_mode)) {
    // Only regular files carry the archive bit; devices, FIFOs and the like get neither kind bit.
    attributes |= kAttrArchive;
  }
  // Read-only follows the owner's write bit alone, not the group's or others'.
  if ((st.st_mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
  if (isSystem) attributes |= kAttrSystem;
  const std::string name = FileNamePart(path);
  // Dot names are hidden; a path ending in "/" has an empty name part and so is never hidden.
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") attributes |= kAttrHidden;
  return attributes;
}

FileFacts FactsOf(const std::string& path, const struct stat& st, bool isLink) {
  FileFacts facts;
  facts.isLink = isLink;
  facts.isDirectory = S_ISDIR(st.st_mode);
  facts.isRegularFile = S_ISREG(st.st_mode);
  facts.isSystem = !facts.isDirectory && !facts.isRegularFile;
  facts.size = facts.isRegularFile ? static_cast<std::uint64_t>(st.st_size) : 0;
  facts.mode = st.st_mode;
  facts.lastWriteUnix = st.st_mtim.tv_sec;
  facts.lastWriteNanos = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  // lastWrite keeps whole seconds only; lastWriteNanos keeps the fraction.
  facts.lastWrite = FromUnixTime(st.st_mtim.tv_sec);
  facts.dosAttributes = DosAttributesOf(path, st, facts.isSystem);
  return facts;
}

}  // namespace

std::optional<FileFacts> GetFileFacts(const std::string& path) {
  struct stat linkStat {};
  if (lstat(path.c_str(), &linkStat) != 0) return std::nullopt;
  const bool isLink = S_ISLNK(linkStat.st_mode);
  struct stat st = linkStat;
  // stat follows the link. When it fails, the lstat record, whose type is a link, makes FactsOf
  // mark the entry as system.
  if (isLink && stat(path.c_str(), &st) != 0) {
    // A dangling link exists but leads nowhere: a "system" entry.
    st = linkStat;
  }
  return FactsOf(path, st, isLink);
}

// isLink is always false here: the record is taken to describe a file that was opened.
FileFacts FileFactsOf(const struct stat& st, const std::string& path) { return FactsOf(path, st, false); }

bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SetLastWriteTime(const std::string& path, TDateTime value) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  // UTIME_OMIT leaves the access time as it is; flag 0 follows a link to its target.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = ToUnixTime(value);
  times[1].tv_nsec = 0;
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool SetLastWriteNanos(const std::string& path, std::int64_t nanos) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(nanos / 1000000000);
  times[1].tv_nsec = static_cast<long>(nanos % 1000000000);
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool DeleteFileForced(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool SyncToDisk(const std::string& path) {
  // An empty path means the current folder. A folder opened read-only can still be fsynced, which
  // flushes its list of names.
  const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  // The descriptor is closed even when fsync failed, and both calls must succeed.
  return ::close(fd) == 0 && synced;
}

std::optional<std::int64_t> FreeBytes(const std::string& folder) {
  struct statvfs vfs {};
  if (statvfs(folder.empty() ? "." : folder.c_str(), &vfs) != 0) return std::nullopt;
  // Some network and FUSE file systems report no blocks at all: unknown, not full.
  if (vfs.f_blocks == 0) return std::nullopt;
  // f_bavail counts the blocks free to unprivileged users, in units of f_frsize.
  return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
}

std::string FileNamePart(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPart(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExtensionOf(const std::string& path) {
  const auto dot = path.rfind('.');
  const auto slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  // For "a/b.tar.gz" this is ".gz". For "x.d/file" the last dot lies before the last slash, so the
  // result is empty.
  return path.substr(dot);
}

std::string ChangeExtension(const std::string& path, const std::string& extension) {
  // ChangeExtension("x.txt", ".bak") gives "x.bak"; a name without an extension gets the new one
  // appended.
  return path.substr(0, path.size() - ExtensionOf(path).size()) + extension;
}

std::string NormalisePath(const std::string& path) {
  std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
  if (!normal.empty() && *normal.begin() == "..") {
    // For "../x" with /home/u as the current folder, this gives "/home/x".
    normal = (std::filesystem::current_path() / normal).lexically_normal();
  }
  std::string text = normal.string();
  // A path that reduces to the current folder, such as "a/..", becomes the empty string.
  if (text == ".") return {};
  // lexically_normal drops the "/" after a last "..".
  if (!path.empty() && path.back() == '/') text = WithTrailingSlash(text);
  return text;
}

std::string WithTrailingSlash(const std::string& folder) {
  if (folder.empty() || folder.back() == '/') return folder;
  return folder + '/';
}

}  // namespace platform
