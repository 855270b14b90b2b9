/*
 * Joins the volumes of a set into one read-only stream, recording for each where it starts and the
 * size its file facts gave before it was opened. The first volume that is missing (ENOENT), is not
 * a regular file (EINVAL) or cannot be opened stops the list, so the stream ends there. The reader
 * reports nothing itself: the error waits in SystemError for the owner.
 */
#include "engines/sevenzip/MyVolumeSetReader.h"

#include <cerrno>

#include "engines/sevenzip/StreamSeek.h"
#include "platform/FileFacts.h"

using namespace lib7z;

TMyVolumeSetReader::TMyVolumeSetReader(const std::vector<std::string>& volumes) {
  for (const std::string& path : volumes) {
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
    volumes_.push_back({std::move(file), size_, facts->size});
    size_ += facts->size;
  }
}

HRESULT TMyVolumeSetReader::Read(void* data, std::uint32_t size, std::uint32_t* processed) noexcept {
  if (processed) *processed = 0;
  // Past the end, or asked for nothing, it returns success with zero bytes, which the library
  // takes as the end.
  if (size == 0 || position_ >= size_) return S_OK;
  // The volume that holds the position: the last one that starts at or before it.
  std::size_t index = volumes_.size() - 1;
  while (volumes_[index].start > position_) --index;
  Volume& volume = volumes_[index];
  const std::uint64_t offset = position_ - volume.start;
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, volume.size - offset));
  const std::ptrdiff_t got = volume.file.Seek(offset) ? volume.file.Read(data, wanted) : -1;
  if (got < 0) {
    // Only the first error is kept; later failing reads do not overwrite it.
    if (systemError_ == 0) systemError_ = volume.file.Error() != 0 ? volume.file.Error() : EIO;
    return S_OK;
  }
  position_ += static_cast<std::uint64_t>(got);
  if (processed) *processed = static_cast<std::uint32_t>(got);
  return S_OK;
}

HRESULT TMyVolumeSetReader::Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition) noexcept {
  return SeekPosition(position_, size_, offset, origin, newPosition);
}

HRESULT TMyVolumeSetReader::GetSize(std::uint64_t* size) noexcept {
  if (size == nullptr) return E_INVALIDARG;
  *size = size_;
  return S_OK;
}
