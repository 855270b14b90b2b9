#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/InputFile.h"

// Reads an archive through an 8192-byte buffer. In a volume set the archive
// named by the reader is the last volume; the others are found by name.
class ZipVolumeInput {
 public:
  ZipVolumeInput(std::string archivePath, std::uint32_t lastDisk);

  // Called while the archive file itself is open: it is volume lastDisk.
  void SetLastDisk(std::uint32_t lastDisk) { lastDisk_ = disk_ = lastDisk; }
  std::uint32_t LastDisk() const { return lastDisk_; }
  // Opens volume disk (from 0) at its start; a missing volume raises EZipException.
  void Open(std::uint32_t disk);
  std::uint32_t Disk() const { return disk_; }
  std::uint64_t FileSize() const { return fileSize_; }
  std::uint64_t Position() const { return position_; }
  bool Seek(std::uint64_t offset);
  // Reads exactly size bytes of the current volume; false when it ends first.
  bool Read(void* data, std::size_t size);
  // Like Read, continuing in the next volumes when the current one ends.
  bool ReadAcross(void* data, std::size_t size);
  bool Skip(std::uint64_t size) { return size <= fileSize_ - position_ && Seek(position_ + size); }
  // The file of volume disk (from 0), whether it exists or not.
  std::string VolumePath(std::uint32_t disk) const;

 private:

  std::string archivePath_;
  std::uint32_t lastDisk_;
  std::uint32_t disk_ = 0;
  platform::InputFile file_;
  std::uint64_t fileSize_ = 0;
  std::uint64_t position_ = 0;
  std::vector<char> buffer_;
  std::uint64_t bufferStart_ = 0;  // file offset of buffer_[0]
  std::size_t bufferLength_ = 0;
};
