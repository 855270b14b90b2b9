// What makes many small files cheap: each is read into a block of its own
// size, its local header is mended in the output buffer, and the pipeline
// holds them ahead of the writer within its bounds.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engines/zip/ZipEntryPacker.h"
#include "engines/zip/ZipOutputFile.h"
#include "engines/zip/ZipPackingPipeline.h"
#include "support/TempDir.h"
#include <zlib.h>

namespace {

constexpr std::size_t kBlock = ZipPackingPipeline::kBlockSize;

std::uint32_t Crc32Of(const std::string& text) {
  return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

std::string Inflated(const std::string& deflated, std::size_t size) {
  z_stream stream{};
  EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
  std::string inflated(size + 1, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
  stream.avail_in = static_cast<uInt>(deflated.size());
  stream.next_out = reinterpret_cast<Bytef*>(inflated.data());
  stream.avail_out = static_cast<uInt>(inflated.size());
  EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
  inflated.resize(stream.total_out);
  inflateEnd(&stream);
  return inflated;
}

TEST(ZipSourceBlocks, ASmallFileTakesABlockOfItsOwnSizeAndAFileThatGrewIsReadOnInWholeBlocks) {
  testsupport::TempDir folder;
  const std::string path = folder / "note.txt";
  testsupport::WriteFile(path, std::string(100, 'a'));
  platform::InputFile source;
  const SourceFile found = OpenSourceFile(path, 6, source);
  ASSERT_EQ(found.state, SourceFile::State::Open);
  std::ofstream(path, std::ios::app) << std::string(kBlock + 50, 'b');

  ByteBuffer block;
  SourceRead read;
  // The size at the open and one byte more, which shows that it grew.
  EXPECT_FALSE(ReadSourceBlock(source, block, kBlock, found.plan, read));
  EXPECT_EQ(block.size(), 101u);
  EXPECT_LE(block.capacity(), 4096u);
  EXPECT_FALSE(ReadSourceBlock(source, block, kBlock, found.plan, read));
  EXPECT_EQ(block.size(), kBlock);
  EXPECT_TRUE(ReadSourceBlock(source, block, kBlock, found.plan, read));
  EXPECT_EQ(block.size(), 49u);
  EXPECT_EQ(read.bytesRead, 100 + kBlock + 50);
  EXPECT_TRUE(read.changed);
}

struct HeaderMending {
  const char* name;
  std::size_t writtenBefore;  // bytes written before the mended ones
  std::size_t writtenAfter;   // and after them, before they are mended
  bool onDiskBeforeClose;     // the mended bytes reached the file before the close
};

class ZipOutputHeaderTest : public testing::TestWithParam<HeaderMending> {};

// A local header, written first and mended once its data is known, wherever
// the buffer then stands.
TEST_P(ZipOutputHeaderTest, MendedBytesEndUpInTheFileAndReachItOnlyWithTheirBuffer) {
  const HeaderMending& c = GetParam();
  testsupport::TempDir folder;
  const std::string path = folder / "out.zip";
  std::string expected(c.writtenBefore, 'x');
  {
    ZipOutputFile out(path, ZipOutputFile::Creation::Truncate, {});
    out.Write(expected.data(), expected.size());
    const std::string header(30, 'h');
    out.Write(header.data(), header.size());
    const std::string data(c.writtenAfter, 'd');
    out.Write(data.data(), data.size());
    out.WriteAt(c.writtenBefore, std::string(30, 'H'));
    const bool onDisk = testsupport::ReadFile(path).find('H') != std::string::npos;
    EXPECT_EQ(onDisk, c.onDiskBeforeClose);
    out.Close();
    expected += std::string(30, 'H') + data;
  }
  EXPECT_EQ(testsupport::ReadFile(path), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZipOutputHeaderTest,
    testing::Values(HeaderMending{"InTheBuffer", 100, 70, false},
                    HeaderMending{"WrittenOutWithTheBufferItsDataFilled", 8000, 1000, true},
                    HeaderMending{"WrittenOutBeforeDataLargerThanTheBuffer", 100, 20000, true}),
    [](const testing::TestParamInfo<HeaderMending>& param) { return std::string(param.param.name); });

TEST(ZipPackingPipeline, HoldsNoMoreSmallFilesAheadThanItsBoundAndHandsThemOverWholeInOrder) {
  testsupport::TempDir folder;
  std::vector<std::string> texts;
  std::vector<std::string> paths;
  std::vector<ZipPackingPipeline::File> files;
  for (int i = 0; i < 3000; ++i) {
    texts.push_back("note " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 300), 'n'));
    paths.push_back(folder / ("n" + std::to_string(i)));
    testsupport::WriteFile(paths.back(), texts.back());
  }
  for (std::size_t i = 0; i < paths.size(); ++i) files.push_back({paths[i], i % 2 == 0 ? 6 : 0});
  ZipPackingPipeline pipeline(files, 2, {}, [] {});
  // The writer takes nothing yet: the reader opens files up to its bound and waits.
  for (int i = 0; i < 1000 && pipeline.FilesHeld() < pipeline.FilesAhead(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(pipeline.FilesHeld(), pipeline.FilesAhead());
  EXPECT_LT(pipeline.FilesAhead(), texts.size());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(pipeline.FilesHeld(), pipeline.FilesAhead());
  EXPECT_LE(pipeline.BytesHeld(), pipeline.Window());

  for (std::size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(pipeline.Next().state, SourceFile::State::Open);
    std::string packed;
    const PackedEntry entry =
        pipeline.Pack([&](const char* data, std::size_t size) { packed.append(data, size); }, [](std::size_t) {});
    ASSERT_EQ(entry.bytesRead, texts[i].size());
    EXPECT_EQ(entry.crc32, Crc32Of(texts[i]));
    EXPECT_EQ(files[i].level == 0 ? packed : Inflated(packed, texts[i].size()), texts[i]) << i;
  }
}

}  // namespace
