#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engines/zip/ZipOutputFile.h"

// A place in the output: volume index (from 0) and offset within the volume.
struct ZipPosition {
  std::uint32_t disk = 0;
  std::uint64_t offset = 0;
};

// Where the bytes of an archive go: one file, written under a temporary name
// beside the archive and renamed over it when complete, or a volume set whose
// volumes are filled to exactly their limit. A new archive or the last volume
// of a set never takes the place of another file. Destroying an unfinished
// output removes the file being written (earlier volumes stay).
class ZipArchiveOutput {
 public:
  struct VolumeLimits {
    std::uint64_t firstVolume = 0;
    std::uint64_t otherVolumes = 0;
  };
  // Name of volume part n (from 1); lastPart for the final name of the set.
  using VolumeNamer = std::function<std::string(unsigned partNumber, bool lastPart)>;

  // Replace: the archive at archivePath is rewritten (an update or a new
  // comment), and the complete new file takes its place and its mode.
  enum class Placement { New, Replace };

  ZipArchiveOutput(const std::string& archivePath, Placement placement, std::function<void()> afterWrite);
  ZipArchiveOutput(const VolumeLimits& limits, VolumeNamer namer, std::function<void()> afterWrite);
  ~ZipArchiveOutput();
  ZipArchiveOutput(const ZipArchiveOutput&) = delete;
  ZipArchiveOutput& operator=(const ZipArchiveOutput&) = delete;

  bool IsVolumeSet() const { return static_cast<bool>(namer_); }
  ZipPosition Position() const;
  std::uint64_t CurrentFileSize() const { return file_->Size(); }
  // Bytes of the archive written so far, over every volume.
  std::uint64_t BytesWritten() const;
  // Starts a new volume unless the current one has room for size bytes, so a
  // record is never split.
  ZipPosition ReserveUnsplit(std::uint64_t size);
  // Entry data; in a volume set it runs over as many volumes as it needs.
  void Write(const void* data, std::size_t size);
  void WriteAt(const ZipPosition& position, std::string_view bytes);
  // Drops everything written from position on (volumes after it too), so an
  // entry can be written again from its local header.
  void Rewind(const ZipPosition& position);
  // Closes the output under its final name and returns that name. A set whose
  // final name is taken keeps its numbered last part; a new archive whose name
  // was taken meanwhile stays under its temporary name and raises EZipException.
  std::string Finish();

 private:
  std::uint64_t Room() const;
  void StartVolume();
  std::string MoveToFinalName(const std::string& written) const;

  std::string archivePath_;
  Placement placement_ = Placement::New;
  VolumeLimits limits_;
  VolumeNamer namer_;
  std::function<void()> afterWrite_;
  std::vector<std::string> volumePaths_;
  std::vector<std::uint64_t> closedVolumeSizes_;  // of every volume but the current one
  std::unique_ptr<ZipOutputFile> file_;
  bool finished_ = false;
};
