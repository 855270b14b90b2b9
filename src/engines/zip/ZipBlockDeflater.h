#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engines/zip/ZipRawDeflate.h"

// Deflates one block of a file on its own, so that several threads can pack
// one file: the data before the block (up to the 32 KiB window) primes the
// stream as its dictionary, and the block ends on a byte boundary without
// ending the stream, unless it is the last. Joined in order, the blocks of a
// file are one raw deflate stream. One stream is kept for every block.
// zlib rather than a faster whole-buffer deflater such as libdeflate: that
// can neither take a dictionary nor end a block without ending the stream.
class ZipBlockDeflater {
 public:
  // Replaces output with the deflated input.
  void Deflate(int level, std::string_view dictionary, std::string_view input, bool last, std::vector<char>& output);

 private:
  std::unique_ptr<RawDeflateStream> stream_;
};
