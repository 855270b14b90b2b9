#include "runs/LogFileEnds.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

namespace {

constexpr off_t kLineLimit = 64 * 1024;
// Enough for a whole log line; the read doubles only for a longer one.
constexpr off_t kFirstRead = 256;
// Enough for a log's closing lines and a note after them.
constexpr off_t kFirstTailRead = 2048;

class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    // Only the two ends are read: read-ahead would fetch what nobody needs.
    if (fd_ >= 0) posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM);
  }
  ~ReadOnlyFile() {
    if (fd_ >= 0) close(fd_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  std::optional<off_t> Size() const {
    struct stat st {};
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return st.st_size;
  }
  // The bytes at [offset, offset + length), fewer at the end; empty on an error.
  std::optional<std::string> ReadAt(off_t offset, off_t length) const {
    std::string bytes(static_cast<std::size_t>(length), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t got = pread(fd_, bytes.data() + done, bytes.size() - done,
                                offset + static_cast<off_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return std::nullopt;
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
  }

 private:
  int fd_;
};

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

std::string_view WithoutFinalLineEnding(std::string_view text) {
  if (text.ends_with("\r\n")) return text.substr(0, text.size() - 2);
  if (!text.empty() && IsLineBreak(text.back())) return text.substr(0, text.size() - 1);
  return text;
}

std::optional<std::string> ReadFirstLine(const ReadOnlyFile& file, off_t size) {
  const off_t limit = std::min(size, kLineLimit);
  for (off_t length = std::min(size, kFirstRead);; length = std::min(length * 2, limit)) {
    const auto head = file.ReadAt(0, length);
    if (!head) return std::nullopt;
    const auto end = std::find_if(head->begin(), head->end(), IsLineBreak);
    if (end != head->end() || length == limit) return std::string(head->begin(), end);
  }
}

// The last count lines of text, the last one last; fewer when there are fewer.
// False when text holds fewer line breaks than needed to know them.
bool SplitLastLines(std::string_view text, std::size_t count, std::vector<std::string>& lines) {
  lines.clear();
  std::size_t end = text.size();
  while (lines.size() < count) {
    const auto lastBreak = std::find_if(text.rbegin() + static_cast<std::ptrdiff_t>(text.size() - end), text.rend(),
                                        IsLineBreak);
    const auto start = static_cast<std::size_t>(text.rend() - lastBreak);
    lines.insert(lines.begin(), std::string(text.substr(start, end - start)));
    if (lastBreak == text.rend()) return false;
    end = start - 1;
    if (end > 0 && text[end] == '\n' && text[end - 1] == '\r') --end;
  }
  return true;
}

std::optional<std::vector<std::string>> ReadLastLines(const ReadOnlyFile& file, off_t size, std::size_t count,
                                                      std::size_t tailBytes) {
  // Two more bytes than a line may keep: the line ending at the very end.
  const off_t reach = tailBytes > 0 ? static_cast<off_t>(tailBytes) : static_cast<off_t>(count) * (kLineLimit + 2);
  const off_t limit = std::min(size, reach);
  std::vector<std::string> lines;
  for (off_t length = std::min(limit, kFirstTailRead);; length = std::min(length * 2, limit)) {
    const auto tail = file.ReadAt(size - length, length);
    if (!tail) return std::nullopt;
    if (SplitLastLines(WithoutFinalLineEnding(*tail), count, lines) || length == limit) return lines;
  }
}

}  // namespace

std::optional<TFileEnds> ReadFileEnds(const std::string& path, std::size_t lastLineCount, std::size_t tailBytes) {
  const ReadOnlyFile file(path);
  if (!file.IsOpen()) return std::nullopt;
  const auto size = file.Size();
  if (!size) return std::nullopt;
  auto first = ReadFirstLine(file, *size);
  auto last = ReadLastLines(file, *size, std::max<std::size_t>(lastLineCount, 1), tailBytes);
  if (!first || !last) return std::nullopt;
  return TFileEnds{std::move(*first), std::move(*last)};
}
