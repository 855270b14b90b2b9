/*
 * Copies entries from a single-file archive into an output archive without touching their data:
 * for each entry it checks and reads the old local header, writes a fresh one built from the
 * directory values, then streams the compressed bytes across. The source's read position carries
 * over between those steps, since the data copied is whatever follows the local header just read.
 */
#include "engines/zip/ZipEntryCopier.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engines/zip/ZipErrors.h"
#include "engines/zip/ZipVolumeInput.h"

using namespace zipformat;

namespace {

constexpr std::size_t kCopyPiece = 16384;

// The local extra records of the entry, read after checking its local header.
std::string ReadLocalExtra(ZipVolumeInput& input, const TZipHeaderInfo& entry) {
  std::array<unsigned char, kLocalHeaderSize> fixed{};
  TZipHeaderInfo local;
  VariableLengths lengths;
  // Only entries that start on the first volume are accepted; skipping the name leaves the input
  // at the extra field, and reading that leaves it at the data.
  if (entry.DiskNumberStart != 0 || !input.Seek(entry.LocalHeaderOffset) ||
      !input.Read(fixed.data(), fixed.size()) || !DecodeLocalHeader(fixed.data(), local, lengths) ||
      !input.Skip(lengths.name)) {
    throw EBadZipFile();
  }
  std::string extra(lengths.extra, '\0');
  if (!input.Read(extra.data(), extra.size())) throw EBadZipFile();
  return extra;
}

}  // namespace

TSortedZip CopyZipEntries(const std::string& sourcePath, const TSortedZip& entries, ZipArchiveOutput& output,
                          const std::function<void(std::uint64_t)>& onPiece) {
  ZipVolumeInput input(sourcePath, 0);
  input.Open(0);
  TSortedZip copied;
  copied.Reserve(entries.Count());
  std::vector<char> piece(kCopyPiece);
  // Entries come in archive order; one that starts inside the previous one
  // would have a crafted archive copy the same bytes again and again.
  std::uint64_t previousEnd = 0;
  for (const auto& entry : entries) {
    if (entry.LocalHeaderOffset < previousEnd) throw EBadZipFile();
    const std::string otherLocalExtra = WithoutZip64Record(ReadLocalExtra(input, entry));
    TZipHeaderInfo header = entry;
    // The CRC and sizes now stand in the header itself, so no descriptor follows the data.
    header.Flags &= static_cast<std::uint16_t>(~kFlagDataDescriptor);
    const std::string local = EncodeLocalHeader(header, LocalHeaderNeedsZip64(header), otherLocalExtra);
    const ZipPosition at = output.ReserveUnsplit(local.size());
    header.DiskNumberStart = at.disk;
    header.LocalHeaderOffset = at.offset;
    output.Write(local.data(), local.size());
    for (std::uint64_t left = header.CompressedSize; left > 0;) {
      const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
      if (!input.Read(piece.data(), size)) throw EBadZipFile();
      output.Write(piece.data(), size);
      left -= size;
      if (onPiece) onPiece(size);
    }
    // The end of this entry's data, below which the next entry must not start.
    previousEnd = input.Position();
    copied.Add(std::move(header));
  }
  return copied;
}
