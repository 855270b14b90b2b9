/*
 * Writes an archive either to one temporary file, renamed into place at the end, or to a numbered
 * run of volumes, each filled up to its limit. A position pairs a volume index with an offset, so
 * headers can be patched later with WriteAt and an entry written again after Rewind. The current
 * volume is file_; closed volumes are known only by path and size. Finish closes the last file,
 * gives it its final name and syncs its folder.
 */
#include "engines/zip/ZipArchiveOutput.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engines/zip/LittleEndian.h"
#include "engines/zip/ZipErrors.h"
#include "engines/zip/ZipRecords.h"
#include "platform/RenameWithoutReplacing.h"
#include "platform/SyncFolder.h"
#include "platform/TemporaryBeside.h"

namespace {

// Below this a volume cannot hold the longest headers the writer produces.
constexpr std::uint64_t kMinimumVolumeSize = 65536;

std::unique_ptr<ZipOutputFile> CreateTemporaryBeside(const std::string& archivePath,
                                                     const std::function<void()>& afterWrite) {
  auto file = platform::CreateTemporaryBeside(archivePath);
  if (!file) throw EZipException("Cannot create a temporary file beside " + archivePath + ": " + std::strerror(errno));
  return std::make_unique<ZipOutputFile>(std::move(*file), afterWrite);
}

}  // namespace

ZipArchiveOutput::ZipArchiveOutput(const std::string& archivePath, Placement placement,
                                   std::function<void()> afterWrite)
    : archivePath_(archivePath),
      placement_(placement),
      afterWrite_(std::move(afterWrite)),
      file_(CreateTemporaryBeside(archivePath, afterWrite_)) {}

ZipArchiveOutput::ZipArchiveOutput(const VolumeLimits& limits, VolumeNamer namer,
                                   std::function<void()> afterWrite)
    : limits_(limits), namer_(std::move(namer)), afterWrite_(std::move(afterWrite)) {
  // The limits are checked before the first volume is created, so a refused set leaves no file.
  if (limits.firstVolume < kMinimumVolumeSize || limits.otherVolumes < kMinimumVolumeSize) {
    throw EZipException("A volume must hold at least " + std::to_string(kMinimumVolumeSize) + " bytes");
  }
  StartVolume();
  std::string signature;
  // The split signature opens the first volume, ahead of any entry.
  zipbytes::Put32(signature, zipformat::kSplitSignature);
  file_->Write(signature.data(), signature.size());
}

ZipArchiveOutput::~ZipArchiveOutput() {
  // Only the current file is discarded; volumes already closed stay on disk.
  if (!finished_ && file_) file_->Discard();
}

std::uint64_t ZipArchiveOutput::BytesWritten() const {
  std::uint64_t bytes = file_ ? file_->Size() : 0;
  for (const std::uint64_t size : closedVolumeSizes_) bytes += size;
  return bytes;
}

ZipPosition ZipArchiveOutput::Position() const {
  // A single-file output has no volume paths and is always disk 0.
  const auto disk = volumePaths_.empty() ? 0 : static_cast<std::uint32_t>(volumePaths_.size() - 1);
  return {disk, file_->Size()};
}

std::uint64_t ZipArchiveOutput::Room() const {
  // Volume sizes 0 or 1 mean the first volume, which has its own limit. With firstVolume 100000
  // and 99990 bytes written, Room is 10.
  const std::uint64_t limit = volumePaths_.size() <= 1 ? limits_.firstVolume : limits_.otherVolumes;
  return limit > file_->Size() ? limit - file_->Size() : 0;
}

ZipPosition ZipArchiveOutput::ReserveUnsplit(std::uint64_t size) {
  // A single file has no limit, so every record fits.
  if (!IsVolumeSet() || Room() >= size) return Position();
  StartVolume();
  // If even a fresh volume is too small, size exceeds otherVolumes.
  if (Room() < size) throw EZipException("A record of the archive is larger than a volume");
  return Position();
}

void ZipArchiveOutput::Write(const void* data, std::size_t size) {
  if (!IsVolumeSet()) {
    file_->Write(data, size);
    return;
  }
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // With 10 bytes of room and 25 to write, 10 go into this volume, then a new volume is started
    // and takes the other 15.
    if (Room() == 0) StartVolume();
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(size, Room()));
    file_->Write(bytes, piece);
    bytes += piece;
    size -= piece;
  }
}

void ZipArchiveOutput::WriteAt(const ZipPosition& position, std::string_view bytes) {
  // Only the current volume is open; an earlier one is written through its path.
  if (position.disk == Position().disk) {
    file_->WriteAt(position.offset, bytes);
  } else {
    ZipOutputFile::WriteAt(volumePaths_.at(position.disk), position.offset, bytes);
  }
}

void ZipArchiveOutput::Rewind(const ZipPosition& position) {
  // Example: rewinding from disk 3 to disk 1 discards disk 3, removes disk 2, keeps the closed
  // size of disk 0 only, and reopens disk 1 without truncating it.
  if (position.disk != Position().disk) {
    file_->Discard();
    volumePaths_.pop_back();
    while (volumePaths_.size() > position.disk + 1) {
      std::remove(volumePaths_.back().c_str());
      volumePaths_.pop_back();
    }
    closedVolumeSizes_.resize(position.disk);
    file_ = std::make_unique<ZipOutputFile>(volumePaths_.back(), ZipOutputFile::Creation::Existing, afterWrite_);
  }
  file_->Truncate(position.offset);
}

void ZipArchiveOutput::StartVolume() {
  if (file_) {
    file_->Close();
    // The closed size is recorded so BytesWritten still counts this volume.
    closedVolumeSizes_.push_back(file_->Size());
  }
  // Parts are numbered from 1, so the first call names part 1.
  const auto partNumber = static_cast<unsigned>(volumePaths_.size() + 1);
  volumePaths_.push_back(namer_(partNumber, false));
  file_ = std::make_unique<ZipOutputFile>(volumePaths_.back(), ZipOutputFile::Creation::Truncate, afterWrite_);
}

std::string ZipArchiveOutput::Finish() {
  file_->Close();
  // Marked before renaming: if naming throws, the destructor leaves the complete file where the
  // message says it is.
  finished_ = true;
  const std::string finalName = MoveToFinalName(file_->Path());
  // The files' data is on the disk; their names must be too. A folder that
  // refuses to be synced (some FUSE mounts) does not undo a written archive.
  platform::SyncFolderOf(finalName);
  return finalName;
}

std::string ZipArchiveOutput::MoveToFinalName(const std::string& written) const {
  if (IsVolumeSet()) {
    // The last part takes the final name for the count of volumes. If that name is the same, or is
    // taken, the numbered name stays.
    const std::string finalName = namer_(static_cast<unsigned>(volumePaths_.size()), true);
    if (finalName == written || !platform::RenameWithoutReplacing(written, finalName)) return written;
    return finalName;
  }
  if (placement_ == Placement::New) {
    const platform::TFinalName named = platform::GiveFinalName(written, archivePath_);
    // An error value of 0 means the file now carries archivePath_.
    if (named.Error == 0) return archivePath_;
    // A complete archive: it stays for the user, where the message says.
    throw EZipException("The archive could not be named " + archivePath_ + " (" + std::strerror(named.Error) +
                        "); it is kept as " + named.Path);
  }
  // A replaced archive keeps its permissions.
  struct stat old {};
  // The old mode is copied before the rename; if stat fails, the new file keeps its own mode.
  if (::stat(archivePath_.c_str(), &old) == 0) ::chmod(written.c_str(), old.st_mode & 07777);
  if (std::rename(written.c_str(), archivePath_.c_str()) != 0) {
    throw EZipException("Error: Could not copy from " + written + " -> " + archivePath_);
  }
  return archivePath_;
}
