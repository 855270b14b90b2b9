#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engines/sevenzip/ComObject.h"
#include "engines/sevenzip/ItemNaming.h"
#include "engines/sevenzip/ItemTable.h"

class TSevenZip;

// Answers the library's questions while it writes a new archive, and turns its
// progress into the owner's events. The library asks for item streams and
// reports progress on threads of its own (when it codes several solid blocks
// at once, on its coder threads), so the update runs on a thread of its own
// while the calling thread raises every event (RunUpdate).
class TMyArchiveUpdateCallback final
    : public TInterfacedObject<lib7z::IArchiveUpdateCallback, lib7z::ICryptoGetTextPassword2> {
 public:
  TMyArchiveUpdateCallback(TSevenZip& owner, TItemTable items, TNamingRules naming, std::string password);

  const TItemTable& Items() const { return items_; }

  // Runs update, the library's call, on a thread of its own, and meanwhile
  // raises the progress events on this thread as the library reports (a
  // report that comes while the one before is handled is joined to the next),
  // so the owner's window and its Stop stay alive whichever thread the
  // library reports from. Returns update's result.
  lib7z::HRESULT RunUpdate(const std::function<lib7z::HRESULT()>& update);

  // On the calling thread once the update is over: after a successful one
  // announces the files not announced yet (the library never opens an empty
  // file, and ends without a report after the last ones it opened), reports
  // the sources that could not be read, and rethrows what an event handler
  // threw (the update was abandoned because of it).
  void FinishUpdate(bool succeeded);
  bool CancelReported() const { return cancelReported_; }

  lib7z::HRESULT SetTotal(std::uint64_t total) noexcept override;
  lib7z::HRESULT SetCompleted(const std::uint64_t* completed) noexcept override;
  lib7z::HRESULT GetUpdateItemInfo(std::uint32_t index, std::int32_t* newData, std::int32_t* newProperties,
                                   std::uint32_t* indexInArchive) noexcept override;
  lib7z::HRESULT GetProperty(std::uint32_t index, lib7z::PROPID id, lib7z::PROPVARIANT* value) noexcept override;
  lib7z::HRESULT GetStream(std::uint32_t index, lib7z::ISequentialInStream** stream) noexcept override;
  lib7z::HRESULT SetOperationResult(std::int32_t result) noexcept override;
  lib7z::HRESULT CryptoGetTextPassword2(std::int32_t* passwordIsDefined, lib7z::BSTR* password) noexcept override;

 private:
  ~TMyArchiveUpdateCallback() override = default;

  void Progress(std::uint64_t completed);
  // Progress, with a failure of a handler kept for FinishUpdate.
  void RaiseProgress(std::uint64_t completed);
  void Announce(const std::vector<std::uint32_t>& indices);
  void AnswerProperty(const TItemToStore& item, std::uint32_t index, lib7z::PROPID id,
                      lib7z::PROPVARIANT& value) const;
  void RecordReadFailure(const std::string& path, int systemError);
  void RecordChange(const std::string& path);
  // Reports, on the calling thread, what the streams recorded meanwhile.
  void ReportReadFailures();

  TSevenZip& owner_;
  const TItemTable items_;
  std::vector<std::string> storedNames_;  // by item index
  const std::string password_;

  // Shared with the library's threads.
  std::mutex mutex_;
  std::condition_variable reported_;
  bool reportPending_ = false;
  std::uint64_t latestCompleted_ = 0;
  // The update is to end: the owner canceled it, or a handler failed.
  std::atomic<bool> abandoned_ = false;
  bool hasCurrentItem_ = false;
  std::uint32_t currentIndex_ = 0;
  std::int64_t currentProcessed_ = 0;
  std::uint64_t lastCompleted_ = 0;
  std::vector<std::uint32_t> openedSinceReport_;
  struct ReadTrouble {
    std::string path;
    int systemError = 0;  // 0: the file changed while it was read
  };
  std::vector<ReadTrouble> readTroubles_;

  // Calling thread only.
  std::vector<bool> announced_;
  bool cancelReported_ = false;
  std::exception_ptr handlerFailure_;
};
