#include "engines/zip/ZipDeflateJoin.h"

#include "engines/zip/ZipErrors.h"

namespace {

constexpr int kRawDeflateWindowBits = -15;
constexpr std::size_t kScratchSize = 1 << 16;
// inflate's data_type after Z_BLOCK: the count of bits of the last byte taken
// that are not used yet, whether it stopped at a block boundary, and whether
// the block before it was the last.
constexpr int kUnusedBits = 7;
constexpr int kAfterLastBlock = 64;
constexpr int kAtBlockBoundary = 128;

}  // namespace

DeflateJoin::DeflateJoin() : scratch_(kScratchSize) {
  if (inflateInit2(&inflate_, kRawDeflateWindowBits) != Z_OK) throw EZCompressionError();
}

DeflateJoin::~DeflateJoin() { inflateEnd(&inflate_); }

void DeflateJoin::LeaveOpen(ByteBuffer& stream, std::size_t inflatedSize) {
  if (inflateReset(&inflate_) != Z_OK) throw EZCompressionError();
  auto* const begin = reinterpret_cast<unsigned char*>(stream.data());
  inflate_.next_in = begin;
  inflate_.avail_in = static_cast<uInt>(stream.size());
  std::size_t inflated = 0;
  std::size_t lastBlockBit = 0;
  for (;;) {
    inflate_.next_out = scratch_.data();
    inflate_.avail_out = static_cast<uInt>(scratch_.size());
    const int result = inflate(&inflate_, Z_BLOCK);
    inflated += scratch_.size() - inflate_.avail_out;
    if (result != Z_OK) throw EZCompressionError();
    if ((inflate_.data_type & kAtBlockBoundary) == 0) continue;
    if ((inflate_.data_type & kAfterLastBlock) != 0) break;
    lastBlockBit = static_cast<std::size_t>(inflate_.next_in - begin) * 8 -
                   static_cast<std::size_t>(inflate_.data_type & kUnusedBits);
  }
  if (inflate_.avail_in != 0 || inflated != inflatedSize) throw EZCompressionError();
  begin[lastBlockBit / 8] &= static_cast<unsigned char>(~(1u << (lastBlockBit % 8)));
  // The bits after the last block's end are padding: the empty stored block's
  // three header bits go there when they fit, else into a byte of their own.
  const int padding = inflate_.data_type & kUnusedBits;
  begin[stream.size() - 1] &= static_cast<unsigned char>(0xFFu >> padding);
  if (padding < 3) stream.push_back('\0');
  stream.insert(stream.end(), {'\0', '\0', '\xFF', '\xFF'});
}
