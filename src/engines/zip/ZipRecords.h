#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The records of a ZIP archive (APPNOTE 4.5 with Zip64) as the engine keeps
// them in memory, and their encoding. Sizes and offsets are held as 64-bit
// values; whether a field overflows into a Zip64 record is decided when the
// record is written.
namespace zipformat {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kEndRecordSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndRecordSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kSplitSignature = 0x08074b50;

constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kZip64EndRecordSize = 56;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kMaxCommentLength = 0xFFFF;

constexpr std::uint16_t kVersionMadeByUnix45 = 0x032D;
constexpr std::uint16_t kVersionNeededDefault = 20;
constexpr std::uint16_t kVersionNeededZip64 = 45;

constexpr std::uint16_t kFlagMaximumLevel = 0x0002;
constexpr std::uint16_t kFlagFastLevel = 0x0004;
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
constexpr std::uint16_t kFlagStrongEncryption = 0x0040;
constexpr std::uint16_t kFlagUtf8Name = 0x0800;

constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;
// AES encryption: the method of the headers; the extra record holds the real one.
constexpr std::uint16_t kMethodAes = 99;
constexpr std::uint16_t kVersionNeededAes = 51;

constexpr std::uint32_t kAllOnes32 = 0xFFFFFFFF;
constexpr std::uint16_t kAllOnes16 = 0xFFFF;

}  // namespace zipformat

// One entry: its central header, and where it lives in the archive.
struct TZipHeaderInfo {
  std::uint16_t VersionMadeBy = zipformat::kVersionMadeByUnix45;
  std::uint16_t VersionNeeded = zipformat::kVersionNeededDefault;
  std::uint16_t Flags = 0;
  std::uint16_t CompressionMethod = zipformat::kMethodDeflated;
  std::uint32_t LastModified = 0;  // DOS time in the low, date in the high 16 bits
  std::uint32_t Crc32 = 0;
  std::uint64_t CompressedSize = 0;
  std::uint64_t UncompressedSize = 0;
  std::uint32_t DiskNumberStart = 0;
  std::uint16_t InternalAttributes = 0;
  std::uint32_t ExternalAttributes = 0;
  std::uint64_t LocalHeaderOffset = 0;
  std::string StoredName;        // the name bytes as they stand in the archive (DecodedName reads them)
  std::string OtherExtraFields;  // extra records other than Zip64, kept on a rewrite
  std::string FileComment;       // bytes as stored
};

// The end of the central directory with what belongs to it. Counts, sizes and
// offsets are the true values, taken from the Zip64 records where present.
struct TEndCentral {
  std::uint32_t ThisDisk = 0;
  std::uint32_t CentralDirectoryDisk = 0;
  std::uint64_t EntriesOnThisDisk = 0;
  std::uint64_t TotalEntries = 0;
  std::uint64_t CentralDirectorySize = 0;
  std::uint64_t CentralDirectoryOffset = 0;
  std::string Comment;  // bytes as stored
  std::uint64_t CommentPosition = 0;
  bool Modified = false;  // the comment was replaced since it was loaded
  bool HasZip64 = false;  // Zip64 end record and locator were found or written
};

// The entries of an archive, owned, in archive order (disk, then offset).
class TSortedZip {
 public:
  void Add(TZipHeaderInfo header) { items_.push_back(std::move(header)); }
  void Clear() { items_.clear(); }
  void Reserve(std::size_t count) { items_.reserve(count); }
  std::size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  const TZipHeaderInfo& operator[](std::size_t index) const { return items_[index]; }
  TZipHeaderInfo& operator[](std::size_t index) { return items_[index]; }
  TZipHeaderInfo& Back() { return items_.back(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  void SortIntoArchiveOrder();

 private:
  std::vector<TZipHeaderInfo> items_;
};

namespace zipformat {

// Lengths of the variable parts that follow a fixed header.
struct VariableLengths {
  std::uint16_t name = 0;
  std::uint16_t extra = 0;
  std::uint16_t comment = 0;
};

// A local header whose sizes live in a Zip64 record carries both sizes there
// and 0xFFFFFFFF in both 32-bit fields, whatever their values; otherExtra
// follows the Zip64 record.
bool LocalHeaderNeedsZip64(const TZipHeaderInfo& header);
std::string EncodeLocalHeader(const TZipHeaderInfo& header, bool zip64Sizes,
                              std::string_view otherExtra = {});
std::string EncodeCentralHeader(const TZipHeaderInfo& header);
// The Zip64 end record and locator when a field overflows, then the end record
// and the comment; zip64Position is where those bytes will start.
std::string EncodeEndRecords(const TEndCentral& end, std::uint64_t zip64Position);
std::size_t EndRecordsSize(const TEndCentral& end);
// A field of the end record overflows (or, as read, holds its all-ones value).
bool EndRecordNeedsZip64(const TEndCentral& end);

// Fixed fields of a header at p (30 or 46 bytes); false when the signature
// does not match.
bool DecodeLocalHeader(const unsigned char* p, TZipHeaderInfo& header, VariableLengths& lengths);
bool DecodeCentralHeader(const unsigned char* p, TZipHeaderInfo& header, VariableLengths& lengths);
// The 22-byte end record; the 64-bit fields are filled from the 16/32-bit ones.
TEndCentral DecodeEndRecord(const unsigned char* p, std::uint16_t& commentLength);
// Takes values from the 56-byte Zip64 end record for fields that overflowed;
// false when its signature does not match.
bool ApplyZip64EndRecord(const unsigned char* p, TEndCentral& end);

// Takes the Zip64 values for the fields that hold all-ones, and keeps the
// other records in OtherExtraFields. A damaged tail is dropped.
void ApplyExtraField(std::string_view extra, TZipHeaderInfo& header);
// The extra records without any Zip64 record.
std::string WithoutZip64Record(std::string_view extra);
// The modification time (Unix seconds, UTC) of an extended timestamp record
// (0x5455), when the extra field has one that carries it.
std::optional<std::int64_t> ExtendedModificationTime(std::string_view extra);
// The extended timestamp record with the modification time alone, as both
// headers carry it; empty for a time its signed 32 bits cannot hold.
std::string ExtendedTimestampRecord(std::int64_t modifiedUnix);

// The AES extra record (0x9901): AE-1 keeps the CRC-32 in the headers, AE-2
// leaves it 0.
struct TAesExtra {
  std::uint16_t VendorVersion = 2;
  std::uint8_t Strength = 3;
  std::uint16_t Method = kMethodStored;  // of the data before it was encrypted
};
constexpr std::uint16_t kAesVersionAe1 = 1;
// The entry's AES record, when its extra field has a well-formed one.
std::optional<TAesExtra> AesExtraOf(std::string_view extra);
// An AE-2 record for AES-256 over data packed with method.
std::string AesExtraRecord(std::uint16_t method);
// The extra records without any AES record.
std::string WithoutAesRecord(std::string_view extra);

// The entry's name as shown: StoredName read as UTF-8 when its bytes are valid
// UTF-8, as CP866 otherwise, whatever flag bit 11 claims; "\" becomes "/".
// Made when asked, not kept: a large archive holds each name once.
std::string DecodedName(const TZipHeaderInfo& header);
// The name bytes as given; flag bit 11 is set when they are valid UTF-8 with
// a byte >= 0x80.
void SetStoredName(TZipHeaderInfo& header, std::string_view directory, std::string_view fileName);

}  // namespace zipformat
