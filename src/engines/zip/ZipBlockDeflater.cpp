#include "engines/zip/ZipBlockDeflater.h"

#include "engines/zip/ZipErrors.h"

namespace {

// A sync flush ends a block with an empty stored block: five bytes at most.
constexpr std::size_t kFlushRoom = 16;

const Bytef* Bytes(std::string_view text) { return reinterpret_cast<const Bytef*>(text.data()); }

}  // namespace

void ZipBlockDeflater::Deflate(int level, std::string_view dictionary, std::string_view input, bool last,
                               std::vector<char>& output) {
  if (!stream_ || stream_->Level() != level) {
    stream_ = std::make_unique<RawDeflateStream>(level);
  } else if (deflateReset(&stream_->Stream()) != Z_OK) {
    throw EZCompressionError();
  }
  z_stream& stream = stream_->Stream();
  if (!dictionary.empty() &&
      deflateSetDictionary(&stream, Bytes(dictionary), static_cast<uInt>(dictionary.size())) != Z_OK) {
    throw EZCompressionError();
  }
  output.resize(deflateBound(&stream, static_cast<uLong>(input.size())) + kFlushRoom);
  stream.next_in = const_cast<Bytef*>(Bytes(input));
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = reinterpret_cast<Bytef*>(output.data());
  stream.avail_out = static_cast<uInt>(output.size());
  // A sync flush has delivered everything once it leaves room in the output.
  while (stream_->Deflate(last ? Z_FINISH : Z_SYNC_FLUSH) != Z_STREAM_END && (last || stream.avail_out == 0)) {
    const std::size_t used = output.size() - stream.avail_out;
    output.resize(output.size() * 2);
    stream.next_out = reinterpret_cast<Bytef*>(output.data() + used);
    stream.avail_out = static_cast<uInt>(output.size() - used);
  }
  output.resize(output.size() - stream.avail_out);
}
