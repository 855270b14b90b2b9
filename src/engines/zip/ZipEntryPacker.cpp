#include "engines/zip/ZipEntryPacker.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>

#include "engines/zip/ZipRawDeflate.h"

namespace {

constexpr std::size_t kDeflatePiece = 65535;
constexpr std::size_t kStorePiece = 32768;

// Reads the next piece into buffer, adding it to the CRC.
std::size_t ReadPiece(platform::InputFile& source, std::vector<char>& buffer, std::uint64_t readLimit,
                      PackedEntry& packed) {
  const std::size_t count = ReadSourcePiece(source, buffer.data(), buffer.size(), readLimit, packed);
  packed.crc32 = static_cast<std::uint32_t>(crc32(packed.crc32, reinterpret_cast<const Bytef*>(buffer.data()),
                                                  static_cast<uInt>(count)));
  return count;
}

class Deflater {
 public:
  explicit Deflater(int level) : raw_(level) {}

  // Compresses input (finishing the stream when finish is set), writing the
  // output buffer whenever it is full.
  void Compress(char* input, std::size_t size, bool finish, std::vector<char>& output, PackedEntry& packed,
                const PackedOutput& write) {
    z_stream& stream = raw_.Stream();
    stream.next_in = reinterpret_cast<Bytef*>(input);
    stream.avail_in = static_cast<uInt>(size);
    for (;;) {
      const int result = raw_.Deflate(finish ? Z_FINISH : Z_NO_FLUSH);
      if (stream.avail_out == 0 || (finish && result == Z_STREAM_END)) {
        const std::size_t produced = output.size() - stream.avail_out;
        if (produced > 0) write(output.data(), produced);
        packed.bytesWritten += produced;
        stream.next_out = reinterpret_cast<Bytef*>(output.data());
        stream.avail_out = static_cast<uInt>(output.size());
      }
      if (finish ? result == Z_STREAM_END : stream.avail_in == 0) return;
    }
  }

  void SetOutput(std::vector<char>& output) {
    raw_.Stream().next_out = reinterpret_cast<Bytef*>(output.data());
    raw_.Stream().avail_out = static_cast<uInt>(output.size());
  }

 private:
  RawDeflateStream raw_;
};

}  // namespace

EntryPlan PlanEntry(int level, std::uint64_t sizeWhenOpened) {
  const bool zip64Sizes = sizeWhenOpened >= kZip64Threshold;
  return {level, zip64Sizes, zip64Sizes ? std::numeric_limits<std::uint64_t>::max() : kZip64Threshold};
}

SourceFile OpenSourceFile(const std::string& path, int level, platform::InputFile& source) {
  SourceFile found;
  TryOpening(path, level, source, found);
  return found;
}

bool TryOpening(const std::string& path, int level, platform::InputFile& source, SourceFile& found) {
  source = platform::InputFile(path);
  if (!source.IsOpen()) {
    const int error = source.Error();
    // Gone, or no longer a regular file: not there, unlike a file that is locked.
    found.state = error == ENOENT || error == ENOTDIR || error == ELOOP ? SourceFile::State::Missing
                                                                       : SourceFile::State::OpenFailed;
    return false;
  }
  found.state = SourceFile::State::Open;
  found.facts = source.Facts();
  found.plan = PlanEntry(level, found.facts.size);
  return true;
}

std::size_t ReadSourcePiece(platform::InputFile& source, char* buffer, std::size_t size, std::uint64_t readLimit,
                            SourceRead& read) {
  const std::uint64_t left = readLimit - read.bytesRead;
  std::ptrdiff_t got = 0;
  if (left == 0) {
    char probe;
    read.reachedLimit = source.Read(&probe, 1) > 0;
  } else {
    got = source.Read(buffer, static_cast<std::size_t>(std::min<std::uint64_t>(size, left)));
    if (got < 0) read.readError = source.Error();
  }
  if (got <= 0) {
    read.changed = source.ChangedSinceOpen();
    return 0;
  }
  read.bytesRead += static_cast<std::uint64_t>(got);
  return static_cast<std::size_t>(got);
}

PackedEntry PackEntryData(platform::InputFile& source, const EntryPlan& plan, const PackedOutput& write,
                          const std::function<void(std::size_t)>& onRead) {
  PackedEntry packed;
  const std::uint64_t readLimit = plan.readLimit;
  if (plan.level == 0) {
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
  Deflater deflater(plan.level);
  deflater.SetOutput(output);
  for (;;) {
    const std::size_t got = ReadPiece(source, input, readLimit, packed);
    deflater.Compress(input.data(), got, got == 0, output, packed, write);
    if (got == 0) return packed;
    onRead(got);
  }
}
