#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engines/zip/ZipRecords.h"
#include "restore/ArchiveEngine.h"

class TZipEntryData;
class ZipAesKeyMemo;

// A ZIP archive (a volume set too) read through the program's own reader:
// the items from its central directory, or from its local headers when the
// directory is gone, their data inflated on every processor.
class TZipArchiveEngine final : public IArchiveEngine {
 public:
  // Reads the directory of the archive at path, the last volume of a set;
  // raises EZipException when nothing of it can be read. password decrypts
  // encrypted entries (empty: none given); one that does not match the
  // first encrypted entry raises EArchivePasswordError (Wrong).
  // knownKeys, not null, holds keys already derived under the password
  // (the caller's, kept while the engine lives).
  TZipArchiveEngine(const std::string& path, const std::function<void()>& processMessages,
                    const std::string& password, const ZipAesKeyMemo* knownKeys = nullptr);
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
  // Where an entry's data lies and how it is packed: with its item, all the
  // reading needs of its directory entry, which is not kept.
  struct TEntryPlace {
    std::uint64_t LocalHeaderOffset = 0;
    std::uint64_t CompressedSize = 0;
    std::uint32_t DiskNumberStart = 0;
    std::uint32_t Crc32 = 0;
    std::uint16_t Flags = 0;
    std::uint16_t CompressionMethod = 0;
  };

  // Checks where each entry lies against the volumes as they are: a missing
  // volume, or one cut short, is damage of the archive, and the entries it
  // takes data from are refused with that reason. Entries whose data would
  // start inside an earlier entry's data are refused too: a forged archive
  // could make one piece of data count for many large files.
  void CheckLayout(const TSortedZip& entries);
  // Keeps of each directory entry its item, its place and what else of it
  // differs from the common case.
  void TakeEntries(TSortedZip& entries);
  // The directory entry as the reading of its data needs it, made again.
  void HeaderOf(std::size_t index, TZipHeaderInfo& header) const;
  // Against the first encrypted entry's verifier, which costs only its
  // local header and salt.
  void CheckPassword();
  // Why the entry may not be read; empty when it may.
  std::string_view RefusalOf(std::size_t index) const;
  // Reads the entry at position of the reading, told by its header, or
  // refuses it where it has none.
  void ReadOne(TZipEntryData& data, std::size_t position, std::size_t index, const TZipHeaderInfo* header,
               IItemReceiver& receiver) const;

  std::string path_;
  std::string password_;
  const ZipAesKeyMemo* knownKeys_ = nullptr;
  std::uint32_t lastDisk_ = 0;
  std::vector<TEntryPlace> places_;
  // Only where there are some, by index: the stored names other than the
  // item's Name (a folder's "/" at the end, a "\\" between folders), and
  // the extra fields of encrypted entries, which hold their AES record.
  std::unordered_map<std::size_t, std::string> otherStoredNames_;
  std::unordered_map<std::size_t, std::string> extraFields_;
  // Only the entries that may not be read, by index: few, if any.
  std::unordered_map<std::size_t, std::string> refusals_;
  std::vector<TArchiveItem> items_;
  std::string damage_;
};
