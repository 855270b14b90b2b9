#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "restore/ArchiveEngine.h"
#include "restore/RestoreReport.h"

class ZipAesKeyMemo;

// What the caller of a test or an extraction learns while it runs. Every
// call comes on the caller's thread.
struct TRestoreEvents {
  std::function<void()> ProcessMessages;  // a few dozen times a second
  std::function<void(int percent)> OnProgress;
  std::function<bool()> StopRequested;    // polled as often
  TOverwriteQuestion OnExistingFile;      // none: a file that is there is kept
  std::function<void(const TItemReport&)> OnItem;  // every item's outcome
};

// Tests an archive or brings its items back, with either engine: the one
// path the run's test, the viewer and the command line share. The work runs
// on threads of its own while the caller's thread waits, processing its
// messages; a stop leaves nothing half-written.
class TRestore {
 public:
  // Opens the archive named by any of its files (see OpenArchiveEngine);
  // password reads an encrypted one (empty: none given), with the ZIP keys
  // of knownKeys already derived under it.
  explicit TRestore(const std::string& archivePath, const std::function<void()>& processMessages = {},
                    const std::string& password = {}, const ZipAesKeyMemo* knownKeys = nullptr);
  ~TRestore();
  TRestore(const TRestore&) = delete;
  TRestore& operator=(const TRestore&) = delete;

  // 0 reads on every processor, 1 on the caller's thread alone.
  int Threads = 0;

  const std::vector<TArchiveItem>& Items() const { return engine_->Items(); }
  // What makes the archive less than whole beyond its items' data; empty
  // when nothing does.
  std::string Damage() const { return engine_->Damage(); }
  // The files of the archive (every volume of a set), in order.
  std::vector<std::string> Files() const { return engine_->Files(); }

  // Reads the data of the selected items (all when none is selected; folders
  // have none) and checks it. fromDisk: the archive's files are first
  // dropped from the system's cache, so the test sees what is on the disk
  // and not what was just written. A damaged directory counts as one
  // failure, reported with the archive's file name.
  TRestoreSummary Test(const std::vector<std::size_t>& selection, const TRestoreEvents& events,
                       bool fromDisk = false);
  // Restores the selected items (all when none is selected) below the
  // destination, making it when missing; raises ERestoreError when it
  // cannot be made. Modes, times, empty folders and links come back;
  // nothing is written outside the destination.
  TRestoreSummary Extract(const std::vector<std::size_t>& selection, const std::string& destination,
                          const TRestoreEvents& events);

 private:
  // Items whose data is read: the selected files and links, in archive order.
  std::vector<std::size_t> DataItems(const std::vector<std::size_t>& selection) const;
  // Reports the archive's damage as one failure, unless it is what was
  // reported already; a reading that found more reports what it found.
  void ReportDamage(const TRestoreEvents& events, TRestoreSummary& summary, std::string& reported) const;

  std::string archivePath_;
  std::unique_ptr<IArchiveEngine> engine_;
};
