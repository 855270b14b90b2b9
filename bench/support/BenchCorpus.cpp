/*
 * Generates files from one seeded mt19937 and writes them under the root, counting files and
 * bytes. The Make functions call the generators in a fixed order, so the seed sets every byte, and
 * reordering the calls changes the corpus.
 */
#include "BenchCorpus.h"

#include <fstream>

namespace bench {

// The totals count the content size whether or not the write succeeds.
void CorpusMaker::Write(const std::string& relative, const std::string& content) {
  const std::filesystem::path path = root_ / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
  total_ += content.size();
  ++files_;
}

std::string CorpusMaker::Prose(std::size_t size) {
  static const std::vector<std::string> words = {
      "archive", "backup", "the",    "volume", "of",      "files", "schedule", "and", "server", "copy",
      "a",       "run",    "folder", "space",  "comment", "to",    "is",       "log", "entry",  "daily"};
  std::string text;
  text.reserve(size + 16);
  while (text.size() < size) {
    text += words[random_() % words.size()];
    text += random_() % 12 == 0 ? ".\n" : " ";
  }
  text.resize(size);
  return text;
}

std::string CorpusMaker::Source(std::size_t size) {
  std::string code;
  code.reserve(size + 160);
  // Each function takes three draws, and n makes every parameter name different; the final resize
  // can cut a function in the middle.
  for (int n = 0; code.size() < size; ++n) {
    code += "int Function" + std::to_string(random_() % 5000) + "(const std::string& value" + std::to_string(n) +
            ") {\n  if (value.empty()) return " + std::to_string(random_() % 100) +
            ";\n  return static_cast<int>(value.size()) * " + std::to_string(random_() % 977) + ";\n}\n\n";
  }
  code.resize(size);
  return code;
}

std::string CorpusMaker::Random(std::size_t size) {
  std::string bytes(size, '\0');
  // Each draw fills 4 bytes in the machine's byte order, and the last size % 4 bytes stay zero.
  // Size 10 gives 8 random bytes and 2 zero bytes.
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    const std::uint32_t r = random_();
    bytes.replace(i, 4, reinterpret_cast<const char*>(&r), 4);
  }
  return bytes;
}

std::string CorpusMaker::Mixed(std::size_t size) {
  std::string data;
  while (data.size() < size) data += random_() % 2 == 0 ? Prose(65536) : Random(16384);
  data.resize(size);
  return data;
}

void MakeProgramCorpus(CorpusMaker& maker) {
  for (int i = 0; i < 10; ++i) maker.Write("photos/img" + std::to_string(i) + ".jpg", maker.Random(5 << 20));
  for (int i = 0; i < 200; ++i) {
    // Pack sizes run from 60000 to 139999; i = 1 gives 64099.
    maker.Write("archives/pack" + std::to_string(i) + ".dat", maker.Random(60000 + (i * 4099) % 80000));
  }
  for (int i = 0; i < 10; ++i) maker.Write("books/book" + std::to_string(i) + ".txt", maker.Prose(4 << 20));
  maker.Write("books/journal.log", maker.Mixed(24 << 20));
  for (int i = 0; i < 600; ++i) {
    // Report sizes run from 50000 to 149999. Even i gives prose and odd i gives source, in six
    // folders of 100 reports.
    const std::size_t size = 50000 + (i * 7919) % 100000;
    maker.Write("reports/r" + std::to_string(i / 100) + "/report" + std::to_string(i) + ".txt",
                i % 2 == 0 ? maker.Prose(size) : maker.Source(size));
  }
  for (int i = 0; i < 3200; ++i) {
    // 3200 sources in 32 module folders, each 1000 to 18999 bytes.
    maker.Write("src/module" + std::to_string(i / 100) + "/file" + std::to_string(i) + ".cpp",
                maker.Source(1000 + (i * 7919) % 18000));
  }
}

void MakeSmallFilesCorpus(CorpusMaker& maker) {
  for (int i = 0; i < 100000; ++i) {
    maker.Write("folder" + std::to_string(i / 1000) + "/note" + std::to_string(i) + ".txt", maker.Prose(100));
  }
}

std::vector<std::string> FilesUnder(const std::filesystem::path& root) {
  std::vector<std::string> files;
  // Only regular files are kept, in the iterator's order, which the standard does not fix.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  }
  return files;
}

}  // namespace bench
