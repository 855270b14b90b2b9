// Time of TSevenZip::Add at level 5 against the 7z command-line tool with the
// same library, method, level, solid mode and thread count, on one generated
// set of files, side by side.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BenchCompare.h"
#include "engines/sevenzip/SevenZip.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 3;
// With i % 40 == 0 choosing the large files, 6 of the 240 files (i = 0, 40, ..., 200) are large.
constexpr std::size_t kFileCount = 240;

// Words for text-like files: compressible, but not trivially.
std::string TextBlock(std::mt19937& random, std::size_t size) {
  static const char* const kWords[] = {"archive", "backup",  "schedule", "volume", "folder", "remote",
                                       "server",  "comment", "log",      "level",  "solid",  "data",
                                       "file",    "window",  "tray",     "period", "size",   "time"};
  std::string text;
  text.reserve(size + 16);
  // The last word, separator and number can overshoot size, so the reserve leaves slack and the
  // resize cuts the text to exactly size bytes.
  while (text.size() < size) {
    text += kWords[random() % std::size(kWords)];
    text += random() % 12 == 0 ? "\n" : " ";
    if (random() % 7 == 0) text += std::to_string(random() % 100000);
  }
  text.resize(size);
  return text;
}

std::string RandomBlock(std::mt19937& random, std::size_t size) {
  std::string bytes(size, '\0');
  // Masking with 0xFF keeps the low byte of each 32-bit draw.
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Records of a database-like file: repeated layout, changing values.
std::string RecordBlock(std::mt19937& random, std::size_t size) {
  std::string bytes;
  bytes.reserve(size + 64);
  while (bytes.size() < size) {
    char record[64];
    // Each record is an 8-digit number, a date from 2000-01-01 to 2025-12-28 and an amount up to
    // 99999.99 padded to 10 characters, 31 characters in all. The 16 zero bytes that follow make
    // each record 47 bytes.
    std::snprintf(record, sizeof record, "%08u|%04u-%02u-%02u|%10.2f|", static_cast<unsigned>(random() % 100000000),
                  2000 + static_cast<unsigned>(random() % 26), 1 + static_cast<unsigned>(random() % 12),
                  1 + static_cast<unsigned>(random() % 28), (random() % 10000000) / 100.0);
    bytes += record;
    bytes.append(16, '\0');
  }
  bytes.resize(size);
  return bytes;
}

// About 32 MB in files of a few bytes to a few MB; returns the relative names.
std::vector<std::string> GenerateFiles(const fs::path& root) {
  // The fixed seed makes every run generate the same files.
  std::mt19937 random(2026);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < kFileCount; ++i) {
    // Large files are 1 500 000 to 2 999 999 bytes; the others are 100 to 160 099 bytes.
    const std::size_t size = i % 40 == 0 ? 1'500'000 + random() % 1'500'000 : 100 + random() % 160'000;
    std::string content;
    // i % 3 picks the kind: text, records (named .dat) or random then text. For size 1001, the
    // mixed kind gets 500 random bytes and 501 bytes of text.
    switch (i % 3) {
      case 0:
        content = TextBlock(random, size);
        break;
      case 1:
        content = RecordBlock(random, size);
        break;
      default:
        content = RandomBlock(random, size / 2) + TextBlock(random, size - size / 2);
        break;
    }
    // i % 6 spreads the files over six folders, set0 to set5.
    const std::string name = "set" + std::to_string(i % 6) + "/file" + std::to_string(i) + (i % 3 == 1 ? ".dat" : ".txt");
    fs::create_directories((root / name).parent_path());
    std::ofstream(root / name, std::ios::binary) << content;
    names.push_back(name);
  }
  return names;
}

bench::Cost RunBinding(const fs::path& root, const std::vector<std::string>& names, const fs::path& archive) {
  TSevenZip engine;
  // The binding gets absolute paths, while the tool reads the relative names from the list file
  // and resolves them in root.
  for (const std::string& name : names) engine.Files.push_back((root / name).string());
  engine.AddOptions = AddSolid;
  engine.LZMACompressStrength = 5;
  engine.SZFileName = archive.string();
  int result = 0;
  // Only Add is timed; its result is checked afterwards, and a failure ends the benchmark.
  bench::Cost cost = bench::TimeOf([&] { result = engine.Add(); });
  if (result != 0) {
    std::fprintf(stderr, "Add failed: %d\n", result);
    std::exit(1);
  }
  // The size feeds the size ratio printed by Compare. Removing the archive makes each round create
  // a new one, because 7z a adds to an existing archive.
  cost.size = fs::file_size(archive);
  fs::remove(archive);
  return cost;
}

bench::Cost RunTool(const fs::path& root, const fs::path& listFile, const fs::path& archive, unsigned threads) {
  // -mx=5, -ms=on and -mmt mirror the binding's level 5, solid mode and thread count. The command
  // runs in root, and a non-zero exit ends the benchmark.
  bench::Cost cost = bench::RunCommand({"7z", "a", "-t7z", "-mx=5", "-ms=on", "-mmt=" + std::to_string(threads),
                                        archive.string(), "@" + listFile.string()},
                                       root, bench::InheritedEnvironment());
  cost.size = fs::file_size(archive);
  fs::remove(archive);
  return cost;
}

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "nolt2-bench-7z-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in place, which needs the writable buffer of the string.
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path work = pattern;
  const fs::path root = work / "data";
  const std::vector<std::string> names = GenerateFiles(root);
  const fs::path listFile = work / "list.txt";
  {
    // The inner block closes the stream, so the list is complete on disk before 7z reads it.
    std::ofstream list(listFile);
    for (const std::string& name : names) list << name << '\n';
  }
  std::uintmax_t totalBytes = 0;
  // totalBytes is used only for the line printed below.
  for (const std::string& name : names) totalBytes += fs::file_size(root / name);

  // The binding leaves the thread count to the library, whose default is the
  // number of processors; the tool is told the same number.
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::printf("files: %zu, %.1f MB; threads on both sides: %u\n", names.size(), totalBytes / 1048576.0, threads);
  // The tool comes first, so it is the base the binding is divided by; the binding's target is
  // 1.05 times the tool's time.
  std::vector<bench::Side> sides{
      {"7z a -t7z -mx=5 -ms=on", [&] { return RunTool(root, listFile, work / "tool.7z", threads); }},
      {"TSevenZip::Add level 5 solid", [&] { return RunBinding(root, names, work / "binding.7z"); }, 1.05},
  };
  bench::Compare("7z archive", sides, kRounds);
  fs::remove_all(work);
  return 0;
}
