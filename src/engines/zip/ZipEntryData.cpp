#include "engines/zip/ZipEntryData.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "engines/zip/ZipErrors.h"

using namespace zipformat;

namespace {

constexpr std::size_t kCompressedPiece = 256 * 1024;
constexpr std::size_t kUncompressedPiece = 256 * 1024;
constexpr int kRawDeflateWindowBits = -15;

std::uint32_t Crc32Of(std::uint32_t crc, const char* data, std::size_t size) {
  return static_cast<std::uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

TZipDataCheck Fault(TZipDataFault fault, std::string detail = {}) {
  TZipDataCheck check;
  check.Fault = fault;
  check.Detail = std::move(detail);
  return check;
}

// Hands a piece to the output unless it would go past what the directory
// announced; counts it and adds it to the CRC.
bool Deliver(const TZipHeaderInfo& entry, const char* data, std::size_t size, const TZipDataOutput& output,
             TZipDataCheck& check) {
  if (size > entry.UncompressedSize - check.Produced) {
    check.Fault = TZipDataFault::SizeMismatch;
    return false;
  }
  check.Crc32 = Crc32Of(check.Crc32, data, size);
  check.Produced += size;
  if (size > 0 && !output(data, size)) {
    check.Fault = TZipDataFault::Stopped;
    return false;
  }
  return true;
}

bool IsAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// What a local header says otherwise than its directory entry, as readers
// that compare the two do: the method, the flags that change how the data is
// read, the name, and the CRC and sizes unless a data descriptor after the
// data carries them. Empty when they agree.
std::string LocalHeaderDifference(const TZipHeaderInfo& local, const TZipHeaderInfo& central) {
  if (local.CompressionMethod != central.CompressionMethod) return "compression method";
  // The level hints of deflate, the reserved bit 15 and the descriptor bit
  // (some writers leave it out of the directory) do not change the reading;
  // the UTF-8 bit means nothing for a name in ASCII.
  auto ignored = static_cast<std::uint16_t>(kFlagDataDescriptor | 0x8000);
  if (central.CompressionMethod == kMethodDeflated) ignored |= kFlagMaximumLevel | kFlagFastLevel;
  if (IsAscii(local.StoredName) && IsAscii(central.StoredName)) ignored |= kFlagUtf8Name;
  if (((local.Flags ^ central.Flags) & ~ignored) != 0) return "flags";
  if (local.StoredName != central.StoredName) return "name";
  if ((local.Flags & kFlagDataDescriptor) != 0) return {};
  if (local.Crc32 != central.Crc32) return "CRC";
  if (local.CompressedSize != central.CompressedSize) return "compressed size";
  if (local.UncompressedSize != central.UncompressedSize) return "size";
  return {};
}

// The sizes and the CRC once every byte is out.
TZipDataCheck Verified(const TZipHeaderInfo& entry, TZipDataCheck check) {
  if (check.Produced != entry.UncompressedSize) {
    check.Fault = TZipDataFault::SizeMismatch;
  } else if (check.Crc32 != entry.Crc32) {
    check.Fault = TZipDataFault::CrcMismatch;
  }
  return check;
}

}  // namespace

std::string DescribeZipDataFault(const TZipDataCheck& check, const TZipHeaderInfo& entry) {
  const auto withDetail = [&check](std::string text) {
    return check.Detail.empty() ? text : text + " (" + check.Detail + ")";
  };
  switch (check.Fault) {
    case TZipDataFault::None:
      return {};
    case TZipDataFault::Encrypted:
      return "the entry is encrypted, which this program cannot read";
    case TZipDataFault::UnsupportedMethod:
      return "the compression method " + std::to_string(entry.CompressionMethod) + " is not supported";
    case TZipDataFault::Unreadable:
      return withDetail("the archive cannot be read");
    case TZipDataFault::NoLocalHeader:
      return "no entry is where the directory says it starts";
    case TZipDataFault::LocalHeaderDiffers:
      return "its local header differs from the central directory in its " + check.Detail;
    case TZipDataFault::CutShort:
      return "the archive ends inside the entry's data";
    case TZipDataFault::Damaged:
      return withDetail("the compressed data is damaged");
    case TZipDataFault::SizeMismatch:
      return "the data does not have the size of " + std::to_string(entry.UncompressedSize) +
             " bytes that the directory gives";
    case TZipDataFault::CrcMismatch: {
      char text[96];
      std::snprintf(text, sizeof text, "CRC error: %08x instead of %08x", static_cast<unsigned>(check.Crc32),
                    static_cast<unsigned>(entry.Crc32));
      return text;
    }
    case TZipDataFault::Stopped:
      return "stopped";
  }
  return {};
}

// zlib's raw inflate, ended with the reader.
class TZipEntryData::InflateStream {
 public:
  InflateStream() {
    if (inflateInit2(&stream_, kRawDeflateWindowBits) != Z_OK) throw EZLibError("inflate could not start");
  }
  ~InflateStream() { inflateEnd(&stream_); }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;
  // Ready for the next entry.
  z_stream& Reset() {
    if (inflateReset(&stream_) != Z_OK) throw EZLibError("inflate could not start");
    return stream_;
  }

 private:
  z_stream stream_{};
};

TZipEntryData::TZipEntryData(const std::string& archivePath, std::uint32_t lastDisk)
    : input_(archivePath, lastDisk), compressed_(kCompressedPiece), uncompressed_(kUncompressedPiece) {}

TZipEntryData::~TZipEntryData() = default;

TZipDataCheck TZipEntryData::Read(const TZipHeaderInfo& entry, const TZipDataOutput& output) {
  if ((entry.Flags & (kFlagEncrypted | kFlagStrongEncryption)) != 0) return Fault(TZipDataFault::Encrypted);
  if (entry.CompressionMethod != kMethodStored && entry.CompressionMethod != kMethodDeflated) {
    return Fault(TZipDataFault::UnsupportedMethod);
  }
  try {
    if (TZipDataCheck sought = SeekData(entry); sought.Fault != TZipDataFault::None) return sought;
    return entry.CompressionMethod == kMethodStored ? ReadStored(entry, output) : ReadDeflated(entry, output);
  } catch (const EZipException& error) {
    // A volume that is missing or not a file.
    return Fault(TZipDataFault::Unreadable, error.what());
  }
}

TZipDataCheck TZipEntryData::SeekData(const TZipHeaderInfo& entry) {
  if (entry.DiskNumberStart > input_.LastDisk()) return Fault(TZipDataFault::NoLocalHeader);
  if (!opened_ || input_.Disk() != entry.DiskNumberStart) {
    input_.Open(entry.DiskNumberStart);
    opened_ = true;
  }
  std::array<unsigned char, kLocalHeaderSize> fixed{};
  TZipHeaderInfo local;
  VariableLengths lengths;
  if (!input_.Seek(entry.LocalHeaderOffset) || !input_.ReadAcross(fixed.data(), fixed.size()) ||
      !DecodeLocalHeader(fixed.data(), local, lengths)) {
    return Fault(TZipDataFault::NoLocalHeader);
  }
  local.StoredName.resize(lengths.name);
  std::string extra(lengths.extra, '\0');
  if (!input_.ReadAcross(local.StoredName.data(), local.StoredName.size()) ||
      !input_.ReadAcross(extra.data(), extra.size())) {
    return Fault(TZipDataFault::CutShort);
  }
  ApplyExtraField(extra, local);
  if (std::string difference = LocalHeaderDifference(local, entry); !difference.empty()) {
    return Fault(TZipDataFault::LocalHeaderDiffers, std::move(difference));
  }
  return {};
}

std::size_t TZipEntryData::ReadCompressed(std::uint64_t left) {
  const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(left, compressed_.size()));
  return input_.ReadAcross(compressed_.data(), size) ? size : 0;
}

TZipDataCheck TZipEntryData::ReadStored(const TZipHeaderInfo& entry, const TZipDataOutput& output) {
  TZipDataCheck check;
  for (std::uint64_t left = entry.CompressedSize; left > 0;) {
    const std::size_t size = ReadCompressed(left);
    if (size == 0) return Fault(TZipDataFault::CutShort);
    if (!Deliver(entry, compressed_.data(), size, output, check)) return check;
    left -= size;
  }
  return Verified(entry, check);
}

TZipDataCheck TZipEntryData::ReadDeflated(const TZipHeaderInfo& entry, const TZipDataOutput& output) {
  TZipDataCheck check;
  if (!inflater_) inflater_ = std::make_unique<InflateStream>();
  z_stream& stream = inflater_->Reset();
  std::uint64_t left = entry.CompressedSize;
  for (;;) {
    if (stream.avail_in == 0 && left > 0) {
      const std::size_t size = ReadCompressed(left);
      if (size == 0) return Fault(TZipDataFault::CutShort);
      left -= size;
      stream.next_in = reinterpret_cast<Bytef*>(compressed_.data());
      stream.avail_in = static_cast<uInt>(size);
    }
    stream.next_out = reinterpret_cast<Bytef*>(uncompressed_.data());
    stream.avail_out = static_cast<uInt>(uncompressed_.size());
    const int result = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = uncompressed_.size() - stream.avail_out;
    if (!Deliver(entry, uncompressed_.data(), produced, output, check)) return check;
    if (result == Z_STREAM_END) return Verified(entry, check);
    if (result == Z_BUF_ERROR && stream.avail_in == 0 && left == 0) {
      check.Fault = TZipDataFault::Damaged;
      check.Detail = "it ends before its last block";
      return check;
    }
    if (result != Z_OK && result != Z_BUF_ERROR) {
      check.Fault = TZipDataFault::Damaged;
      if (stream.msg != nullptr) check.Detail = stream.msg;
      return check;
    }
  }
}
