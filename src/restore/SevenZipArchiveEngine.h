#pragma once

#include <string>
#include <vector>

#include "engines/sevenzip/SevenZip.h"
#include "restore/ArchiveEngine.h"

// A 7z archive (a volume set too) read through the 7-Zip library, which
// decodes and checks the items itself.
class TSevenZipArchiveEngine final : public IArchiveEngine {
 public:
  // Lists the archive at path, any volume of a set; raises ERestoreError when
  // it cannot be opened, ESevenZipException when the library is missing.
  // password decrypts an encrypted archive (empty: none given).
  TSevenZipArchiveEngine(const std::string& path, const std::string& password);

  const std::vector<TArchiveItem>& Items() const override { return items_; }
  std::vector<std::string> Files() const override;
  std::string Damage() const override { return sevenZip_.ArchiveDamage; }
  void Read(const std::vector<std::size_t>& indexes, bool testOnly, bool oneThread,
            IItemReceiver& receiver) override;

 private:
  TSevenZip sevenZip_;
  std::vector<TArchiveItem> items_;
};
