#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "engines/sevenzip/ComObject.h"
#include "engines/sevenzip/SevenZipExtractSink.h"

// Answers the library while it extracts or tests items, and hands their bytes
// and verdicts to the sink. A set cancel flag stops it at the next progress
// report or write.
class TMyArchiveExtractCallback final
    : public TInterfacedObject<lib7z::IArchiveExtractCallback, lib7z::ICryptoGetTextPassword> {
 public:
  TMyArchiveExtractCallback(ISevenZipExtractSink& sink, const std::atomic<bool>& cancel, std::string password);

  lib7z::HRESULT SetTotal(std::uint64_t total) noexcept override;
  lib7z::HRESULT SetCompleted(const std::uint64_t* completed) noexcept override;
  lib7z::HRESULT GetStream(std::uint32_t index, lib7z::ISequentialOutStream** stream,
                           std::int32_t askMode) noexcept override;
  lib7z::HRESULT PrepareOperation(std::int32_t askMode) noexcept override;
  lib7z::HRESULT SetOperationResult(std::int32_t result) noexcept override;
  lib7z::HRESULT CryptoGetTextPassword(lib7z::BSTR* password) noexcept override;

 private:
  ~TMyArchiveExtractCallback() override = default;

  ISevenZipExtractSink& sink_;
  const std::atomic<bool>& cancel_;
  const std::string password_;
  std::atomic<std::uint64_t> total_{0};
  // The item between GetStream and SetOperationResult; none for one the
  // library only passes over on its way through a solid block.
  std::optional<std::uint32_t> current_;
};
