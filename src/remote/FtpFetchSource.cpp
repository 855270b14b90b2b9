#include "remote/FtpFetchSource.h"

#include <limits>

#include "remote/RemoteError.h"

TFtpProgress TFtpFetchSource::Waiting() {
  return [this](std::uint64_t) { return report_.KeepWaiting(); };
}

void TFtpFetchSource::Connect() { client_.Connect(login_, Waiting(), &trust_); }

TRemoteListing TFtpFetchSource::ListFolder(const std::string& folderPath) {
  return client_.List(folderPath, limits_, Waiting());
}

TRemoteItem TFtpFetchSource::Resolve(const std::string& folderPath, const TRemoteItem& item) {
  TRemoteItem resolved = item;
  // A listing shows a link's own size and time; the server serves its file.
  if (item.Kind == TRemoteItemKind::Link) {
    try {
      resolved = client_.Stat(folderPath, item.Name, Waiting());
    } catch (const ERemoteError&) {
      // Asked as a file, it says for itself why it cannot be fetched.
      resolved.SizeKnown = false;
      resolved.ModifiedKnown = false;
      resolved.Kind = TRemoteItemKind::Unknown;
    }
  }
  if (resolved.Kind == TRemoteItemKind::Unknown) resolved.Kind = TRemoteItemKind::File;
  return resolved;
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
    // then, and its line says so. One of unknown size is read to its end,
    // within the time of the fetch and the room on the disk.
    const std::uint64_t limit = file.SizeKnown ? file.Size : std::numeric_limits<std::uint64_t>::max();
    got = client_.Get(
        file.FolderPath, file.Name, limit, [&copy](const char* data, std::size_t size) {
          return copy.Write(data, size);
        },
        [this, &file](std::uint64_t received) { return report_.Transferred(file, received); });
  } catch (const ERemoteError&) {
    report_.EndTransfer();
    report_.Fail(" - Error download");
    return TFetchOutcome::Failed;
  }
  report_.EndTransfer();
  const bool sizeDiffers = file.SizeKnown && (got.PastLimit || got.Bytes != file.Size);
  return report_.Finish(copy, file, sizeDiffers ? kSizeDiffers : std::string_view());
}
