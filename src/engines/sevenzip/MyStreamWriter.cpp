/*
 * Spreads the bytes the library writes over volume files of volumeSize_ bytes each, or over one
 * file when it is zero, creating each under a temporary name when a write first reaches it. Write
 * maps the position to a volume and offset and uses pwrite, so seeking needs no file positioning.
 * highestPosition_ keeps the furthest point reached, for Seek and BytesWritten. Finish syncs and
 * closes the files and GiveFinalNames moves them to their volume names; without that naming, the
 * destructor removes them.
 */
#include "engines/sevenzip/MyStreamWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "engines/sevenzip/SevenZipVolumeNames.h"
#include "engines/sevenzip/StreamSeek.h"
#include "platform/SyncFolder.h"

using namespace lib7z;

TMyStreamWriter::TMyStreamWriter(std::string archivePath, std::uint64_t volumeSize,
                                 std::atomic<int>& systemErrorCode)
    : archivePath_(std::move(archivePath)), volumeSize_(volumeSize), systemErrorCode_(systemErrorCode) {}

TMyStreamWriter::~TMyStreamWriter() {
  CloseFiles();
  if (named_) return;
  for (const auto& file : files_) std::remove(file.Path.c_str());
}

bool TMyStreamWriter::Create() { return VolumeFile(0) >= 0; }

bool TMyStreamWriter::Finish() {
  bool landed = true;
  for (auto& file : files_) {
    // A file system that cannot sync (EINVAL) has nothing more to force.
    if (::fsync(file.Descriptor) != 0 && errno != EINVAL) {
      RecordError(errno);
      landed = false;
    }
    // Setting the descriptor to -1 keeps CloseFiles from closing it again; the loop still syncs
    // and closes every file after an earlier one fails.
    if (::close(std::exchange(file.Descriptor, -1)) != 0) {
      RecordError(errno);
      landed = false;
    }
  }
  return landed;
}

std::optional<platform::TFinalName> TMyStreamWriter::GiveFinalNames() {
  // Set before the loop, so after a failed rename the destructor leaves every file in place,
  // including the one that kept its temporary name.
  named_ = true;
  for (std::size_t volume = 0; volume < files_.size(); ++volume) {
    platform::TFinalName named = platform::GiveFinalName(files_[volume].Path, FileName(volume));
    if (named.Error != 0) return named;
  }
  // The names must stand after a power cut as the data does.
  platform::SyncFolderOf(archivePath_);
  return std::nullopt;
}

void TMyStreamWriter::CloseFiles() {
  for (auto& file : files_) {
    if (file.Descriptor >= 0) ::close(std::exchange(file.Descriptor, -1));
  }
}

std::string TMyStreamWriter::FileName(std::size_t volume) const {
  // Volumes are numbered from 1: volume 0 gets SevenZipVolumeName(path, 1).
  return volumeSize_ == 0 ? archivePath_ : SevenZipVolumeName(archivePath_, volume + 1);
}

int TMyStreamWriter::VolumeFile(std::size_t volume) {
  while (files_.size() <= volume) {
    auto file = platform::CreateTemporaryBeside(FileName(files_.size()));
    if (!file) {
      RecordError(errno);
      return -1;
    }
    files_.push_back(std::move(*file));
  }
  return files_[volume].Descriptor;
}

void TMyStreamWriter::RecordError(int error) {
  // Kept both here and in the owner's shared code, which another thread may read.
  systemError_ = error;
  systemErrorCode_ = error;
}

HRESULT TMyStreamWriter::Write(const void* data, std::uint32_t size, std::uint32_t* processed) noexcept {
  if (processed) *processed = 0;
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::uint32_t written = 0;
  while (written < size) {
    const std::size_t volume = volumeSize_ == 0 ? 0 : position_ / volumeSize_;
    const std::uint64_t offset = volumeSize_ == 0 ? position_ : position_ % volumeSize_;
    // Example: with volumeSize_ 100 and position_ 250 the chunk goes to volume 2 at offset 50, at
    // most 50 bytes, and the loop carries the rest into volume 3.
    const std::uint64_t room = volumeSize_ == 0 ? size - written : volumeSize_ - offset;
    const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(size - written, room));
    const int file = VolumeFile(volume);
    const ssize_t done = file < 0 ? -1 : ::pwrite(file, bytes + written, chunk, static_cast<off_t>(offset));
    // An interrupted pwrite is retried with the same chunk.
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      // When VolumeFile failed it already recorded errno; a write of zero bytes is taken as a full
      // disk.
      if (file >= 0) RecordError(done == 0 ? ENOSPC : errno);
      // A real error, not the "done" answer: the library must not finish the
      // archive as if the data had landed.
      return HResultFromErrno(systemError_);
    }
    written += static_cast<std::uint32_t>(done);
    position_ += static_cast<std::uint64_t>(done);
    highestPosition_ = std::max(highestPosition_, position_);
  }
  if (processed) *processed = written;
  return S_OK;
}

HRESULT TMyStreamWriter::Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition) noexcept {
  // The end used for seeks from the end is the furthest byte reached, and a seek past it moves
  // that mark too, so BytesWritten also counts the gap.
  const HRESULT result = SeekPosition(position_, highestPosition_, offset, origin, newPosition);
  highestPosition_ = std::max(highestPosition_, position_);
  return result;
}

HRESULT TMyStreamWriter::SetSize(std::uint64_t) noexcept { return S_FALSE; }
