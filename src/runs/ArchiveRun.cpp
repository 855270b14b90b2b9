#include "runs/ArchiveRun.h"

#include <malloc.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "config/Priority.h"
#include "config/SecretMemory.h"
#include "platform/FileFacts.h"
#include "runs/ArchiveNaming.h"
#include "runs/ArchiveTestAfterRun.h"
#include "runs/FetchDisplay.h"
#include "runs/FolderSnapshot.h"
#include "runs/FormatText.h"
#include "runs/RunLogFormat.h"
#include "runs/SevenZipComment.h"
#include "runs/SourceSelection.h"
#include "runs/SourceBytes.h"

namespace {

constexpr int kRetriesOfLockedFile = 5;
// Five updates a second are as many as a person can follow.
constexpr std::chrono::milliseconds kFetchDisplayInterval{200};
// The archive, its volumes and its temporary file.
constexpr std::initializer_list<ArchiveFileKind> kEveryFileOfTheRun = {
    ArchiveFileKind::Archive, ArchiveFileKind::Volume, ArchiveFileKind::Temporary};
const std::optional<std::vector<std::string>> kNothingFetched;

// What a phase of a large run freed stays with the thread's arena, where the
// next phase's threads cannot reuse it: handed back, it does not count a
// second time at the run's peak.
void HandBackFreedMemory() { malloc_trim(0); }

// The log has "." whatever the user's locale; to_chars never looks at it.
std::string CompressionRatio(std::uint64_t uncompressed, std::uint64_t compressed) {
  const double percent =
      uncompressed == 0 ? 0.0 : static_cast<double>(compressed) / static_cast<double>(uncompressed) * 100.0;
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, percent, std::chars_format::fixed, 1).ptr;
  return std::string(text, end);
}

// Runs at the end of a scope, however it is left: the engines' events call
// back into the run, and none may outlive it.
class TOnScopeExit {
 public:
  explicit TOnScopeExit(std::function<void()> action) : action_(std::move(action)) {}
  ~TOnScopeExit() { action_(); }
  TOnScopeExit(const TOnScopeExit&) = delete;
  TOnScopeExit& operator=(const TOnScopeExit&) = delete;

 private:
  std::function<void()> action_;
};

// Thrown where the run lets the window work, once the program is ending.
class ERunAbandoned : public std::runtime_error {
 public:
  ERunAbandoned() : std::runtime_error("The program was told to end: the run was stopped") {}
};

// More than what fitted, and as much as the part packed foretells for the whole.
std::int64_t NeededSpace(std::uint64_t written, int percentPacked) {
  const auto fitted = static_cast<std::int64_t>(written) + 1;
  if (percentPacked <= 0) return fitted;
  return std::max(fitted, static_cast<std::int64_t>(written * 100 / static_cast<std::uint64_t>(percentPacked)));
}

void DisconnectZipEvents(TZipWriter& writer) {
  writer.OnSkippingFile = nullptr;
  writer.OnNoSuchFile = nullptr;
  writer.OnStartZip = nullptr;
  writer.OnEndZip = nullptr;
  writer.OnZipComplete = nullptr;
  writer.OnMessage = nullptr;
  writer.OnTotalPercentDone = nullptr;
  writer.ProcessMessages = nullptr;
}

void DisconnectSevenZipEvents(TSevenZip& engine) {
  engine.OnPreProgress = nullptr;
  engine.OnAddfile = nullptr;
  engine.OnProgress = nullptr;
  engine.OnMessage = nullptr;
  engine.OnNoSuchFile = nullptr;
  engine.OnArchiveWritten = nullptr;
}

}  // namespace

void TArchiveRun::RunArchive(const std::string& Comment) {
  archivePath_.clear();
  logPath_.clear();
  display_.Restart();
  pump_.Restart();
  outcome_ = TRunOutcome::NoArchive;
  outcomeText_.clear();
  abandoned_ = false;
  archiveNamed_ = false;
  filesLeftOutByStop_ = false;
  packPercent_ = 0;
  archiveBytesWritten_ = 0;
  preparing_ = true;
  const TOnScopeExit prepared([this] { preparing_ = false; });
  // Before the rotation deletes anything: a run that cannot encrypt makes no
  // archive. Before the folder is read, too: the window works while the
  // keyring is asked, and the settings may change meanwhile.
  const TOnScopeExit forgetPassword([this] { ForgetPassword(); });
  if (const auto refusal = TakePassword()) {
    FailBeforeLog(*refusal);
    return;
  }
  if (abandoned_) {
    FailBeforeLog(s_.RunText[rtRunStopped]);
    return;
  }
  const ArchiverSettings& settings = s_.Settings;
  const std::string folder = platform::WithTrailingSlash(settings.ArchiveFolder);
  // Held to the end of the run: no other run, of any user or program folder,
  // writes into this folder meanwhile.
  const platform::TFolderLock lock(folder);
  if (const auto refusal = FolderRefusal(lock, folder)) {
    FailBeforeLog(*refusal);
    return;
  }
  if (lock.Status() == platform::TFolderLock::State::Held) DeleteLeftoversOfKilledRuns(folder);
  MakeRoom();
  archivePath_ = folder + ArchiveBaseName(ChooseArchiveNumber(folder)) + ArchiveExtension(settings.ArchiverType);
  logPath_ = platform::ChangeExtension(archivePath_, ".log");
  if (!log_.Create(logPath_)) {
    // Nothing is packed without a log to account for it.
    FailBeforeLog(FormatText(s_.RunText[rtLogNotCreated], {logPath_, log_.Error()}));
    return;
  }
  log_.WriteLine(LogBeginLine(s_.Now()));
  preparing_ = false;
  running_ = true;
  errorCount_ = 0;
  // The threads packing ahead read the password: they stop before it is
  // wiped. The keys kept for the test after the run go however it ends.
  const TOnScopeExit dropPackedAhead([this] {
    s_.ZipWriter.DropPackedAhead();
    s_.ZipWriter.KeyMemo = nullptr;
    zipKeys_.reset();
  });
  try {
    if (settings.ArchiverType != kArchiverSevenZip) SetZipPackingOptions();
    if (!s_.Remote.empty()) FetchRemoteFiles();
    ThrowIfAbandoned();
    log_.WriteLine("Ziping files...");
    ShowPhase(s_.InfoText[itScanningFiles], StatusImage::Working);
    currentFileName_.clear();
    s_.View.SetProgress(0, kProgressMaximum);
    s_.View.ShowProgressBar(true);
    stopRequested_ = false;
    if (settings.ArchiverType == kArchiverSevenZip) {
      PackWithSevenZip(Comment);
    } else {
      PackWithZip(Comment);
    }
  } catch (const ERunAbandoned& abandoned) {
    if (running_) AbortRun(abandoned.what(), s_.RunText[rtRunStopped]);
  } catch (const std::exception& error) {
    if (running_) AbortRun(error.what(), FormatText(s_.RunText[rtRunFailed], {std::string(error.what())}));
  }
}

std::optional<std::string> TArchiveRun::FolderRefusal(const platform::TFolderLock& lock,
                                                      const std::string& folder) const {
  using State = platform::TFolderLock::State;
  switch (lock.Status()) {
    case State::Missing:
      if (!s_.Settings.ArchiveFolderChosen) return s_.RunText[rtNoFolderChosen];
      // An unmounted disk: the archive must not fill the mount point instead.
      return FormatText(s_.RunText[rtFolderMissing], {folder});
    case State::Busy:
      return FormatText(s_.RunText[rtFolderBusy], {folder});
    case State::Unreadable:
      return FormatText(s_.RunText[rtFolderUnreadable], {folder, lock.Error()});
    case State::Held:
    case State::Unsupported:  // a file system without locks: the run goes on unguarded
      break;
  }
  return std::nullopt;
}

void TArchiveRun::FailBeforeLog(const std::string& reason) {
  preparing_ = false;
  s_.View.EnableCommand(ArchiverCommand::Run, true);
  s_.View.EnableCommand(ArchiverCommand::Pause, true);
  ShowFailure(reason, s_.InfoText[itErrorTitle], reason, BalloonIcon::Error);
  s_.CountAttemptWithoutLog();
  s_.AfterRun();
}

std::optional<std::string> TArchiveRun::TakePassword() {
  if (!s_.Settings.EncryptArchives) return std::nullopt;
  KeepSecretsOutOfCoreFiles();
  TArchivePassword found = s_.ArchivePassword();
  if (!found.Password) return FormatText(s_.RunText[rtNoArchivePassword], {found.Problem});
  password_ = std::move(*found.Password);
  return std::nullopt;
}

void TArchiveRun::ForgetPassword() {
  WipeText(password_);
  WipeText(s_.ZipWriter.Password);
}

void TArchiveRun::Stop() {
  stopRequested_ = true;
  s_.View.EnableCommand(ArchiverCommand::Stop, false);
  // Said at once: the engine may take a moment to leave the file it packs.
  s_.View.ShowStatus(s_.RunText[rtStopping], false, StatusImage::Working);
}

void TArchiveRun::Abandon() {
  if (!Running()) return;
  abandoned_ = true;
  // A download in progress ends after its block, as on Stop.
  Stop();
}

void TArchiveRun::ThrowIfAbandoned() const {
  if (abandoned_) throw ERunAbandoned();
}

void TArchiveRun::MakeRoom() {
  // The figures of what the folder holds now, without the leftovers just deleted.
  s_.RescanCatalogue();
  const TSpaceNeeds needs = ComputeSpaceNeeds(s_.Catalogue, s_.Settings, s_.FreeBytes, [this] {
    return MeasureSourceBytes(s_.Sources, FetchedFiles(), s_.Settings);
  });
  for (const auto& path : needs.ToDelete) DeleteArchiveFiles(path);
  s_.RescanCatalogue();
}

void TArchiveRun::FetchRemoteFiles() {
  ShowPhase(s_.InfoText[itDownloading], StatusImage::Downloading);
  log_.WriteLine("Download files...");
  const int protocol = s_.Settings.RemoteProtocol;
  if (s_.RemoteFetch && (protocol == kProtocolSftp || IsFtpProtocol(protocol))) {
    // A hundred thousand small files must not become as many updates of the
    // window: each one queues work for it.
    TFetchDisplay display(s_.View, s_.Ticks, kFetchDisplayInterval);
    TFetchContext context{
        s_.Settings,
        s_.Remote,
        log_,
        errorCount_,
        [&display](const std::string& text) { display.Status(text); },
        [&display](bool shown, int position) { display.Progress(shown, position); },
        // Nothing is thrown through the fetch: a stop ends it after its block.
        [this, &display] {
          display.Flush();
          PumpMessages();
        },
        [this] { return stopRequested_; },
        {},
    };
    // The ZIP writer packs the copies while the next ones arrive: at the end
    // of the fetch most of them are packed.
    if (s_.Settings.ArchiverType != kArchiverSevenZip) {
      s_.ZipWriter.StartPackingAhead();
      context.Listed = [this](const std::string& copy) { s_.ZipWriter.PackAhead(copy); };
    }
    // A long download can be stopped; what was fetched until then is archived.
    stopRequested_ = false;
    s_.View.EnableCommand(ArchiverCommand::Stop, true);
    try {
      s_.RemoteFetch->FetchRemoteFiles(context);
    } catch (const std::exception& error) {
      // A failed download must not cost the local files their archive.
      log_.EndOpenLine();
      log_.WriteLine("Download files - Error: " + std::string(error.what()));
      ++errorCount_;
    }
    display.End();
    s_.View.EnableCommand(ArchiverCommand::Stop, false);
    // The fetch's listings and lists, a few for every file.
    HandBackFreedMemory();
  }
  log_.EndOpenLine();
  log_.EndLine();
}

TCollectionProgress TArchiveRun::CollectionProgress() {
  return {[this](int position, int maximum) { s_.View.SetProgress(position, maximum); },
          [this](std::int64_t collected) { ShowCollected(collected); },
          [this] { Pump(); },
          [this](const TUnreadableFolder& folder) { ReportUnreadableFolder(folder); }};
}

void TArchiveRun::ReportUnreadableFolder(const TUnreadableFolder& folder) {
  // A disk not plugged in, or a folder the user may not read: its files are
  // in no archive, and the run must not end as a success.
  if (folder.Error == ENOENT) {
    ReportNotFound(folder.Folder);
    return;
  }
  log_.WriteLine(folder.Folder + " - Error: " + std::strerror(folder.Error));
  ++errorCount_;
}

void TArchiveRun::ReportNotFound(const std::string& path) {
  log_.WriteLine(path + " - Not found");
  ++errorCount_;
}

const std::optional<std::vector<std::string>>& TArchiveRun::FetchedFiles() const {
  return s_.RemoteFetch ? s_.RemoteFetch->FetchedFiles() : kNothingFetched;
}

void TArchiveRun::PackWithZip(const std::string& comment) {
  const ArchiverSettings& settings = s_.Settings;
  TZipWriter& writer = s_.ZipWriter;
  TZipFileLists lists = CollectForZip(s_.Sources, FetchedFiles(), settings, CollectionProgress());
  EndCollection();
  writer.FilesList = std::move(lists.FilesList);
  // The fetch keeps its list beyond the run: the writer reads it in place.
  if (const auto& fetched = FetchedFiles()) writer.FilesAfterList = *fetched;
  writer.ExcludeList = std::move(lists.ExcludeList);
  writer.ExclusionNames = std::move(lists.ExclusionNames);
  writer.StorePaths = true;
  writer.MultiZipInfo = TMultiZipInfo{};
  if (!settings.SolidArchive) {
    const auto blockSize = static_cast<std::uint64_t>(settings.BlockSize < 0 ? 0 : settings.BlockSize);
    writer.MultiZipInfo.MultiMode = mmBlocks;
    writer.MultiZipInfo.FirstBlockSize = blockSize;
    writer.MultiZipInfo.BlockSize = blockSize;
  }
  writer.SetZipName(archivePath_);
  // Set before the build, the comment goes into the end record as it is
  // written: the archive is not copied a second time, and a volume set,
  // which is never rewritten, gets its comment too.
  writer.SetArchiveComment(comment);
  pendingFileNote_.clear();
  const TOnScopeExit disconnect([this, &writer] {
    archiveBytesWritten_ = writer.BytesWritten();
    writer.FilesAfterList = {};
    DisconnectZipEvents(writer);
  });
  ConnectZipEvents();
  writer.BuildArchive();
  if (!settings.SolidArchive) ConvertVolumeNames(writer.ZipName());
}

void TArchiveRun::SetZipPackingOptions() {
  const ArchiverSettings& settings = s_.Settings;
  TZipWriter& writer = s_.ZipWriter;
  writer.NoCompressList.clear();
  SplitMasks(writer.NoCompressList, settings.NoCompressMasks);
  writer.PackLevel = settings.CompressionLevel;
  // At the idle priority a backup takes no more than one processor.
  writer.Threads = settings.Priority == kPriorityIdle ? 1 : 0;
  writer.Password = password_;
  if (!password_.empty() && settings.TestArchiveAfterRun) zipKeys_ = std::make_unique<ZipAesKeyMemo>();
  writer.KeyMemo = zipKeys_.get();
}

void TArchiveRun::ConnectZipEvents() {
  TZipWriter& writer = s_.ZipWriter;
  writer.OnStartZip = [this](const std::string& path, TZipHeaderInfo&, bool& skip) {
    if (stopRequested_) {
      skip = true;
      return;
    }
    log_.Write(path);
    currentFileName_ = platform::FileNamePart(path);
  };
  writer.OnEndZip = [this](const std::string& path, std::uint64_t uncompressed, std::uint64_t compressed,
                           std::uint64_t) { ZipEndFile(path, uncompressed, compressed); };
  writer.OnNoSuchFile = [this](const std::string& path) { ReportNotFound(path); };
  writer.OnSkippingFile = [this](TSkipReason, const std::string& path, int, bool& retry) {
    ZipSkippingFile(path, retry);
  };
  writer.OnMessage = [this](const std::string&, const std::string& text) { pendingFileNote_ = text; };
  writer.OnTotalPercentDone = [this](int percent) {
    packPercent_ = percent;
    ShowPercent(percent);
  };
  writer.OnZipComplete = [this](int fileCount) { FinishRun(fileCount); };
  writer.ProcessMessages = [this] { Pump(); };
  writer.StopRequested = [this] { return stopRequested_; };
}

void TArchiveRun::ZipEndFile(const std::string& path, std::uint64_t uncompressed, std::uint64_t compressed) {
  log_.Write(" - " + CompressionRatio(uncompressed, compressed) + "% OK");
  log_.EndLine();
  if (pendingFileNote_.empty()) return;
  // The archive does not hold the file as it stood: the user has to know.
  log_.WriteLine(path + " - Error: " + pendingFileNote_);
  ++errorCount_;
  pendingFileNote_.clear();
}

void TArchiveRun::ZipSkippingFile(const std::string& path, bool& retry) {
  if (stopRequested_) {
    // Left out by the user's Stop: the archive lacks it, so it counts. A
    // file left part-way has its name on the open line already.
    retry = false;
    filesLeftOutByStop_ = true;
    log_.Write((log_.LineOpen() ? "" : path) + " - Skipping: the run was stopped");
    log_.EndLine();
    ++errorCount_;
    return;
  }
  const int reports = s_.SkipCounter.Count(path);
  retry = reports <= kRetriesOfLockedFile;
  if (retry) {
    log_.WriteLine(path + " - Retry " + std::to_string(reports));
  } else {
    log_.WriteLine(path + " - Skipping");
    ++errorCount_;
  }
}

void TArchiveRun::PackWithSevenZip(const std::string& comment) {
  TSevenZip& engine = s_.SevenZip();
  engine.Files = CollectForSevenZip(s_.Sources, FetchedFiles(), s_.Settings, CollectionProgress());
  EndCollection();
  // With a password the names are enciphered too: the archive tells nothing without it.
  engine.AddOptions = AddSolid | AddEncryptFilename;
  engine.Password = password_;
  engine.LZMACompressStrength = static_cast<unsigned>(s_.Settings.CompressionLevel);
  engine.VolumeSize = 0;
  engine.SZFileName = archivePath_;
  const TOnScopeExit disconnect([this, &engine] {
    archiveBytesWritten_ = engine.BytesWritten;
    WipeText(engine.Password);
    DisconnectSevenZipEvents(engine);
  });
  ConnectSevenZipEvents(engine);
  // Part of the archive file: it takes its name only with the comment in it.
  engine.OnArchiveWritten = [this, &comment](const std::string& writtenFile) {
    if (!AppendSevenZipComment(writtenFile, comment)) {
      throw ESevenZipException("The comment could not be added to " + writtenFile + ": " + std::strerror(errno));
    }
  };
  const int result = engine.Add();
  archiveBytesWritten_ = engine.BytesWritten;  // for a stopped run's log
  constexpr int kNothingSelected = -1;
  if (result != 0 && result != kNothingSelected) {
    // A stopped or failed update leaves no archive a tool could open.
    if (stopRequested_) {
      FinishRun(0);
      return;
    }
    throw ESevenZipException(std::string(TSevenZip::MessageText(engine.ErrorCode)) + " (" +
                             std::to_string(result) + ")");
  }
  FinishRun(addedCount_);
}

void TArchiveRun::ConnectSevenZipEvents(TSevenZip& engine) {
  // Errors of the download are kept: they are this run's errors too.
  engine.OnPreProgress = [this](std::int64_t total) {
    sevenZipTotal_ = total;
    addedCount_ = 0;
  };
  engine.OnAddfile = [this](const std::string& fileName, std::int64_t) {
    log_.WriteLine(fileName);
    ++addedCount_;
    currentFileName_ = platform::FileNamePart(fileName);
  };
  engine.OnMessage = [this](int code, const std::string& message, const std::string& fileName) {
    log_.WriteLine(fileName + " " + message + std::to_string(code));
    ++errorCount_;
  };
  // As the ZIP writer reports them: a FIFO, a dangling link, a file deleted
  // since the collection.
  engine.OnNoSuchFile = [this](const std::string& fileName) { ReportNotFound(fileName); };
  engine.OnProgress = [this, &engine](const std::string&, std::int64_t bytesDone, std::int64_t) {
    s_.View.EnableCommand(ArchiverCommand::Stop, !stopRequested_);
    if (stopRequested_) engine.Cancel();
    SevenZipProgress(bytesDone);
  };
}

void TArchiveRun::SevenZipProgress(std::int64_t bytesDone) {
  const double share = sevenZipTotal_ == 0 ? 0.0
                                           : static_cast<double>(bytesDone) * 100.0 /
                                                 static_cast<double>(sevenZipTotal_);
  packPercent_ = static_cast<int>(std::nearbyint(share));
  ShowPercent(packPercent_);
}

void TArchiveRun::ShowPhase(const std::string& text, StatusImage image) {
  s_.View.SetTrayHint(s_.View.IsMainWindowVisible() ? kProgramTitle : text);
  s_.View.ShowStatus(text, false, image);
}

void TArchiveRun::ShowCollected(std::int64_t collected) {
  collected_ = collected;
  collectedShown_ = false;
  if (display_.Due()) ShowCollectedCount();
}

void TArchiveRun::ShowCollectedCount() {
  collectedShown_ = true;
  s_.View.ShowStatus(s_.InfoText[itScanningFiles] + " (" + std::to_string(collected_) + ")", false,
                     StatusImage::Working);
}

void TArchiveRun::EndCollection() {
  if (!collectedShown_) ShowCollectedCount();
  // The packing's first report offers Stop: it is shown and painted at once,
  // however short the packing.
  display_.Restart();
  pump_.Restart();
}

void TArchiveRun::ShowPercent(int percent) {
  // Once stopped, the packing's reports keep saying so.
  ShowPercentText(percent, stopRequested_ ? s_.RunText[rtStopping] : s_.InfoText[itPercentDone]);
  Pump();
}

void TArchiveRun::ShowPercentText(int percent, const std::string& format) {
  if (display_.Due()) {
    s_.View.EnableCommand(ArchiverCommand::Stop, !stopRequested_);
    const std::string text = FormatText(format, {std::int64_t{percent}});
    s_.View.SetTrayHint(s_.View.IsMainWindowVisible() ? kProgramTitle : text);
    s_.View.ShowStatus(currentFileName_.empty() || stopRequested_ ? text : text + " (" + currentFileName_ + ")",
                       false, StatusImage::Working);
    s_.View.SetProgress(percent, kProgressMaximum);
  }
}

void TArchiveRun::PumpMessages() {
  if (!pump_.Due()) return;
  // Paced, not per file: what the log holds so far, the name of a file the
  // engine is long at included, is on the disk before the window (or a kill)
  // can see the run.
  log_.Flush();
  s_.View.ProcessMessages();
}

void TArchiveRun::Pump() {
  PumpMessages();
  ThrowIfAbandoned();
}

void TArchiveRun::FinishRun(std::int64_t FileCount) {
  archiveNamed_ = FileCount > 0;
  // A Stop, or the program's end, during the test ends the test alone: the
  // archive holds every file, only not every one was read back.
  const bool testStopped = FileCount > 0 && s_.Settings.TestArchiveAfterRun && TestArchive();
  if (FileCount > 0 && filesLeftOutByStop_) {
    log_.EndOpenLine();
    log_.WriteLine(LogStoppedLine());
  }
  if (FileCount == 0) {
    if (stopRequested_) WriteNeededSpace();
    // Room for the log's closing lines first: on a full disk the archive holds it.
    DeletePartialArchive(kEveryFileOfTheRun);
  }
  const bool logWhole = EndRun();
  const TMessageTable& texts = s_.InfoText;
  // A run cut short by the program's end ends a start-up archive with 1,
  // whatever it left.
  outcome_ = FileCount == 0 || abandoned_     ? TRunOutcome::NoArchive
             : errorCount_ > 0 || !logWhole ? TRunOutcome::ArchivedWithErrors
                                              : TRunOutcome::Archived;
  // A whole archive whose test a stop cut short says so.
  const std::string& addedFiles = testStopped ? s_.RunText[rtTestNotFinished] : texts[itAddedFiles];
  if (FileCount == 0 && stopRequested_) {
    // The user's own Stop: there is nothing wrong with the settings.
    const std::string stopped = WithLogFailure(s_.RunText[rtRunStopped], logWhole);
    ShowFailure(stopped, texts[itAttentionTitle], stopped, BalloonIcon::Warning);
  } else if (filesLeftOutByStop_) {
    // Stopped part-way: the files after the stop are not in the archive.
    const std::string stopped = FormatText(s_.RunText[rtRunStoppedPartly], {FileCount});
    ShowFailure(stopped, texts[itAttentionTitle], stopped, BalloonIcon::Warning);
  } else if (abandoned_) {
    // Told to end once the archive was whole: at most its test was cut short.
    const std::string text = WithLogFailure(FormatText(addedFiles, {FileCount}), logWhole);
    ShowFailure(text, texts[itAttentionTitle], text, BalloonIcon::Warning);
  } else if (FileCount == 0 && s_.Sources.empty() && s_.Remote.empty()) {
    // Nothing was asked for: the user must know which setting to fill.
    const std::string unset = WithLogFailure(s_.RunText[rtNoSources], logWhole);
    ShowFailure(unset, texts[itErrorTitle], unset, BalloonIcon::Error);
  } else if (FileCount == 0) {
    ShowFailure(WithLogFailure(texts[itNoFilesArchived], logWhole), texts[itErrorTitle],
                WithLogFailure(texts[itNoFilesArchivedBalloon], logWhole), BalloonIcon::Error);
  } else if (errorCount_ > 0 || !logWhole) {
    const std::string added = errorCount_ > 0 ? FormatText(texts[itAddedWithErrors], {FileCount, errorCount_})
                                              : FormatText(addedFiles, {FileCount});
    const std::string balloon = errorCount_ > 0 ? FormatText(texts[itAddedWithErrorsBalloon], {errorCount_}) : added;
    ShowFailure(WithLogFailure(added, logWhole), texts[itAttentionTitle], WithLogFailure(balloon, logWhole),
                BalloonIcon::Warning);
  } else {
    s_.SetTrayIcons(TrayIconSet::Normal, false);
    outcomeText_ = FormatText(addedFiles, {FileCount});
    s_.View.ShowStatus(outcomeText_, false, StatusImage::Success);
  }
  s_.AfterRun();
}

bool TArchiveRun::TestArchive() {
  currentFileName_.clear();
  // The test reads the directory from the disk; the writer's copy of it and
  // the fetched copies' names for the masks, as large as the archive has
  // files, are given back first, and the log so far is on the disk before
  // the archive is read back.
  s_.ZipWriter.ReleaseDirectory();
  std::exchange(s_.ZipWriter.ExclusionNames, {});
  HandBackFreedMemory();
  log_.Flush();
  // Nothing is thrown through the test: the program's end stops it as Stop does.
  return TestArchiveAfterRun(archivePath_, password_, {log_, errorCount_,
                                            [this](int percent) {
                                              ShowPercentText(percent, s_.RunText[rtTestingArchive]);
                                              PumpMessages();
                                            },
                                            [this] { PumpMessages(); }, [this] { return stopRequested_; },
                                            // At the idle priority the test, like the packing, takes one processor.
                                            s_.Settings.Priority == kPriorityIdle, zipKeys_.get()});
}

void TArchiveRun::AbortRun(const std::string& reason, const std::string& status) {
  log_.EndOpenLine();
  log_.WriteLine(archivePath_ + " - Error: " + reason);
  ++errorCount_;
  WriteNeededSpace();
  // Both engines give an archive its name only as the last step of a build
  // that succeeded: a file under that name after a failed one is another
  // program's. A run that fails after that point (told to end during the
  // test after it) keeps the whole archive, volumes and all. Room for the
  // log's closing lines first.
  if (!archiveNamed_) DeletePartialArchive({ArchiveFileKind::Volume, ArchiveFileKind::Temporary});
  const bool logWhole = EndRun();
  const std::string text = WithLogFailure(status, logWhole);
  ShowFailure(text, s_.InfoText[itErrorTitle], text, BalloonIcon::Error);
  s_.AfterRun();
}

void TArchiveRun::WriteNeededSpace() {
  if (archiveBytesWritten_ > 0) log_.WriteLine(LogNeedLine(NeededSpace(archiveBytesWritten_, packPercent_)));
}

std::string TArchiveRun::WithLogFailure(const std::string& text, bool logWhole) const {
  if (logWhole) return text;
  return text + " " + FormatText(s_.RunText[rtLogNotWritten], {logPath_, log_.Error()});
}

bool TArchiveRun::EndRun() {
  s_.View.EnableCommand(ArchiverCommand::Stop, false);
  s_.View.EnableCommand(ArchiverCommand::Run, true);
  s_.View.EnableCommand(ArchiverCommand::Pause, true);
  running_ = false;
  log_.EndOpenLine();
  log_.EndLine();
  log_.WriteLine(LogErrorsLine(errorCount_));
  log_.WriteLine(LogEndLine(s_.Now()));
  const bool logWhole = log_.Close();
  // The log and the folder's names (the archive's rename included) reach the
  // disk before the outcome is shown.
  platform::SyncToDisk(logPath_);
  platform::SyncToDisk(platform::FolderPart(logPath_));
  s_.View.ShowProgressBar(false);
  return logWhole;
}

void TArchiveRun::DeletePartialArchive(std::initializer_list<ArchiveFileKind> kinds) {
  // What this run made under its number, which no file had. The log stays.
  const TFolderSnapshot folder(platform::FolderPart(archivePath_));
  for (const auto* file : ArchiveFilesOf(folder, BaseNameOf(archivePath_), kinds)) {
    platform::DeleteFileForced(folder.Folder() + file->Name);
  }
}

void TArchiveRun::ShowFailure(const std::string& status, const std::string& balloonTitle,
                              const std::string& balloonText, BalloonIcon icon) {
  outcomeText_ = status;
  s_.SetTrayIcons(TrayIconSet::Attention, true);
  s_.View.ShowStatus(status, true, StatusImage::Error);
  if (!s_.View.IsMainWindowVisible()) s_.View.ShowBalloon(balloonTitle, balloonText, icon, kBalloonSeconds);
}
