// Compares the ZIP writer at level 6 with Info-ZIP "zip -6 -r" and with raw
// zlib deflate of the same bytes, and measures the writer's peak memory for a
// 10 MB and a 1 GB file. Run: zip_bench [work folder]; nothing is left behind.
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchCorpus.h"
#include "engines/zip/ZipWriter.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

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

double TimeOurWriter(const std::vector<std::string>& files, const std::string& archive) {
  TZipWriter writer;
  writer.SetZipName(archive);
  writer.FilesList = files;
  writer.PackLevel = 6;
  writer.StorePaths = true;
  const auto start = Clock::now();
  writer.BuildArchive();
  return SecondsSince(start);
}

double TimeInfoZip(const fs::path& root, const std::string& archive) {
  const std::string command = "cd '" + root.string() + "' && zip -6 -r -q '" + archive + "' .";
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "zip failed\n");
  return SecondsSince(start);
}

// Raw deflate (level 6, window bits -15, memory level 8) of every file's bytes,
// already in memory, into a discarded buffer.
double TimeRawZlib(const std::vector<std::string>& files) {
  double seconds = 0;
  std::vector<unsigned char> out(65535);
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto start = Clock::now();
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    int result;
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      result = deflate(&stream, Z_FINISH);
    } while (result == Z_OK);
    deflateEnd(&stream);
    seconds += SecondsSince(start);
  }
  return seconds;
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
  const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const fs::path work = base / ("nolt2-zipbench-" + std::to_string(getpid()));
  const fs::path corpus = work / "corpus";
  fs::create_directories(corpus);

  bench::CorpusMaker maker(corpus);
  MakeCorpus(maker);
  const std::vector<std::string> files = bench::FilesUnder(corpus);
  std::printf("corpus: %zu files, %.1f MB\n", files.size(), static_cast<double>(maker.Total()) / 1e6);

  const std::string ours = (work / "ours.zip").string();
  const std::string theirs = (work / "infozip.zip").string();
  const double infoZip = TimeInfoZip(corpus, theirs);
  const double writer = TimeOurWriter(files, ours);
  const double zlib = TimeRawZlib(files);
  std::printf("writer level 6: %.2f s, %.1f MB\n", writer, static_cast<double>(fs::file_size(ours)) / 1e6);
  std::printf("zip -6 -r:      %.2f s, %.1f MB\n", infoZip, static_cast<double>(fs::file_size(theirs)) / 1e6);
  std::printf("raw zlib:       %.2f s\n", zlib);
  std::printf("ratio writer / zip -6 -r: %.3f (target <= 1.0)\n", writer / infoZip);
  std::printf("ratio writer / raw zlib:  %.3f (target <= 1.10)\n", writer / zlib);
  fs::remove(ours);
  fs::remove(theirs);

  const std::string small = (work / "10mb.img").string();
  const std::string large = (work / "1gb.img").string();
  MakeSparseFile(small, 10ull << 20);
  MakeSparseFile(large, 1ull << 30);
  const long smallPeak = PeakMemoryPacking(small, (work / "small.zip").string());
  const long largePeak = PeakMemoryPacking(large, (work / "large.zip").string());
  std::printf("peak memory packing 10 MB: %ld KiB, 1 GB: %ld KiB, difference %ld KiB (target within 4096)\n",
              smallPeak, largePeak, largePeak - smallPeak);
  fs::remove_all(work);
  return 0;
}
