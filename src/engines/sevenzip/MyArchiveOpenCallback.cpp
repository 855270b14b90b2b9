#include "engines/sevenzip/MyArchiveOpenCallback.h"

#include <new>

#include "engines/sevenzip/WideText.h"

using namespace lib7z;

HRESULT TMyArchiveOpenCallback::CryptoGetTextPassword(BSTR* password) noexcept {
  if (password == nullptr) return E_INVALIDARG;
  *password = nullptr;
  if (password_.empty()) return S_FALSE;
  try {
    *password = AllocateBstr(password_);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
