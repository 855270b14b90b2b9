/*
 * Connects the library's extraction to a sink. GetStream opens an item, TMyItemOutStream passes
 * its bytes, SetOperationResult closes it with the verdict, and SetTotal and SetCompleted pass
 * progress. The item between GetStream and SetOperationResult is kept in current_, so every item
 * GetStream does not skip is followed by one EndItem, whether BeginItem accepted it or not.
 */
#include "engines/sevenzip/MyArchiveExtractCallback.h"

#include <new>

#include "engines/sevenzip/WideText.h"

using namespace lib7z;

namespace {

// One item's bytes on their way to the sink.
class TMyItemOutStream final : public TInterfacedObject<ISequentialOutStream> {
 public:
  TMyItemOutStream(ISevenZipExtractSink& sink, const std::atomic<bool>& cancel) : sink_(sink), cancel_(cancel) {}

  HRESULT Write(const void* data, std::uint32_t size, std::uint32_t* processed) noexcept override {
    // Zero first, so an abort reports nothing written; the sink's refusal and the cancel flag both
    // end the extraction with E_ABORT.
    if (processed) *processed = 0;
    if (cancel_ || !sink_.WriteItem(data, size)) return E_ABORT;
    if (processed) *processed = size;
    return S_OK;
  }

 private:
  ~TMyItemOutStream() override = default;

  ISevenZipExtractSink& sink_;
  const std::atomic<bool>& cancel_;
};

}  // namespace

TMyArchiveExtractCallback::TMyArchiveExtractCallback(ISevenZipExtractSink& sink, const std::atomic<bool>& cancel,
                                                     std::string password)
    : sink_(sink), cancel_(cancel), password_(std::move(password)) {}

HRESULT TMyArchiveExtractCallback::SetTotal(std::uint64_t total) noexcept {
  total_ = total;
  return S_OK;
}

HRESULT TMyArchiveExtractCallback::SetCompleted(const std::uint64_t* completed) noexcept {
  // A null count is no report: only the cancel flag can stop the work then.
  const bool goOn = completed == nullptr || sink_.Progress(*completed, total_);
  return cancel_ || !goOn ? E_ABORT : S_OK;
}

HRESULT TMyArchiveExtractCallback::GetStream(std::uint32_t index, ISequentialOutStream** stream,
                                             std::int32_t askMode) noexcept {
  if (stream == nullptr) return E_INVALIDARG;
  *stream = nullptr;
  // Cleared first, so a skipped item leaves no current item and its SetOperationResult reaches no
  // sink.
  current_.reset();
  if (askMode == kAskSkip) return S_OK;
  current_ = index;
  // For a test, or an item the sink refused, no stream is given and no bytes reach the sink, but
  // current_ stays so EndItem still gets the verdict.
  if (!sink_.BeginItem(index) || askMode != kAskExtract) return S_OK;
  try {
    *stream = MakeCom<TMyItemOutStream>(sink_, cancel_).Detach<ISequentialOutStream>();
  } catch (const std::bad_alloc&) {
    // An exception leaving a noexcept method ends the program, so the failure becomes an error
    // code.
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT TMyArchiveExtractCallback::PrepareOperation(std::int32_t) noexcept { return S_OK; }

HRESULT TMyArchiveExtractCallback::SetOperationResult(std::int32_t result) noexcept {
  if (current_) sink_.EndItem(*current_, result);
  current_.reset();
  return S_OK;
}

HRESULT TMyArchiveExtractCallback::CryptoGetTextPassword(BSTR* password) noexcept {
  if (password == nullptr) return E_INVALIDARG;
  *password = nullptr;
  // Without a password an encrypted item fails on its own, as with a wrong
  // one, and the other items still come out.
  try {
    *password = AllocateBstr(password_);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
