// The writer on several threads against the writer on one: the same archive,
// read by every tool, and the same events in the same order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "ZipTestTools.h"
#include "ZipWriterFixture.h"
#include "engines/zip/ZipPackingPipeline.h"
#include "platform/FileFacts.h"
#include "support/ChangingFile.h"
#include "support/FilesRead.h"
#include "support/RandomBytes.h"
#include <zlib.h>

using testing::HasSubstr;

namespace {

// Files are cut into pieces of this size for packing, and sizes below are set around its multiples
// so files end inside a block, on an edge, or across several.
constexpr std::size_t kBlock = ZipPackingPipeline::kBlockSize;
constexpr int kManyThreads = 4;

// Text with enough variety that deflate reaches back across block ends.
std::string VariedText(std::size_t size, unsigned seed) {
  static const char* const kWords[] = {"archive", "volume", "backup", "folder", "server", "entry", "block", "window"};
  // A fixed seed gives the same text every time, so two builds and the reference comparisons read
  // identical input.
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < size) {
    text += kWords[random() % std::size(kWords)];
    // A newline after about one word in nine and a number after about one in five keep the text
    // repetitive enough to compress without a short period.
    text += random() % 9 == 0 ? "\n" : " ";
    if (random() % 5 == 0) text += std::to_string(random() % 10000);
  }
  text.resize(size);
  return text;
}

// Appends to the file once in every reading of it, after its first read.
testsupport::ChangeDuringReading GrowsOnEveryReading(const std::string& path, const std::string& more) {
  // The std::ofstream temporary closes at the end of the statement, so each append is on disk
  // before reading continues.
  return {path, 1, [more](const std::string& grown) { std::ofstream(grown, std::ios::app) << more; }};
}

class ZipParallelWriterTest : public ZipWriterFixture {
 protected:
  // Builds into the archive of the name with the threads, from a fresh copy
  // of the list and fresh events that grant open retries.
  int BuildWith(int threads, const std::vector<std::string>& files, const std::string& name, int retries = 0) {
    // The record is reset before each build so that sequence holds only this build's events and
    // two builds can be compared entry for entry.
    events = {};
    events.retriesToGrant = retries;
    events.Attach(writer);
    writer.Threads = threads;
    writer.FilesList = files;
    writer.SetZipName(output / name);
    return writer.BuildArchive();
  }
};

class ZipParallelToolTest;

// volumes marks a case that writes a split set, which has to be joined before the tools can read
// it.
struct ToolCase {
  const char* name;
  // Makes the files and sets the writer up; returns the list to pack.
  std::function<std::vector<std::string>(ZipParallelToolTest&)> arrange;
  bool volumes = false;
};

void PrintTo(const ToolCase& c, std::ostream* out) { *out << c.name; }

class ZipParallelToolTest : public ZipParallelWriterTest, public testing::WithParamInterface<ToolCase> {
 public:
  // Make and Writer expose the fixture's protected Source and writer to the ToolCase lambdas,
  // which receive the test by reference.
  std::string Make(const std::string& name, const std::string& content) { return Source(name, content); }
  TZipWriter& Writer() { return writer; }
};

const ToolCase kToolCases[] = {
    {"EmptyFiles",
     [](ZipParallelToolTest& test) {
       return std::vector<std::string>{test.Make("empty.txt", ""), test.Make("a.txt", "a"), test.Make("empty2", "")};
     }},
    {"OneFileOverSeveralBlocks",
     [](ZipParallelToolTest& test) {
       // 3 * kBlock + 12345 spans four blocks with a partial last one, while kBlock and 2 * kBlock
       // end exactly on a block edge.
       return std::vector<std::string>{test.Make("large.txt", VariedText(3 * kBlock + 12345, 1)),
                                       test.Make("one-block.txt", VariedText(kBlock, 2)),
                                       test.Make("two-blocks.txt", VariedText(2 * kBlock, 3))};
     }},
    {"ManyTinyFiles",
     [](ZipParallelToolTest& test) {
       std::vector<std::string> files;
       // Files of 0 to 49 bytes, all far below one block.
       for (unsigned i = 0; i < 300; ++i) files.push_back(test.Make("t" + std::to_string(i), VariedText(i % 50, i)));
       return files;
     }},
    {"IncompressibleData",
     [](ZipParallelToolTest& test) {
       return std::vector<std::string>{test.Make("random.bin", testsupport::RandomBytes(2 * kBlock + 777, 5))};
     }},
    {"StoredByTheNoCompressMasks",
     [](ZipParallelToolTest& test) {
       // photo.jpg and text.jpg match *.jpg and so are stored despite level 9, while text.txt
       // holds the same text as text.jpg and is deflated.
       test.Writer().PackLevel = 9;
       test.Writer().NoCompressList = {"*.jpg"};
       return std::vector<std::string>{test.Make("photo.jpg", testsupport::RandomBytes(2 * kBlock + 99, 6)),
                                       test.Make("text.jpg", VariedText(kBlock + 5, 7)),
                                       test.Make("text.txt", VariedText(kBlock + 5, 7))};
     }},
    {"LevelZeroStoresEverything",
     [](ZipParallelToolTest& test) {
       test.Writer().PackLevel = 0;
       return std::vector<std::string>{test.Make("text.txt", VariedText(2 * kBlock + 1, 8))};
     }},
    {"VolumeSet",
     [](ZipParallelToolTest& test) {
       test.Writer().MultiZipInfo.MultiMode = mmBlocks;
       // With a volume size of 200000, the 700000 random bytes alone fill several volumes, which
       // is why Data01.z02 must exist.
       test.Writer().MultiZipInfo.BlockSize = 200000;
       return std::vector<std::string>{test.Make("text.txt", VariedText(kBlock + kBlock / 2, 9)),
                                       test.Make("random.bin", testsupport::RandomBytes(700000, 10)),
                                       test.Make("small.txt", "small")};
     },
     true},
};

TEST_P(ZipParallelToolTest, EveryToolReadsTheArchiveAndItHoldsWhatOneThreadWrites) {
  const ToolCase& c = GetParam();
  const std::vector<std::string> files = c.arrange(*this);
  // The one-thread build is the reference: its sequence is saved before the next build resets
  // events, then compared with the several-thread build.
  ASSERT_EQ(BuildWith(1, files, "one.zip"), static_cast<int>(files.size()));
  const std::vector<std::string> oneThread = events.sequence;
  ASSERT_EQ(BuildWith(kManyThreads, files, "Data01.zip"), static_cast<int>(files.size()));
  EXPECT_EQ(events.sequence, oneThread);

  std::string zip = archive;
  std::string single = output / "one.zip";
  if (c.volumes) {
    EXPECT_TRUE(std::filesystem::exists(output / "Data01.z02"));
    // The tools read a set once it is joined.
    for (const auto& [set, joined] : {std::pair{archive, output / "joined.zip"}, std::pair{single, output / "joined-one.zip"}}) {
      const auto join = testsupport::RunCommand("zip -s 0 " + testsupport::ShellQuote(set) + " --out " +
                                                testsupport::ShellQuote(joined));
      ASSERT_EQ(join.exitCode, 0) << join.output;
    }
    // From here on both checks read the joined copies, including the byte-for-byte comparison at
    // the end.
    zip = output / "joined.zip";
    single = output / "joined-one.zip";
  }
  const auto unzip = ziptest::Run("unzip -t", zip);
  EXPECT_EQ(unzip.exitCode, 0) << unzip.output;
  EXPECT_THAT(unzip.output, HasSubstr("No errors detected"));
  const auto zipinfo = ziptest::Run("zipinfo", zip);
  EXPECT_EQ(zipinfo.exitCode, 0) << zipinfo.output;
  EXPECT_THAT(zipinfo.output, HasSubstr(std::to_string(files.size()) + " file")) << zipinfo.output;
  const auto sevenZip = ziptest::Run("7z t", zip);
  EXPECT_EQ(sevenZip.exitCode, 0) << sevenZip.output;
  const std::vector<std::string> entries = PythonEntries(zip);
  ASSERT_EQ(entries.size(), files.size());
  for (const auto& entry : entries) EXPECT_THAT(entry, testing::EndsWith(" same")) << entry;
  // The blocks are cut and packed alike on one thread and on several.
  EXPECT_TRUE(testsupport::ReadFile(zip) == testsupport::ReadFile(single));
}

INSTANTIATE_TEST_SUITE_P(Cases, ZipParallelToolTest, testing::ValuesIn(kToolCases),
                         [](const auto& param) { return std::string(param.param.name); });

class ZipThreadsTest : public ZipParallelWriterTest, public testing::WithParamInterface<int> {};

// Each ZipThreadsTest runs once on one thread and once on kManyThreads.
INSTANTIATE_TEST_SUITE_P(Threads, ZipThreadsTest, testing::Values(1, kManyThreads),
                         [](const auto& param) { return std::to_string(param.param) + "Threads"; });

TEST_P(ZipThreadsTest, ProgressRisesToOneHundredAndIsHalfWayAfterTheFirstOfTwoEqualFiles) {
  writer.Threads = GetParam();
  writer.FilesList = {Source("a", VariedText(2 * kBlock + 500000, 1)), Source("b", VariedText(2 * kBlock + 500000, 2))};
  std::vector<int> percentAtEnd;
  // OnEndZip fires as each file ends; the two files are equal in size, so the last percent must be
  // 50 after the first and 100 after the second.
  writer.OnEndZip = [&](const std::string&, std::uint64_t, std::uint64_t, std::uint64_t) {
    percentAtEnd.push_back(events.percents.back());
  };
  writer.BuildArchive();
  ASSERT_GT(events.percents.size(), 4u);
  EXPECT_TRUE(std::is_sorted(events.percents.begin(), events.percents.end()));
  EXPECT_EQ(events.percents.back(), 100);
  EXPECT_THAT(percentAtEnd, testing::ElementsAre(50, 100));
}

TEST_P(ZipThreadsTest, AFileThatChangesOrFailsWhileItIsReadIsReadAgainOrKeptAsFarAsItWasReadWithAMessage) {
  writer.Threads = GetParam();
  const std::string settling = Source("settling.log", VariedText(200000, 3));
  const std::string growing = Source("growing.log", VariedText(200000, 1));
  const std::string failing = Source("failing.bin", VariedText(3 * kBlock, 2));
  const std::string after = Source("after.txt", "after");
  bool settled = false;
  auto grows = GrowsOnEveryReading(growing, std::string(1000, 'x'));
  // settling.log grows once, on the first call with bytes already read, so only its first reading
  // sees a change; failing.bin gets EIO once a whole block has been read.
  platform::SetReadHookForTesting([&](const std::string& path, std::uint64_t bytesRead) {
    grows(path, bytesRead);
    if (path == settling && bytesRead > 0 && !settled) {
      settled = true;
      std::ofstream(settling, std::ios::app) << std::string(500, 's');
    }
    return path == failing && bytesRead >= kBlock ? EIO : 0;
  });
  writer.FilesList = {settling, growing, failing, after};
  EXPECT_EQ(writer.BuildArchive(), 4);
  // Changed during its first reading only: the second is whole, and nothing to report.
  EXPECT_EQ(writer.EntryUncompressedSize(0), 200500u);
  EXPECT_TRUE(testsupport::RunCommand("unzip -p " + testsupport::ShellQuote(archive) + " settling.log").output ==
              testsupport::ReadFile(settling));
  // Changed during both: the second reading is kept, and reported.
  EXPECT_EQ(writer.EntryUncompressedSize(1), 202000u);
  ASSERT_EQ(events.messages.size(), 2u);
  EXPECT_THAT(events.messages[0], HasSubstr("changed while it was read, also when it was read again"));
  EXPECT_THAT(events.messages[1], HasSubstr("could not be read to its end (Input/output error)"));
  // What was read before the failure, whole and checked.
  const std::uint64_t held = writer.EntryUncompressedSize(2);
  // The failure comes after at least kBlock bytes have been read, so what is kept lies between one
  // block and the file's three.
  EXPECT_GE(held, kBlock);
  EXPECT_LT(held, 3 * kBlock);
  EXPECT_THAT(events.messages[1], HasSubstr("holds only its first " + std::to_string(held) + " bytes"));
  const auto extracted = testsupport::RunCommand("unzip -p " + testsupport::ShellQuote(archive) + " failing.bin");
  EXPECT_EQ(extracted.exitCode, 0);
  EXPECT_TRUE(extracted.output == testsupport::ReadFile(failing).substr(0, held));
  EXPECT_THAT(events.sequence, testing::Contains("end " + after));
  const auto unzip = ziptest::Run("unzip -t", archive);
  EXPECT_EQ(unzip.exitCode, 0) << unzip.output;
}

TEST_P(ZipThreadsTest, StopDuringALargeFileKeepsItWholeAndLeavesTheRestOut) {
  writer.Threads = GetParam();
  writer.FilesList = {Source("a.txt", VariedText(1000, 1)), Source("large.txt", VariedText(4 * kBlock, 2)),
                      Source("c.txt", VariedText(1000, 3)), Source("d.txt", VariedText(kBlock * 2, 4))};
  bool stopPressed = false;
  // The stop latches once the second file, large.txt, has started; OnStartZip then skips every
  // later file, while large.txt, already begun, is still packed whole.
  writer.ProcessMessages = [&] { stopPressed = stopPressed || events.started.size() == 2; };
  writer.OnStartZip = [&](const std::string& name, TZipHeaderInfo&, bool& skip) {
    skip = stopPressed;
    if (!skip) events.started.push_back(name);
  };
  EXPECT_EQ(writer.BuildArchive(), 2);
  EXPECT_EQ(events.completedWith, 2);
  EXPECT_THAT(events.skipped, testing::ElementsAre(testing::Pair(srSkippedInStartZip, sources / "c.txt"),
                                                   testing::Pair(srSkippedInStartZip, sources / "d.txt")));
  const auto entries = PythonEntries();
  ASSERT_EQ(entries.size(), 2u);
  // Method 8 is deflate, and 4194304 bytes is 4 * kBlock, the whole large file.
  EXPECT_THAT(entries[1], HasSubstr("large.txt 8 0x0000 4194304 "));
  EXPECT_THAT(entries[1], HasSubstr(" same"));
  EXPECT_EQ(events.percents.back(), 100);
}

TEST_P(ZipThreadsTest, StopRequestedInsideALargeFileLeavesItOutAtOnce) {
  writer.Threads = GetParam();
  const std::string large = Source("large.txt", VariedText(8 * kBlock, 2));
  writer.FilesList = {Source("a.txt", VariedText(1000, 1)), large, Source("c.txt", VariedText(1000, 3))};
  int piecesOfLarge = 0;
  bool stopped = false;
  // Pressed once the large file's second piece was read.
  writer.StopRequested = [&] {
    // Only calls made while large.txt is the second started file are counted; the second such call
    // latches stopped.
    if (events.started.size() == 2) stopped = stopped || ++piecesOfLarge >= 2;
    return stopped;
  };
  writer.OnStartZip = [&](const std::string& name, TZipHeaderInfo&, bool& skip) {
    skip = stopped;
    if (!skip) events.started.push_back(name);
  };
  // Only a.txt is packed; large.txt, although it was started, is reported as skipped together with
  // c.txt.
  EXPECT_EQ(writer.BuildArchive(), 1);
  EXPECT_EQ(piecesOfLarge, 2);
  EXPECT_THAT(events.skipped, testing::ElementsAre(testing::Pair(srSkippedInStartZip, large),
                                                   testing::Pair(srSkippedInStartZip, sources / "c.txt")));
  const auto entries = PythonEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_THAT(entries[0], HasSubstr("a.txt"));
  // Nothing of the large file stays behind the directory.
  EXPECT_LT(platform::GetFileFacts(archive)->size, 2000u);
  const auto unzip = ziptest::Run("unzip -t", archive);
  EXPECT_EQ(unzip.exitCode, 0) << unzip.output;
}

TEST_F(ZipParallelWriterTest, EventsComeInTheOrderOfTheWriterOnOneThread) {
  const std::string flaky = Source("flaky.txt", "opens on the third attempt");
  const std::string locked = Source("locked.txt", "never opens");
  const std::string growing = Source("growing.log", VariedText(300000, 1));
  const std::string failing = Source("failing.bin", VariedText(2 * kBlock, 2));
  const std::vector<std::string> files = {
      Source("first.txt", VariedText(5000, 3)), sources / "missing.txt", flaky, Source("large.txt", VariedText(3 * kBlock, 4)),
      locked, Source("excluded.tmp", "x"), growing, sources / "first.txt", Source("empty.txt", ""), failing,
      Source("last.txt", "last")};
  writer.ExcludeList = {"*.tmp"};
  int flakyAttempts = 0;
  // locked fails every open; flaky fails while its attempt count is below 3, that is on attempts 1
  // and 2.
  platform::SetOpenFailureForTesting([&](const std::string& path) {
    return path == locked || (path == flaky && ++flakyAttempts < 3);
  });
  std::optional<testsupport::ChangeDuringReading> grows;
  // grows is optional so that it can be rebuilt before each build; every read passes through it
  // first.
  platform::SetReadHookForTesting([&](const std::string& path, std::uint64_t bytesRead) {
    (*grows)(path, bytesRead);
    return path == failing && bytesRead >= kBlock ? EIO : 0;
  });

  std::vector<std::vector<std::string>> sequences;
  for (const int threads : {1, kManyThreads}) {
    // Each round resets the flaky count, rebuilds the grower and rewrites growing.log to its
    // original text, so both builds start from identical files and hooks.
    flakyAttempts = 0;
    grows = GrowsOnEveryReading(growing, "more");
    testsupport::WriteFile(growing, VariedText(300000, 1));
    // Eleven listed files give 7 packed: missing.txt does not exist, locked.txt never opens,
    // excluded.tmp matches *.tmp, and first.txt is listed a second time.
    EXPECT_EQ(BuildWith(threads, files, "Data" + std::to_string(threads) + ".zip", 5), 7);
    sequences.push_back(events.sequence);
  }
  EXPECT_EQ(sequences[0], sequences[1]);
  // The flaky file took two retries, the locked one the other three.
  EXPECT_EQ(std::count(sequences[1].begin(), sequences[1].end(), "skip 2 " + flaky), 2);
  // locked gets one record per attempt: its first try plus the three retries that flaky left, 1 +
  // 3 = 4.
  EXPECT_EQ(std::count(sequences[1].begin(), sequences[1].end(), "skip 2 " + locked), 4);
  EXPECT_THAT(sequences[1], testing::Contains("message " + growing));
  EXPECT_THAT(sequences[1], testing::Contains("message " + failing));
  EXPECT_THAT(sequences[1], testing::Contains("missing " + sources / "missing.txt"));
  EXPECT_THAT(sequences[1], testing::Contains("skip 1 " + sources / "first.txt"));
}

// The files after the list, packed ahead while they were gathered (a fetch
// feeds them one by one): the archive and the events are those of a build on
// one thread that reads them itself, whatever the feed held of the list.
struct AheadCase {
  const char* name;
  // Fed, in this order: indexes into the files after the list; -1 is a file
  // the list does not hold.
  std::vector<int> fed;
};

void PrintTo(const AheadCase& c, std::ostream* out) { *out << c.name; }

class ZipPackedAheadTest : public ZipParallelWriterTest, public testing::WithParamInterface<AheadCase> {};

const AheadCase kAheadCases[] = {
    {"EveryFileFed", {0, 1, 2, 3, 4}},
    {"AFileFedThatTheListDoesNotHold", {0, -1, 1, 2, 3, 4}},
    {"AListedFileNeverFed", {0, 2, 3, 4}},
    {"NothingFed", {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ZipPackedAheadTest, testing::ValuesIn(kAheadCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_P(ZipPackedAheadTest, GivesTheArchiveAndEventsOfABuildThatReadsTheFilesItself) {
  const std::vector<std::string> local{Source("local.txt", VariedText(3000, 20))};
  const std::vector<std::string> after{
      Source("a0.txt", VariedText(5000, 21)), Source("a1.txt", VariedText(2 * kBlock + 500, 22)),
      Source("a2.tmp", "left out by its mask"), Source("a3.bin", testsupport::RandomBytes(900, 23)),
      Source("a4.txt", "gone before the build")};
  const std::string unlisted = Source("unlisted.txt", "fed, never listed");
  writer.ExcludeList = {"*.tmp"};
  writer.FilesAfterList = after;
  testsupport::FilesRead read;

  writer.Threads = kManyThreads;
  writer.StartPackingAhead();
  std::set<std::string> fed;
  // fed names every file handed over, the unlisted one included, so the wait below can check that
  // each of them has been read.
  for (const int index : GetParam().fed) fed.insert(index < 0 ? unlisted : after[static_cast<std::size_t>(index)]);
  for (const int index : GetParam().fed) writer.PackAhead(index < 0 ? unlisted : after[static_cast<std::size_t>(index)]);
  // Read while the list is still being gathered, before any build.
  for (int i = 0; i < 1000 && !read.All(fed); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Up to 1000 waits of 10 ms, about ten seconds, for every fed file to be read.
  ASSERT_TRUE(read.All(fed));
  // a4.txt disappears after it may have been read ahead, and the build must still report it
  // missing, just as a build reading for itself would.
  std::filesystem::remove(after[4]);
  // local.txt plus a0, a1 and a3 give 4, since a2.tmp is excluded and a4.txt is gone.
  ASSERT_EQ(BuildWith(kManyThreads, local, "Data01.zip"), 4);
  const std::vector<std::string> ahead = events.sequence;

  // The reference build runs on one thread and reads the files itself; the packed-ahead build must
  // match its events and its archive bytes.
  ASSERT_EQ(BuildWith(1, local, "one.zip"), 4);
  EXPECT_EQ(ahead, events.sequence);
  EXPECT_THAT(events.sequence, testing::Contains("missing " + after[4]));
  EXPECT_TRUE(testsupport::ReadFile(archive) == testsupport::ReadFile(output / "one.zip"));
}

TEST(ZipPackingPipeline, ReadsNoFurtherAheadThanItsWindowAndJoinsTheBlocksIntoOneStream) {
  testsupport::TempDir sources;
  const std::string large = sources / "large.txt";
  const std::string text = VariedText(40 * kBlock + 1000, 1);
  testsupport::WriteFile(large, text);
  ZipPackingPipeline pipeline({{large, 6}}, 2, {}, [] {});
  // Once the file is open the reader runs; while Pack has taken nothing, it must stop when
  // BytesHeld reaches Window.
  ASSERT_EQ(pipeline.Next().state, SourceFile::State::Open);
  // The writer takes nothing yet: the reader fills the window and waits.
  for (int i = 0; i < 1000 && pipeline.BytesHeld() < pipeline.Window(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(pipeline.BytesHeld(), pipeline.Window());
  // The pause shows that the reader stays at the window rather than merely passing through it.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(pipeline.BytesHeld(), pipeline.Window());

  std::string deflated;
  // Each deflated piece goes to the first callback, and the result must agree with the bytes read,
  // the bytes emitted and zlib's CRC-32 of the whole text.
  const PackedEntry packed = pipeline.Pack([&](const char* data, std::size_t size) { deflated.append(data, size); },
                                           [](std::size_t) {});
  EXPECT_EQ(packed.bytesRead, text.size());
  EXPECT_EQ(packed.bytesWritten, deflated.size());
  EXPECT_EQ(packed.crc32, crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
  // One raw deflate stream that gives the file back.
  z_stream stream{};
  // With -15 window bits inflate expects raw deflate with no zlib header; Z_STREAM_END with no
  // input left means the joined blocks form exactly one stream.
  ASSERT_EQ(inflateInit2(&stream, -15), Z_OK);
  // One spare byte of room makes extra output show up as a size mismatch instead of a full buffer.
  std::string inflated(text.size() + 1, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(deflated.data());
  stream.avail_in = static_cast<uInt>(deflated.size());
  stream.next_out = reinterpret_cast<Bytef*>(inflated.data());
  stream.avail_out = static_cast<uInt>(inflated.size());
  EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(stream.avail_in, 0u);
  inflated.resize(inflated.size() - stream.avail_out);
  inflateEnd(&stream);
  EXPECT_TRUE(inflated == text);
}

}  // namespace
