#include "remote/FtpFetchSource.h"

#include "remote/RemoteError.h"

TFtpProgress TFtpFetchSource::Waiting() {
  return [this](std::uint64_t) { return report_.KeepWaiting(); };
}

void TFtpFetchSource::Connect() { client_.Connect(login_, Waiting()); }

TRemoteListing TFtpFetchSource::ListFolder(const std::string& folderPath) {
  return client_.List(folderPath, limits_, Waiting());
}

TRemoteItem TFtpFetchSource::Resolve(const std::string&, const TRemoteItem& item) {
  if (item.Kind != TRemoteItemKind::Unknown) return item;
  TRemoteItem file = item;
  file.Kind = TRemoteItemKind::File;
  return file;
}

TFetchOutcome TFtpFetchSource::Download(const TRemoteFile& file, const TCopyFolder& into) {
  TPendingCopy copy = into.BeginCopy(file.Name);
  if (!copy.IsOpen()) {
    report_.Fail(" - Error create");
    return TFetchOutcome::Failed;
  }
  report_.BeginTransfer(file.Name);
  TFtpGot got;
  try {
    // Never more than the listed size: a server that sends on and on would
    // fill the disk. A file that grew since the listing is kept as it was
    // then, and its line says so.
    got = client_.Get(
        file.FolderPath, file.Name, file.Size, [&copy](const char* data, std::size_t size) {
          return copy.Write(data, size);
        },
        [this, &file](std::uint64_t received) { return report_.Transferred(file.Name, received, file.Size); });
  } catch (const ERemoteError&) {
    report_.EndTransfer();
    report_.Fail(" - Error download");
    return TFetchOutcome::Failed;
  }
  report_.EndTransfer();
  const bool sizeDiffers = got.PastLimit || got.Bytes != file.Size;
  return report_.Finish(copy, file, sizeDiffers ? kSizeDiffers : std::string_view());
}
