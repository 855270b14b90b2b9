/*
 * Deflates one block of a file with libdeflate and, unless it is the file's last, hands the result
 * to DeflateJoin so that blocks compressed apart join into one raw deflate stream; the compressor
 * is kept between calls and rebuilt only when the level changes.
 */
#include "engines/zip/ZipBlockDeflater.h"

#include <libdeflate.h>

#include <iterator>

#include "engines/zip/ZipErrors.h"

void ZipBlockDeflater::FreeCompressor::operator()(libdeflate_compressor* compressor) const {
  libdeflate_free_compressor(compressor);
}

ZipBlockDeflater::ZipBlockDeflater() = default;
ZipBlockDeflater::~ZipBlockDeflater() = default;

namespace {

// A last block of no data, with fixed codes: two bytes, where libdeflate
// would write an empty stored block of five.
constexpr char kEmptyLastBlock[] = {'\x03', '\x00'};

}  // namespace

void ZipBlockDeflater::Deflate(int level, std::string_view input, bool last, ByteBuffer& output) {
  if (input.empty()) {
    // When last is false the range is empty and so is output, as an empty block that is not last
    // adds nothing to the stream.
    output.assign(last ? std::begin(kEmptyLastBlock) : std::end(kEmptyLastBlock), std::end(kEmptyLastBlock));
    return;
  }
  if (!compressor_ || level_ != level) {
    compressor_.reset(libdeflate_alloc_compressor(level));
    if (!compressor_) throw EZCompressionError();
    level_ = level;
  }
  output.resize(libdeflate_deflate_compress_bound(compressor_.get(), input.size()));
  const std::size_t size =
      libdeflate_deflate_compress(compressor_.get(), input.data(), input.size(), output.data(), output.size());
  if (size == 0) throw EZCompressionError();
  output.resize(size);
  if (!last) join_.LeaveOpen(output, input.size());
}
