#include "runs/SevenZipComment.h"

#include <algorithm>
#include <fstream>

#include "platform/TextCodec.h"

namespace {

constexpr std::string_view kMarker = "COMMENT:";
constexpr std::size_t kCommentBytes = 90;
constexpr std::streamoff kTailBytes = 100;

}  // namespace

bool AppendSevenZipComment(const std::string& archivePath, const std::string& comment) {
  std::ofstream archive(archivePath, std::ios::binary | std::ios::app);
  archive << kMarker << platform::CutAtCharacter(comment, kCommentBytes);
  archive.close();
  return !archive.fail();
}

std::optional<std::string> ReadSevenZipComment(const std::string& archivePath) {
  std::ifstream archive(archivePath, std::ios::binary | std::ios::ate);
  if (!archive) return std::nullopt;
  const std::streamoff size = archive.tellg();
  const std::streamoff length = std::min(size, kTailBytes);
  std::string tail(static_cast<std::size_t>(length), '\0');
  archive.seekg(size - length);
  if (!archive.read(tail.data(), length)) return std::nullopt;
  const auto marker = tail.rfind(kMarker);
  if (marker == std::string::npos) return std::string();
  return platform::DecodeText(std::string_view(tail).substr(marker + kMarker.size()));
}
