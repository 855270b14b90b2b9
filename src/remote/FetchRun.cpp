#include "remote/FetchRun.h"

#include <sys/stat.h>

#include "platform/FileFacts.h"
#include "platform/FileSearch.h"
#include "remote/RemoteEntry.h"
#include "remote/RemoteError.h"

namespace {

constexpr std::string_view kTimeUp = "the fetch took longer than its limit";
constexpr std::string_view kConnectionLost = "the connection was lost and could not be made again";
constexpr std::string_view kStopped = "the download was stopped";

// The path of a copy, holding no more than its length: the run keeps one
// for every file it fetched, and appending would leave room for as much again.
std::string CopyPath(const std::string& folder, const std::string& name) {
  std::string path;
  path.reserve(folder.size() + name.size());
  path.append(folder).append(name);
  return path;
}

bool MayBeFile(TRemoteItemKind kind) {
  return kind == TRemoteItemKind::File || kind == TRemoteItemKind::Link || kind == TRemoteItemKind::Unknown;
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
  for (const auto& line : context_.Remote) {
    if (line.empty()) continue;
    // What the user asked for and did not get is named and counted.
    if (report_.StopRequested()) {
      report_.FailLine(line + " - Error: not fetched: " + std::string(kStopped));
      continue;
    }
    if (OutOfTime()) {
      report_.FailLine(line + " - Error: not fetched: " + std::string(kTimeUp));
      continue;
    }
    FetchEntry(line);
  }
  source_.Close();
  // The list is all that is left to hold; the rest goes before it is trimmed.
  listing_ = {};
  copies_ = {};
  fetched_.shrink_to_fit();
  return std::move(fetched_);
}

void TFetchRun::List(std::string copy) {
  bool& listed = copies_[copy].Listed;
  if (listed) return;
  listed = true;
  if (context_.Listed) context_.Listed(copy);
  fetched_.push_back(std::move(copy));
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

bool TFetchRun::OutOfTime() {
  if (!report_.TimeUp()) return false;
  if (!timeUpSaid_) {
    timeUpSaid_ = true;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(report_.TimeLimit()).count();
    report_.FailLine("Download files - Error: " + std::string(kTimeUp) + " (" + std::to_string(seconds) +
                     " s) and was ended; what arrived until then is archived");
  }
  return true;
}

void TFetchRun::FetchEntry(const std::string& line) {
  const TRemoteEntry entry = SplitRemoteEntry(line);
  // A name picked in the browser comes from a listing too: what the wildcard
  // refuses never becomes a file or a raw log line this way either. No name,
  // "." or ".." would name a folder, never a file.
  if (!IsWildcardName(entry.Name) && !IsSafeRemoteName(entry.Name)) {
    report_.FailLine(line + " - Error: not a safe file name");
    return;
  }
  if (!StayConnected()) {
    report_.FailLine(line + " - Error: not fetched: " + std::string(kConnectionLost));
    return;
  }
  const std::string folderPath = RemoteFolderPath(entry.Folder);
  if (listedFolder_ != folderPath && !ListFolder(folderPath)) return;
  const std::string localFolder = LocalFolderOf(folderPath);
  // A level that cannot be made shows when the copies cannot be created.
  const TLocalFolders folders{folderPath, folders_.Tmp() + localFolder,
                              TCopyFolder::Open(folders_.Tmp(), localFolder, true),
                              TCopyFolder::Open(folders_.Tmp2(), localFolder, false)};
  if (!IsWildcardName(entry.Name)) {
    FetchNamed(folders, entry.Name);
    List(CopyPath(folders.Copies, entry.Name));
    return;
  }
  FetchAll(folders, entry.Name);
}

bool TFetchRun::ListFolder(const std::string& folderPath) {
  report_.Begin("Opening " + folderPath);
  TRemoteListing listing;
  try {
    listing = source_.ListFolder(folderPath);
  } catch (const ERemoteNotFound& error) {
    report_.Fail(std::string(" - Not found: ") + error.what());
    return false;
  } catch (const ERemoteError& error) {
    report_.Fail(std::string(" - Error: ") + error.what());
    OutOfTime();
    return false;
  }
  listedFolder_ = folderPath;
  report_.End(" - Ok");
  // What the listing did not say is named, so that no file goes missing unseen.
  for (const auto& line : listing.NotUnderstood()) {
    report_.FailLine(folderPath + ": " + line + " - Error: a line of the listing that is not understood");
  }
  if (const std::size_t more = listing.NotUnderstoodCount() - listing.NotUnderstood().size(); more > 0) {
    report_.FailLine(folderPath + " - Error: " + std::to_string(more) +
                     " more lines of the listing that are not understood");
  }
  if (!listing.CutShort().empty()) {
    report_.FailLine(folderPath + " - Error: the listing was cut off " + listing.CutShort() +
                     "; the rest of the folder is not fetched");
  }
  listing_ = std::move(listing.Items);
  return true;
}

void TFetchRun::FetchAll(const TLocalFolders& folders, const std::string& mask) {
  for (std::size_t index = 0; index < listing_.size(); ++index) {
    const TRemoteItem& listed = listing_[index];
    // Folders are not entered, and devices and pipes never read (a pipe
    // would hold the server up).
    if (!MayBeFile(listed.Kind)) continue;
    if (report_.StopRequested()) {
      NameNotFetched(index, kStopped);
      break;
    }
    if (OutOfTime()) {
      NameNotFetched(index, kTimeUp);
      break;
    }
    if (!IsSafeRemoteName(listed.Name)) {
      report_.FailLine(listed.Name + " - Error: not a safe file name");
      continue;
    }
    if (!StayConnected()) {
      NameNotFetched(index, kConnectionLost);
      break;
    }
    // Links count as the files they stand for.
    const TRemoteItem item = source_.Resolve(folders.FolderPath, listed);
    if (item.Kind != TRemoteItemKind::File) continue;
    // One file that fails costs that file: the folder goes on. Every file of
    // the folder is fetched; the mask picks the ones archived, as a mask of
    // the local sources would. The engines take list items as plain paths,
    // so the mask never reaches them.
    if (FetchFile(item, folders) != TFetchOutcome::Failed &&
        platform::MatchesFileSearchPattern(item.Name, mask)) {
      List(CopyPath(folders.Copies, item.Name));
    }
  }
}

bool TFetchRun::StayConnected() {
  if (source_.IsConnected()) return true;
  // A server that could not be reached again is not waited for at every line.
  connectionGone_ = connectionGone_ || !Connect();
  return !connectionGone_;
}

void TFetchRun::NameNotFetched(std::size_t from, std::string_view why) {
  for (std::size_t index = from; index < listing_.size(); ++index) {
    if (!MayBeFile(listing_[index].Kind)) continue;
    report_.FailLine(listing_[index].Name + " - Error: not fetched: " + std::string(why));
  }
}

void TFetchRun::FetchNamed(const TLocalFolders& folders, const std::string& name) {
  for (const TRemoteItem& listed : listing_) {
    if (listed.Name != name) continue;
    const TRemoteItem item = source_.Resolve(folders.FolderPath, listed);
    // A folder, a pipe or a device named on its own is refused by its kind,
    // as a wildcard passes it over: opening a pipe would hold the server up.
    if (item.Kind == TRemoteItemKind::Folder || item.Kind == TRemoteItemKind::Other) {
      report_.FailLine(name + " - Error: not a regular file");
      return;
    }
    FetchFile(item, folders);
    return;
  }
}

TFetchOutcome TFetchRun::FetchFile(const TRemoteItem& item, const TLocalFolders& folders) {
  const TRemoteFile file{folders.FolderPath, item.Name,     RemoteFilePath(folders.FolderPath, item.Name),
                         item.Size,          item.Modified, item.SizeKnown,
                         item.ModifiedKnown};
  const std::string copy = CopyPath(folders.Copies, item.Name);
  TCopyState& state = copies_[copy];
  if (state.Made) return TFetchOutcome::Fetched;
  report_.ShowName(file.Name);
  report_.Begin(file.Name);
  TFetchOutcome outcome;
  // A copy that fails part way is no copy: the file is downloaded instead.
  if (context_.Settings.SkipUnchangedRemote && IsUnchanged(file, folders.PreviousFolder) &&
      CopyFileWithTime(folders.PreviousFolder, folders.CopyFolder, file.Name)) {
    report_.End(" - Not modified");
    outcome = TFetchOutcome::Fetched;
  } else {
    outcome = source_.Download(file, folders.CopyFolder);
  }
  state.Made = outcome != TFetchOutcome::Failed;
  // A transfer the time limit ended is said to have been ended so.
  if (outcome == TFetchOutcome::Failed) OutOfTime();
  return outcome;
}

bool TFetchRun::IsUnchanged(const TRemoteFile& file, const TCopyFolder& previous) const {
  // Without the server's size and time a changed file would pass.
  if (!file.SizeKnown || !file.ModifiedKnown) return false;
  const auto facts = previous.Facts(file.Name);
  return facts && S_ISREG(facts->st_mode) && static_cast<std::uint64_t>(facts->st_size) == file.Size &&
         platform::ToDosDateTime(platform::FromUnixTime(facts->st_mtime)) == platform::ToDosDateTime(file.Modified);
}
