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
    if (!SeekData(entry)) return Fault(TZipDataFault::NoLocalHeader);
    return entry.CompressionMethod == kMethodStored ? ReadStored(entry, output) : ReadDeflated(entry, output);
  } catch (const EZipException& error) {
    // A volume that is missing or not a file.
    return Fault(TZipDataFault::Unreadable, error.what());
  }
}

bool TZipEntryData::SeekData(const TZipHeaderInfo& entry) {
  if (entry.DiskNumberStart > input_.LastDisk()) return false;
  if (!opened_ || input_.Disk() != entry.DiskNumberStart) {
    input_.Open(entry.DiskNumberStart);
    opened_ = true;
  }
  std::array<unsigned char, kLocalHeaderSize> fixed{};
  TZipHeaderInfo local;
  VariableLengths lengths;
  if (!input_.Seek(entry.LocalHeaderOffset) || !input_.ReadAcross(fixed.data(), fixed.size()) ||
      !DecodeLocalHeader(fixed.data(), local, lengths)) {
    return false;
  }
  // The local name and extra field may differ from the central ones; only
  // their lengths matter here.
  std::string variable(std::size_t{lengths.name} + lengths.extra, '\0');
  return input_.ReadAcross(variable.data(), variable.size());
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
