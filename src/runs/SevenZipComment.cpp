/*
 * Appends a comment block to the end of a 7z archive, and reads the last such block back from the
 * file's final bytes.
 */
#include "runs/SevenZipComment.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/OwnerOnlyFile.h"
#include "platform/TextCodec.h"

namespace {

constexpr std::string_view kMarker = "COMMENT:";
constexpr std::size_t kCommentBytes = 90;
// "COMMENT:" is 8 bytes, so a full block of 98 bytes fits within the 100 bytes read back.
constexpr std::streamoff kTailBytes = 100;

}  // namespace

bool AppendSevenZipComment(const std::string& archivePath, const std::string& comment) {
  const int fd = platform::OpenOwnerOnlyFile(archivePath, O_WRONLY | O_APPEND);
  std::FILE* archive = fd < 0 ? nullptr : ::fdopen(fd, "ab");
  if (archive == nullptr) {
    // When fdopen fails the descriptor is still open and is closed here; otherwise fclose closes
    // it.
    if (fd >= 0) ::close(fd);
    return false;
  }
  const std::string block = std::string(kMarker) + platform::CutAtCharacter(comment, kCommentBytes);
  const bool written = std::fwrite(block.data(), 1, block.size(), archive) == block.size();
  // fclose is evaluated first, so the stream is closed even when the write fell short.
  return std::fclose(archive) == 0 && written;
}

std::optional<std::string> ReadSevenZipComment(const std::string& archivePath) {
  std::ifstream archive(archivePath, std::ios::binary | std::ios::ate);
  if (!archive) return std::nullopt;
  const std::streamoff size = archive.tellg();
  const std::streamoff length = std::min(size, kTailBytes);
  std::string tail(static_cast<std::size_t>(length), '\0');
  // Opening at the end let tellg give the size, so a 40-byte file is read whole from offset 0.
  archive.seekg(size - length);
  if (!archive.read(tail.data(), length)) return std::nullopt;
  const auto marker = tail.rfind(kMarker);
  if (marker == std::string::npos) return std::string();
  return platform::DecodeText(std::string_view(tail).substr(marker + kMarker.size()));
}
