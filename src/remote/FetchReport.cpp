#include "remote/FetchReport.h"

#include "platform/FileFacts.h"

namespace {

constexpr std::uint64_t kFullBar = 100;

}  // namespace

void TFetchReport::Begin(std::string_view text) {
  context_.Log.Write(text);
  context_.Log.Flush();
}

void TFetchReport::End(std::string_view text) {
  context_.Log.Write(text);
  context_.Log.EndLine();
}

void TFetchReport::Fail(std::string_view text) {
  End(text);
  ++context_.ErrorCount;
}

void TFetchReport::FailLine(std::string_view text) {
  context_.Log.EndOpenLine();
  Fail(text);
}

void TFetchReport::ShowName(const std::string& name) {
  if (context_.ShowStatus) context_.ShowStatus(name);
}

void TFetchReport::BeginTransfer(const std::string& name) {
  ShowName(name);
  if (context_.ShowProgress) context_.ShowProgress(true, 0);
}

void TFetchReport::EndTransfer() {
  if (context_.ShowProgress) context_.ShowProgress(false, 0);
}

bool TFetchReport::Transferred(const std::string& name, std::uint64_t done, std::uint64_t size) {
  // An empty file, or one that grew past its listed size, shows a full bar.
  const std::uint64_t position = done >= size ? kFullBar : done * kFullBar / size;
  if (context_.ShowProgress) context_.ShowProgress(true, static_cast<int>(position));
  ShowName(name + " (" + std::to_string(done) + "/" + std::to_string(size) + ")");
  return KeepWaiting();
}

bool TFetchReport::KeepWaiting() {
  if (context_.ProcessMessages) context_.ProcessMessages();
  return !StopRequested();
}

bool TFetchReport::StopRequested() const { return context_.StopRequested && context_.StopRequested(); }

void TFetchReport::Succeeded(const TRemoteFile& file) {
  End(" - Ok");
  platform::SetLastWriteTime(file.LocalCopy, file.Modified);
}
