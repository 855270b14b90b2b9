#include "engines/sevenzip/MyStreamReader.h"

#include <cerrno>

#include "engines/sevenzip/StreamSeek.h"
#include "platform/FileFacts.h"

using namespace lib7z;

TMyStreamReader::TMyStreamReader(const std::vector<std::string>& files, std::function<void(int)> reportFailure)
    : reportFailure_(std::move(reportFailure)) {
  for (const std::string& path : files) {
    // Looked at first: opening a FIFO would wait for a writer.
    const auto facts = platform::GetFileFacts(path);
    if (!facts || !facts->isRegularFile) {
      systemError_ = facts ? EINVAL : ENOENT;
      return;
    }
    platform::InputFile file(path);
    if (!file.IsOpen()) {
      systemError_ = file.Error();
      return;
    }
    parts_.push_back({std::move(file), size_, facts->size});
    size_ += facts->size;
  }
}

TMyStreamReader::~TMyStreamReader() {
  if (systemError_ != 0 && reportFailure_) reportFailure_(systemError_);
}

HRESULT TMyStreamReader::Read(void* data, std::uint32_t size, std::uint32_t* processed) noexcept {
  if (processed) *processed = 0;
  if (systemError_ != 0 || size == 0 || position_ >= size_) return S_OK;
  // The part that holds the position: the last one that starts at or before it.
  std::size_t index = parts_.size() - 1;
  while (parts_[index].start > position_) --index;
  Part& part = parts_[index];
  const std::uint64_t offset = position_ - part.start;
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, part.size - offset));
  const std::ptrdiff_t got = part.file.Seek(offset) ? part.file.Read(data, wanted) : -1;
  if (got < 0) {
    systemError_ = part.file.Error() != 0 ? part.file.Error() : EIO;
    return S_OK;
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
