#include "engines/zip/ZipEntryPacker.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "engines/zip/ZipErrors.h"

namespace {

constexpr std::size_t kDeflatePiece = 65535;
constexpr std::size_t kStorePiece = 32768;
constexpr int kRawDeflateWindowBits = -15;
constexpr int kMemoryLevel = 8;

// Reads the next piece into buffer; 0 at the end, at the limit or on an error.
std::size_t ReadPiece(platform::InputFile& source, std::vector<char>& buffer, std::uint64_t readLimit,
                      PackedEntry& packed) {
  const std::uint64_t left = readLimit - packed.bytesRead;
  if (left == 0) {
    char probe;
    packed.reachedLimit = source.Read(&probe, 1) > 0;
    return 0;
  }
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left));
  const std::ptrdiff_t got = source.Read(buffer.data(), wanted);
  if (got < 0) {
    packed.readError = source.Error();
    return 0;
  }
  const auto count = static_cast<std::size_t>(got);
  packed.crc32 = static_cast<std::uint32_t>(crc32(packed.crc32, reinterpret_cast<const Bytef*>(buffer.data()),
                                                  static_cast<uInt>(count)));
  packed.bytesRead += count;
  return count;
}

class Deflater {
 public:
  explicit Deflater(int level) {
    if (deflateInit2(&stream_, level, Z_DEFLATED, kRawDeflateWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw EZCompressionError();
    }
  }
  ~Deflater() { deflateEnd(&stream_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Compresses input (finishing the stream when finish is set), writing the
  // output buffer whenever it is full.
  void Compress(char* input, std::size_t size, bool finish, std::vector<char>& output, PackedEntry& packed,
                const PackedOutput& write) {
    stream_.next_in = reinterpret_cast<Bytef*>(input);
    stream_.avail_in = static_cast<uInt>(size);
    for (;;) {
      const int result = deflate(&stream_, finish ? Z_FINISH : Z_NO_FLUSH);
      if (result == Z_STREAM_ERROR) throw EZCompressionError();
      if (stream_.avail_out == 0 || (finish && result == Z_STREAM_END)) {
        const std::size_t produced = output.size() - stream_.avail_out;
        if (produced > 0) write(output.data(), produced);
        packed.bytesWritten += produced;
        stream_.next_out = reinterpret_cast<Bytef*>(output.data());
        stream_.avail_out = static_cast<uInt>(output.size());
      }
      if (finish ? result == Z_STREAM_END : stream_.avail_in == 0) return;
    }
  }

  void SetOutput(std::vector<char>& output) {
    stream_.next_out = reinterpret_cast<Bytef*>(output.data());
    stream_.avail_out = static_cast<uInt>(output.size());
  }

 private:
  z_stream stream_{};
};

}  // namespace

PackedEntry PackEntryData(platform::InputFile& source, int level, std::uint64_t readLimit,
                          const PackedOutput& write, const std::function<void(std::size_t)>& onRead) {
  PackedEntry packed;
  if (level == 0) {
    std::vector<char> buffer(kStorePiece);
    while (const std::size_t got = ReadPiece(source, buffer, readLimit, packed)) {
      write(buffer.data(), got);
      packed.bytesWritten += got;
      onRead(got);
    }
    return packed;
  }
  std::vector<char> input(kDeflatePiece);
  std::vector<char> output(kDeflatePiece);
  Deflater deflater(level);
  deflater.SetOutput(output);
  for (;;) {
    const std::size_t got = ReadPiece(source, input, readLimit, packed);
    deflater.Compress(input.data(), got, got == 0, output, packed, write);
    if (got == 0) return packed;
    onRead(got);
  }
}
