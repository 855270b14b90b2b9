#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engines/sevenzip/ComObject.h"
#include "platform/TemporaryBeside.h"

// The archive the library writes: one file, or with a volume size the files
// "<archive>.001", "<archive>.002", ... each holding that many bytes of it.
// Each is written under a temporary name beside its final one and takes that
// name only when the whole archive is written and on the disk (Finish, then
// GiveFinalNames): a file under an archive's name is never a partial one.
// Released before that, the writer removes what it wrote. The error of a
// failed file operation ends in the owner's SystemErrorCode.
class TMyStreamWriter final : public TInterfacedObject<lib7z::IOutStream> {
 public:
  TMyStreamWriter(std::string archivePath, std::uint64_t volumeSize, std::atomic<int>& systemErrorCode);

  // Creates the first file; false when it cannot be made.
  bool Create();
  int SystemError() const { return systemError_; }
  // Bytes of the archive written so far, also after a failure.
  std::uint64_t BytesWritten() const { return highestPosition_; }
  // The file the archive's end is written into, under its temporary name.
  const std::string& LastFile() const { return files_.back().Path; }
  // Forces the files to the disk and closes them; false when the system
  // reports that data did not land.
  bool Finish();
  // The first file that could not take its final name, and where it stayed;
  // empty when every one has its name.
  std::optional<platform::TFinalName> GiveFinalNames();

  lib7z::HRESULT Write(const void* data, std::uint32_t size, std::uint32_t* processed) noexcept override;
  lib7z::HRESULT Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition) noexcept override;
  lib7z::HRESULT SetSize(std::uint64_t newSize) noexcept override;

 private:
  ~TMyStreamWriter() override;

  std::string FileName(std::size_t volume) const;
  // The file of a volume, creating the missing ones up to it; -1 on failure.
  int VolumeFile(std::size_t volume);
  void CloseFiles();
  void RecordError(int error);

  std::string archivePath_;
  std::uint64_t volumeSize_;
  std::vector<platform::TTemporaryFile> files_;
  bool named_ = false;
  std::uint64_t position_ = 0;
  std::uint64_t highestPosition_ = 0;
  int systemError_ = 0;
  std::atomic<int>& systemErrorCode_;
};
