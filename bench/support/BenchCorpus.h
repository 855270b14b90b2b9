#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace bench {

// Writes generated files of the kinds a backup meets: prose, source code,
// incompressible bytes (photos, archives) and text mixed with binary dumps.
// The same seed gives the same files.
class CorpusMaker {
 public:
  explicit CorpusMaker(std::filesystem::path root, std::uint32_t seed = 2024)
      : root_(std::move(root)), random_(seed) {}

  std::uint64_t Total() const { return total_; }
  std::uint64_t Files() const { return files_; }

  void Write(const std::string& relative, const std::string& content);

  std::string Prose(std::size_t size);
  std::string Source(std::size_t size);
  std::string Random(std::size_t size);
  // Half text, half noise, as logs with binary dumps are.
  std::string Mixed(std::size_t size);

  std::uint32_t Next() { return random_(); }

 private:
  std::filesystem::path root_;
  std::mt19937 random_;
  std::uint64_t total_ = 0;
  std::uint64_t files_ = 0;
};

// About 210 MB in three size classes, a third of the bytes incompressible:
// the corpus the program's benchmarks run on.
void MakeProgramCorpus(CorpusMaker& maker);
// 100 000 files of 100 bytes of prose in 100 folders: a source tree's, a mail
// folder's or a thumbnail cache's shape, where the cost per file rules.
void MakeSmallFilesCorpus(CorpusMaker& maker);

// The regular files under root, recursively.
std::vector<std::string> FilesUnder(const std::filesystem::path& root);

}  // namespace bench
