#include "engines/sevenzip/MyArchiveUpdateCallback.h"

#include <new>

#include "engines/sevenzip/MyStreamReader.h"
#include "engines/sevenzip/PropVariant.h"
#include "engines/sevenzip/SevenZip.h"
#include "engines/sevenzip/WideText.h"

using namespace lib7z;

TMyArchiveUpdateCallback::TMyArchiveUpdateCallback(TSevenZip& owner, TItemTable items, TNamingRules naming,
                                                   std::string password)
    : owner_(owner), items_(std::move(items)), naming_(std::move(naming)), password_(std::move(password)) {}

void TMyArchiveUpdateCallback::FinishUpdate() {
  if (!handlerFailure_) ReportReadFailures();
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
  ReportReadFailures();
  bool announce = false;
  std::string name;
  std::uint64_t size = 0;
  std::int64_t processed = 0;
  {
    std::lock_guard lock(mutex_);
    // An item is announced once, at the first report after its stream was
    // asked for; items opened between two reports are not announced.
    announce = hasCurrentItem_ && !currentAnnounced_;
    currentAnnounced_ = currentAnnounced_ || hasCurrentItem_;
    currentProcessed_ += static_cast<std::int64_t>(completed - lastCompleted_);
    lastCompleted_ = completed;
    name = currentName_;
    size = currentSize_;
    processed = currentProcessed_;
  }
  if (announce && owner_.OnAddfile) owner_.OnAddfile(name, static_cast<std::int64_t>(size));
  if (owner_.OnProgress) owner_.OnProgress(name, static_cast<std::int64_t>(completed), processed);
  if (owner_.cancelRequested_) {
    cancelReported_ = true;
    owner_.ReportMessage(TSevenZip::kUserCanceled, name);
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
      hasCurrentItem_ = true;
      currentAnnounced_ = false;
      currentName_ = item.path;
      currentSize_ = item.size;
      currentProcessed_ = 0;
    }
    TComPtr<TMyArchiveUpdateCallback> self(this);
    auto reader = MakeCom<TMyStreamReader>(
        item.path, [self, path = item.path](int systemError) { self->RecordReadFailure(path, systemError); });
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
