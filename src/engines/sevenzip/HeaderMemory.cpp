/*
 * Estimates the memory that decoding a 7z archive's compressed header would take.
 * CompressedHeaderMemory reads the fixed start header and follows its offset to the next header,
 * which THeaderCursor walks. An optional pack info is skipped. UnpackInfoMemory then adds the
 * dictionary each LZMA or LZMA2 coder asks for to every unpack size listed. An unexpected id, a
 * count over kMostItems or a read past the bytes gives no estimate.
 */
#include "engines/sevenzip/HeaderMemory.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

using namespace lib7z;

namespace {

constexpr std::size_t kStartHeaderSize = 32;
constexpr std::size_t kMostHeaderBytesRead = 4096;
constexpr char kSignature[] = "7z\xBC\xAF\x27\x1C";
// Property ids of the 7z header.
constexpr std::uint64_t kEnd = 0x00;
constexpr std::uint64_t kPackInfo = 0x06;
constexpr std::uint64_t kUnpackInfo = 0x07;
constexpr std::uint64_t kSize = 0x09;
constexpr std::uint64_t kFolder = 0x0B;
constexpr std::uint64_t kCodersUnpackSize = 0x0C;
constexpr std::uint64_t kEncodedHeader = 0x17;
// More of these than a real compressed header has means a forged one.
constexpr std::uint64_t kMostItems = 64;
constexpr std::array<unsigned char, 3> kLzmaId = {0x03, 0x01, 0x01};
constexpr unsigned char kLzma2Id = 0x21;

// Reads the numbers and bytes of a header, each read checked against its end.
class THeaderCursor {
 public:
  explicit THeaderCursor(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

  std::optional<unsigned char> Byte() {
    if (position_ >= bytes_.size()) return std::nullopt;
    return bytes_[position_++];
  }
  // 7-Zip's numbers: the first byte's leading ones count the bytes that follow.
  std::optional<std::uint64_t> Number() {
    const auto first = Byte();
    if (!first) return std::nullopt;
    std::uint64_t value = 0;
    unsigned mask = 0x80;
    for (int i = 0; i < 8; ++i, mask >>= 1) {
      // Example: first byte 0x05 has no leading one and gives 5; bytes 0x81 0x23 give 0x23 plus
      // (0x81 & 0x3F) << 8, so 0x123. A first byte 0xFF reads eight more bytes.
      if ((*first & mask) == 0) return value | static_cast<std::uint64_t>(*first & (mask - 1)) << (8 * i);
      const auto next = Byte();
      if (!next) return std::nullopt;
      value |= static_cast<std::uint64_t>(*next) << (8 * i);
    }
    return value;
  }
  // A count no real compressed header exceeds.
  std::optional<std::uint64_t> Count() {
    const auto count = Number();
    return count && *count <= kMostItems ? count : std::nullopt;
  }
  std::optional<std::vector<unsigned char>> Bytes(std::uint64_t size) {
    // Compared with the bytes left so that a huge size cannot overflow position_ + size.
    if (size > bytes_.size() - position_) return std::nullopt;
    std::vector<unsigned char> taken(bytes_.begin() + static_cast<std::ptrdiff_t>(position_),
                                     bytes_.begin() + static_cast<std::ptrdiff_t>(position_ + size));
    position_ += size;
    return taken;
  }

 private:
  std::vector<unsigned char> bytes_;
  std::size_t position_ = 0;
};

std::uint64_t SaturatingSum(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

std::uint64_t Little64(const unsigned char* p) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

// The dictionary an LZMA or LZMA2 coder allocates, from its properties.
std::uint64_t DictionaryOf(const std::vector<unsigned char>& id, const std::vector<unsigned char>& properties) {
  if (std::equal(id.begin(), id.end(), kLzmaId.begin(), kLzmaId.end()) && properties.size() == 5) {
    // For LZMA the dictionary size is bytes 1 to 4 of the properties, least significant first.
    return properties[1] | properties[2] << 8 | properties[3] << 16 | static_cast<std::uint64_t>(properties[4]) << 24;
  }
  if (id.size() == 1 && id[0] == kLzma2Id && properties.size() == 1 && properties[0] <= 40) {
    // For LZMA2 a byte p gives 2 or 3 (by p's low bit) shifted by p/2 + 11: p = 18 gives 2 << 20
    // and p = 19 gives 3 << 20. The cap of 40 limits the result to 2 << 31.
    return std::uint64_t{2 | (properties[0] & 1u)} << (properties[0] / 2 + 11);
  }
  return 0;
}

// Skips the pack info up to its end; false when it is not understood.
bool SkipPackInfo(THeaderCursor& header) {
  const auto position = header.Number();
  const auto streams = header.Count();
  if (!position || !streams) return false;
  // Each property before kEnd must be the size list, one number per stream; a failed read yields
  // no id, which is neither kEnd nor kSize, so it ends in false.
  for (auto id = header.Number(); id != kEnd; id = header.Number()) {
    if (id != kSize) return false;  // digests and the like are not needed before the unpack info
    for (std::uint64_t i = 0; i < *streams; ++i) {
      if (!header.Number()) return false;
    }
  }
  return true;
}

// The memory the folders of the unpack info ask for.
std::optional<std::uint64_t> UnpackInfoMemory(THeaderCursor& header) {
  // The unpack info must open with the folder list and a zero byte after its count; a failed Count
  // or Byte also gives no estimate.
  const auto folders = header.Number() == kFolder ? header.Count() : std::nullopt;
  if (!folders || header.Byte() != 0) return std::nullopt;  // folders kept elsewhere are not understood
  std::uint64_t memory = 0;
  std::vector<std::uint64_t> outputs;
  for (std::uint64_t folder = 0; folder < *folders; ++folder) {
    const auto coders = header.Count();
    if (!coders) return std::nullopt;
    std::uint64_t inputs = 0;
    outputs.push_back(0);
    for (std::uint64_t coder = 0; coder < *coders; ++coder) {
      const auto flags = header.Byte();
      // The flag byte's low four bits give the coder id's length. 0x10 adds explicit input and
      // output counts (otherwise one of each), and 0x20 adds a properties block.
      const auto id = flags ? header.Bytes(*flags & 0x0F) : std::nullopt;
      if (!id) return std::nullopt;
      std::optional<std::uint64_t> in = 1, out = 1;
      if ((*flags & 0x10) != 0) {
        in = header.Count();
        out = header.Count();
      }
      if (!in || !out) return std::nullopt;
      inputs += *in;
      outputs.back() += *out;
      if ((*flags & 0x20) != 0) {
        const auto size = header.Count();
        const auto properties = size ? header.Bytes(*size) : std::nullopt;
        if (!properties) return std::nullopt;
        memory = SaturatingSum(memory, DictionaryOf(*id, *properties));
      }
    }
    if (outputs.back() == 0) return std::nullopt;
    // A folder with n outputs has n − 1 bind pairs of two numbers each. The inputs left unbound
    // are its packed streams, whose indices are listed only when there is more than one.
    const std::uint64_t bindPairs = outputs.back() - 1;
    for (std::uint64_t pair = 0; pair < bindPairs * 2; ++pair) {
      if (!header.Number()) return std::nullopt;
    }
    if (inputs < bindPairs) return std::nullopt;
    const std::uint64_t packed = inputs - bindPairs;
    for (std::uint64_t stream = 0; packed > 1 && stream < packed; ++stream) {
      if (!header.Number()) return std::nullopt;
    }
  }
  // Every output of every folder then has one unpack size. All are added to the dictionaries,
  // saturating at UINT64_MAX instead of wrapping.
  if (header.Number() != kCodersUnpackSize) return std::nullopt;
  for (const std::uint64_t count : outputs) {
    for (std::uint64_t output = 0; output < count; ++output) {
      const auto size = header.Number();
      if (!size) return std::nullopt;
      memory = SaturatingSum(memory, *size);
    }
  }
  return memory;
}

bool ReadAt(IInStream& stream, std::uint64_t offset, std::vector<unsigned char>& bytes) {
  if (offset > static_cast<std::uint64_t>(INT64_MAX) ||
      stream.Seek(static_cast<std::int64_t>(offset), 0, nullptr) != S_OK) {
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::uint32_t processed = 0;
    // Read may return fewer bytes than asked, so it is repeated; zero bytes read means the stream
    // ended early.
    if (stream.Read(bytes.data() + done, static_cast<std::uint32_t>(bytes.size() - done), &processed) != S_OK ||
        processed == 0) {
      return false;
    }
    done += processed;
  }
  return true;
}

}  // namespace

std::optional<std::uint64_t> CompressedHeaderMemory(IInStream& stream) {
  std::vector<unsigned char> start(kStartHeaderSize);
  const bool read = ReadAt(stream, 0, start) && std::memcmp(start.data(), kSignature, 6) == 0;
  // The stream is sought back to 0 whether or not the read worked, so each later return leaves it
  // there.
  stream.Seek(0, 0, nullptr);
  if (!read) return std::nullopt;
  const std::uint64_t nextOffset = Little64(start.data() + 12);
  const std::uint64_t nextSize = Little64(start.data() + 20);
  // The next header's offset counts from the end of the start header; this check keeps 32 +
  // nextOffset from overflowing, and an empty next header has nothing to measure.
  if (nextOffset > UINT64_MAX - kStartHeaderSize || nextSize == 0) return std::nullopt;
  // At most kMostHeaderBytesRead bytes are read; fields lying past them make a cursor read fail
  // and give no estimate.
  std::vector<unsigned char> next(static_cast<std::size_t>(std::min<std::uint64_t>(nextSize, kMostHeaderBytesRead)));
  const bool nextRead = ReadAt(stream, kStartHeaderSize + nextOffset, next);
  stream.Seek(0, 0, nullptr);
  if (!nextRead) return std::nullopt;
  THeaderCursor header(std::move(next));
  // Only an encoded (compressed) header is measured; a plain header gives no estimate.
  if (header.Number() != kEncodedHeader) return std::nullopt;
  auto id = header.Number();
  if (id == kPackInfo) {
    if (!SkipPackInfo(header)) return std::nullopt;
    id = header.Number();
  }
  if (id != kUnpackInfo) return std::nullopt;
  return UnpackInfoMemory(header);
}
