/*
 * Checks the ZIP writer's AES encryption from several sides: its archives must extract byte for
 * byte with 7z, bsdtar and the archive engine, and a wrong password must be refused. Further cases
 * cover per-entry salts, listing without a password, a damaged entry caught by its MAC with
 * derived or remembered keys, an update that copies encrypted entries and rewrites a changing
 * file, and archives encrypted by other tools. The fixture writes source files, configures and
 * runs TZipWriter in Pack, and finds an entry's ciphertext by parsing its local header.
 * ReadWithEngine feeds every item through TCollectingReceiver and sorts the outcomes into bytes
 * and faults by name.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <numeric>
#include <vector>

#include "RestoreTestTools.h"
#include "engines/zip/LittleEndian.h"
#include "engines/zip/ZipAesKeyMemo.h"
#include "engines/zip/ZipWriter.h"
#include "platform/InputFile.h"
#include "restore/RestoreError.h"
#include "restore/ZipArchiveEngine.h"
#include "support/RandomBytes.h"

using testing::HasSubstr;
using testsupport::ShellQuote;

namespace {

namespace fs = std::filesystem;

// Quotes, a space and a comma: the peers must get it whole.
constexpr const char* kPassword = "correct horse, \"battery\" staple";

// Lines are numbered from seed, so equal size and seed give equal text and different seeds differ.
std::string Text(std::size_t size, unsigned seed) {
  std::string text;
  for (unsigned line = seed; text.size() < size; ++line) {
    text += "line " + std::to_string(line) + " of a text that deflate shrinks well\n";
  }
  text.resize(size);
  return text;
}

// The files of a backup in small: an empty file, twins, random bytes, a
// text of several of the parallel writer's blocks, a Cyrillic name.
std::map<std::string, std::string> SourceContents() {
  // Both twins share one string so their entries hold identical bytes.
  const std::string twin = Text(5000, 7);
  return {{"empty.txt", ""},
          {"note.txt", "a short note"},
          {"twin-a.txt", twin},
          {"twin-b.txt", twin},
          {"photo.bin", testsupport::RandomBytes(300000, 3)},
          {"book.txt", Text(2600000, 1)},
          {"Книга.txt", Text(20000, 2)}};
}

// What the engine read of every item: its bytes, or why it failed.
struct TEngineRead {
  // Keyed by item Name, so two items with one name would keep only the later result.
  std::map<std::string, std::string> bytes;
  std::map<std::string, std::string> faults;
};

// Collects each item's written bytes and verdict by position; both vectors are sized up front, so
// the pointers Begin hands out stay valid throughout the read.
class TCollectingReceiver final : public IItemReceiver {
 public:
  explicit TCollectingReceiver(std::size_t count) : outputs_(count), verdicts_(count) {}
  IItemOutput* Begin(std::size_t position) override { return &outputs_[position]; }
  void End(std::size_t position, const TItemVerdict& verdict) override { verdicts_[position] = verdict; }
  void Progress(std::uint64_t) override {}
  bool Stopped() const override { return false; }

  // Relies on items being in the same order as the positions read; a failed item's partly written
  // bytes are dropped and only its fault is kept.
  TEngineRead Result(const std::vector<TArchiveItem>& items) const {
    TEngineRead read;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (verdicts_[i].Passed) {
        read.bytes[items[i].Name] = outputs_[i].bytes;
      } else {
        read.faults[items[i].Name] = verdicts_[i].Fault;
      }
    }
    return read;
  }

 private:
  struct TOutput final : IItemOutput {
    bool Write(const char* data, std::size_t size) override {
      bytes.append(data, size);
      return true;
    }
    std::string bytes;
  };
  std::vector<TOutput> outputs_;
  std::vector<TItemVerdict> verdicts_;
};

TEngineRead ReadWithEngine(const std::string& archive, const std::string& password,
                           const ZipAesKeyMemo* knownKeys = nullptr) {
  // With knownKeys null the keys come from the password alone, as the damage test's "keys derived"
  // trace names it.
  TZipArchiveEngine engine(archive, {}, password, knownKeys);
  std::vector<std::size_t> all(engine.Items().size());
  // Fills all with 0, 1, ..., n-1 so every item is read.
  std::iota(all.begin(), all.end(), 0);
  TCollectingReceiver receiver(all.size());
  engine.Read(all, false, false, receiver);
  return receiver.Result(engine.Items());
}

std::map<std::string, std::string> FilesIn(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Keyed by file name alone, which fits the flat source folder and ignores any folders an
    // extractor makes.
    if (entry.is_regular_file()) files[entry.path().filename().string()] = testsupport::ReadFile(entry.path());
  }
  return files;
}

testsupport::CommandResult SevenZip(const std::string& verb, const std::string& archive, const std::string& password,
                                    const std::string& output = {}) {
  const std::string to = output.empty() ? std::string() : " -o" + ShellQuote(output);
  // -y answers every prompt with yes and -bd drops the progress display; the quoted password
  // reaches 7z as one argument despite its spaces and quotes.
  return testsupport::RunCommand("7z " + verb + " -y -bd -p" + ShellQuote(password) + to + " " + ShellQuote(archive));
}

testsupport::CommandResult Bsdtar(const std::string& archive, const std::string& password, const std::string& output) {
  // Made first, since -C expects an existing folder.
  fs::create_directories(output);
  return testsupport::RunCommand("bsdtar -x -f " + ShellQuote(archive) + " --passphrase " + ShellQuote(password) +
                                 " -C " + ShellQuote(output));
}

class ZipEncryptionFixture : public testing::Test {
 protected:
  void SetUp() override { fs::create_directories(sources); }

  std::vector<std::string> WriteSources(const std::map<std::string, std::string>& contents) {
    std::vector<std::string> paths;
    for (const auto& [name, bytes] : contents) {
      testsupport::WriteFile(sources + name, bytes);
      paths.push_back(sources + name);
    }
    return paths;
  }
  // Packs the sources, encrypted, with the writer as the case sets it up.
  void Pack(const std::map<std::string, std::string>& contents, int level = 6) {
    writer.SetZipName(archive);
    writer.Password = kPassword;
    writer.KeyMemo = &writtenKeys;
    writer.PackLevel = level;
    writer.FilesList = WriteSources(contents);
    // BuildArchive must report one written entry per source file.
    ASSERT_EQ(writer.BuildArchive(), static_cast<int>(contents.size()));
  }
  // Where the bytes of entry index start after its salt and verifier.
  std::uint64_t EncryptedDataOffset(int index) {
    // The whole archive is read again on each call, so it reflects any change written since.
    const std::string bytes = testsupport::ReadFile(archive);
    const std::uint64_t local = writer.Entry(index).LocalHeaderOffset;
    const std::uint16_t nameLength = zipbytes::Get16(zipbytes::Bytes(bytes, local + 26));
    const std::uint16_t extraLength = zipbytes::Get16(zipbytes::Bytes(bytes, local + 28));
    // The local header's fixed part is 30 bytes, with name and extra lengths at 26 and 28; a
    // 16-byte AES-256 salt and a 2-byte verifier follow. Example: header at 0, name 10, extra 11
    // gives salt at 51 and data at 69.
    return local + 30 + nameLength + extraLength + 16 + 2;
  }

  testsupport::TempDir dir;
  std::string sources = dir / "src/";
  std::string archive = dir / "Data01.zip";
  ZipAesKeyMemo writtenKeys;
  TZipWriter writer;
};

struct RoundTripCase {
  const char* name;
  int level;
  int threads;  // 1: the caller's thread alone; more: the parallel writer
  std::vector<std::string> storedMasks;
  std::uint64_t volumeSize;  // 0: one file
};

const RoundTripCase kRoundTrips[] = {
    {"level 6, parallel", 6, 3, {}, 0},
    {"level 6, one thread", 6, 1, {}, 0},
    {"level 0", 0, 3, {}, 0},
    {"level 9", 9, 3, {}, 0},
    {"stored masks", 6, 3, {"*.bin"}, 0},
    {"volumes, parallel", 6, 3, {}, 65536},
    {"volumes, one thread, stored", 0, 1, {}, 65536},
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.name; }

class ZipEncryptionRoundTripTest : public ZipEncryptionFixture, public testing::WithParamInterface<RoundTripCase> {};

TEST_P(ZipEncryptionRoundTripTest, SevenZipBsdtarAndTheEngineGiveBackEveryByteAndRefuseAWrongPassword) {
  const RoundTripCase& c = GetParam();
  const auto contents = SourceContents();
  writer.Threads = c.threads;
  writer.NoCompressList = c.storedMasks;
  if (c.volumeSize > 0) writer.MultiZipInfo = {mmBlocks, c.volumeSize, c.volumeSize, 0};
  Pack(contents, c.level);

  // AE-2 with AES-256 in every entry, over the method the level and masks chose.
  for (int i = 0; i < writer.EntryCount(); ++i) {
    const TZipHeaderInfo& entry = writer.Entry(i);
    SCOPED_TRACE(entry.StoredName);
    EXPECT_EQ(entry.CompressionMethod, zipformat::kMethodAes);
    EXPECT_NE(entry.Flags & zipformat::kFlagEncrypted, 0);
    // AE-2 leaves the CRC at zero, relying on the MAC instead.
    EXPECT_EQ(entry.Crc32, 0u);
    const auto aes = zipformat::AesExtraOf(entry.OtherExtraFields);
    ASSERT_TRUE(aes);
    EXPECT_EQ(aes->VendorVersion, 2);
    EXPECT_EQ(aes->Strength, 3);
    // Level 0 stores every entry; otherwise only photo.bin is stored, matched by the *.bin mask.
    const bool stored = c.level == 0 || (entry.StoredName == "photo.bin" && !c.storedMasks.empty());
    EXPECT_EQ(aes->Method, stored ? zipformat::kMethodStored : zipformat::kMethodDeflated);
  }

  const auto sevenZip = SevenZip("x", archive, kPassword, dir / "7z");
  ASSERT_EQ(sevenZip.exitCode, 0) << sevenZip.output;
  EXPECT_EQ(FilesIn(dir / "7z"), contents);

  // bsdtar reads no volume sets, and Info-ZIP's join ("zip -s 0") takes an
  // encrypted entry for the old scheme and miscounts its size: 7z and the
  // engine read the sets.
  const bool single = c.volumeSize == 0;
  // Volume sets are checked by 7z and the engine only.
  if (single) {
    const auto bsdtar = Bsdtar(archive, kPassword, dir / "bsdtar");
    ASSERT_EQ(bsdtar.exitCode, 0) << bsdtar.output;
    EXPECT_EQ(FilesIn(dir / "bsdtar"), contents);
  }

  const TEngineRead read = ReadWithEngine(archive, kPassword);
  EXPECT_THAT(read.faults, testing::IsEmpty());
  EXPECT_EQ(read.bytes, contents);

  // One appended character is enough to make the password wrong.
  const std::string wrong = std::string(kPassword) + "!";
  EXPECT_NE(SevenZip("t", archive, wrong).exitCode, 0);
  if (single) EXPECT_NE(Bsdtar(archive, wrong, dir / "wrong").exitCode, 0);
  // The constructor alone must reject the password, before any item is read; another exception
  // type escapes to gtest as a failure.
  try {
    TZipArchiveEngine engine(archive, {}, wrong);
    ADD_FAILURE() << "a wrong password was taken";
  } catch (const EArchivePasswordError& error) {
    EXPECT_EQ(error.Reason, EArchivePasswordError::TReason::Wrong);
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, ZipEncryptionRoundTripTest, testing::ValuesIn(kRoundTrips),
                         [](const testing::TestParamInfo<RoundTripCase>& param) {
                           // Parameter names become test names, such as "volumes, parallel"
                           // turning into "volumesparallel".
                           return restoretest::TestNameOf(param.param.name);
                         });

TEST_F(ZipEncryptionFixture, EqualFilesEncryptDifferentlyForEachEntryHasItsOwnSalt) {
  Pack({{"a.txt", Text(4000, 5)}, {"b.txt", Text(4000, 5)}});
  const std::string bytes = testsupport::ReadFile(archive);
  // Equal sizes let the two entries' data be compared slice for slice.
  const std::uint64_t size = writer.Entry(0).CompressedSize;
  ASSERT_EQ(size, writer.Entry(1).CompressedSize);
  // Each slice starts at the salt, 18 bytes before the data, and spans the entry's compressed
  // size.
  const auto dataOf = [&](int index) { return bytes.substr(EncryptedDataOffset(index) - 18, size); };
  EXPECT_NE(dataOf(0).substr(0, 16), dataOf(1).substr(0, 16));  // the salts
  // With different salts, the ciphertext of equal plaintext must differ past the salt and verifier
  // too.
  EXPECT_NE(dataOf(0).substr(18, 64), dataOf(1).substr(18, 64));
}

TEST_F(ZipEncryptionFixture, WithoutAPasswordTheNamesAreListedAndTheDataIsRefused) {
  Pack({{"secret.txt", "not for everyone"}});
  const TZipArchiveEngine engine(archive, {}, {});
  // Names stay readable without a password, since only the data is encrypted.
  ASSERT_EQ(engine.Items().size(), 1u);
  EXPECT_EQ(engine.Items()[0].DisplayName(), "secret.txt");
  EXPECT_TRUE(engine.Items()[0].Encrypted);
  const TEngineRead read = ReadWithEngine(archive, {});
  EXPECT_EQ(read.faults.at("secret.txt"), "the entry is encrypted and no password was given");
  EXPECT_THAT(read.bytes, testing::IsEmpty());
}

// Stored data has no inflate to stumble and AE-2 no CRC: the MAC alone
// finds the change, also with the keys the writer remembered for the test
// after a run, and with a memo too full to hold them all.
class ZipEncryptionDamageTest : public ZipEncryptionFixture, public testing::WithParamInterface<int> {};

TEST_P(ZipEncryptionDamageTest, AChangedByteOfEncryptedDataFailsThatEntryAlone) {
  Pack({{"damaged.txt", Text(40000, 4)}, {"whole.txt", Text(30000, 6)}}, GetParam());
  std::string bytes = testsupport::ReadFile(archive);
  // Flips one bit 100 bytes into the first entry's encrypted data; the second entry is untouched.
  bytes[EncryptedDataOffset(0) + 100] ^= 0x20;
  testsupport::WriteFile(archive, bytes);

  const std::string salt = bytes.substr(EncryptedDataOffset(0) - 18, 16);
  const std::string otherSalt = bytes.substr(EncryptedDataOffset(1) - 18, 16);
  ASSERT_TRUE(writtenKeys.Recall(salt).has_value());
  // A memo sized for one key: after a second key is remembered it no longer holds every key and
  // cannot recall the second one.
  ZipAesKeyMemo full(1);
  full.Remember(salt, *writtenKeys.Recall(salt));
  EXPECT_TRUE(full.HoldsEveryKey());
  full.Remember(otherSalt, *writtenKeys.Recall(otherSalt));
  EXPECT_FALSE(full.HoldsEveryKey());
  EXPECT_FALSE(full.Recall(otherSalt).has_value());
  const ZipAesKeyMemo* const ways[] = {nullptr, &writtenKeys, &full};
  // Each way must fail only the damaged entry and still return the whole one intact.
  for (const ZipAesKeyMemo* knownKeys : ways) {
    SCOPED_TRACE(knownKeys == nullptr ? "keys derived" : knownKeys == &full ? "some keys remembered" : "keys remembered");
    const TEngineRead read = ReadWithEngine(archive, kPassword, knownKeys);
    EXPECT_THAT(read.faults.at("damaged.txt"), HasSubstr("authentication code does not match"));
    EXPECT_EQ(read.bytes.count("damaged.txt"), 0u);
    EXPECT_EQ(read.bytes.at("whole.txt"), Text(30000, 6));
  }
  // 7z must also detect the change.
  EXPECT_NE(SevenZip("t", archive, kPassword).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, ZipEncryptionDamageTest, testing::Values(0, 6));

TEST_F(ZipEncryptionFixture, AnEntryWrittenAgainAfterItChangedAndCopiedEntriesStayReadable) {
  const std::string changing = sources + "changing.txt";
  testsupport::WriteFile(changing, Text(3000000, 8));
  // Rewritten while its first reading is under way: the entry is written
  // again from a second reading, with a salt and MAC of its own.
  bool rewritten = false;
  // Rewrites the file once, after the first million bytes are read, so the writer sees its content
  // change mid-read.
  platform::SetReadHookForTesting([&](const std::string& path, std::uint64_t bytesRead) {
    if (path == changing && bytesRead >= 1000000 && !rewritten) {
      rewritten = true;
      testsupport::WriteFile(changing, Text(2000000, 9));
    }
    return 0;
  });
  writer.Threads = 1;
  // The first build writes first.txt; the second, with the file list swapped, updates that archive
  // with changing.txt.
  Pack({{"first.txt", Text(5000, 1)}});
  writer.FilesList = {changing};
  // An update copies the encrypted entries of the archive as they are.
  ASSERT_EQ(writer.BuildArchive(), 1);
  // The hook is cleared so later reads of the file are not affected.
  platform::SetReadHookForTesting({});
  ASSERT_TRUE(rewritten);
  writer.SetArchiveComment("comment outside the encrypted data");
  // The comment lives outside the encrypted data, so changing it must leave every entry readable.
  writer.CommitChanges();

  const TEngineRead read = ReadWithEngine(archive, kPassword);
  EXPECT_THAT(read.faults, testing::IsEmpty());
  EXPECT_EQ(read.bytes.at("first.txt"), Text(5000, 1));
  // The entry must hold the second content, since it was written again from a fresh reading.
  EXPECT_EQ(read.bytes.at("changing.txt"), Text(2000000, 9));
  const auto tested = SevenZip("t", archive, kPassword);
  EXPECT_EQ(tested.exitCode, 0) << tested.output;
  // unzip -z prints the archive comment.
  EXPECT_THAT(testsupport::RunCommand("unzip -z " + ShellQuote(archive)).output,
              HasSubstr("comment outside the encrypted data"));
}

struct PeerCase {
  const char* name;
  const char* command;  // run in the sources' folder; %a the archive, %p the password
};

const PeerCase kPeers[] = {
    {"7z AES-256", "7z a -tzip -bd -mem=AES256 -p%p %a *"},
    {"7z AES-128, stored", "7z a -tzip -bd -mx=0 -mem=AES128 -p%p %a *"},
    {"bsdtar AES-256", "bsdtar -c -f %a --format zip --options zip:encryption=aes256 --passphrase %p *"},
};

void PrintTo(const PeerCase& c, std::ostream* out) { *out << c.name; }

class ZipEncryptionPeerTest : public ZipEncryptionFixture, public testing::WithParamInterface<PeerCase> {};

TEST_P(ZipEncryptionPeerTest, TheEngineReadsWhatAPeerEncryptedAndRefusesAWrongPassword) {
  const auto contents = SourceContents();
  WriteSources(contents);
  std::string command = GetParam().command;
  // Each placeholder is replaced once, with shell-quoted values, so the password reaches the tool
  // whole.
  command.replace(command.find("%a"), 2, ShellQuote(archive));
  command.replace(command.find("%p"), 2, ShellQuote(kPassword));
  // Run inside the sources folder, * matches only the source files; the archive lies outside that
  // folder.
  const auto made = testsupport::RunCommand("cd " + ShellQuote(sources) + " && " + command);
  ASSERT_EQ(made.exitCode, 0) << made.output;

  const TEngineRead read = ReadWithEngine(archive, kPassword);
  EXPECT_THAT(read.faults, testing::IsEmpty());
  EXPECT_EQ(read.bytes, contents);
  // A wrong password must be refused when the engine opens the archive.
  EXPECT_THROW(TZipArchiveEngine(archive, {}, "not the password"), EArchivePasswordError);
}

INSTANTIATE_TEST_SUITE_P(Peers, ZipEncryptionPeerTest, testing::ValuesIn(kPeers),
                         [](const testing::TestParamInfo<PeerCase>& param) {
                           return restoretest::TestNameOf(param.param.name);
                         });

}  // namespace
