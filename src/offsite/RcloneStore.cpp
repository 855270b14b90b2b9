/*
 * Implements the offsite store on rclone's remote-control methods, sending every call through one
 * TRcloneDaemon. Open checks the destination once with fsinfo and picks md5, else sha256, from the
 * hashes it lists; each public operation runs Open first. CopyFile and WriteSmallFile upload to a
 * temporary name and move it onto the final name only at the end, and CopyFile first compares a
 * local digest with the destination's. Failed replies become TFailure through
 * ClassifyRcloneFailure, given the remote's name.
 */
#include "offsite/RcloneStore.h"

#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "offsite/FileDigest.h"
#include "platform/FileFacts.h"

namespace offsite {
namespace {

using namespace std::chrono_literals;

constexpr int kNotFound = 404;
// Caps the reply body of every call and the text ReadSmallFile keeps.
constexpr std::size_t kSmallFileBytes = 1 << 20;

// Limits of rclone's own: a connection or a transfer silent this long is
// given up. Each copy is verified here, so rclone's own check, which would
// read the file a second time there, is off.
const std::vector<std::string> kRcloneOptions{"--contimeout=30s", "--timeout=60s", "--retries=1",
                                              "--low-level-retries=2", "--ask-password=false", "--ignore-checksum"};

// A whole call: two minutes, plus the time the bytes take at the slowest
// rate still worth waiting for.
TCallLimits LimitsFor(std::int64_t bytes, std::int64_t slowestBytesPerSecond) {
  // For 1 GiB at 64 KiB/s the limit is 120 + 16384 s. slowestBytesPerSecond must not be zero.
  return {2min + std::chrono::seconds(bytes / slowestBytesPerSecond), kSmallFileBytes};
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

std::string RemoteNameOf(const TDestination& destination) {
  // "remote:path" gives "remote"; a root without a colon is returned whole.
  return destination.Root.substr(0, destination.Root.find(':'));
}

// A private file for text on its way to the destination, removed when it goes.
class TLocalTextFile {
 public:
  explicit TLocalTextFile(const std::string& text) {
    std::string pattern = (std::filesystem::temp_directory_path() / "nolt2-offsite-XXXXXX").string();
    // mkstemp replaces the Xs in place, so `pattern` becomes the real path.
    const int fd = mkstemp(pattern.data());  // 0600 whatever the umask
    if (fd < 0) return;
    // A short write counts as a failure: the file is removed and path_ stays empty.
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

QJsonObject AnswerOf(const TRcloneReply& reply) {
  // A body that is not a JSON object yields an empty object, so lookups fall back to their
  // defaults.
  return QJsonDocument::fromJson(QByteArray::fromStdString(reply.Body)).object();
}

}  // namespace

TRcloneStore::TRcloneStore(TDestination destination, TCancelCheck cancel)
    : destination_(std::move(destination)), rclone_(kRcloneOptions, std::move(cancel)) {}

TFailure TRcloneStore::FailureOf(const TRcloneReply& reply) const {
  return ClassifyRcloneFailure(reply, RemoteNameOf(destination_));
}

std::optional<TFailure> TRcloneStore::Open() {
  // opened_ is set only after fsinfo succeeds, so a failed Open is retried on the next call.
  if (opened_) return std::nullopt;
  const auto info = rclone_.Call("operations/fsinfo", {{"fs", Text(destination_.Root)}}, {2min, kSmallFileBytes});
  if (!info.Succeeded()) return FailureOf(info);
  // MD5 first, which most backends keep and the rest compute fastest.
  const QJsonArray offered = AnswerOf(info).value(QStringLiteral("Hashes")).toArray();
  // When neither hash is listed, hashName_ stays empty and RemoteDigest reads the copy back.
  for (const char* name : {"md5", "sha256"}) {
    if (offered.contains(QLatin1String(name))) {
      hashName_ = name;
      break;
    }
  }
  opened_ = true;
  return std::nullopt;
}

std::optional<TFailure> TRcloneStore::Probe() {
  if (auto failure = Open()) return failure;
  const QJsonObject options{{"noModTime", true}, {"noMimeType", true}};
  const auto listed =
      rclone_.Call("operations/list", {{"fs", Text(destination_.Root)}, {"remote", ""}, {"opt", options}},
                   {2min, kSmallFileBytes});
  // A bucket or folder not made yet is made by the first copy.
  if (listed.Succeeded() || (listed.End == TCallEnd::Answered && listed.Status == kNotFound &&
                             listed.Error.find("directory not found") != std::string::npos)) {
    return std::nullopt;
  }
  // Any other reply, including a 404 for another reason, is a failure.
  return FailureOf(listed);
}

std::optional<TFailure> TRcloneStore::Move(const std::string& from, const std::string& to) {
  // Source and destination are both under the destination root, so this is a rename there.
  const QJsonObject input{{"srcFs", Text(destination_.Root)}, {"srcRemote", Text(from)},
                          {"dstFs", Text(destination_.Root)}, {"dstRemote", Text(to)}};
  const auto moved = rclone_.Call("operations/movefile", input, {2min, kSmallFileBytes});
  if (!moved.Succeeded()) return FailureOf(moved);
  return std::nullopt;
}

std::optional<TFailure> TRcloneStore::Upload(const std::string& localPath, const std::string& remoteName,
                                              std::int64_t size, const TByteProgress& progress) {
  const QJsonObject input{{"srcFs", Text(platform::FolderPart(localPath))},
                          {"srcRemote", Text(platform::FileNamePart(localPath))},
                          {"dstFs", Text(destination_.Root)},
                          {"dstRemote", Text(remoteName)}};
  // The time limit allows for the file going at 64 KiB/s.
  const auto copied = rclone_.Call("operations/copyfile", input, LimitsFor(size, 64 * 1024), progress);
  if (copied.Succeeded()) return std::nullopt;
  TFailure failure = FailureOf(copied);
  // A WebDAV server that takes no writes answers an upload as if its folder
  // were missing: 404, or 409 where rclone first makes the folder, which it
  // does for a folder that is truly missing.
  if (failure.Kind == TFailureKind::Other && copied.End == TCallEnd::Answered &&
      (copied.Error.find("404 Not Found") != std::string::npos ||
       copied.Error.find("409 Conflict") != std::string::npos)) {
    failure = {TFailureKind::ReadOnly, {}};
  }
  return failure;
}

std::optional<std::string> TRcloneStore::RemoteDigest(const std::string& remoteName, std::int64_t size,
                                                       TFailure& failure) {
  // When no hash is offered, md5 is computed over the bytes downloaded.
  const std::string hashName = hashName_.empty() ? "md5" : hashName_;
  if (hashName_.empty()) {
    // The destination offers no hash: the copy is read back.
    TDigest digest(hashName);
    const auto read = rclone_.Download(destination_.Root, remoteName, LimitsFor(size, 64 * 1024).Time,
                                       [&digest](std::string_view bytes) { digest.Add(bytes); });
    if (!read.Succeeded()) {
      failure = FailureOf(read);
      return std::nullopt;
    }
    return digest.Hex();
  }
  const QJsonObject options{{"showHash", true}, {"hashTypes", QJsonArray{Text(hashName)}}, {"noMimeType", true}};
  const auto listed =
      rclone_.Call("operations/stat", {{"fs", Text(destination_.Root)}, {"remote", Text(remoteName)}, {"opt", options}},
                   LimitsFor(size, 8 * 1024 * 1024));
  if (!listed.Succeeded()) {
    failure = FailureOf(listed);
    return std::nullopt;
  }
  const QJsonObject item = AnswerOf(listed).value(QStringLiteral("item")).toObject();
  // A size that differs, or is missing, returns an empty digest, which CopyFile treats as not
  // verified.
  if (item.value(QStringLiteral("Size")).toInteger(-1) != size) return std::string();
  // Lowercased so it compares equal to the local hex digest.
  return item.value(QStringLiteral("Hashes")).toObject().value(Text(hashName)).toString().toLower().toStdString();
}

std::optional<TFailure> TRcloneStore::CopyFile(const std::string& localPath, const std::string& name,
                                                const TByteProgress& progress) {
  const auto facts = platform::GetFileFacts(localPath);
  // A missing source or one that is not a regular file is reported before the destination is
  // reached.
  if (!facts || !facts->isRegularFile) return TFailure{TFailureKind::ArchiveMissing, localPath};
  if (auto failure = Open()) return failure;
  const auto size = static_cast<std::int64_t>(facts->size);
  const std::string temporary = TemporaryName(name);
  if (auto failure = Upload(localPath, temporary, size, progress)) return failure;
  // The local digest is made while the destination makes its own: during
  // the upload it would take a core from rclone and the transfer.
  std::optional<std::string> localDigest;
  std::jthread hashing([&localDigest, &localPath, hashName = hashName_.empty() ? "md5" : hashName_](
                           std::stop_token stop) { localDigest = FileDigestHex(localPath, hashName, stop); });
  TFailure failure;
  const auto remoteDigest = RemoteDigest(temporary, size, failure);
  if (!remoteDigest) return failure;
  hashing.join();
  if (!localDigest) return TFailure{TFailureKind::ArchiveMissing, localPath};
  // An empty remote digest (size mismatch, or no hash in the answer) fails the check just as a
  // different digest does.
  if (remoteDigest->empty() || *localDigest != *remoteDigest) return TFailure{TFailureKind::NotVerified, localPath};
  // The file takes its final name only after the digests match.
  return Move(temporary, name);
}

std::optional<std::string> TRcloneStore::ReadSmallFile(const std::string& name, TFailure& failure) {
  if (auto opening = Open()) {
    failure = *opening;
    return std::nullopt;
  }
  std::string text;
  bool tooLarge = false;
  const auto read = rclone_.Download(destination_.Root, name, 2min, [&](std::string_view bytes) {
    // Once the total would pass 1 MiB, later bytes are dropped, but the download still runs to its
    // end.
    if (text.size() + bytes.size() > kSmallFileBytes) tooLarge = true;
    if (!tooLarge) text.append(bytes);
  });
  if (read.Succeeded() && !tooLarge) return text;
  // A missing file reads as empty text, not as a failure.
  if (read.End == TCallEnd::Answered && read.Status == kNotFound) return std::string();
  // A download that succeeded but was too large is reported as Other, with the name.
  failure = read.Succeeded() ? TFailure{TFailureKind::Other, name} : FailureOf(read);
  return std::nullopt;
}

std::optional<TFailure> TRcloneStore::WriteSmallFile(const std::string& name, const std::string& text) {
  if (auto failure = Open()) return failure;
  const TLocalTextFile local(text);
  // Failing to create or write the private local file is reported as NoSpace.
  if (local.Path().empty()) return TFailure{TFailureKind::NoSpace, {}};
  const std::string temporary = TemporaryName(name);
  if (auto failure = Upload(local.Path(), temporary, static_cast<std::int64_t>(text.size()), {})) return failure;
  return Move(temporary, name);
}

std::optional<TFailure> TRcloneStore::DeleteFile(const std::string& name) {
  if (auto failure = Open()) return failure;
  const auto deleted = rclone_.Call("operations/deletefile", {{"fs", Text(destination_.Root)}, {"remote", Text(name)}},
                                    {2min, kSmallFileBytes});
  // Deleting a file that is already gone counts as done.
  if (deleted.Succeeded() || (deleted.End == TCallEnd::Answered && deleted.Status == kNotFound)) return std::nullopt;
  return FailureOf(deleted);
}

}  // namespace offsite
