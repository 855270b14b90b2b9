/*
 * Reads a volume set one volume at a time. Open picks the file for a disk number, requires it to
 * be a regular file, and resets the position and the buffer; Seek and Read then stay within that
 * volume. ReadAcross moves on to the start of the next volume whenever the current one runs out.
 * Read serves small reads from a window refilled at the current position and passes large
 * unbuffered reads straight to the file.
 */
#include "engines/zip/ZipVolumeInput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engines/zip/ZipErrors.h"
#include "engines/zip/ZipVolumeNames.h"
#include "platform/FileFacts.h"

namespace {
constexpr std::size_t kBufferSize = 8192;
}

ZipVolumeInput::ZipVolumeInput(std::string archivePath, std::uint32_t lastDisk)
    : archivePath_(std::move(archivePath)), lastDisk_(lastDisk), buffer_(kBufferSize) {}

std::string ZipVolumeInput::VolumePath(std::uint32_t disk) const {
  // Disk 0 is part 1: "Data.z01" is tried first, then "Data.zip.z01". When neither exists, the
  // first form is returned so the error names it.
  if (disk == lastDisk_) return archivePath_;
  const std::string current = VolumePartName(archivePath_, disk + 1);
  if (platform::FileExists(current)) return current;
  const std::string earlier = EarlierVolumePartName(archivePath_, disk + 1);
  return platform::FileExists(earlier) ? earlier : current;
}

void ZipVolumeInput::Open(std::uint32_t disk) {
  if (disk > lastDisk_) throw EBadZipFile();
  const std::string path = VolumePath(disk);
  // Looked at before opening: opening a FIFO would wait for a writer.
  const auto facts = platform::GetFileFacts(path);
  if (!facts || !facts->isRegularFile) {
    throw EZipException("Cannot open " + path + ": " + (facts ? "not a regular file" : std::strerror(ENOENT)));
  }
  platform::InputFile file(path);
  if (!file.IsOpen()) throw EZipException("Cannot open " + path + ": " + std::strerror(file.Error()));
  file_ = std::move(file);
  disk_ = disk;
  // Reads are bounded by this size, which was taken before opening, not by what the file later
  // holds.
  fileSize_ = facts->size;
  position_ = 0;
  // A length of 0 makes every position unbuffered, so no byte of the previous volume's buffer is
  // served.
  bufferLength_ = 0;
}

bool ZipVolumeInput::Seek(std::uint64_t offset) {
  // An offset equal to the size is allowed; it leaves the position at the end, where only 0-byte
  // reads succeed.
  if (offset > fileSize_) return false;
  position_ = offset;
  return true;
}

bool ZipVolumeInput::Read(void* data, std::size_t size) {
  // The whole request is checked first, so a read never runs past the end of the volume. The min
  // keeps the subtraction from wrapping.
  if (size > fileSize_ - std::min(position_, fileSize_)) return false;
  auto* out = static_cast<char*>(data);
  while (size > 0) {
    const bool buffered = position_ >= bufferStart_ && position_ < bufferStart_ + bufferLength_;
    if (!buffered) {
      // E.g. a 10 000-byte read at an unbuffered position goes directly to the file. A 500-byte
      // read at 8 000, with the buffer covering 0 to 8 191, takes 192 bytes from the buffer and
      // then refills at 8 192.
      if (size >= buffer_.size()) {
        // Large reads bypass the buffer.
        if (!file_.Seek(position_) || file_.Read(out, size) != static_cast<std::ptrdiff_t>(size)) return false;
        position_ += size;
        return true;
      }
      if (!file_.Seek(position_)) return false;
      const auto got = file_.Read(buffer_.data(), buffer_.size());
      if (got <= 0) return false;
      bufferStart_ = position_;
      bufferLength_ = static_cast<std::size_t>(got);
    }
    const auto inBuffer = static_cast<std::size_t>(position_ - bufferStart_);
    const std::size_t piece = std::min(size, bufferLength_ - inBuffer);
    std::memcpy(out, buffer_.data() + inBuffer, piece);
    out += piece;
    size -= piece;
    position_ += piece;
  }
  return true;
}

bool ZipVolumeInput::ReadAcross(void* data, std::size_t size) {
  auto* out = static_cast<char*>(data);
  for (;;) {
    // E.g. with 10 bytes left in the volume and 30 wanted, 10 bytes are read here, the next volume
    // is opened, and the loop reads the other 20. Open throws when that volume is missing.
    const auto available = static_cast<std::size_t>(std::min<std::uint64_t>(size, fileSize_ - position_));
    if (!Read(out, available)) return false;
    out += available;
    size -= available;
    if (size == 0) return true;
    if (disk_ >= lastDisk_) return false;
    Open(disk_ + 1);
  }
}
