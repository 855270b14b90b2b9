#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "engines/zip/ZipByteBuffer.h"
#include "engines/zip/ZipDeflateJoin.h"

struct libdeflate_compressor;

// Deflates a file block by block, so that several threads can pack one file:
// each block alone, in one call of libdeflate, which at most levels packs in
// about half of zlib's time, to within half a percent of zlib's size at the
// same level or smaller (measured by the ZIP benchmark). Every block
// but the last is left open (see DeflateJoin), so the blocks of a file, joined
// in order, are one raw deflate stream. libdeflate takes no dictionary, so a
// block does not look back into the one before; over blocks of a mebibyte
// that costs under 0.1 % of the size.
class ZipBlockDeflater {
 public:
  static constexpr std::size_t kBlockSize = 1 << 20;

  ZipBlockDeflater();
  ~ZipBlockDeflater();
  ZipBlockDeflater(const ZipBlockDeflater&) = delete;
  ZipBlockDeflater& operator=(const ZipBlockDeflater&) = delete;

  // Replaces output with the deflated input at the level (1..9).
  void Deflate(int level, std::string_view input, bool last, ByteBuffer& output);

 private:
  struct FreeCompressor {
    void operator()(libdeflate_compressor* compressor) const;
  };

  std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor_;
  int level_ = 0;
  DeflateJoin join_;
};
