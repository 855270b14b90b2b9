#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engines/sevenzip/ComObject.h"
#include "platform/InputFile.h"

// A file the library reads: an item's data, or the archive that is listed or
// extracted, which may be the volumes of a set read one after the other.
// A file that cannot be opened or read looks like one that ends there, so one
// unreadable source never stops the whole update (and a damaged set reads as
// cut short); the error is handed to `reportFailure` when the library lets go
// of the stream (ENOENT for a file that is gone or is not a regular file).
// `reportChange` is told, once, when the end was reached and a file changed
// while it was read.
class TMyStreamReader final : public TInterfacedObject<lib7z::IInStream, lib7z::IStreamGetSize> {
 public:
  TMyStreamReader(const std::vector<std::string>& files, std::function<void(int systemError)> reportFailure,
                  std::function<void()> reportChange = {});

  lib7z::HRESULT Read(void* data, std::uint32_t size, std::uint32_t* processed) noexcept override;
  lib7z::HRESULT Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition) noexcept override;
  lib7z::HRESULT GetSize(std::uint64_t* size) noexcept override;

 private:
  ~TMyStreamReader() override;

  struct Part {
    platform::InputFile file;
    std::uint64_t start = 0;  // offset of its first byte in the whole stream
    std::uint64_t size = 0;
  };
  std::vector<Part> parts_;
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;
  int systemError_ = 0;
  bool endReached_ = false;
  std::function<void(int)> reportFailure_;
  std::function<void()> reportChange_;

  // Once, at the end: tells reportChange_ when a file changed while it was read.
  void NoteEnd();
};
