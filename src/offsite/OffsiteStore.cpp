#include "offsite/OffsiteStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <filesystem>

#include "offsite/FileDigest.h"
#include "platform/FileFacts.h"

namespace offsite {
namespace {

using namespace std::chrono_literals;

// rclone exits with 3 for a missing folder and 4 for a missing file.
constexpr int kRcloneDirectoryNotFound = 3;
constexpr int kRcloneFileNotFound = 4;
constexpr std::size_t kSmallFileBytes = 1 << 20;

// Limits of rclone's own: a connection or a transfer silent this long is
// given up, and one retry of the whole call at most.
const std::vector<std::string> kCommonOptions{"--contimeout=30s", "--timeout=60s", "--retries=1",
                                              "--low-level-retries=2", "--ask-password=false"};

// A whole call: two minutes, plus the time the bytes take at the slowest
// rate still worth waiting for.
TProcessLimits LimitsFor(std::int64_t bytes, std::int64_t slowestBytesPerSecond) {
  return {2min + std::chrono::seconds(bytes / slowestBytesPerSecond), kSmallFileBytes};
}

std::string RemoteNameOf(const TDestination& destination) {
  return destination.IsFolder ? std::string() : destination.Root.substr(0, destination.Root.find(':'));
}

// A private file for text on its way to the destination, removed when it goes.
class TLocalTextFile {
 public:
  explicit TLocalTextFile(const std::string& text) {
    std::string pattern = (std::filesystem::temp_directory_path() / "nolt2-offsite-XXXXXX").string();
    const int fd = mkstemp(pattern.data());  // 0600 whatever the umask
    if (fd < 0) return;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (written) {
      path_ = pattern;
    } else {
      unlink(pattern.c_str());
    }
  }
  ~TLocalTextFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  TLocalTextFile(const TLocalTextFile&) = delete;
  TLocalTextFile& operator=(const TLocalTextFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

struct TListedFile {
  std::int64_t Size = -1;
  std::string HashName;
  std::string Hash;
};

// The one entry of rclone's JSON listing of a file, with the first hash of
// those asked for that the destination offered.
std::optional<TListedFile> ParseListedFile(const std::string& json) {
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json));
  if (!document.isArray() || document.array().size() != 1) return std::nullopt;
  const QJsonObject entry = document.array().first().toObject();
  TListedFile file;
  file.Size = entry.value(QStringLiteral("Size")).toInteger(-1);
  const QJsonObject hashes = entry.value(QStringLiteral("Hashes")).toObject();
  for (const char* name : {"md5", "sha256"}) {
    const QString value = hashes.value(QLatin1String(name)).toString().toLower();
    if (!value.isEmpty()) {
      file.HashName = name;
      file.Hash = value.toStdString();
      break;
    }
  }
  return file;
}

}  // namespace

std::string TOffsiteStore::TemporaryName(const std::string& name) { return ".nolt2-" + name + ".part"; }

TProcessResult TOffsiteStore::Run(std::vector<std::string> arguments, const TProcessLimits& limits) const {
  // The options before the paths, and "--" between, so no path is read as one.
  std::vector<std::string> full{arguments.front()};
  full.insert(full.end(), kCommonOptions.begin(), kCommonOptions.end());
  full.insert(full.end(), arguments.begin() + 1, arguments.end());
  return RunRclone(full, limits, cancel_);
}

TFailure TOffsiteStore::FailureOf(const TProcessResult& result) const {
  return ClassifyRcloneFailure(result, RemoteNameOf(destination_));
}

std::optional<TFailure> TOffsiteStore::Probe() const {
  if (destination_.IsFolder && !std::filesystem::is_directory(destination_.Root)) {
    return TFailure{TFailureKind::FolderMissing, destination_.Root};
  }
  const auto listed = Run({"lsjson", "--max-depth=1", "--", destination_.Root}, {2min, kSmallFileBytes});
  // A bucket or folder not made yet is made by the first copy.
  if (listed.Succeeded() || (listed.End == TProcessEnd::Exited && listed.ExitCode == kRcloneDirectoryNotFound &&
                             !destination_.IsFolder)) {
    return std::nullopt;
  }
  return FailureOf(listed);
}

std::optional<TFailure> TOffsiteStore::Move(const std::string& from, const std::string& to) const {
  const auto moved = Run({"moveto", "--", destination_.FileAt(from), destination_.FileAt(to)}, {2min, kSmallFileBytes});
  if (!moved.Succeeded()) return FailureOf(moved);
  return std::nullopt;
}

std::optional<TFailure> TOffsiteStore::CopyFile(const std::string& localPath, const std::string& name) const {
  const auto facts = platform::GetFileFacts(localPath);
  if (!facts || !facts->isRegularFile) return TFailure{TFailureKind::ArchiveMissing, localPath};
  const auto size = static_cast<std::int64_t>(facts->size);
  const std::string temporary = TemporaryName(name);
  // rclone's own check would read the file a second time: this one counts.
  const auto copied = Run({"copyto", "--ignore-checksum", "--", localPath, destination_.FileAt(temporary)},
                          LimitsFor(size, 64 * 1024));
  if (!copied.Succeeded()) return FailureOf(copied);
  if (auto failure = Verify(localPath, temporary, size)) return failure;
  return Move(temporary, name);
}

std::optional<TFailure> TOffsiteStore::Verify(const std::string& localPath, const std::string& remoteName,
                                              std::int64_t size) const {
  const TFailure mismatch{TFailureKind::NotVerified, localPath};
  // MD5 first, which most backends keep and the rest compute fastest; then
  // SHA-256; where the destination offers neither the copy is read back.
  std::optional<TListedFile> file;
  for (const char* hashType : {"--hash-type=MD5", "--hash-type=SHA256"}) {
    const auto listed =
        Run({"lsjson", hashType, "--files-only", "--", destination_.FileAt(remoteName)}, LimitsFor(size, 8 * 1024 * 1024));
    if (!listed.Succeeded()) return FailureOf(listed);
    file = ParseListedFile(listed.Output);
    if (!file || file->Size != size) return mismatch;
    if (!file->Hash.empty()) break;
  }
  std::string hashName = file->HashName;
  std::string remoteHash = file->Hash;
  if (remoteHash.empty()) {
    hashName = "md5";
    const auto readBack = Run({"hashsum", "MD5", "--download", "--", destination_.FileAt(remoteName)},
                              LimitsFor(size, 64 * 1024));
    if (!readBack.Succeeded()) return FailureOf(readBack);
    remoteHash = readBack.Output.substr(0, readBack.Output.find(' '));
  }
  const auto localHash = FileDigestHex(localPath, hashName);
  if (!localHash) return TFailure{TFailureKind::ArchiveMissing, localPath};
  if (*localHash != remoteHash) return mismatch;
  return std::nullopt;
}

std::optional<std::string> TOffsiteStore::ReadSmallFile(const std::string& name, TFailure& failure) const {
  const auto read = Run({"cat", "--", destination_.FileAt(name)}, {2min, kSmallFileBytes});
  if (read.Succeeded() && !read.OutputCut) return read.Output;
  if (read.End == TProcessEnd::Exited &&
      (read.ExitCode == kRcloneFileNotFound || read.ExitCode == kRcloneDirectoryNotFound)) {
    return std::string();
  }
  failure = FailureOf(read);
  return std::nullopt;
}

std::optional<TFailure> TOffsiteStore::WriteSmallFile(const std::string& name, const std::string& text) const {
  const TLocalTextFile local(text);
  if (local.Path().empty()) return TFailure{TFailureKind::NoSpace, {}};
  const std::string temporary = TemporaryName(name);
  const auto copied = Run({"copyto", "--", local.Path(), destination_.FileAt(temporary)}, {2min, kSmallFileBytes});
  if (!copied.Succeeded()) return FailureOf(copied);
  return Move(temporary, name);
}

std::optional<TFailure> TOffsiteStore::DeleteFile(const std::string& name) const {
  const auto deleted = Run({"deletefile", "--", destination_.FileAt(name)}, {2min, kSmallFileBytes});
  if (deleted.Succeeded()) return std::nullopt;
  // rclone says a missing file "is a directory or doesn't exist"; no folder
  // is ever named here.
  if (deleted.End == TProcessEnd::Exited &&
      (deleted.ExitCode == kRcloneFileNotFound || deleted.ExitCode == kRcloneDirectoryNotFound ||
       deleted.Errors.find("doesn't exist") != std::string::npos)) {
    return std::nullopt;
  }
  return FailureOf(deleted);
}

}  // namespace offsite
