#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engines/sevenzip/ComObject.h"
#include "platform/InputFile.h"

// The archive the library opens, as one stream over its files: a single file,
// or the volumes of a set one after the other. A volume that is not a regular
// file, or cannot be opened or read, ends the stream there, so the library
// reports the archive as cut short.
class TMyVolumeSetReader final : public TInterfacedObject<lib7z::IInStream, lib7z::IStreamGetSize> {
 public:
  explicit TMyVolumeSetReader(const std::vector<std::string>& volumes);

  // errno of the first volume that could not be opened or read, else 0.
  int SystemError() const { return systemError_; }

  lib7z::HRESULT Read(void* data, std::uint32_t size, std::uint32_t* processed) noexcept override;
  lib7z::HRESULT Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition) noexcept override;
  lib7z::HRESULT GetSize(std::uint64_t* size) noexcept override;

 private:
  ~TMyVolumeSetReader() override = default;

  struct Volume {
    platform::InputFile file;
    std::uint64_t start = 0;  // offset of its first byte in the whole stream
    std::uint64_t size = 0;
  };
  std::vector<Volume> volumes_;
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;
  int systemError_ = 0;
};
