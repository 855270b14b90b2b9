#include "runs/RunLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/ControlCharacters.h"
#include "platform/OwnerOnlyFile.h"

TRunLog::~TRunLog() { Close(); }

bool TRunLog::Create(const std::string& path) {
  Close();
  const int fd = platform::OpenOwnerOnlyFile(path, O_WRONLY | O_TRUNC);
  file_ = fd < 0 ? nullptr : ::fdopen(fd, "wb");
  error_ = file_ ? std::string() : std::strerror(errno);
  if (fd >= 0 && !file_) ::close(fd);
  lineOpen_ = false;
  return file_ != nullptr;
}

void TRunLog::Write(std::string_view text) {
  if (!file_ || text.empty()) return;
  // Names hold what their owners chose, line feeds too: only EndLine ends a
  // line, so no name can add a line of its own to the log.
  const std::string printable = platform::PrintableText(text);
  std::fwrite(printable.data(), 1, printable.size(), file_);
  lineOpen_ = true;
}

void TRunLog::EndLine() {
  if (!file_) return;
  std::fputs("\r\n", file_);
  lineOpen_ = false;
}

void TRunLog::WriteLine(std::string_view text) {
  Write(text);
  EndLine();
}

void TRunLog::EndOpenLine() {
  if (lineOpen_) EndLine();
}

void TRunLog::Flush() {
  if (file_) std::fflush(file_);
}

void TRunLog::Close() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
}
