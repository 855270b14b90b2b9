// Blocks deflated one by one and joined must be one raw deflate stream that
// zlib's inflate reads back whole, however the data and the cuts fall.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engines/zip/ZipBlockDeflater.h"
#include "engines/zip/ZipDeflateJoin.h"
#include "engines/zip/ZipErrors.h"

namespace {

// Data of every kind deflate meets, in stretches: noise, words, runs of one
// byte, and copies of what came before from near and far.
std::string MixedData(std::mt19937& random, std::size_t size) {
  static const char* const kWords[] = {"backup", "archive", "the", "volume", "of", "entry", "server", "daily"};
  std::string data;
  while (data.size() < size) {
    const std::size_t stretch = 1 + random() % 40000;
    switch (random() % 4) {
      case 0:
        for (std::size_t i = 0; i < stretch; ++i) data += static_cast<char>(random());
        break;
      case 1:
        while (data.size() < size && stretch > 0 && random() % 2000 != 0) {
          data += kWords[random() % std::size(kWords)];
          data += ' ';
        }
        break;
      case 2:
        data.append(stretch, static_cast<char>(random()));
        break;
      default:
        if (!data.empty()) {
          const std::size_t from = random() % data.size();
          data += data.substr(from, std::min(stretch, data.size() - from));
        }
    }
  }
  data.resize(size);
  return data;
}

// Inflates a raw deflate stream that must end exactly at its last byte.
std::string Inflate(const std::string& deflated, std::size_t expectedSize) {
  z_stream stream{};
  EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
  std::string inflated(expectedSize + 1, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
  stream.avail_in = static_cast<uInt>(deflated.size());
  stream.next_out = reinterpret_cast<Bytef*>(inflated.data());
  stream.avail_out = static_cast<uInt>(inflated.size());
  EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(stream.avail_in, 0u) << "bytes after the end of the stream";
  inflated.resize(inflated.size() - stream.avail_out);
  inflateEnd(&stream);
  return inflated;
}

TEST(ZipBlockDeflater, RandomDataCutIntoRandomBlocksJoinsIntoOneStreamThatInflatesBackWhole) {
  std::mt19937 random(20260213);
  ZipBlockDeflater deflater;
  ByteBuffer block;
  for (int round = 0; round < 80; ++round) {
    // Cuts of every scale: a few bytes, around deflate's 64 KiB stored
    // blocks, around the writer's blocks.
    const std::size_t scale = std::vector<std::size_t>{40, 70000, 1500000}[random() % 3];
    const std::string data = MixedData(random, random() % std::min<std::size_t>(scale * 2500, 3000000));
    const int level = 1 + static_cast<int>(random() % 9);
    std::string joined;
    std::size_t blocks = 0;
    for (std::size_t at = 0; at < data.size() || blocks == 0; ++blocks) {
      const std::size_t size = std::min<std::size_t>(1 + random() % scale, data.size() - at);
      const bool last = at + size == data.size();
      deflater.Deflate(level, std::string_view(data).substr(at, size), last, block);
      joined.append(block.data(), block.size());
      at += size;
    }
    const std::string inflated = Inflate(joined, data.size());
    ASSERT_EQ(inflated.size(), data.size()) << "round " << round << ", level " << level << ", " << blocks << " blocks";
    ASSERT_TRUE(inflated == data) << "round " << round << ", level " << level << ", " << blocks << " blocks";
  }
}

TEST(ZipBlockDeflater, AnEmptyLastBlockIsTheTwoByteEmptyStreamAndAnEmptyOpenBlockIsNothing) {
  ZipBlockDeflater deflater;
  ByteBuffer block;
  deflater.Deflate(6, {}, true, block);
  EXPECT_EQ(std::string(block.begin(), block.end()), std::string("\x03\x00", 2));
  EXPECT_EQ(Inflate(std::string(block.begin(), block.end()), 0), "");
  deflater.Deflate(6, {}, false, block);
  EXPECT_TRUE(block.empty());
}

TEST(ZipDeflateJoin, RefusesWhatIsNotOneWholeStreamOfTheGivenSize) {
  ZipBlockDeflater deflater;
  ByteBuffer whole;
  const std::string text(100000, 'a');
  deflater.Deflate(6, text, true, whole);
  struct Case {
    const char* what;
    ByteBuffer stream;
    std::size_t size;
  };
  ByteBuffer truncated(whole.begin(), whole.end() - 1);
  ByteBuffer trailing = whole;
  trailing.push_back('\0');
  ByteBuffer damaged = whole;
  damaged[0] = '\xFF';  // a reserved block type
  const Case cases[] = {
      {"truncated", truncated, text.size()},
      {"followed by more", trailing, text.size()},
      {"damaged", damaged, text.size()},
      {"of another size", whole, text.size() - 1},
      {"empty", {}, 0},
  };
  DeflateJoin join;
  for (const Case& c : cases) {
    ByteBuffer stream = c.stream;
    EXPECT_THROW(join.LeaveOpen(stream, c.size), EZCompressionError) << c.what;
  }
  // And after the refusals, a whole stream is still joined.
  ByteBuffer stream = whole;
  join.LeaveOpen(stream, text.size());
  ByteBuffer end;
  deflater.Deflate(6, "b", true, end);
  EXPECT_EQ(Inflate(std::string(stream.begin(), stream.end()) + std::string(end.begin(), end.end()), text.size() + 1),
            text + "b");
}

}  // namespace
