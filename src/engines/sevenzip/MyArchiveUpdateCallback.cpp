#include "engines/sevenzip/MyArchiveUpdateCallback.h"

#include <new>
#include <numeric>

#include "engines/sevenzip/MyStreamReader.h"
#include "engines/sevenzip/PropVariant.h"
#include "engines/sevenzip/SevenZip.h"
#include "engines/sevenzip/WideText.h"

using namespace lib7z;

TMyArchiveUpdateCallback::TMyArchiveUpdateCallback(TSevenZip& owner, TItemTable items, TNamingRules naming,
                                                   std::string password)
    : owner_(owner),
      items_(std::move(items)),
      naming_(std::move(naming)),
      password_(std::move(password)),
      announced_(items_.rows.size(), false) {}

void TMyArchiveUpdateCallback::FinishUpdate(bool succeeded) {
  if (!handlerFailure_) {
    try {
      if (succeeded) {
        std::vector<std::uint32_t> all(items_.rows.size());
        std::iota(all.begin(), all.end(), 0u);
        Announce(all);
      }
      ReportReadFailures();
    } catch (...) {
      handlerFailure_ = std::current_exception();
    }
  }
  if (handlerFailure_) std::rethrow_exception(std::exchange(handlerFailure_, nullptr));
}

HRESULT TMyArchiveUpdateCallback::SetTotal(std::uint64_t) noexcept { return S_OK; }

HRESULT TMyArchiveUpdateCallback::SetCompleted(const std::uint64_t* completed) noexcept {
  if (handlerFailure_ || cancelReported_) return E_ABORT;
  if (completed == nullptr) return S_OK;
  try {
    Progress(*completed);
  } catch (...) {
    handlerFailure_ = std::current_exception();
    return E_ABORT;
  }
  return cancelReported_ ? E_ABORT : S_OK;
}

void TMyArchiveUpdateCallback::Progress(std::uint64_t completed) {
  std::vector<std::uint32_t> opened;
  std::string name;
  std::int64_t processed = 0;
  {
    std::lock_guard lock(mutex_);
    opened.swap(openedSinceReport_);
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
  if (owner_.cancelRequested_) {
    cancelReported_ = true;
    owner_.ReportMessage(TSevenZip::kUserCanceled, name);
  }
}

void TMyArchiveUpdateCallback::Announce(const std::vector<std::uint32_t>& indices) {
  for (const std::uint32_t index : indices) {
    const TArchiveItem& item = items_.rows[index];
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
  if (indexInArchive) *indexInArchive = static_cast<std::uint32_t>(-1);
  return S_OK;
}

HRESULT TMyArchiveUpdateCallback::GetProperty(std::uint32_t index, PROPID id, PROPVARIANT* value) noexcept {
  if (value == nullptr || index >= items_.rows.size()) return E_INVALIDARG;
  if (handlerFailure_) return E_ABORT;
  try {
    AnswerProperty(items_.rows[index], index, id, *value);
  } catch (...) {
    handlerFailure_ = std::current_exception();
    return E_ABORT;
  }
  return S_OK;
}

void TMyArchiveUpdateCallback::AnswerProperty(const TArchiveItem& item, std::uint32_t index, PROPID id,
                                              PROPVARIANT& value) const {
  switch (id) {
    case kpidPath:
      SetText(value, StoredName(item.path, index, naming_));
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
      value = {};  // not known: the library uses its default
      break;
  }
}

HRESULT TMyArchiveUpdateCallback::GetStream(std::uint32_t index, ISequentialInStream** stream) noexcept {
  if (stream == nullptr || index >= items_.rows.size()) return E_INVALIDARG;
  *stream = nullptr;
  const TArchiveItem& item = items_.rows[index];
  try {
    {
      std::lock_guard lock(mutex_);
      openedSinceReport_.push_back(index);
      hasCurrentItem_ = true;
      currentIndex_ = index;
      currentProcessed_ = 0;
    }
    TComPtr<TMyArchiveUpdateCallback> self(this);
    const std::vector<std::string> files{item.path};
    auto reader = MakeCom<TMyStreamReader>(
        files, [self, path = item.path](int systemError) { self->RecordReadFailure(path, systemError); });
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
    unreadablePaths_.push_back(path);
  } catch (const std::bad_alloc&) {
    // Called while the library releases a stream: nothing may escape. The
    // error code above still tells that a read failed.
  }
}

void TMyArchiveUpdateCallback::ReportReadFailures() {
  std::vector<std::string> paths;
  {
    std::lock_guard lock(mutex_);
    paths.swap(unreadablePaths_);
  }
  for (const std::string& path : paths) owner_.ReportMessage(TSevenZip::kCouldNotReadFile, path);
}
