#pragma once

#include <string>

#include "engines/sevenzip/ComObject.h"

// What the library asks while it opens an archive for listing.
class TMyArchiveOpenCallback final
    : public TInterfacedObject<lib7z::IArchiveOpenCallback, lib7z::ICryptoGetTextPassword> {
 public:
  explicit TMyArchiveOpenCallback(std::string password) : password_(std::move(password)) {}

  lib7z::HRESULT SetTotal(const std::uint64_t*, const std::uint64_t*) noexcept override { return lib7z::S_OK; }
  lib7z::HRESULT SetCompleted(const std::uint64_t*, const std::uint64_t*) noexcept override {
    return lib7z::S_OK;
  }
  lib7z::HRESULT CryptoGetTextPassword(lib7z::BSTR* password) noexcept override;
  // The library asked for the password: the archive's names are enciphered.
  bool PasswordAsked() const { return passwordAsked_; }

 private:
  ~TMyArchiveOpenCallback() override = default;

  std::string password_;
  bool passwordAsked_ = false;
};
