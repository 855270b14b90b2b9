#include "restore/ZipArchiveEngine.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <thread>

#include "config/SecretMemory.h"
#include "engines/zip/ZipEntryData.h"
#include "engines/zip/ZipReader.h"
#include "platform/DateTime.h"
#include "platform/FileFacts.h"
#include "platform/ProcessorCount.h"
#include "restore/RestoreError.h"

using namespace zipformat;

namespace {

// Hosts of the "version made by" field whose names use "\" between folders.
constexpr std::uint8_t kHostMsDos = 0;
constexpr std::uint8_t kHostNtfs = 11;
constexpr std::uint8_t kHostVfat = 14;
// Hosts whose external attributes carry st_mode in their high 16 bits.
constexpr std::uint8_t kHostUnix = 3;
constexpr std::uint8_t kHostMacOsX = 19;
constexpr std::uint32_t kPermissionBits = 07777;

std::uint8_t HostOf(const TZipHeaderInfo& entry) { return static_cast<std::uint8_t>(entry.VersionMadeBy >> 8); }

TArchiveItem ItemOf(const TZipHeaderInfo& entry, std::size_t index) {
  TArchiveItem item;
  item.EngineIndex = index;
  // Copied at its exact length: assigned, a short name gets room for 30 bytes.
  item.Name = std::string(entry.StoredName);
  const std::uint8_t host = HostOf(entry);
  if (host == kHostMsDos || host == kHostNtfs || host == kHostVfat) {
    std::replace(item.Name.begin(), item.Name.end(), '\\', '/');
  }
  std::string displayName = DecodedName(entry);
  const std::uint32_t mode = entry.ExternalAttributes >> 16;
  const bool unixMode = (host == kHostUnix || host == kHostMacOsX) && mode != 0;
  if (!item.Name.empty() && item.Name.back() == '/') {
    item.Kind = TItemKind::Folder;
  } else if (unixMode && S_ISDIR(mode)) {
    item.Kind = TItemKind::Folder;
  } else if (unixMode && S_ISLNK(mode)) {
    item.Kind = TItemKind::Link;
  }
  while (!item.Name.empty() && item.Name.back() == '/') item.Name.pop_back();
  while (!displayName.empty() && displayName.back() == '/') displayName.pop_back();
  item.SetDisplayName(std::move(displayName));
  if (unixMode) item.Mode = mode & kPermissionBits;
  item.Size = entry.UncompressedSize;
  item.PackedSize = entry.CompressedSize;
  // The extended timestamp is exact and in UTC; the DOS one is local time.
  if (const auto modified = ExtendedModificationTime(entry.OtherExtraFields)) {
    item.ModifiedUnix = *modified;
  } else if (entry.LastModified != 0) {
    item.ModifiedUnix = platform::ToUnixTime(platform::FromDosDateTime(entry.LastModified));
  }
  item.Encrypted = (entry.Flags & (kFlagEncrypted | kFlagStrongEncryption)) != 0;
  return item;
}

}  // namespace

TZipArchiveEngine::TZipArchiveEngine(const std::string& path, const std::function<void()>& processMessages,
                                     const std::string& password, const ZipAesKeyMemo* knownKeys)
    : path_(path), knownKeys_(knownKeys) {
  TZipReader reader;
  // What can be found of a cut-off archive is still worth restoring.
  reader.IncompleteZipMode = izAssumeBad;
  reader.ProcessMessages = processMessages;
  reader.SetZipName(path);
  reader.LoadDirectory();
  lastDisk_ = reader.LastDisk();
  damage_ = DescribeZipDamage(reader.DirectoryDamage());
  {
    // Taken, not copied, and given up entry by entry as its item is made:
    // the directory of a large archive is never held twice.
    TSortedZip entries = reader.TakeDirectory().Entries;
    CheckLayout(entries);
    TakeEntries(entries);
  }
  // Taken only now: a constructor that fails leaves no copy to wipe.
  password_ = password;
  if (!password_.empty()) CheckPassword();
}

TZipArchiveEngine::~TZipArchiveEngine() { WipeBytes(password_.data(), password_.size()); }

void TZipArchiveEngine::TakeEntries(TSortedZip& entries) {
  items_.reserve(entries.Count());
  places_.reserve(entries.Count());
  for (std::size_t i = 0; i < entries.Count(); ++i) {
    TZipHeaderInfo& entry = entries[i];
    items_.push_back(ItemOf(entry, i));
    places_.push_back({entry.LocalHeaderOffset, entry.CompressedSize, entry.DiskNumberStart, entry.Crc32,
                       entry.Flags, entry.CompressionMethod});
    if (entry.StoredName != items_.back().Name) otherStoredNames_.emplace(i, std::move(entry.StoredName));
    if (items_.back().Encrypted) extraFields_.emplace(i, std::move(entry.OtherExtraFields));
    for (std::string* text : {&entry.StoredName, &entry.OtherExtraFields, &entry.FileComment}) std::string().swap(*text);
  }
}

void TZipArchiveEngine::HeaderOf(std::size_t index, TZipHeaderInfo& header) const {
  const TEntryPlace& place = places_[index];
  const TArchiveItem& item = items_[index];
  header.LocalHeaderOffset = place.LocalHeaderOffset;
  header.CompressedSize = place.CompressedSize;
  header.UncompressedSize = item.Size;
  header.DiskNumberStart = place.DiskNumberStart;
  header.Crc32 = place.Crc32;
  header.Flags = place.Flags;
  header.CompressionMethod = place.CompressionMethod;
  const auto storedName = otherStoredNames_.find(index);
  header.StoredName = storedName == otherStoredNames_.end() ? item.Name : storedName->second;
  const auto extra = extraFields_.find(index);
  if (extra == extraFields_.end()) {
    header.OtherExtraFields.clear();
  } else {
    header.OtherExtraFields = extra->second;
  }
}

void TZipArchiveEngine::CheckPassword() {
  const auto encrypted = std::find_if(items_.begin(), items_.end(), [this](const TArchiveItem& item) {
    return item.Encrypted && RefusalOf(item.EngineIndex).empty();
  });
  if (encrypted == items_.end()) return;
  TZipEntryData data(path_, lastDisk_, password_, knownKeys_);
  TZipHeaderInfo header;
  HeaderOf(encrypted->EngineIndex, header);
  // An entry that cannot be checked (damaged, or encrypted otherwise) is
  // judged when it is read.
  if (data.CheckPassword(header) == TZipDataFault::WrongPassword) {
    WipeBytes(password_.data(), password_.size());
    throw EArchivePasswordError(EArchivePasswordError::TReason::Wrong,
                                "The password is wrong for the archive " + path_);
  }
}

std::vector<std::string> TZipArchiveEngine::Files() const {
  const ZipVolumeInput input(path_, lastDisk_);
  std::vector<std::string> files;
  for (std::uint32_t disk = 0; disk <= lastDisk_; ++disk) files.push_back(input.VolumePath(disk));
  return files;
}

void TZipArchiveEngine::CheckLayout(const TSortedZip& entries) {
  const std::vector<std::string> volumes = Files();
  std::vector<bool> missing;
  std::vector<std::uint64_t> sizes;
  // Where each volume starts in the archive's bytes as they are.
  std::vector<std::uint64_t> starts{0};
  for (const std::string& volume : volumes) {
    const auto facts = platform::GetFileFacts(volume);
    missing.push_back(!facts || !facts->isRegularFile);
    sizes.push_back(missing.back() ? 0 : facts->size);
    starts.push_back(starts.back() + sizes.back());
  }
  std::vector<bool> cutShort(volumes.size(), false);
  const auto volumeFault = [&](std::uint32_t disk) {
    if (missing[disk]) return "volume " + volumes[disk] + ", which is missing";
    cutShort[disk] = true;
    return "the end of volume " + volumes[disk] + ", which is cut short";
  };
  std::optional<std::size_t> previous;  // the last entry whose data was not refused
  std::uint64_t previousEnd = 0;        // its data reaches at least this far
  for (std::size_t i = 0; i < entries.Count(); ++i) {
    const TZipHeaderInfo& entry = entries[i];
    const std::uint32_t disk = entry.DiskNumberStart;
    if (disk >= volumes.size()) continue;  // its reading says what is wrong
    // In a single file an offset past its end is a damaged directory, which
    // the reading names; only a volume of a set is cut short.
    if (missing[disk] || (volumes.size() > 1 && entry.LocalHeaderOffset >= sizes[disk])) {
      refusals_[i] = (missing[disk] ? "it lies in " : "it starts past ") + volumeFault(disk);
      continue;
    }
    const std::uint64_t start = starts[disk] + entry.LocalHeaderOffset;
    if (previous && start < previousEnd) {
      const std::uint32_t previousDisk = entries[*previous].DiskNumberStart;
      if (previousDisk == disk) {
        refusals_[i] = "its data lies inside another entry's data";
        continue;
      }
      // Each volume holds its own entries where the directory says: the
      // volumes in between are shorter than the earlier entry's data.
      const auto shortest = std::min_element(sizes.begin() + previousDisk, sizes.begin() + disk);
      const auto shortDisk = static_cast<std::uint32_t>(shortest - sizes.begin());
      refusals_[*previous] = (missing[shortDisk] ? "its data runs on into " : "its data runs past ") + volumeFault(shortDisk);
    }
    previousEnd = start + kLocalHeaderSize + entry.StoredName.size() + entry.CompressedSize;
    previous = i;
  }
  for (std::size_t disk = 0; disk < volumes.size(); ++disk) {
    if (!missing[disk] && !cutShort[disk]) continue;
    if (!damage_.empty()) damage_ += "; ";
    damage_ += "the volume " + volumes[disk] + (missing[disk] ? " is missing" : " is cut short");
  }
}

std::string_view TZipArchiveEngine::RefusalOf(std::size_t index) const {
  const auto found = refusals_.find(index);
  return found == refusals_.end() ? std::string_view() : found->second;
}

void TZipArchiveEngine::ReadOne(TZipEntryData& data, std::size_t position, std::size_t index,
                                const TZipHeaderInfo* header, IItemReceiver& receiver) const {
  IItemOutput* output = receiver.Begin(position);
  TItemVerdict verdict;
  if (header == nullptr) {
    verdict.Fault = RefusalOf(index);
    receiver.End(position, verdict);
    return;
  }
  bool outputFailed = false;
  TZipDataCheck check;
  try {
    check = data.Read(*header, [&](const char* bytes, std::size_t size) {
      receiver.Progress(size);
      if (receiver.Stopped()) return false;
      if (output != nullptr && !output->Write(bytes, size)) outputFailed = true;
      return !outputFailed;
    });
  } catch (const std::exception& error) {
    check.Fault = TZipDataFault::Damaged;
    check.Detail = error.what();
  }
  verdict.Passed = check.Fault == TZipDataFault::None;
  verdict.Stopped = check.Fault == TZipDataFault::Stopped && !outputFailed;
  // A failed output says itself what went wrong.
  if (!verdict.Passed && !outputFailed) verdict.Fault = DescribeZipDataFault(check, *header);
  receiver.End(position, verdict);
}

void TZipArchiveEngine::Read(const std::vector<std::size_t>& indexes, bool, bool oneThread,
                             IItemReceiver& receiver) {
  if (indexes.empty()) return;
  std::atomic<std::size_t> next{0};
  // With a password, and keys to derive, a reader takes as many entries at
  // a time as have their keys derived together.
  const bool keysToDerive = !password_.empty() && (knownKeys_ == nullptr || !knownKeys_->HoldsEveryKey());
  const std::size_t take = keysToDerive ? ZipAesCipher::EntriesDerivedAtOnce() : 1;
  const auto work = [&] {
    TZipEntryData data(path_, lastDisk_, password_, knownKeys_);
    // Of the entries being read, their strings' room kept for the next.
    std::vector<TZipHeaderInfo> headers(take);
    for (;;) {
      const std::size_t first = next.fetch_add(take);
      if (first >= indexes.size() || receiver.Stopped()) return;
      const std::size_t end = std::min(first + take, indexes.size());
      std::size_t readable = 0;
      for (std::size_t position = first; position < end; ++position) {
        if (RefusalOf(indexes[position]).empty()) HeaderOf(indexes[position], headers[readable++]);
      }
      if (take > 1) data.PrepareKeys({headers.data(), readable});
      auto header = headers.begin();
      for (std::size_t position = first; position < end; ++position) {
        if (receiver.Stopped()) return;
        ReadOne(data, position, indexes[position], RefusalOf(indexes[position]).empty() ? &*header++ : nullptr,
                receiver);
      }
    }
  };
  // This thread reads too.
  const std::size_t readers = oneThread ? 1 : static_cast<std::size_t>(platform::UsableProcessorCount());
  const std::size_t helpers = std::min(readers, indexes.size()) - 1;
  std::vector<std::jthread> threads;
  for (std::size_t i = 0; i < helpers; ++i) threads.emplace_back(work);
  work();
}
