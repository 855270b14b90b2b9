/*
 * Wraps one zlib deflate stream: the constructor sets it up or throws, the destructor frees it,
 * and Deflate passes each call through.
 */
#include "engines/zip/ZipRawDeflate.h"

#include "engines/zip/ZipErrors.h"

namespace {

constexpr int kRawDeflateWindowBits = -15;
constexpr int kMemoryLevel = 8;

}  // namespace

RawDeflateStream::RawDeflateStream(int level) : level_(level) {
  if (deflateInit2(&stream_, level, Z_DEFLATED, kRawDeflateWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw EZCompressionError();
  }
}

RawDeflateStream::~RawDeflateStream() { deflateEnd(&stream_); }

int RawDeflateStream::Deflate(int flush) {
  const int result = deflate(&stream_, flush);
  // Other results, such as Z_BUF_ERROR, go back to the caller.
  if (result == Z_STREAM_ERROR) throw EZCompressionError();
  return result;
}
