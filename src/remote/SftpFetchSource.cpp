#include "remote/SftpFetchSource.h"

#include <limits>

#include "remote/RemoteEntry.h"
#include "remote/RemoteError.h"

namespace {

// What differs between the file as listed and as it was when read to its
// listed end: it grew or shrank, or was written meanwhile.
std::string_view DifferenceOf(const TRemoteFile& file, const TRemoteItem& now) {
  if (file.SizeKnown && now.Size != file.Size) return kSizeDiffers;
  if (file.ModifiedKnown && now.Modified != file.Modified) return kChangedWhileRead;
  return {};
}

}  // namespace

TRemoteItem TSftpFetchSource::Resolve(const std::string& folderPath, const TRemoteItem& item) {
  const bool factsMissing = !item.SizeKnown || !item.ModifiedKnown;
  if (item.Kind != TRemoteItemKind::Link && item.Kind != TRemoteItemKind::Unknown && !factsMissing) return item;
  // A listing shows a link's own size and time, not its file's; a server
  // that gave no kind, size or time may say more when asked of the one file.
  TRemoteItem resolved = item;
  try {
    resolved = client_.Stat(RemoteFilePath(folderPath, item.Name));
    resolved.Name = item.Name;
  } catch (const ERemoteError&) {
    // A link to nothing stays a link; an item of unknown kind is tried as a file.
  }
  if (resolved.Kind == TRemoteItemKind::Unknown) resolved.Kind = TRemoteItemKind::File;
  return resolved;
}

bool TSftpFetchSource::Read(TSftpFileReader& reader, TPendingCopy& copy, const TRemoteFile& file,
                            std::uint64_t& done) {
  while (!file.SizeKnown || done < file.Size) {
    const auto block = reader.Next();
    // A file of unknown size ends where the server says it does; one that
    // ends before its listed size shrank since the listing.
    if (!block) return !file.SizeKnown;
    if (!copy.WriteAt(block->Offset, block->Bytes.data(), block->Bytes.size())) return false;
    done += block->Bytes.size();
    if (!report_.Transferred(file, done)) return false;
  }
  return true;
}

TFetchOutcome TSftpFetchSource::Download(const TRemoteFile& file, const TCopyFolder& into) {
  std::unique_ptr<TSftpFileReader> reader;
  try {
    reader = client_.OpenFile(file.RemotePath,
                              file.SizeKnown ? file.Size : std::numeric_limits<std::uint64_t>::max());
  } catch (const ERemoteError&) {
    report_.Fail(" - Error open");
    return TFetchOutcome::Failed;
  }
  TPendingCopy copy = into.BeginCopy(file.Name);
  if (!copy.IsOpen()) {
    report_.Fail(" - Error create");
    return TFetchOutcome::Failed;
  }
  report_.BeginTransfer(file.Name);
  std::uint64_t done = 0;
  bool complete = false;
  std::string_view difference;
  try {
    complete = Read(*reader, copy, file, done);
    // A file written while it was read may be a mix of old and new bytes.
    if (complete) difference = DifferenceOf(file, reader->Facts());
  } catch (const ERemoteError&) {
    // A read that failed leaves the copy incomplete; a server that cannot
    // tell the facts of an open file leaves it as read.
  }
  report_.EndTransfer();
  if (!complete) {
    report_.Fail(" - Error download - " + std::to_string(done) + "/" +
                 (file.SizeKnown ? std::to_string(file.Size) : std::string("?")));
    return TFetchOutcome::Failed;
  }
  return report_.Finish(copy, file, difference);
}
