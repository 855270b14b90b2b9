// Compares the ZIP writer at level 6 with Info-ZIP "zip -6 -r", side by side;
// at every level 1 to 9, the writer on one thread with raw zlib deflate of the
// same bytes at that level (time and deflated size); and measures the
// writer's peak memory for a 10 MB and a 1 GB file; and the writer with a
// password against the writer without one, on every core, over the program
// benchmarks' corpus (or --corpus) and over their 100 000 small files.
// Run: zip_bench [--rounds N] [--part zip|levels|memory|encryption|all]
//                [--corpus folder] [work folder];
// nothing is left behind.
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchCompare.h"
#include "BenchCorpus.h"
#include "ProgramWorld.h"
#include "engines/zip/ZipWriter.h"

namespace fs = std::filesystem;

namespace {

void MakeCorpus(bench::CorpusMaker& maker) {
  for (int i = 0; i < 20; ++i) maker.Write("text/book" + std::to_string(i) + ".txt", maker.Prose(3 << 20));
  for (int i = 0; i < 4000; ++i) {
    maker.Write("src/module" + std::to_string(i / 100) + "/file" + std::to_string(i) + ".cpp",
                maker.Source(2000 + (i * 7919) % 18000));
  }
  for (int i = 0; i < 8; ++i) maker.Write("media/photo" + std::to_string(i) + ".jpg", maker.Random(6 << 20));
  for (int i = 0; i < 2; ++i) maker.Write("large/dump" + std::to_string(i) + ".bin", maker.Mixed(25 << 20));
  for (int i = 0; i < 6000; ++i) maker.Write("small/note" + std::to_string(i) + ".txt", maker.Prose(100 + (i * 31) % 2000));
}

// A smaller corpus of the same kinds, for the table of levels.
void MakeLevelCorpus(bench::CorpusMaker& maker) {
  for (int i = 0; i < 4; ++i) maker.Write("text/book" + std::to_string(i) + ".txt", maker.Prose(2 << 20));
  for (int i = 0; i < 800; ++i) maker.Write("src/file" + std::to_string(i) + ".cpp", maker.Source(2000 + (i * 7919) % 18000));
  for (int i = 0; i < 2; ++i) maker.Write("media/photo" + std::to_string(i) + ".jpg", maker.Random(3 << 20));
  maker.Write("large/dump.bin", maker.Mixed(12 << 20));
}

// The writer at the level; the size is of the deflated data alone.
bench::Cost RunWriter(const std::vector<std::string>& files, const std::string& archive, int level, int threads) {
  TZipWriter writer;
  writer.SetZipName(archive);
  writer.FilesList = files;
  writer.PackLevel = level;
  writer.Threads = threads;
  writer.StorePaths = true;
  bench::Cost cost = bench::TimeOf([&] { writer.BuildArchive(); });
  for (int i = 0; i < writer.EntryCount(); ++i) cost.size += writer.EntryCompressedSize(i);
  fs::remove(archive);
  return cost;
}

// The writer at level 6 on every core, encrypting with a password that is
// not empty; the size is the archive's.
bench::Cost RunWriterOnEveryCore(const std::vector<std::string>& files, const std::string& archive,
                                 const std::string& password) {
  TZipWriter writer;
  writer.SetZipName(archive);
  writer.FilesList = files;
  writer.StorePaths = true;
  writer.Password = password;
  bench::Cost cost = bench::TimeOf([&] { writer.BuildArchive(); });
  cost.size = fs::file_size(archive);
  fs::remove(archive);
  return cost;
}

// Raw deflate (window bits -15, memory level 8) of every file's bytes,
// already in memory, into a discarded buffer.
bench::Cost RunRawZlib(const std::vector<std::string>& contents, int level) {
  bench::Cost cost;
  std::vector<unsigned char> out(65535);
  for (const auto& data : contents) {
    cost.seconds += bench::TimeOf([&] {
                      z_stream stream{};
                      deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
                      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
                      stream.avail_in = static_cast<uInt>(data.size());
                      int result;
                      do {
                        stream.next_out = out.data();
                        stream.avail_out = static_cast<uInt>(out.size());
                        result = deflate(&stream, Z_FINISH);
                        cost.size += out.size() - stream.avail_out;
                      } while (result == Z_OK);
                      deflateEnd(&stream);
                    }).seconds;
  }
  return cost;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void CompareWithInfoZip(const fs::path& work, int rounds) {
  const fs::path corpus = work / "corpus";
  bench::CorpusMaker maker(corpus);
  MakeCorpus(maker);
  const std::vector<std::string> files = bench::FilesUnder(corpus);
  const std::string ours = (work / "ours.zip").string();
  const std::string theirs = (work / "infozip.zip").string();
  std::vector<bench::Side> sides{
      {"zip -6 -r", [&] {
         bench::Cost cost = bench::RunCommand({"zip", "-6", "-r", "-q", theirs, "."}, corpus, bench::InheritedEnvironment());
         cost.size = fs::file_size(theirs);
         fs::remove(theirs);
         return cost;
       }},
      {"writer level 6, every core", [&] { return RunWriterOnEveryCore(files, ours, {}); }, 0.35},
  };
  bench::Compare("Corpus of " + std::to_string(files.size()) + " files, " +
                     std::to_string(maker.Total() / 1000000) + " MB",
                 sides, rounds);
  fs::remove_all(corpus);
}

// Each level keeps its meaning: its size within 1 % of zlib's at the same
// level, or smaller.
void CompareLevels(const fs::path& work, int rounds) {
  const fs::path corpus = work / "levels";
  bench::CorpusMaker maker(corpus);
  MakeLevelCorpus(maker);
  const std::vector<std::string> files = bench::FilesUnder(corpus);
  std::vector<std::string> contents;
  for (const auto& file : files) contents.push_back(ReadWhole(file));
  const std::string archive = (work / "level.zip").string();
  std::printf("\nLevels, corpus of %zu files, %.1f MB, the writer on one thread\n", files.size(),
              static_cast<double>(maker.Total()) / 1e6);
  for (int level = 1; level <= 9; ++level) {
    std::vector<bench::Side> sides{
        {"raw zlib level " + std::to_string(level), [&] { return RunRawZlib(contents, level); }},
        {"writer level " + std::to_string(level), [&] { return RunWriter(files, archive, level, 1); }},
    };
    bench::Compare("Level " + std::to_string(level), sides, rounds);
  }
  fs::remove_all(corpus);
}

// Encryption (keys for every entry, AES, the MAC) may cost the writer at
// most a tenth of its time.
void CompareEncryption(const std::string& title, const fs::path& corpus, const fs::path& work, int rounds) {
  const std::vector<std::string> files = bench::FilesUnder(corpus);
  const std::string archive = (work / "encryption.zip").string();
  std::vector<bench::Side> sides{
      {"writer level 6, every core", [&] { return RunWriterOnEveryCore(files, archive, {}); }},
      {"the same with AES-256",
       [&] { return RunWriterOnEveryCore(files, archive, "a password for the benchmark"); }, 1.10},
  };
  bench::Compare(title, sides, rounds);
}

// Peak resident memory in KiB of a fresh process that packs one file, as the
// process itself reports it (VmHWM starts anew with exec).
long PeakMemoryPacking(const std::string& file, const std::string& archive) {
  const std::string command = "'" + fs::read_symlink("/proc/self/exe").string() + "' --pack '" + file + "' '" +
                              archive + "'";
  FILE* child = popen(command.c_str(), "r");
  long peak = -1;
  if (child == nullptr || std::fscanf(child, "%ld", &peak) != 1) std::fprintf(stderr, "packing failed\n");
  if (child != nullptr) pclose(child);
  fs::remove(archive);
  return peak;
}

int PackOneFile(const std::string& file, const std::string& archive) {
  TZipWriter writer;
  writer.SetZipName(archive);
  writer.FilesList = {file};
  if (writer.BuildArchive() != 1) return 1;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) std::printf("%ld\n", std::strtol(line.c_str() + 6, nullptr, 10));
  }
  return 0;
}

void MakeSparseFile(const std::string& path, std::uint64_t size) {
  std::ofstream(path, std::ios::binary).close();
  fs::resize_file(path, size);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--pack") return PackOneFile(argv[2], argv[3]);
  const bench::Arguments arguments(argc, argv);
  const int rounds = arguments.Rounds(3);
  const fs::path base = arguments.Other(fs::temp_directory_path());
  const fs::path work = fs::absolute(base) / ("nolt2-zipbench-" + std::to_string(getpid()));
  fs::create_directories(work);
  if (arguments.Runs("zip")) CompareWithInfoZip(work, rounds);
  if (arguments.Runs("levels")) CompareLevels(work, rounds);
  if (arguments.Runs("memory")) {
    const std::string small = (work / "10mb.img").string();
    const std::string large = (work / "1gb.img").string();
    MakeSparseFile(small, 10ull << 20);
    MakeSparseFile(large, 1ull << 30);
    const long smallPeak = PeakMemoryPacking(small, (work / "small.zip").string());
    const long largePeak = PeakMemoryPacking(large, (work / "large.zip").string());
    std::printf("\npeak memory packing 10 MB: %ld KiB, 1 GB: %ld KiB, difference %ld KiB (target within 4096)\n",
                smallPeak, largePeak, largePeak - smallPeak);
  }
  if (arguments.Runs("encryption")) {
    CompareEncryption("Encryption, program corpus", bench::ProgramCorpus(arguments, work), work, rounds);
    CompareEncryption("Encryption, 100 000 small files", bench::SmallFilesCorpus(work), work, rounds);
  }
  fs::remove_all(work);
  return 0;
}
