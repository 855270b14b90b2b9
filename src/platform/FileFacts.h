#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/DateTime.h"

struct stat;

namespace platform {

// DOS attribute bits, as archives and the archive catalogue use them.
enum DosAttribute : std::uint32_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

// What the archiver needs to know of one path; links are followed.
struct FileFacts {
  bool isDirectory = false;
  bool isRegularFile = false;
  // Anything that is neither a regular file nor a directory (FIFO, socket,
  // device, dangling link): never opened, treated as not there by the engines.
  bool isSystem = false;
  bool isLink = false;  // the path itself is a symbolic link
  std::uint64_t size = 0;
  std::uint32_t mode = 0;  // st_mode of the target
  std::int64_t lastWriteUnix = 0;
  // Since 1970, as finely as the file system keeps it: two files written
  // within one second still tell which came last.
  std::int64_t lastWriteNanos = 0;
  TDateTime lastWrite = 0;
  std::uint32_t dosAttributes = 0;  // DosAttribute bits
};

// Empty when nothing is at the path.
std::optional<FileFacts> GetFileFacts(const std::string& path);
// Of what the system said of a file opened under path (its name gives the
// hidden bit).
FileFacts FileFactsOf(const struct stat& st, const std::string& path);
bool FileExists(const std::string& path);       // a regular file (through links)
bool DirectoryExists(const std::string& path);  // a directory (through links)

bool SetLastWriteTime(const std::string& path, TDateTime value);
bool SetLastWriteNanos(const std::string& path, std::int64_t nanos);
// Removes a file, a read-only one too: on Linux only the folder's rights
// decide, so nothing is changed on the file first (through a link that would
// reach another file). A link is removed, never what it leads to.
bool DeleteFileForced(const std::string& path);

// Forces what was written to a file, or to a folder's list of names, onto
// the disk; false when the system reports that it could not.
bool SyncToDisk(const std::string& path);

// Bytes available to this user on the file system holding the folder; empty
// when the folder cannot be queried or its file system gives no figures.
std::optional<std::int64_t> FreeBytes(const std::string& folder);

// The part after the last "/", and everything up to and including it.
std::string FileNamePart(const std::string& path);
std::string FolderPart(const std::string& path);
// The extension including its dot ("" when the name has none); ChangeExtension
// takes a new extension with its dot.
std::string ExtensionOf(const std::string& path);
std::string ChangeExtension(const std::string& path, const std::string& extension);
std::string WithTrailingSlash(const std::string& folder);
// The path without "." segments, "name/.." pairs and doubled "/", read as
// text (a linked folder's ".." is its parent in the text). A relative path
// that would climb above the current folder is made absolute, so no ".."
// is left. A trailing "/" stays; the current folder itself is "".
std::string NormalisePath(const std::string& path);

}  // namespace platform
