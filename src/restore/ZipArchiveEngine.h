#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engines/zip/ZipRecords.h"
#include "restore/ArchiveEngine.h"

// A ZIP archive (a volume set too) read through the program's own reader:
// the items from its central directory, or from its local headers when the
// directory is gone, their data inflated on every processor.
class TZipArchiveEngine final : public IArchiveEngine {
 public:
  // Reads the directory of the archive at path, the last volume of a set;
  // raises EZipException when nothing of it can be read. password decrypts
  // encrypted entries (empty: none given); one that does not match the
  // first encrypted entry raises EArchivePasswordError (Wrong).
  TZipArchiveEngine(const std::string& path, const std::function<void()>& processMessages,
                    const std::string& password);
  // The password is wiped.
  ~TZipArchiveEngine() override;
  TZipArchiveEngine(const TZipArchiveEngine&) = delete;
  TZipArchiveEngine& operator=(const TZipArchiveEngine&) = delete;

  const std::vector<TArchiveItem>& Items() const override { return items_; }
  std::vector<std::string> Files() const override;
  std::string Damage() const override { return damage_; }
  void Read(const std::vector<std::size_t>& indexes, bool testOnly, bool oneThread,
            IItemReceiver& receiver) override;

 private:
  // Checks where each entry lies against the volumes as they are: a missing
  // volume, or one cut short, is damage of the archive, and the entries it
  // takes data from are refused with that reason. Entries whose data would
  // start inside an earlier entry's data are refused too: a forged archive
  // could make one piece of data count for many large files.
  void CheckLayout();
  // Against the first encrypted entry's verifier, which costs only its
  // local header and salt.
  void CheckPassword();
  // Why the entry may not be read; empty when it may.
  std::string_view RefusalOf(std::size_t index) const;

  std::string path_;
  std::string password_;
  std::uint32_t lastDisk_ = 0;
  TSortedZip entries_;
  // Only the entries that may not be read, by index: few, if any.
  std::unordered_map<std::size_t, std::string> refusals_;
  std::vector<TArchiveItem> items_;
  std::string damage_;
};
