#include "engines/sevenzip/MyArchiveOpenCallback.h"

#include <new>

#include "engines/sevenzip/WideText.h"

using namespace lib7z;

HRESULT TMyArchiveOpenCallback::CryptoGetTextPassword(BSTR* password) noexcept {
  if (password == nullptr) return E_INVALIDARG;
  *password = nullptr;
  passwordAsked_ = true;
  // Without a password the opening ends here; the owner tells the user.
  if (password_.empty()) return E_ABORT;
  try {
    *password = AllocateBstr(password_);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
