#include "engines/zip/ZipDirectoryReader.h"

#include <algorithm>
#include <array>
#include <optional>

#include "engines/zip/LittleEndian.h"
#include "engines/zip/ZipErrors.h"
#include "engines/zip/ZipVolumeInput.h"

using namespace zipformat;

namespace {

constexpr std::size_t kEndSearchSpan = kMaxCommentLength + kEndRecordSize;
constexpr std::size_t kScanPiece = 10240;

void Notify(const std::function<void()>& processMessages) {
  if (processMessages) processMessages();
}

// Takes the overflowed values from the Zip64 end record that the locator
// before the end record points to. A locator that leads to no Zip64 record is
// ignored: those bytes may as well end a file name.
void ReadZip64EndRecord(ZipVolumeInput& input, std::uint64_t endPosition, TEndCentral& end) {
  std::array<unsigned char, kZip64LocatorSize> locator{};
  if (endPosition < kZip64LocatorSize || !input.Seek(endPosition - kZip64LocatorSize) ||
      !input.Read(locator.data(), locator.size()) || zipbytes::Get32(locator.data()) != kZip64LocatorSignature) {
    return;
  }
  const std::uint32_t recordDisk = zipbytes::Get32(locator.data() + 4);
  const std::uint64_t recordOffset = zipbytes::Get64(locator.data() + 8);
  const std::uint32_t diskCount = zipbytes::Get32(locator.data() + 16);
  if (diskCount == 0 || recordDisk >= diskCount) return;
  input.SetLastDisk(diskCount - 1);
  const bool otherVolume = recordDisk != input.LastDisk();
  if (otherVolume) input.Open(recordDisk);
  std::array<unsigned char, kZip64EndRecordSize> record{};
  TEndCentral extended = end;
  if (input.Seek(recordOffset) && input.Read(record.data(), record.size()) &&
      ApplyZip64EndRecord(record.data(), extended) && extended.ThisDisk == input.LastDisk()) {
    end = extended;
  } else {
    input.SetLastDisk(end.ThisDisk);
    if (otherVolume) input.Open(end.ThisDisk);  // the archive itself again
  }
}

// Whether the end record at pos of the tail agrees with what precedes it: a
// Zip64 locator, or a central directory on the same volume that ends right
// before it.
bool AgreesWithDirectory(const std::string& tail, std::size_t pos, std::uint64_t tailStart, const TEndCentral& end) {
  if (pos >= kZip64LocatorSize && zipbytes::Get32(zipbytes::Bytes(tail, pos - kZip64LocatorSize)) == kZip64LocatorSignature) {
    return true;
  }
  return end.CentralDirectoryDisk == end.ThisDisk &&
         end.CentralDirectoryOffset + end.CentralDirectorySize == tailStart + pos;
}

struct FoundEndRecord {
  TEndCentral end;
  bool commentComplete = true;
};

// The end record in the final 65557 bytes. A comment may hold the signature,
// and a copy may end inside the comment (unzip and Python's zipfile still
// take such a record), so the candidates rank: one that agrees with the
// directory before it and whose comment fits in the file, then one that agrees
// but whose comment is cut short, then one whose comment fits, then any; the
// last of equals wins.
std::optional<FoundEndRecord> FindEndRecord(ZipVolumeInput& input) {
  const std::uint64_t size = input.FileSize();
  if (size < kEndRecordSize) return std::nullopt;
  const auto span = static_cast<std::size_t>(std::min<std::uint64_t>(size, kEndSearchSpan));
  const std::uint64_t spanStart = size - span;
  std::string tail(span, '\0');
  if (!input.Seek(spanStart) || !input.Read(tail.data(), span)) return std::nullopt;
  std::optional<std::size_t> chosen;
  int chosenRank = -1;
  for (std::size_t pos = span - kEndRecordSize + 1; pos-- > 0 && chosenRank < 3;) {
    if (zipbytes::Get32(zipbytes::Bytes(tail, pos)) != kEndRecordSignature) continue;
    std::uint16_t commentLength = 0;
    const TEndCentral candidate = DecodeEndRecord(zipbytes::Bytes(tail, pos), commentLength);
    const bool commentFits = pos + kEndRecordSize + commentLength <= span;
    const int rank = (AgreesWithDirectory(tail, pos, spanStart, candidate) ? 2 : 0) + (commentFits ? 1 : 0);
    if (rank > chosenRank) {
      chosen = pos;
      chosenRank = rank;
    }
  }
  if (!chosen) return std::nullopt;
  const std::size_t pos = *chosen;
  std::uint16_t commentLength = 0;
  FoundEndRecord found{DecodeEndRecord(zipbytes::Bytes(tail, pos), commentLength)};
  TEndCentral& end = found.end;
  end.Comment = tail.substr(pos + kEndRecordSize, commentLength);
  end.CommentPosition = spanStart + pos + kEndRecordSize;
  found.commentComplete = end.Comment.size() == commentLength;
  input.SetLastDisk(end.ThisDisk);
  if (EndRecordNeedsZip64(end)) ReadZip64EndRecord(input, spanStart + pos, end);
  if (end.ThisDisk < end.CentralDirectoryDisk) return std::nullopt;
  return found;
}

// Reads the name, extra field and comment that follow a fixed header.
bool ReadVariableParts(ZipVolumeInput& input, bool acrossVolumes, const VariableLengths& lengths,
                       TZipHeaderInfo& header) {
  // Straight into their places: a large directory spent a good part of its
  // reading time copying them.
  const auto read = [&input, acrossVolumes](std::string& into, std::size_t size) {
    into.resize(size);
    return acrossVolumes ? input.ReadAcross(into.data(), size) : input.Read(into.data(), size);
  };
  std::string extra;
  if (!read(header.StoredName, lengths.name) || !read(extra, lengths.extra) ||
      !read(header.FileComment, lengths.comment)) {
    return false;
  }
  ApplyExtraField(extra, header);
  return true;
}

// Reads the central headers; false when one is not where it should be.
bool ReadCentralHeaders(ZipVolumeInput& input, const TEndCentral& end, bool volumeSet, TSortedZip& entries,
                        const std::function<void()>& processMessages) {
  if (end.TotalEntries == 0) return true;
  if (input.Disk() != end.CentralDirectoryDisk) input.Open(end.CentralDirectoryDisk);
  if (!input.Seek(end.CentralDirectoryOffset)) return false;
  // Never trust a count from the file for an allocation.
  entries.Reserve(static_cast<std::size_t>(std::min<std::uint64_t>(end.TotalEntries, input.FileSize() / kCentralHeaderSize)));
  bool steppedBack = false;
  std::uint16_t previousExtraLength = 0;
  for (std::uint64_t index = 0; index < end.TotalEntries; ++index) {
    std::array<unsigned char, kCentralHeaderSize> fixed{};
    TZipHeaderInfo header;
    VariableLengths lengths;
    std::uint64_t start = input.Position();
    bool found = (volumeSet ? input.ReadAcross(fixed.data(), fixed.size()) : input.Read(fixed.data(), fixed.size())) &&
                 DecodeCentralHeader(fixed.data(), header, lengths);
    if (!found && !steppedBack && previousExtraLength > 0 && start >= previousExtraLength) {
      // Some writers count an extra field that is not there: read the previous
      // header as having none and try once more just before.
      steppedBack = true;
      TZipHeaderInfo& previous = entries.Back();
      previous.OtherExtraFields.clear();
      start -= previousExtraLength;
      found = input.Seek(start) && input.Read(fixed.data(), fixed.size()) &&
              DecodeCentralHeader(fixed.data(), header, lengths);
    }
    if (!found) return false;
    if (!ReadVariableParts(input, volumeSet, lengths, header)) return false;
    previousExtraLength = lengths.extra;
    entries.Add(std::move(header));
    Notify(processMessages);
  }
  return true;
}

// Whether the central headers just read are all the end record describes: its
// counts, and in a single file exactly its directory's bytes. A volume set is
// never rewritten, so its headers are not measured.
bool DirectoryMatchesEndRecord(const ZipVolumeInput& input, const TZipDirectory& directory) {
  const TEndCentral& end = directory.End;
  if (directory.VolumeSet) return true;
  if (end.EntriesOnThisDisk != end.TotalEntries) return false;
  if (end.TotalEntries == 0) return end.CentralDirectorySize == 0;
  return input.Position() >= end.CentralDirectoryOffset &&
         input.Position() - end.CentralDirectoryOffset == end.CentralDirectorySize;
}

// Finds the first local header signature at or after from.
std::optional<std::uint64_t> ScanForLocalHeader(ZipVolumeInput& input, std::uint64_t from,
                                                const std::function<void()>& processMessages) {
  std::string piece(kScanPiece + 3, '\0');
  for (std::uint64_t pos = from; pos + 4 <= input.FileSize(); pos += kScanPiece) {
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), input.FileSize() - pos));
    if (!input.Seek(pos) || !input.Read(piece.data(), length)) return std::nullopt;
    for (std::size_t i = 0; i + 4 <= length; ++i) {
      if (zipbytes::Get32(zipbytes::Bytes(piece, i)) == kLocalHeaderSignature) return pos + i;
    }
    Notify(processMessages);
  }
  return std::nullopt;
}

// Rebuilds the directory from the local headers; empty when there are none.
std::optional<TZipDirectory> RebuildFromLocalHeaders(ZipVolumeInput& input,
                                                     const std::function<void()>& processMessages) {
  if (input.Disk() != input.LastDisk()) input.Open(input.LastDisk());
  const auto first = ScanForLocalHeader(input, 0, processMessages);
  if (!first) return std::nullopt;
  TZipDirectory directory;
  std::uint64_t pos = *first;
  for (;;) {
    std::array<unsigned char, kLocalHeaderSize> fixed{};
    TZipHeaderInfo header;
    VariableLengths lengths;
    if (!input.Seek(pos) || !input.Read(fixed.data(), fixed.size()) ||
        !DecodeLocalHeader(fixed.data(), header, lengths) || !ReadVariableParts(input, false, lengths, header)) {
      break;
    }
    header.LocalHeaderOffset = pos;
    const std::uint64_t dataStart = input.Position();
    const std::uint64_t descriptor = (header.Flags & kFlagDataDescriptor) != 0 ? 16 : 0;
    const std::uint64_t remaining = input.FileSize() - dataStart;
    directory.Entries.Add(std::move(header));
    const TZipHeaderInfo& added = directory.Entries.Back();
    if (added.CompressedSize > remaining || descriptor > remaining - added.CompressedSize) {
      pos = input.FileSize();
      break;
    }
    pos = dataStart + added.CompressedSize + descriptor;
  }
  if (directory.Entries.Empty()) return std::nullopt;
  directory.End.TotalEntries = directory.End.EntriesOnThisDisk = directory.Entries.Count();
  directory.End.CentralDirectoryOffset = pos;
  return directory;
}

}  // namespace

std::string DescribeZipDamage(TZipDamage damage) {
  switch (damage) {
    case TZipDamage::None:
      return {};
    case TZipDamage::NoEndRecord:
      return "it has no end record: the file may be cut off or may not be a ZIP archive";
    case TZipDamage::CommentCutShort:
      return "its comment runs past the end of the file, which may be cut off";
    case TZipDamage::DirectoryUnreadable:
      return "its central directory cannot be read; the entries listed were found from their local headers";
    case TZipDamage::DirectoryDisagrees:
      return "its central directory does not hold what its end record describes";
  }
  return {};
}

TZipDirectory ReadZipDirectory(const std::string& path, TIncompleteZipMode mode,
                               const std::function<void()>& processMessages) {
  ZipVolumeInput input(path, 0);
  input.Open(0);
  TZipDirectory directory;
  directory.Damage = TZipDamage::NoEndRecord;
  if (input.FileSize() == 0) return directory;
  const auto found = FindEndRecord(input);
  if (!found) {
    if (mode == izAssumeNotAZip) throw ENotAZipFile();
    if (mode == izAssumeMulti) throw EIncompleteZip();
    auto rebuilt = RebuildFromLocalHeaders(input, processMessages);
    if (!rebuilt) throw EBadZipFile();
    rebuilt->Damage = TZipDamage::NoEndRecord;
    return std::move(*rebuilt);
  }
  directory.End = found->end;
  directory.VolumeSet = found->end.ThisDisk > 0;
  if (ReadCentralHeaders(input, directory.End, directory.VolumeSet, directory.Entries, processMessages)) {
    directory.Damage = !DirectoryMatchesEndRecord(input, directory) ? TZipDamage::DirectoryDisagrees
                       : !found->commentComplete                    ? TZipDamage::CommentCutShort
                                                                    : TZipDamage::None;
    directory.Entries.SortIntoArchiveOrder();
    return directory;
  }
  if (directory.VolumeSet) throw EBadZipFile();
  auto rebuilt = RebuildFromLocalHeaders(input, processMessages);
  if (!rebuilt) throw EBadZipFile();
  rebuilt->End.Comment = directory.End.Comment;
  rebuilt->End.CommentPosition = directory.End.CommentPosition;
  rebuilt->Damage = TZipDamage::DirectoryUnreadable;
  return std::move(*rebuilt);
}
