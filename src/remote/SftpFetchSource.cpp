#include "remote/SftpFetchSource.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "remote/LocalCopy.h"
#include "remote/RemoteEntry.h"
#include "remote/RemoteError.h"

namespace {

// The most a read hands on at a time; the reader asks the server in requests of its own size.
constexpr std::size_t kBlock = 65537;

}  // namespace

TRemoteItem TSftpFetchSource::Resolve(const std::string& folderPath, const TRemoteItem& item) {
  if (item.Kind != TRemoteItemKind::Link) return item;
  // A listing shows a link's own size and time, not its file's.
  try {
    TRemoteItem target = client_.Stat(RemoteFilePath(folderPath, item.Name));
    target.Name = item.Name;
    return target;
  } catch (const ERemoteError&) {
    return item;  // a link to nothing
  }
}

bool TSftpFetchSource::Download(const TRemoteFile& file) {
  std::unique_ptr<TSftpFileReader> reader;
  try {
    reader = client_.OpenFile(file.RemotePath, file.Size);
  } catch (const ERemoteError&) {
    report_.Fail(" - Error open");
    return false;
  }
  TLocalCopy copy = TLocalCopy::Replace(file.LocalCopy);
  if (!copy.IsOpen()) {
    report_.Fail(" - Error create");
    return false;
  }
  report_.BeginTransfer(file.Name);
  std::vector<char> block(kBlock);
  std::uint64_t done = 0;
  bool complete = true;
  try {
    while (complete && done < file.Size) {
      const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), file.Size - done));
      // No bytes before the listed size: the file shrank since the listing.
      const std::size_t got = reader->Read(block.data(), wanted);
      complete = got > 0 && copy.Write(block.data(), got);
      if (complete) {
        done += got;
        complete = report_.Transferred(file.Name, done, file.Size);
      }
    }
  } catch (const ERemoteError&) {
    complete = false;
  }
  complete = copy.Close() && complete;
  report_.EndTransfer();
  if (!complete) {
    unlink(file.LocalCopy.c_str());
    report_.Fail(" - Error download - " + std::to_string(done) + "/" + std::to_string(file.Size));
    return false;
  }
  report_.Succeeded(file);
  return true;
}
