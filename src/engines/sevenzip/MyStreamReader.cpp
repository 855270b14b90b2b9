#include "engines/sevenzip/MyStreamReader.h"

#include <cerrno>

#include "engines/sevenzip/StreamSeek.h"

using namespace lib7z;

TMyStreamReader::TMyStreamReader(const std::string& path, std::function<void(int)> reportFailure,
                                 std::function<void()> reportChange)
    : file_(path), reportFailure_(std::move(reportFailure)), reportChange_(std::move(reportChange)) {
  if (file_.IsOpen()) {
    size_ = file_.Facts().size;
  } else {
    systemError_ = file_.Error();
  }
}

TMyStreamReader::~TMyStreamReader() {
  if (systemError_ != 0 && reportFailure_) reportFailure_(systemError_);
}

HRESULT TMyStreamReader::Read(void* data, std::uint32_t size, std::uint32_t* processed) noexcept {
  if (processed) *processed = 0;
  if (!file_.IsOpen() || systemError_ != 0 || size == 0) return S_OK;
  std::ptrdiff_t got = -1;
  if (file_.Seek(position_)) got = file_.Read(data, size);
  if (got < 0) {
    systemError_ = file_.Error() != 0 ? file_.Error() : EIO;
    return S_OK;
  }
  if (got == 0 && !endReached_) {
    endReached_ = true;
    if (reportChange_ && file_.ChangedSinceOpen()) reportChange_();
  }
  position_ += static_cast<std::uint64_t>(got);
  if (processed) *processed = static_cast<std::uint32_t>(got);
  return S_OK;
}

HRESULT TMyStreamReader::Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition) noexcept {
  return SeekPosition(position_, size_, offset, origin, newPosition);
}

HRESULT TMyStreamReader::GetSize(std::uint64_t* size) noexcept {
  if (size == nullptr) return E_INVALIDARG;
  *size = size_;
  return S_OK;
}
