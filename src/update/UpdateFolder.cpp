/*
 * Keeps the update folder private and handles the files in it. PreparePrivateFolder creates the
 * folder, then checks its type, owner, mode and parents, and IsPlainFileName vets names taken from
 * the information file. A download is written by TPartFile under a ".part" name and renamed over
 * the final name only after Create, Write, Finish and Publish; an unpublished part is removed when
 * the object ends. TOpenedFile reopens a file without following a link and maps its content.
 */
#include "update/UpdateFolder.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/ControlCharacters.h"
#include "platform/OthersAccess.h"
#include "platform/TextCodec.h"
#include "platform/UserFolders.h"

namespace update {

namespace {

// 250 bytes plus the five of ".part" stay within the usual 255-byte name limit.
constexpr std::size_t kMaxNameBytes = 250;  // 255 less ".part"
constexpr const char* kPartSuffix = ".part";

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

std::string DefaultUpdateFolder() { return platform::CacheHomeFolder() + "Corvalen/Nolt2/updates/"; }

std::string WithoutTrailingSlash(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::optional<std::string> PreparePrivateFolder(const std::string& folder) {
  if (folder.empty()) return std::string("no folder for downloads");
  // The reason comes from errno as the failing call left it.
  if (!platform::MakePrivateFolders(folder)) return folder + ": " + Reason(errno);
  const std::string path = WithoutTrailingSlash(folder);
  struct stat facts {};
  // Called on the name without its slash, lstat reports a link at that place as a link, so it
  // fails the folder test.
  if (lstat(path.c_str(), &facts) != 0) return folder + ": " + Reason(errno);
  if (!S_ISDIR(facts.st_mode)) return folder + ": not a folder";
  if (facts.st_uid != geteuid()) return folder + ": owned by another user";
  // All mode bits are compared: 0755 or 02700 are both set to 0700.
  if ((facts.st_mode & 07777) != 0700 && chmod(path.c_str(), 0700) != 0) return folder + ": " + Reason(errno);
  return ForeignWritableParent(folder);
}

std::optional<std::string> ForeignWritableParent(const std::string& folder) {
  const std::string path = WithoutTrailingSlash(folder);
  char resolved[PATH_MAX];
  // A missing folder fails here, so RemoveOutdatedDownloads touches nothing.
  if (realpath(path.c_str(), resolved) == nullptr) return folder + ": " + Reason(errno);
  if (const auto open = platform::FindOpenToOthers(path)) return open->Path + " " + open->Problem;
  return std::nullopt;
}

bool IsPlainFileName(std::string_view name) {
  // Not valid UTF-8, it could not be named when the setup program is started.
  if (name.empty() || name.size() > kMaxNameBytes || name == "." || name == ".." || !platform::IsValidUtf8(name)) {
    return false;
  }
  return name.find('/') == std::string_view::npos && !platform::HasControlCharacter(name);
}

std::optional<std::int64_t> PlainFileSize(const std::string& path) {
  struct stat facts {};
  if (lstat(path.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) return std::nullopt;
  return facts.st_size;
}

std::optional<TOpenedFile> TOpenedFile::Open(const std::string& path) {
  // O_NONBLOCK keeps a FIFO placed at the name from blocking the open; fstat then rejects anything
  // that is not a regular file.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat facts {};
  if (fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  // The size is taken at opening and used for every later mapping.
  return TOpenedFile(fd, facts.st_size);
}

// The moved-from object gets -1, so only one destructor closes the descriptor.
TOpenedFile::TOpenedFile(TOpenedFile&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }

TOpenedFile::~TOpenedFile() {
  if (fd_ >= 0) close(fd_);
}

bool TOpenedFile::UseContent(const std::function<bool(std::string_view content)>& use) const {
  // mmap refuses a length of zero, so an empty file is handed an empty view directly.
  if (size_ == 0) return use({});
  // The view is valid only during use and is unmapped right after it.
  void* mapped = mmap(nullptr, static_cast<std::size_t>(size_), PROT_READ, MAP_PRIVATE, fd_, 0);
  if (mapped == MAP_FAILED) return false;
  const bool result = use(std::string_view(static_cast<const char*>(mapped), static_cast<std::size_t>(size_)));
  munmap(mapped, static_cast<std::size_t>(size_));
  return result;
}

TPartFile::TPartFile(std::string finalPath) : finalPath_(std::move(finalPath)), partPath_(finalPath_ + kPartSuffix) {}

TPartFile::~TPartFile() {
  if (!published_) Discard();
}

std::optional<std::string> TPartFile::Create() {
  // A part left by an interrupted download is never continued.
  if (unlink(partPath_.c_str()) != 0 && errno != ENOENT) return partPath_ + ": " + Reason(errno);
  // O_EXCL makes the open fail if anything reappears at the name after the unlink, rather than
  // writing into it.
  fd_ = open(partPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) return partPath_ + ": " + Reason(errno);
  return std::nullopt;
}

bool TPartFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    // Short writes continue with the rest and EINTR retries; a zero count counts as failure, so
    // the loop cannot spin forever.
    const ssize_t written = write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool TPartFile::Finish() {
  // The data reaches the disk before Publish renames it, and an error on close is reported too.
  const bool synced = fsync(fd_) == 0;
  const bool closed = close(fd_) == 0;
  fd_ = -1;
  return synced && closed;
}

bool TPartFile::Publish() {
  // rename replaces an existing file at the final name in one step; once it succeeds, the
  // destructor no longer discards.
  published_ = rename(partPath_.c_str(), finalPath_.c_str()) == 0;
  return published_;
}

void TPartFile::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  // Also runs when a download fails after Create, through the destructor, so no partial file is
  // left behind.
  unlink(partPath_.c_str());
}

}  // namespace update
