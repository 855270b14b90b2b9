/*
 * Drives a 7-Zip update from two threads. The library, started by RunUpdate on a thread of its
 * own, calls GetStream, GetProperty and SetCompleted, which only record under mutex_ what
 * happened. Meanwhile the calling thread waits in RunUpdate and turns each recorded report into
 * the owner's events through Progress. Stream readers record read failures and changed files,
 * which ReportReadFailures hands to the owner on the calling thread. Once abandoned_ is set, by a
 * cancel or a handler's exception, SetCompleted and GetProperty answer E_ABORT; FinishUpdate
 * follows RunUpdate to announce the rest and rethrow a kept exception.
 */
#include "engines/sevenzip/MyArchiveUpdateCallback.h"

#include <cerrno>
#include <new>
#include <numeric>
#include <thread>

#include "engines/sevenzip/MyStreamReader.h"
#include "engines/sevenzip/PropVariant.h"
#include "engines/sevenzip/SevenZip.h"
#include "engines/sevenzip/WideText.h"

using namespace lib7z;

TMyArchiveUpdateCallback::TMyArchiveUpdateCallback(TSevenZip& owner, TItemTable items, TNamingRules naming,
                                                   std::string password)
    : owner_(owner), items_(std::move(items)), password_(std::move(password)), announced_(items_.rows.size(), false) {
  // Named here, on the calling thread: the library asks on threads of its own.
  storedNames_.reserve(items_.rows.size());
  // One name per row, in the same order, so an index serves both the table and kpidPath.
  for (std::uint32_t index = 0; index < items_.rows.size(); ++index) {
    storedNames_.push_back(StoredName(items_.rows[index].path, index, naming));
  }
}

void TMyArchiveUpdateCallback::FinishUpdate(bool succeeded) {
  if (!handlerFailure_) {
    try {
      if (succeeded) {
        // Every index is offered, but Announce skips folders and the files a report already
        // announced.
        std::vector<std::uint32_t> all(items_.rows.size());
        std::iota(all.begin(), all.end(), 0u);
        Announce(all);
      }
      ReportReadFailures();
    } catch (...) {
      handlerFailure_ = std::current_exception();
    }
  }
  // Exchanged for null so the same failure is rethrown once.
  if (handlerFailure_) std::rethrow_exception(std::exchange(handlerFailure_, nullptr));
}

HRESULT TMyArchiveUpdateCallback::SetTotal(std::uint64_t) noexcept { return S_OK; }

HRESULT TMyArchiveUpdateCallback::RunUpdate(const std::function<HRESULT()>& update) {
  // Both are written by the library thread under mutex_; result is read here only after the join.
  HRESULT result = E_FAIL;
  bool done = false;
  std::thread library([&] {
    const HRESULT updated = update();
    {
      std::lock_guard lock(mutex_);
      result = updated;
      done = true;
    }
    reported_.notify_one();
  });
  std::unique_lock lock(mutex_);
  for (;;) {
    // Reports coalesce: SetCompleted(100) then SetCompleted(250) before this thread wakes raise
    // one Progress(250).
    reported_.wait(lock, [&] { return done || reportPending_; });
    // A report that came just before the end is still given: for a small
    // update it may be the only one.
    if (!reportPending_) break;
    reportPending_ = false;
    const std::uint64_t completed = latestCompleted_;
    // Unlocked while handlers run, so the library's threads can go on recording instead of waiting
    // for the window.
    lock.unlock();
    // Once abandoned, pending reports are still cleared so the loop can end, but no event is
    // raised.
    if (!abandoned_) RaiseProgress(completed);
    lock.lock();
  }
  lock.unlock();
  library.join();
  return result;
}

HRESULT TMyArchiveUpdateCallback::SetCompleted(const std::uint64_t* completed) noexcept {
  // Read without the mutex, as it is atomic; E_ABORT here is how a cancel or a failed handler
  // reaches the library.
  if (abandoned_) return E_ABORT;
  if (completed == nullptr) return S_OK;
  {
    std::lock_guard lock(mutex_);
    latestCompleted_ = *completed;
    reportPending_ = true;
  }
  reported_.notify_one();
  return S_OK;
}

void TMyArchiveUpdateCallback::RaiseProgress(std::uint64_t completed) {
  try {
    Progress(completed);
  } catch (...) {
    handlerFailure_ = std::current_exception();
    abandoned_ = true;
  }
}

void TMyArchiveUpdateCallback::Progress(std::uint64_t completed) {
  std::vector<std::uint32_t> opened;
  std::string name;
  std::int64_t processed = 0;
  {
    std::lock_guard lock(mutex_);
    opened.swap(openedSinceReport_);
    // Example: lastCompleted_ 1000 and completed 1600 add 600 to the count of the item GetStream
    // last opened, which GetStream set back to 0.
    currentProcessed_ += static_cast<std::int64_t>(completed - lastCompleted_);
    lastCompleted_ = completed;
    if (hasCurrentItem_) name = items_.rows[currentIndex_].path;
    processed = currentProcessed_;
  }
  // Every file the library opened since the last report, not just the last
  // one: several small files are often read between two reports.
  Announce(opened);
  ReportReadFailures();
  if (owner_.OnProgress) owner_.OnProgress(name, static_cast<std::int64_t>(completed), processed);
  // Checked after the handlers, so a Stop pressed inside OnProgress counts at this report.
  if (owner_.cancelRequested_) {
    // cancelReported_ tells the owner the cancel message is already given; abandoned_ makes the
    // library's next call fail.
    cancelReported_ = true;
    abandoned_ = true;
    owner_.ReportMessage(TSevenZip::kUserCanceled, name);
  }
}

void TMyArchiveUpdateCallback::Announce(const std::vector<std::uint32_t>& indices) {
  for (const std::uint32_t index : indices) {
    const TItemToStore& item = items_.rows[index];
    // Folders are never announced; announced_ keeps a file from being announced twice by reports
    // and FinishUpdate.
    if (announced_[index] || item.IsDirectory()) continue;
    announced_[index] = true;
    if (owner_.OnAddfile) owner_.OnAddfile(item.path, static_cast<std::int64_t>(item.size));
  }
}

HRESULT TMyArchiveUpdateCallback::GetUpdateItemInfo(std::uint32_t, std::int32_t* newData,
                                                    std::int32_t* newProperties,
                                                    std::uint32_t* indexInArchive) noexcept {
  // Every item is new: the archive is always written from scratch.
  if (newData) *newData = 1;
  if (newProperties) *newProperties = 1;
  // All bits set: no item of an old archive to take from.
  if (indexInArchive) *indexInArchive = static_cast<std::uint32_t>(-1);
  return S_OK;
}

HRESULT TMyArchiveUpdateCallback::GetProperty(std::uint32_t index, PROPID id, PROPVARIANT* value) noexcept {
  if (value == nullptr || index >= items_.rows.size()) return E_INVALIDARG;
  // Checked after the bounds, so a bad index is still told apart from an abandoned update.
  if (abandoned_) return E_ABORT;
  try {
    AnswerProperty(items_.rows[index], index, id, *value);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void TMyArchiveUpdateCallback::AnswerProperty(const TItemToStore& item, std::uint32_t index, PROPID id,
                                              PROPVARIANT& value) const {
  switch (id) {
    case kpidPath:
      SetText(value, storedNames_[index]);
      break;
    case kpidIsDir:
      SetBool(value, item.IsDirectory());
      break;
    case kpidSize:
      SetUInt64(value, item.size);
      break;
    case kpidAttrib:
      SetUInt32(value, item.attributes);
      break;
    case kpidMTime:
      SetFileTime(value, item.lastWriteTicks);
      break;
    case kpidIsAnti:
      SetBool(value, false);
      break;
    default:
      // Zeroed, so vt is VT_EMPTY.
      value = {};  // not known: the library uses its default
      break;
  }
}

HRESULT TMyArchiveUpdateCallback::GetStream(std::uint32_t index, ISequentialInStream** stream) noexcept {
  if (stream == nullptr || index >= items_.rows.size()) return E_INVALIDARG;
  *stream = nullptr;
  const TItemToStore& item = items_.rows[index];
  try {
    {
      std::lock_guard lock(mutex_);
      // Recorded for the next report, so Announce sees every file opened in between, and the
      // progress of the current item starts over.
      openedSinceReport_.push_back(index);
      hasCurrentItem_ = true;
      currentIndex_ = index;
      currentProcessed_ = 0;
    }
    TComPtr<TMyArchiveUpdateCallback> self(this);
    const std::vector<std::string> files{item.path};
    auto reader = MakeCom<TMyStreamReader>(
        files, [self, path = item.path](int systemError) { self->RecordReadFailure(path, systemError); },
        [self, path = item.path] { self->RecordChange(path); });
    *stream = reader.Detach<ISequentialInStream>();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT TMyArchiveUpdateCallback::SetOperationResult(std::int32_t) noexcept { return S_OK; }

HRESULT TMyArchiveUpdateCallback::CryptoGetTextPassword2(std::int32_t* passwordIsDefined, BSTR* password) noexcept {
  if (passwordIsDefined == nullptr || password == nullptr) return E_INVALIDARG;
  *passwordIsDefined = password_.empty() ? 0 : 1;
  *password = nullptr;
  // An empty password reports none defined and gives no text.
  if (password_.empty()) return S_OK;
  try {
    *password = AllocateBstr(password_);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void TMyArchiveUpdateCallback::RecordReadFailure(const std::string& path, int systemError) {
  owner_.SystemErrorCode = systemError;
  try {
    std::lock_guard lock(mutex_);
    readTroubles_.push_back({path, systemError});
  } catch (const std::bad_alloc&) {
    // Called while the library releases a stream: nothing may escape. The
    // error code above still tells that a read failed.
  }
}

void TMyArchiveUpdateCallback::RecordChange(const std::string& path) {
  try {
    std::lock_guard lock(mutex_);
    readTroubles_.push_back({path, 0});
  } catch (const std::bad_alloc&) {
    // Called from the library's reading: nothing may escape.
  }
}

void TMyArchiveUpdateCallback::ReportReadFailures() {
  std::vector<ReadTrouble> troubles;
  {
    std::lock_guard lock(mutex_);
    troubles.swap(readTroubles_);
  }
  for (const ReadTrouble& trouble : troubles) {
    // 0 means a file changed while it was read. ENOENT goes to OnNoSuchFile when that handler is
    // set; every other code, or ENOENT without the handler, becomes kCouldNotReadFile.
    if (trouble.systemError == 0) {
      owner_.ReportMessage(TSevenZip::kFileChanged, trouble.path);
    } else if (trouble.systemError == ENOENT && owner_.OnNoSuchFile) {
      // Gone, or replaced by something that is not a file, since the items were gathered.
      owner_.OnNoSuchFile(trouble.path);
    } else {
      owner_.ReportMessage(TSevenZip::kCouldNotReadFile, trouble.path);
    }
  }
}
