/*
 * Lists a 7z archive through the 7-Zip library wrapper and turns each entry into an archive item
 * whose engine index is its place in the library's list. Read maps the requested items to library
 * indexes and lets the library extract or test them. It turns the library's per-item callbacks
 * into the receiver's Begin, Write, End and Progress calls, keyed by position in the request.
 * Whatever the library left unended is ended afterwards, so that the receiver hears about each
 * requested position.
 */
#include "restore/SevenZipArchiveEngine.h"

#include <sys/stat.h>

#include <limits>

#include "engines/sevenzip/SevenZipVolumeNames.h"
#include "restore/RestoreError.h"

namespace {

constexpr std::uint32_t kUnixModeFlag = 0x8000;
constexpr std::uint32_t kPermissionBits = 07777;
constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr std::uint64_t kUnixEpochInTicks = 116'444'736'000'000'000;

TArchiveItem ItemOf(const TSevenZipItem& stored, std::size_t index) {
  TArchiveItem item;
  item.EngineIndex = index;
  item.Name = stored.PathBytes;
  item.SetDisplayName(stored.Path);
  // The high 16 bits of the attributes are taken as a Unix st_mode only when this flag is set.
  // Without it, no mode or link kind comes from them.
  const bool unixMode = (stored.Attributes & kUnixModeFlag) != 0;
  const std::uint32_t mode = stored.Attributes >> 16;
  if (stored.IsFolder) {
    item.Kind = TItemKind::Folder;
  } else if (unixMode && S_ISLNK(mode)) {
    item.Kind = TItemKind::Link;
  }
  if (unixMode) item.Mode = mode & kPermissionBits;
  item.Size = stored.Size;
  if (stored.PackedSize != 0) item.PackedSize = stored.PackedSize;
  // Library times count 100-nanosecond ticks from kUnixEpochInTicks, and an earlier time leaves
  // the item without one. For example, kUnixEpochInTicks + 15,000,000 ticks gives 1 second and
  // 500,000,000 nanoseconds.
  if (stored.ModifiedTicks >= kUnixEpochInTicks) {
    const std::uint64_t sinceEpoch = stored.ModifiedTicks - kUnixEpochInTicks;
    item.ModifiedUnix = static_cast<std::int64_t>(sinceEpoch / kTicksPerSecond);
    item.ModifiedNanoseconds = static_cast<std::uint32_t>(sinceEpoch % kTicksPerSecond * 100);
  }
  item.Encrypted = stored.Encrypted;
  return item;
}

// Turns the library's calls into the receiver's, by position in the request.
class TReceiverSink final : public ISevenZipExtractSink {
 public:
  TReceiverSink(IItemReceiver& receiver, std::vector<std::size_t> positions)
      : receiver_(receiver), positions_(std::move(positions)) {}

  bool BeginItem(std::uint32_t index) noexcept override {
    // A library index outside the request maps to kNone and gets false, as does an item for which
    // the receiver gives no output.
    current_ = index < positions_.size() ? positions_[index] : kNone;
    if (current_ == kNone) return false;
    output_ = receiver_.Begin(current_);
    outputFailed_ = false;
    begun_.push_back(current_);
    return output_ != nullptr;
  }
  bool WriteItem(const void* data, std::size_t size) noexcept override {
    // Once the output fails, its remaining data is dropped. The return follows only the receiver's
    // stop, and the failure shows in EndItem's verdict.
    if (output_ != nullptr && !outputFailed_) outputFailed_ = !output_->Write(static_cast<const char*>(data), size);
    return !receiver_.Stopped();
  }
  void EndItem(std::uint32_t, int result) noexcept override {
    if (current_ == kNone) return;
    TItemVerdict verdict;
    // Passed needs both the library's check and every write to have succeeded.
    verdict.Passed = result == TSevenZip::kItemOk && !outputFailed_;
    if (result != TSevenZip::kItemOk) verdict.Fault = TSevenZip::ItemResultText(result);
    receiver_.End(current_, verdict);
    ended_.push_back(current_);
    current_ = kNone;
  }
  bool Progress(std::uint64_t done, std::uint64_t) noexcept override {
    // The library reports a running total, and the receiver gets only the growth. Totals of 100
    // then 250 pass 100 and 150, and a later 200 passes nothing.
    if (done > reported_) receiver_.Progress(done - reported_);
    reported_ = std::max(reported_, done);
    return !receiver_.Stopped();
  }

  // Ends what the library left unended when it gave up on the archive.
  void EndTheRest(std::size_t requested, const std::string& fault) {
    std::vector<bool> ended(requested, false);
    for (const std::size_t position : ended_) ended[position] = true;
    std::vector<bool> begun(requested, false);
    for (const std::size_t position : begun_) begun[position] = true;
    for (std::size_t position = 0; position < requested; ++position) {
      if (ended[position]) continue;
      // After a stop, only items already begun are ended, with no fault; the rest stay unread.
      if (receiver_.Stopped()) {
        if (begun[position]) receiver_.End(position, {false, true, {}});
        continue;
      }
      // Unbegun items are begun first, so the receiver sees Begin before End.
      if (!begun[position]) receiver_.Begin(position);
      receiver_.End(position, {false, false, fault});
    }
  }

 private:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  IItemReceiver& receiver_;
  const std::vector<std::size_t> positions_;  // by the library's index; kNone when not asked for
  std::size_t current_ = kNone;
  IItemOutput* output_ = nullptr;
  bool outputFailed_ = false;
  std::uint64_t reported_ = 0;
  std::vector<std::size_t> begun_;
  std::vector<std::size_t> ended_;
};

}  // namespace

TSevenZipArchiveEngine::TSevenZipArchiveEngine(const std::string& path, const std::string& password) {
  sevenZip_.SZFileName = path;
  sevenZip_.Password = password;
  const auto items = sevenZip_.ListItems();
  // An empty password is reported as missing and any other as wrong.
  if (!items && sevenZip_.NamesEncrypted) {
    // The library cannot tell a wrong password from damaged enciphered headers.
    if (password.empty()) {
      throw EArchivePasswordError(EArchivePasswordError::TReason::Missing,
                                  "The archive " + path + " is encrypted: its password is needed to read it");
    }
    throw EArchivePasswordError(EArchivePasswordError::TReason::Wrong,
                                "The password is wrong for the archive " + path + " (or its encrypted header is damaged)");
  }
  if (!items) {
    const std::string& damage = sevenZip_.ArchiveDamage;
    throw ERestoreError("The archive " + path + " cannot be opened as a 7z archive" + (damage.empty() ? "" : ": " + damage));
  }
  items_.reserve(items->size());
  for (std::size_t index = 0; index < items->size(); ++index) items_.push_back(ItemOf((*items)[index], index));
}

std::vector<std::string> TSevenZipArchiveEngine::Files() const { return SevenZipVolumesOf(sevenZip_.SZFileName); }

// The library decides its own threads.
void TSevenZipArchiveEngine::Read(const std::vector<std::size_t>& indexes, bool testOnly, bool,
                                  IItemReceiver& receiver) {
  if (indexes.empty()) return;
  // positions is indexed by library index. Requesting items 7 and 2 sets positions[7] = 0 and
  // positions[2] = 1, so BeginItem(7) reports position 0.
  std::vector<std::size_t> positions(items_.size(), std::numeric_limits<std::size_t>::max());
  std::vector<std::uint32_t> libraryIndexes;
  for (std::size_t position = 0; position < indexes.size(); ++position) {
    const auto index = static_cast<std::uint32_t>(items_.at(indexes[position]).EngineIndex);
    positions[index] = position;
    libraryIndexes.push_back(index);
  }
  TReceiverSink sink(receiver, std::move(positions));
  const int result = sevenZip_.Extract(std::move(libraryIndexes), testOnly, sink);
  // EndTheRest runs whatever Extract returned; a result of -1 changes only the fault given to the
  // items left unended.
  std::string fault = "the archive could not be read to this item";
  if (result == -1) fault = "the archive could not be opened again";
  sink.EndTheRest(indexes.size(), fault);
}
