#include "offsite/OffsiteCopy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

#include "offsite/FileDigest.h"
#include "offsite/OffsiteFailure.h"
#include "offsite/OffsiteLedger.h"
#include "offsite/OffsiteStore.h"
#include "runs/OffsiteText.h"
#include "platform/FileFacts.h"
#include "platform/OwnerOnlyFile.h"
#include "platform/RuntimeFolder.h"
#include "runs/ArchiveFiles.h"
#include "runs/Catalogue.h"
#include "runs/FolderSnapshot.h"
#include "runs/FormatText.h"
#include "runs/OffsiteLog.h"

namespace offsite {
namespace {

// One copy at a time per archive folder among this user's processes (the
// window's and cron's): two would upload under one temporary name.
class TCopyLock {
 public:
  explicit TCopyLock(const std::string& archiveFolder) {
    const std::string folder = platform::UserRuntimeFolder().Path;
    if (folder.empty()) return;
    const std::string path =
        folder + "offsite-" + std::to_string(std::hash<std::string>{}(archiveFolder)) + ".lock";
    fd_ = platform::OpenOwnerOnlyFile(path, O_RDWR | O_CREAT);
    held_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~TCopyLock() {
    if (fd_ >= 0) close(fd_);
  }
  TCopyLock(const TCopyLock&) = delete;
  TCopyLock& operator=(const TCopyLock&) = delete;
  // Without a runtime folder there is nothing to meet at: the copy goes on.
  bool Busy() const { return fd_ >= 0 && !held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// The bar's steps for the bytes of one archive's set.
constexpr int kProgressSteps = 1000;

std::size_t KeptCount(const TOffsiteJob& job, const TCatalogue& catalogue) {
  if (job.Kept > 0) return job.Kept;
  std::size_t archives = 0;
  for (const auto& entry : catalogue.Entries()) archives += entry.Item.IsLogOnly ? 0 : 1;
  return std::max<std::size_t>(archives, 1);
}

// The files of one archive in the order they go: the volumes, the archive,
// which completes the set, and then its log.
std::vector<std::string> FilesToCopy(const TCatalogueEntry& entry, bool archiveOnly) {
  const std::string folder = platform::FolderPart(entry.Item.FileName);
  const TFolderSnapshot snapshot(folder);
  const std::string base = BaseNameOf(entry.Item.FileName);
  std::vector<std::string> files;
  for (const auto* file : ArchiveFilesOf(snapshot, base, {ArchiveFileKind::Volume})) files.push_back(file->Name);
  files.push_back(platform::FileNamePart(entry.Item.FileName));
  if (!archiveOnly) files.push_back(platform::FileNamePart(entry.Item.LogName));
  return files;
}

class TOffsiteCopy {
 public:
  TOffsiteCopy(const TOffsiteJob& job, const TMessageTable& texts, const TOffsiteDisplay& display)
      : job_(job),
        texts_(texts),
        display_(display),
        store_(OpenOffsiteStore(job.Destination, [this] { return StopRequested(); })) {}

  TOffsiteOutcome Run() {
    TCatalogue catalogue;
    catalogue.RescanCatalogue(job_.ArchiveFolder);
    kept_ = KeptCount(job_, catalogue);
    const auto waiting = ArchivesAwaitingCopy(catalogue, job_.Destination.Root, kept_, job_.TestRequired);
    outcome_.Waiting = waiting.size();
    if (waiting.empty()) return outcome_;
    const TCopyLock lock(job_.ArchiveFolder);
    if (lock.Busy()) {
      outcome_.Busy = true;
      return outcome_;
    }
    // Every copy is verified by its digest: without the library that makes
    // them, the words say so rather than blame each copy.
    if (std::string problem = DigestLibraryProblem(); !problem.empty()) {
      return Fail(*waiting.front(), {TFailureKind::CannotVerify, std::move(problem)});
    }
    // Reading the record is the first call: it also finds a destination
    // that cannot be reached or refuses, a folder that is not there.
    TFailure ledgerFailure;
    const auto ledgerText = store_->ReadSmallFile(kLedgerName, ledgerFailure);
    if (!ledgerText) return Fail(*waiting.front(), ledgerFailure);
    ledger_ = ParseLedger(*ledgerText);
    std::string newest;
    for (const TCatalogueEntry* entry : waiting) {
      if (auto failure = CopyArchive(*entry)) return Fail(*entry, *failure);
      newest = BaseNameOf(entry->Item.FileName);
      ++outcome_.Copied;
      --outcome_.Waiting;
    }
    if (auto failure = Rotate(newest)) outcome_.Failure = DescribeFailure(*failure, texts_);
    return outcome_;
  }

 private:
  bool StopRequested() {
    if (display_.StopRequested && display_.StopRequested()) stopped_ = true;
    return stopped_;
  }

  std::optional<TFailure> CopyArchive(const TCatalogueEntry& entry) {
    const std::string folder = platform::FolderPart(entry.Item.FileName);
    const std::vector<std::string> files = FilesToCopy(entry, job_.ArchiveOnly);
    std::vector<std::int64_t> sizes;
    std::int64_t total = 0;
    for (const auto& file : files) {
      const auto facts = platform::GetFileFacts(folder + file);
      sizes.push_back(facts ? static_cast<std::int64_t>(facts->size) : 0);
      total += sizes.back();
    }
    std::int64_t copied = 0;
    for (std::size_t n = 0; n < files.size(); ++n) {
      TByteProgress progress;
      if (display_.Progress) {
        // The text names the file; the bar follows the bytes of the whole set.
        const std::string text = FormatText(texts_[otCopying], {files[n], static_cast<std::int64_t>(n + 1),
                                                                static_cast<std::int64_t>(files.size())});
        progress = [this, text, copied, total, size = sizes[n]](std::int64_t moved) {
          const std::int64_t done = copied + std::clamp<std::int64_t>(moved, 0, size);
          display_.Progress(text, static_cast<int>(total > 0 ? done * kProgressSteps / total : 0), kProgressSteps);
        };
        progress(0);
      }
      if (auto failure = store_->CopyFile(folder + files[n], files[n], progress)) return failure;
      copied += sizes[n];
    }
    // The record at the destination first: a copy it names is one the
    // rotation there may later delete; the log then counts it as made.
    RecordSet(ledger_, {BaseNameOf(entry.Item.FileName), entry.Item.RunTime, files});
    if (auto failure = store_->WriteSmallFile(kLedgerName, FormatLedger(ledger_))) return failure;
    AppendLogNote(entry.Item.LogName, LogOffsiteCopiedLine(job_.Destination.Root));
    return std::nullopt;
  }

  // Only after a newer copy is verified there, and only what the record says
  // this program wrote.
  std::optional<TFailure> Rotate(const std::string& verified) {
    const auto beyond = SetsBeyondKept(ledger_, kept_, verified);
    if (beyond.empty()) return std::nullopt;
    for (const auto& set : beyond) {
      for (const auto& file : set.Files) {
        if (auto failure = store_->DeleteFile(file)) return failure;
      }
      std::erase(ledger_, set);
      if (auto failure = store_->WriteSmallFile(kLedgerName, FormatLedger(ledger_))) return failure;
    }
    return std::nullopt;
  }

  TOffsiteOutcome Fail(const TCatalogueEntry& entry, const TFailure& failure) {
    outcome_.Stopped = failure.Kind == TFailureKind::Stopped;
    outcome_.Failure = DescribeFailure(failure, texts_);
    // A stop is the user's wish, not a failure of the destination.
    if (outcome_.Stopped) return outcome_;
    const TOffsiteRecord record = ReadOffsiteRecord(entry.Item.LogName, job_.Destination.Root, false);
    if (record.Failures < kOffsiteFailuresLogged) {
      AppendLogNote(entry.Item.LogName, LogOffsiteFailedLine(job_.Destination.Root, *outcome_.Failure));
    }
    return outcome_;
  }

  const TOffsiteJob& job_;
  const TMessageTable& texts_;
  const TOffsiteDisplay& display_;
  std::unique_ptr<TOffsiteStore> store_;
  std::vector<TLedgerSet> ledger_;
  std::size_t kept_ = 1;
  bool stopped_ = false;
  TOffsiteOutcome outcome_;
};

}  // namespace

TOffsiteOutcome CopyWaitingArchives(const TOffsiteJob& job, const TMessageTable& texts,
                                    const TOffsiteDisplay& display) {
  return TOffsiteCopy(job, texts, display).Run();
}

std::size_t CountWaitingArchives(const TOffsiteJob& job) {
  TCatalogue catalogue;
  catalogue.RescanCatalogue(job.ArchiveFolder);
  return ArchivesAwaitingCopy(catalogue, job.Destination.Root, KeptCount(job, catalogue), job.TestRequired).size();
}

std::optional<std::string> TestDestination(const std::string& setting, const TMessageTable& texts,
                                           const std::function<bool()>& stopRequested) {
  const auto destination = ParseDestination(setting);
  if (!destination) return DescribeFailure({TFailureKind::BadDestination, setting}, texts);
  if (auto failure = OpenOffsiteStore(*destination, stopRequested)->Probe()) return DescribeFailure(*failure, texts);
  return std::nullopt;
}

}  // namespace offsite
