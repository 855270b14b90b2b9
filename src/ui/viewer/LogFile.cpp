#include "ui/viewer/LogFile.h"

#include <QStringDecoder>
#include <array>

#include "platform/FileFacts.h"
#include "platform/InputFile.h"
#include "platform/TextCodec.h"

namespace {

// The same reading as platform::DecodeText, through Qt's decoder, which goes
// through a large log several times faster than the check byte by byte.
QString DecodeLog(const std::string& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (!utf8.hasError()) return text;
  return QString::fromStdString(platform::Cp1251ToUtf8(bytes));
}

}  // namespace

TLogFile ReadLogFile(const std::string& path, const std::function<void()>& processMessages) {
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
  if (facts) bytes.reserve(facts->size);
  std::array<char, 1 << 16> buffer{};
  for (;;) {
    const std::ptrdiff_t count = file.Read(buffer.data(), buffer.size());
    if (count < 0) {
      log.Error = file.Error();
      return log;
    }
    if (count == 0) break;
    bytes.append(buffer.data(), static_cast<std::size_t>(count));
    // A log that grows while it is read stops at the limit too.
    if (bytes.size() > kMaxLogBytes) {
      log.TooLarge = true;
      return log;
    }
    if (processMessages) processMessages();
  }
  log.Text = DecodeLog(bytes);
  return log;
}
