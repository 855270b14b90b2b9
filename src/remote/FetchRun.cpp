#include "remote/FetchRun.h"

#include <unordered_set>

#include "platform/FileFacts.h"
#include "platform/FileSearch.h"
#include "remote/LocalCopy.h"
#include "remote/RemoteEntry.h"
#include "remote/RemoteError.h"

namespace {

// Copies keep the remote time as exactly as a DOS date-time holds it, which
// is what the unchanged check compares.
TDateTime AsDosDateTime(TDateTime time) { return platform::FromDosDateTime(platform::ToDosDateTime(time)); }

// Makes the levels of a local folder under "tmp" from the top down; a level
// that cannot be made shows later, when its copies cannot be created.
std::string MakeLocalFolder(const std::string& tmp, const std::string& localFolder) {
  std::string path = tmp;
  for (std::size_t start = 0; start < localFolder.size();) {
    const std::size_t end = localFolder.find('/', start);
    path += localFolder.substr(start, end - start + 1);
    MakePrivateFolder(path);
    start = end + 1;
  }
  return path;
}

}  // namespace

TFetchRun::TFetchRun(TFetchContext& context, IFetchSource& source, TFetchReport& report)
    : context_(context), source_(source), report_(report), folders_(context.Settings.ArchiveFolder) {}

std::optional<std::vector<std::string>> TFetchRun::Run() {
  if (!Connect()) return std::nullopt;
  if (const auto problem = folders_.Prepare(context_.Settings.SkipUnchangedRemote)) {
    report_.FailLine(folders_.Tmp() + " - Error: " + *problem);
    source_.Close();
    return std::nullopt;
  }
  std::vector<std::string> fetched;
  // A file named twice is archived once: the engines would report the
  // second as a duplicate.
  std::unordered_set<std::string> listed;
  for (const auto& line : context_.Remote) {
    if (line.empty()) continue;
    if (report_.StopRequested()) break;
    for (auto& copy : FetchEntry(line)) {
      if (listed.insert(copy).second) fetched.push_back(std::move(copy));
    }
  }
  source_.Close();
  return fetched;
}

bool TFetchRun::Connect() {
  source_.Close();
  report_.Begin("Opening " + context_.Settings.RemoteHost);
  try {
    source_.Connect();
  } catch (const ERemoteError& error) {
    source_.Close();
    report_.Fail(std::string(" - Error: ") + error.what());
    return false;
  }
  report_.End(" - Ok");
  return true;
}

std::vector<std::string> TFetchRun::FetchEntry(const std::string& line) {
  const TRemoteEntry entry = SplitRemoteEntry(line);
  // A name picked in the browser comes from a listing too: what the wildcard
  // refuses never becomes a file or a raw log line this way either. No name,
  // "." or ".." would name a folder, never a file.
  if (!IsWildcardName(entry.Name) && !IsSafeRemoteName(entry.Name)) {
    report_.FailLine(line + " - Error: not a safe file name");
    return {};
  }
  const std::string folderPath = RemoteFolderPath(entry.Folder);
  if (listedFolder_ != folderPath && !ListFolder(folderPath)) return {};
  const std::string localFolder = MakeLocalFolder(folders_.Tmp(), LocalFolderOf(folderPath));
  if (!IsWildcardName(entry.Name)) {
    FetchNamed(folderPath, localFolder, entry.Name);
    return {localFolder + entry.Name};
  }
  // Every file of the folder is fetched; the name picks the ones archived,
  // as a mask of the local sources would. The engines take list items as
  // plain paths, so the mask never reaches them.
  std::vector<std::string> matching;
  for (auto& copy : FetchAll(folderPath, localFolder)) {
    if (platform::MatchesFileSearchPattern(platform::FileNamePart(copy), entry.Name)) {
      matching.push_back(std::move(copy));
    }
  }
  return matching;
}

bool TFetchRun::ListFolder(const std::string& folderPath) {
  report_.Begin("Opening " + folderPath);
  try {
    listing_ = source_.ListFolder(folderPath);
  } catch (const ERemoteError&) {
    report_.Fail(" - Not found");
    return false;
  }
  listedFolder_ = folderPath;
  report_.End(" - Ok");
  return true;
}

std::vector<std::string> TFetchRun::FetchAll(const std::string& folderPath, const std::string& localFolder) {
  std::vector<std::string> arrived;
  for (const TRemoteItem& listed : listing_) {
    if (listed.Kind == TRemoteItemKind::Folder || listed.Kind == TRemoteItemKind::Other) continue;
    if (!IsSafeRemoteName(listed.Name)) {
      report_.FailLine(listed.Name + " - Error: not a safe file name");
      continue;
    }
    // Links count as the files they stand for; folders, devices and pipes
    // are never read (a pipe would hold the server up).
    const TRemoteItem item = source_.Resolve(folderPath, listed);
    if (item.Kind != TRemoteItemKind::File) continue;
    if (!FetchFile(item, folderPath, localFolder)) break;
    arrived.push_back(localFolder + item.Name);
    if (report_.StopRequested()) break;
  }
  return arrived;
}

void TFetchRun::FetchNamed(const std::string& folderPath, const std::string& localFolder, const std::string& name) {
  for (const TRemoteItem& listed : listing_) {
    if (listed.Name != name) continue;
    FetchFile(source_.Resolve(folderPath, listed), folderPath, localFolder);
    return;
  }
}

bool TFetchRun::FetchFile(const TRemoteItem& item, const std::string& folderPath, const std::string& localFolder) {
  const TRemoteFile file{folderPath,
                         item.Name,
                         RemoteFilePath(folderPath, item.Name),
                         item.Size,
                         AsDosDateTime(item.Modified),
                         localFolder + item.Name};
  report_.ShowName(file.Name);
  report_.Begin(file.Name);
  const std::string previousCopy = folders_.Tmp2() + LocalFolderOf(folderPath) + file.Name;
  // A copy that fails part way is no copy: the file is downloaded instead.
  if (context_.Settings.SkipUnchangedRemote && IsUnchanged(file, previousCopy) &&
      CopyFileWithTime(previousCopy, file.LocalCopy)) {
    report_.End(" - Not modified");
    return true;
  }
  return source_.Download(file);
}

bool TFetchRun::IsUnchanged(const TRemoteFile& file, const std::string& previousCopy) const {
  const auto facts = platform::GetFileFacts(previousCopy);
  return facts && facts->isRegularFile && !facts->isLink && facts->size == file.Size &&
         platform::ToDosDateTime(facts->lastWrite) == platform::ToDosDateTime(file.Modified);
}
