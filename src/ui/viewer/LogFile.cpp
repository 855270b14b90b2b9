#include "ui/viewer/LogFile.h"

#include <array>

#include "platform/FileFacts.h"
#include "platform/InputFile.h"
#include "platform/TextCodec.h"

TLogFile ReadLogFile(const std::string& path) {
  TLogFile log;
  const auto facts = platform::GetFileFacts(path);
  if (facts && facts->size > kMaxLogBytes) {
    log.TooLarge = true;
    return log;
  }
  platform::InputFile file(path);
  if (!file.IsOpen()) {
    log.Error = file.Error();
    return log;
  }
  std::string bytes;
  std::array<char, 1 << 16> buffer{};
  for (;;) {
    const std::ptrdiff_t count = file.Read(buffer.data(), buffer.size());
    if (count < 0) {
      log.Error = file.Error();
      return log;
    }
    if (count == 0) break;
    bytes.append(buffer.data(), static_cast<std::size_t>(count));
    // A log that grows while it is read stops at the limit.
    if (bytes.size() > kMaxLogBytes) {
      log.TooLarge = true;
      return log;
    }
  }
  log.Text = QString::fromStdString(platform::DecodeText(bytes));
  return log;
}
