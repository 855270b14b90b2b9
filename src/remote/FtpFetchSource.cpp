#include "remote/FtpFetchSource.h"

#include "platform/FileFacts.h"
#include "remote/RemoteError.h"

TFtpProgress TFtpFetchSource::Waiting() {
  return [this](std::uint64_t) { return report_.KeepWaiting(); };
}

void TFtpFetchSource::Connect() { client_.Connect(login_, Waiting()); }

std::vector<TRemoteItem> TFtpFetchSource::ListFolder(const std::string& folderPath) {
  return client_.List(folderPath, Waiting());
}

bool TFtpFetchSource::Download(const TRemoteFile& file) {
  report_.BeginTransfer(file.Name);
  try {
    // A copy made earlier in this run under the same name (the file named
    // twice) makes this fail and stays as it is.
    client_.Get(file.FolderPath, file.Name, file.LocalCopy, [this, &file](std::uint64_t received) {
      return report_.Transferred(file.Name, received, file.Size);
    });
  } catch (const ERemoteError&) {
    report_.EndTransfer();
    report_.Fail(" - Error download");
    return false;
  }
  report_.EndTransfer();
  const auto facts = platform::GetFileFacts(file.LocalCopy);
  if (!facts || facts->size != file.Size) {
    // Kept and archived, but a copy of another size is not a clean run.
    report_.Fail(" - File size mishmash");
    return false;
  }
  report_.Succeeded(file);
  return true;
}
