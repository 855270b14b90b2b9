#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engines/sevenzip/ComObject.h"

// The archive the library writes: one file, or with a volume size the files
// "<archive>.001", "<archive>.002", ... each holding that many bytes of it.
// Every file is created anew. The error of a failed file operation ends in the
// owner's SystemErrorCode.
class TMyStreamWriter final : public TInterfacedObject<lib7z::IOutStream> {
 public:
  TMyStreamWriter(std::string archivePath, std::uint64_t volumeSize, std::atomic<int>& systemErrorCode);

  // Creates the first file; false when it cannot be made.
  bool Create();
  // Closes the files; false when the system reports that data did not land.
  bool Close();
  int SystemError() const { return systemError_; }

  lib7z::HRESULT Write(const void* data, std::uint32_t size, std::uint32_t* processed) noexcept override;
  lib7z::HRESULT Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition) noexcept override;
  lib7z::HRESULT SetSize(std::uint64_t newSize) noexcept override;

 private:
  ~TMyStreamWriter() override;

  std::string FileName(std::size_t volume) const;
  // The file of a volume, creating the missing ones up to it; -1 on failure.
  int VolumeFile(std::size_t volume);
  void RecordError(int error);

  std::string archivePath_;
  std::uint64_t volumeSize_;
  std::vector<int> files_;
  std::uint64_t position_ = 0;
  std::uint64_t highestPosition_ = 0;
  int systemError_ = 0;
  std::atomic<int>& systemErrorCode_;
};
