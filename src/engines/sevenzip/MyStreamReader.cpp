/*
 * Presents the listed files as one read-only stream laid end to end, each part recording where it
 * starts in the whole. The constructor opens them in order and stops at the first that fails, so
 * the stream covers only the parts before it; Read then yields nothing and the destructor hands
 * the stored error to reportFailure_. Reaching the end, by position or by a file yielding no
 * bytes, runs NoteEnd, which asks each part whether it changed since it was opened.
 */
#include "engines/sevenzip/MyStreamReader.h"

#include <cerrno>

#include "engines/sevenzip/StreamSeek.h"

using namespace lib7z;

TMyStreamReader::TMyStreamReader(const std::vector<std::string>& files, std::function<void(int)> reportFailure,
                                 std::function<void()> reportChange)
    : reportFailure_(std::move(reportFailure)), reportChange_(std::move(reportChange)) {
  for (const std::string& path : files) {
    platform::InputFile file(path);
    if (!file.IsOpen()) {
      systemError_ = file.Error();
      // Later files are never opened, and size_ counts only the parts already pushed.
      return;
    }
    const std::uint64_t partSize = file.Facts().size;
    parts_.push_back({std::move(file), size_, partSize});
    size_ += partSize;
  }
}

TMyStreamReader::~TMyStreamReader() {
  if (systemError_ != 0 && reportFailure_) reportFailure_(systemError_);
}

HRESULT TMyStreamReader::Read(void* data, std::uint32_t size, std::uint32_t* processed) noexcept {
  if (processed) *processed = 0;
  if (systemError_ != 0 || size == 0) return S_OK;
  if (position_ >= size_) {
    NoteEnd();
    return S_OK;
  }
  // The part that holds the position: the last one that starts at or before it.
  std::size_t index = parts_.size() - 1;
  while (parts_[index].start > position_) --index;
  Part& part = parts_[index];
  const std::uint64_t offset = position_ - part.start;
  // A read never crosses into the next part: with parts of 100 and 50 bytes, position 120 selects
  // the second at offset 20 and reads at most 30 bytes.
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, part.size - offset));
  const std::ptrdiff_t got = part.file.Seek(offset) ? part.file.Read(data, wanted) : -1;
  if (got < 0) {
    systemError_ = part.file.Error() != 0 ? part.file.Error() : EIO;
    return S_OK;
  }
  // A file that gives fewer bytes than the size it had when opened also counts as the end.
  if (got == 0) NoteEnd();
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

void TMyStreamReader::NoteEnd() {
  if (endReached_) return;
  endReached_ = true;
  if (!reportChange_) return;
  for (const Part& part : parts_) {
    if (part.file.ChangedSinceOpen()) {
      reportChange_();
      return;
    }
  }
}
