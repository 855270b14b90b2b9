/*
 * Converts ZIP records between their in-memory form and little-endian bytes. Encoders build local
 * headers, central headers and the end records, and decide field by field whether a 16- or 32-bit
 * slot holds the value or the all-ones marker, with the value moved into a Zip64 record. Decoders
 * read only the fixed parts; ApplyZip64EndRecord and ApplyExtraField then replace the marked
 * fields. Every reader and filter of extra fields walks them through ForEachExtraRecord. Names are
 * stored as given, with the UTF-8 flag matched to their bytes, and decoded back to UTF-8 with
 * forward slashes.
 */
#include "engines/zip/ZipRecords.h"

#include <algorithm>
#include <limits>

#include "engines/zip/LittleEndian.h"
#include "engines/zip/ZipErrors.h"
#include "platform/TextCodec.h"

using namespace zipbytes;

// Orders by disk first, then by local header offset within a disk; stable_sort keeps entries with
// equal keys in the order they were added.
void TSortedZip::SortIntoArchiveOrder() {
  const auto before = [](const TZipHeaderInfo& a, const TZipHeaderInfo& b) {
    if (a.DiskNumberStart != b.DiskNumberStart) return a.DiskNumberStart < b.DiskNumberStart;
    return a.LocalHeaderOffset < b.LocalHeaderOffset;
  };
  // Directories are nearly always in archive order already; moving every
  // entry through a sort took half the time of reading a large directory.
  if (!std::is_sorted(items_.begin(), items_.end(), before)) std::stable_sort(items_.begin(), items_.end(), before);
}

namespace zipformat {
namespace {

constexpr std::uint16_t kZip64ExtraTag = 0x0001;
constexpr std::uint16_t kExtendedTimestampTag = 0x5455;
constexpr std::uint16_t kAesExtraTag = 0x9901;
// Counts the AES record's data: 2 bytes of version, 2 of vendor id, 1 of strength and 2 of method.
constexpr std::uint16_t kAesExtraSize = 7;
// Set in the flags byte of a timestamp record when a modification time follows it.
constexpr unsigned char kTimestampHasModification = 0x01;

// A value at or above the marker is written as the marker itself, so a reader takes it from the
// Zip64 record; e.g. 0x100000000 becomes 0xFFFFFFFF.
std::uint32_t Field32(std::uint64_t value) {
  return value >= kAllOnes32 ? kAllOnes32 : static_cast<std::uint32_t>(value);
}

std::uint16_t Field16(std::uint64_t value) {
  return value >= kAllOnes16 ? kAllOnes16 : static_cast<std::uint16_t>(value);
}

// These lengths are 16-bit with no Zip64 fallback, so 65 536 bytes or more throws rather than
// being cut short.
std::uint16_t Length16(std::size_t length, const char* what) {
  if (length > 0xFFFF) throw EZipException(std::string(what) + " is longer than a ZIP record can hold");
  return static_cast<std::uint16_t>(length);
}

// With no values, no record is written at all, not even an empty one, so a header without overflow
// carries no Zip64 record.
std::string Zip64Extra(const std::string& data) {
  if (data.empty()) return {};
  std::string extra;
  Put16(extra, kZip64ExtraTag);
  Put16(extra, static_cast<std::uint16_t>(data.size()));
  return extra + data;
}

// Local and central headers share one block of fields, from the version
// needed to the extra field length.
void AppendSharedFields(std::string& out, const TZipHeaderInfo& header, std::uint16_t versionNeeded,
                        std::uint32_t compressedSize, std::uint32_t uncompressedSize, std::size_t extraLength) {
  // The caller has already written the signature and, in a central header, the version made by;
  // these fields must follow in exactly this order and width.
  Put16(out, versionNeeded);
  Put16(out, header.Flags);
  Put16(out, header.CompressionMethod);
  Put32(out, header.LastModified);
  Put32(out, header.Crc32);
  Put32(out, compressedSize);
  Put32(out, uncompressedSize);
  Put16(out, Length16(header.StoredName.size(), "A file name"));
  Put16(out, Length16(extraLength, "An extra field"));
}

// p points just past the signature. The offsets are: version 0, flags 2, method 4, time 6, CRC 10,
// sizes 14 and 18, and name and extra lengths 22 and 24. The comment length, present only in a
// central header, starts at 0. Sizes keep their 32-bit values, markers included.
void DecodeSharedFields(const unsigned char* p, TZipHeaderInfo& header, VariableLengths& lengths) {
  header.VersionNeeded = Get16(p);
  header.Flags = Get16(p + 2);
  header.CompressionMethod = Get16(p + 4);
  header.LastModified = Get32(p + 6);
  header.Crc32 = Get32(p + 10);
  header.CompressedSize = Get32(p + 14);
  header.UncompressedSize = Get32(p + 18);
  lengths = {Get16(p + 22), Get16(p + 24), 0};
}

}  // namespace

// The comparison is >=, not >: e.g. 65 535 entries already need Zip64, because 0xFFFF stored in
// the 16-bit field would be read as the marker.
bool EndRecordNeedsZip64(const TEndCentral& end) {
  return end.ThisDisk >= kAllOnes16 || end.CentralDirectoryDisk >= kAllOnes16 ||
         end.EntriesOnThisDisk >= kAllOnes16 || end.TotalEntries >= kAllOnes16 ||
         end.CentralDirectorySize >= kAllOnes32 || end.CentralDirectoryOffset >= kAllOnes32;
}

namespace {

// Calls visit(tag, data) for every well-formed record of an extra field.
template <typename Visit>
void ForEachExtraRecord(std::string_view extra, Visit visit) {
  // Each record is a 2-byte tag, a 2-byte data size and the data; visit gets the whole record,
  // header included. The walk ends when fewer than 4 bytes remain, or at a record whose size runs
  // past the end; e.g. with 10 bytes left, a size of 8 needs 12, so that record and all after it
  // are never visited.
  std::size_t pos = 0;
  while (extra.size() - pos >= 4) {
    const auto* p = reinterpret_cast<const unsigned char*>(extra.data()) + pos;
    const std::uint16_t tag = Get16(p);
    const std::uint16_t size = Get16(p + 2);
    // Written as a subtraction so it cannot overflow; the loop condition keeps pos + 4 within the
    // field.
    if (size > extra.size() - pos - 4) return;
    visit(tag, extra.substr(pos, 4 + size));
    pos += 4 + size;
  }
}

}  // namespace

bool LocalHeaderNeedsZip64(const TZipHeaderInfo& header) {
  return header.UncompressedSize >= kAllOnes32 || header.CompressedSize >= kAllOnes32;
}

// With zip64Sizes, the Zip64 record holds the uncompressed then the compressed size, both 32-bit
// fields hold the marker, and version needed is raised to at least 45. Otherwise the sizes go
// through Field32 and no Zip64 record is written.
std::string EncodeLocalHeader(const TZipHeaderInfo& header, bool zip64Sizes, std::string_view otherExtra) {
  std::string zip64;
  if (zip64Sizes) {
    Put64(zip64, header.UncompressedSize);
    Put64(zip64, header.CompressedSize);
  }
  // The Zip64 record comes first and otherExtra follows it; the extra length written below counts
  // both.
  const std::string extra = Zip64Extra(zip64) + std::string(otherExtra);
  std::string out;
  out.reserve(kLocalHeaderSize + header.StoredName.size() + extra.size());
  Put32(out, kLocalHeaderSignature);
  AppendSharedFields(out, header, zip64Sizes ? std::max(header.VersionNeeded, kVersionNeededZip64) : header.VersionNeeded,
                     zip64Sizes ? kAllOnes32 : Field32(header.CompressedSize),
                     zip64Sizes ? kAllOnes32 : Field32(header.UncompressedSize), extra.size());
  return out + header.StoredName + extra;
}

std::string EncodeCentralHeader(const TZipHeaderInfo& header) {
  std::string zip64;
  // Only overflowing fields enter the record, in the order uncompressed, compressed, offset, disk,
  // which is the order ApplyExtraField reads back. E.g. an entry at offset 5 000 000 000 with
  // small sizes gets a record holding only the 8-byte offset.
  if (header.UncompressedSize >= kAllOnes32) Put64(zip64, header.UncompressedSize);
  if (header.CompressedSize >= kAllOnes32) Put64(zip64, header.CompressedSize);
  if (header.LocalHeaderOffset >= kAllOnes32) Put64(zip64, header.LocalHeaderOffset);
  if (header.DiskNumberStart >= kAllOnes16) Put32(zip64, header.DiskNumberStart);
  const std::string extra = Zip64Extra(zip64) + header.OtherExtraFields;
  std::string out;
  out.reserve(kCentralHeaderSize + header.StoredName.size() + extra.size() + header.FileComment.size());
  Put32(out, kCentralHeaderSignature);
  Put16(out, header.VersionMadeBy);
  // Version needed is raised only when at least one field went into the Zip64 record.
  AppendSharedFields(out, header,
                     zip64.empty() ? header.VersionNeeded : std::max(header.VersionNeeded, kVersionNeededZip64),
                     Field32(header.CompressedSize), Field32(header.UncompressedSize), extra.size());
  Put16(out, Length16(header.FileComment.size(), "A file comment"));
  Put16(out, Field16(header.DiskNumberStart));
  Put16(out, header.InternalAttributes);
  Put32(out, header.ExternalAttributes);
  Put32(out, Field32(header.LocalHeaderOffset));
  return out + header.StoredName + extra + header.FileComment;
}

// Must equal the length that EncodeEndRecords produces: 56 + 20 bytes of Zip64 records when
// needed, 22 bytes of end record, then the comment. E.g. no Zip64 and a 10-byte comment give 32.
std::size_t EndRecordsSize(const TEndCentral& end) {
  return (EndRecordNeedsZip64(end) ? kZip64EndRecordSize + kZip64LocatorSize : 0) + kEndRecordSize +
         end.Comment.size();
}

std::string EncodeEndRecords(const TEndCentral& end, std::uint64_t zip64Position) {
  std::string out;
  if (EndRecordNeedsZip64(end)) {
    Put32(out, kZip64EndRecordSignature);
    // The size field counts what follows it: 56 minus 4 bytes of signature and 8 of the size field
    // itself, so 44.
    Put64(out, kZip64EndRecordSize - 12);
    // Version made by and version needed are both 45.
    Put16(out, kVersionNeededZip64);
    Put16(out, kVersionNeededZip64);
    Put32(out, end.ThisDisk);
    Put32(out, end.CentralDirectoryDisk);
    Put64(out, end.EntriesOnThisDisk);
    Put64(out, end.TotalEntries);
    Put64(out, end.CentralDirectorySize);
    Put64(out, end.CentralDirectoryOffset);
    // Locator fields: the disk holding the Zip64 end record, that record's position, and the total
    // disk count. Disks count from 0, so the count is ThisDisk + 1.
    Put32(out, kZip64LocatorSignature);
    Put32(out, end.ThisDisk);
    Put64(out, zip64Position);
    Put32(out, end.ThisDisk + 1);
  }
  // Overflowing fields get their marker through Field16 and Field32, which sends readers on to the
  // Zip64 records written above.
  Put32(out, kEndRecordSignature);
  Put16(out, Field16(end.ThisDisk));
  Put16(out, Field16(end.CentralDirectoryDisk));
  Put16(out, Field16(end.EntriesOnThisDisk));
  Put16(out, Field16(end.TotalEntries));
  Put32(out, Field32(end.CentralDirectorySize));
  Put32(out, Field32(end.CentralDirectoryOffset));
  Put16(out, Length16(end.Comment.size(), "The archive comment"));
  return out + end.Comment;
}

// Only the signature is checked; p must have 30 readable bytes.
bool DecodeLocalHeader(const unsigned char* p, TZipHeaderInfo& header, VariableLengths& lengths) {
  if (Get32(p) != kLocalHeaderSignature) return false;
  DecodeSharedFields(p + 4, header, lengths);
  return true;
}

// p must have 46 readable bytes. After the shared block come the comment length at 32, disk start
// at 34, internal attributes at 36, external attributes at 38 and local header offset at 42. The
// disk start and offset keep any marker until ApplyExtraField replaces it.
bool DecodeCentralHeader(const unsigned char* p, TZipHeaderInfo& header, VariableLengths& lengths) {
  if (Get32(p) != kCentralHeaderSignature) return false;
  header.VersionMadeBy = Get16(p + 4);
  DecodeSharedFields(p + 6, header, lengths);
  lengths.comment = Get16(p + 32);
  header.DiskNumberStart = Get16(p + 34);
  header.InternalAttributes = Get16(p + 36);
  header.ExternalAttributes = Get32(p + 38);
  header.LocalHeaderOffset = Get32(p + 42);
  return true;
}

// The signature is not checked here. The comment length is returned through commentLength because
// TEndCentral keeps only the comment bytes, which follow these 22 bytes.
TEndCentral DecodeEndRecord(const unsigned char* p, std::uint16_t& commentLength) {
  TEndCentral end;
  end.ThisDisk = Get16(p + 4);
  end.CentralDirectoryDisk = Get16(p + 6);
  end.EntriesOnThisDisk = Get16(p + 8);
  end.TotalEntries = Get16(p + 10);
  end.CentralDirectorySize = Get32(p + 12);
  end.CentralDirectoryOffset = Get32(p + 16);
  commentLength = Get16(p + 20);
  return end;
}

// Only fields still holding their marker are replaced; e.g. a TotalEntries of 0xFFFF is taken from
// the 8 bytes at offset 32, while a TotalEntries of 12 stays. The layout is 4 bytes of signature,
// 8 of size and 2 + 2 of versions, then the disks at 16 and 20 and the 8-byte counts, size and
// offset from 24.
bool ApplyZip64EndRecord(const unsigned char* p, TEndCentral& end) {
  if (Get32(p) != kZip64EndRecordSignature) return false;
  if (end.ThisDisk == kAllOnes16) end.ThisDisk = Get32(p + 16);
  if (end.CentralDirectoryDisk == kAllOnes16) end.CentralDirectoryDisk = Get32(p + 20);
  if (end.EntriesOnThisDisk == kAllOnes16) end.EntriesOnThisDisk = Get64(p + 24);
  if (end.TotalEntries == kAllOnes16) end.TotalEntries = Get64(p + 32);
  if (end.CentralDirectorySize == kAllOnes32) end.CentralDirectorySize = Get64(p + 40);
  if (end.CentralDirectoryOffset == kAllOnes32) end.CentralDirectoryOffset = Get64(p + 48);
  // Set whenever the signature matches, even if no field was marked.
  end.HasZip64 = true;
  return true;
}

// Records other than Zip64 are appended, with their headers, after whatever OtherExtraFields
// already holds.
void ApplyExtraField(std::string_view extra, TZipHeaderInfo& header) {
  ForEachExtraRecord(extra, [&header](std::uint16_t tag, std::string_view record) {
    if (tag != kZip64ExtraTag) {
      header.OtherExtraFields.append(record);
      return;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(record.data()) + 4;
    const std::size_t size = record.size() - 4;
    std::size_t pos = 0;
    // A field is read only when it holds the 32-bit marker and 8 bytes remain. Unmarked fields
    // have no slot, so pos moves only on a take. E.g. with the uncompressed size and offset
    // marked, a 16-byte record gives its first 8 bytes to the size and the next 8 to the offset. A
    // record that is too short leaves the remaining fields at the marker.
    auto take64 = [&](std::uint64_t& field) {
      if (field != kAllOnes32 || size - pos < 8) return;
      field = Get64(data + pos);
      pos += 8;
    };
    take64(header.UncompressedSize);
    take64(header.CompressedSize);
    take64(header.LocalHeaderOffset);
    if (header.DiskNumberStart == kAllOnes16 && size - pos >= 4) header.DiskNumberStart = Get32(data + pos);
  });
}

namespace {

// Other records are copied in their order, headers included. Because the walk stops at a damaged
// record, that record and everything after it are dropped as well.
std::string WithoutRecordsTagged(std::string_view extra, std::uint16_t dropped) {
  std::string kept;
  ForEachExtraRecord(extra, [&kept, dropped](std::uint16_t tag, std::string_view record) {
    if (tag != dropped) kept.append(record);
  });
  return kept;
}

}  // namespace

std::string WithoutZip64Record(std::string_view extra) { return WithoutRecordsTagged(extra, kZip64ExtraTag); }

// When several timestamp records qualify, the last one wins.
std::optional<std::int64_t> ExtendedModificationTime(std::string_view extra) {
  std::optional<std::int64_t> modified;
  ForEachExtraRecord(extra, [&modified](std::uint16_t tag, std::string_view record) {
    // Flags, then the modification time first when the flags say it is there.
    if (tag != kExtendedTimestampTag || record.size() < 4 + 1 + 4) return;
    const auto* data = reinterpret_cast<const unsigned char*>(record.data()) + 4;
    if ((data[0] & kTimestampHasModification) == 0) return;
    // The stored field is signed: reading it through int32 turns 0xFFFFFFFF into -1, one second
    // before 1970.
    modified = static_cast<std::int32_t>(Get32(data + 1));
  });
  return modified;
}

// Out of range, the result is empty, so callers that append it add no record.
std::string ExtendedTimestampRecord(std::int64_t modifiedUnix) {
  if (modifiedUnix < std::numeric_limits<std::int32_t>::min() || modifiedUnix > std::numeric_limits<std::int32_t>::max()) {
    return {};
  }
  std::string record;
  Put16(record, kExtendedTimestampTag);
  // Only the modification flag is set, so readers expect no access or creation time after it.
  Put16(record, 1 + 4);
  record += static_cast<char>(kTimestampHasModification);
  // A negative time is stored in two's complement and comes back through the int32 cast in
  // ExtendedModificationTime.
  Put32(record, static_cast<std::uint32_t>(static_cast<std::int32_t>(modifiedUnix)));
  return record;
}

std::optional<TAesExtra> AesExtraOf(std::string_view extra) {
  std::optional<TAesExtra> aes;
  ForEachExtraRecord(extra, [&aes](std::uint16_t tag, std::string_view record) {
    // The record must be exactly 11 bytes, with the vendor id "AE" at record offset 6, just after
    // the 2-byte version. The data then holds the version at 0, strength at 4 and method at 5. The
    // last qualifying record wins.
    if (tag != kAesExtraTag || record.size() != 4u + kAesExtraSize || record.substr(6, 2) != "AE") return;
    const auto* data = reinterpret_cast<const unsigned char*>(record.data()) + 4;
    aes = TAesExtra{Get16(data), data[4], Get16(data + 5)};
  });
  return aes;
}

std::string AesExtraRecord(std::uint16_t method) {
  // Version and strength are the TAesExtra defaults; only the method comes from the caller.
  const TAesExtra aes;
  std::string record;
  Put16(record, kAesExtraTag);
  Put16(record, kAesExtraSize);
  Put16(record, aes.VendorVersion);
  record += "AE";
  record += static_cast<char>(aes.Strength);
  Put16(record, method);
  return record;
}

std::string WithoutAesRecord(std::string_view extra) { return WithoutRecordsTagged(extra, kAesExtraTag); }

std::string DecodedName(const TZipHeaderInfo& header) {
  // A name that is not valid UTF-8 is taken as CP866 even when bit 11 claims
  // UTF-8, so that the rest of the program only ever sees valid UTF-8.
  const std::string& name = header.StoredName;
  // The name is returned unchanged only when it is valid UTF-8 with no backslash. Otherwise it is
  // converted first and its backslashes are then replaced; e.g. "dir\a.txt" comes back as
  // "dir/a.txt".
  if (platform::IsValidUtf8(name) && name.find('\\') == std::string::npos) return name;
  std::string converted = platform::ArchiveNameToUtf8(name);
  std::replace(converted.begin(), converted.end(), '\\', '/');
  return converted;
}

void SetStoredName(TZipHeaderInfo& header, std::string_view directory, std::string_view fileName) {
  // At its exact length: the writer keeps every name until the directory is written.
  header.StoredName.clear();
  header.StoredName.reserve(directory.size() + fileName.size());
  header.StoredName.append(directory).append(fileName);
  // Called only for its throw. On a name that is too long, StoredName is already replaced but the
  // flags are left untouched.
  Length16(header.StoredName.size(), "A file name");
  const bool highBytes = std::any_of(header.StoredName.begin(), header.StoredName.end(),
                                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  // A Linux name need not be UTF-8; flagged as such it makes strict readers
  // refuse the whole archive, unflagged they give its bytes back.
  if (highBytes && platform::IsValidUtf8(header.StoredName)) {
    header.Flags |= kFlagUtf8Name;
  } else {
    header.Flags &= static_cast<std::uint16_t>(~kFlagUtf8Name);
  }
}

}  // namespace zipformat
