#pragma once

#include <zlib.h>

#include <cstddef>

#include "engines/zip/ZipByteBuffer.h"

// Turns a whole raw deflate stream into a piece that more deflate data may
// follow: its last block loses the final-block bit, and an empty stored block
// brings it to a byte boundary, as a sync flush ends. Such pieces, joined in
// order and followed by one whole stream, are one raw deflate stream.
//
// Where the last block begins is found only by decoding the stream: zlib's
// inflate stops at every block boundary when asked (Z_BLOCK) and tells the bit
// it stands at. Decoding also proves the piece gives back the bytes it was
// made from, in number.
class DeflateJoin {
 public:
  DeflateJoin();
  ~DeflateJoin();
  DeflateJoin(const DeflateJoin&) = delete;
  DeflateJoin& operator=(const DeflateJoin&) = delete;

  // stream holds one whole raw deflate stream of inflatedSize bytes;
  // anything else raises EZCompressionError.
  void LeaveOpen(ByteBuffer& stream, std::size_t inflatedSize);

 private:
  z_stream inflate_{};
  std::vector<unsigned char> scratch_;  // the decoded bytes, thrown away
};
