#pragma once

#include <zlib.h>

// A raw deflate stream as ZIP entries hold it: no zlib header or trailer
// (window bits -15), memory level 8, the default strategy.
class RawDeflateStream {
 public:
  explicit RawDeflateStream(int level);
  ~RawDeflateStream();
  RawDeflateStream(const RawDeflateStream&) = delete;
  RawDeflateStream& operator=(const RawDeflateStream&) = delete;

  int Level() const { return level_; }
  z_stream& Stream() { return stream_; }
  // deflate(); a stream error raises EZCompressionError.
  int Deflate(int flush);

 private:
  z_stream stream_{};
  int level_;
};
