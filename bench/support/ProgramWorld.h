#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Running the built program, and peer tools, from a benchmark.
namespace bench {

struct Cost {
  double seconds = 0;
  long peakKiB = 0;
};

// Runs a program in folder with the environment, its output thrown away,
// optionally bound to one core; the wall time and the child's peak memory.
// A program that fails ends the benchmark.
Cost RunProgram(const std::vector<std::string>& command, const std::filesystem::path& folder,
                const std::map<std::string, std::string>& environment, bool oneCore = false);
std::map<std::string, std::string> InheritedEnvironment();
void WriteText(const std::filesystem::path& path, const std::string& text);
int CoreCount();

// What the program's benchmarks are told:
// [--rounds N] [--part NAME] [--program another built nolt2] [work folder].
struct BenchOptions {
  int rounds = 5;
  std::string part = "all";
  std::filesystem::path program;
  std::filesystem::path base = std::filesystem::temp_directory_path();
};
BenchOptions ReadBenchOptions(int argc, char** argv, const std::filesystem::path& builtProgram);
// Makes the program benchmarks' corpus in work/corpus and says what it holds.
std::filesystem::path MakeProgramCorpusIn(const std::filesystem::path& work);

// The program in a world of its own: program folder with the settings and
// the source list, configuration, runtime folder, no display, and a shutdown
// command that does nothing. Its copies meet no other copy of the program.
class ProgramWorld {
 public:
  ProgramWorld(const std::filesystem::path& folder, const std::filesystem::path& corpus,
               const std::filesystem::path& program);

  std::filesystem::path ArchiveFolder() const { return folder_ / "archives"; }
  // The archive a run with the engine (0 ZIP, 1 7z) makes first.
  std::filesystem::path FirstArchive(int archiver) const {
    return ArchiveFolder() / (archiver == 0 ? "Data01.zip" : "Data01.7z");
  }

  // One `nolt2 START` with the engine at the level, the archive tested after
  // the run or not; its cost. keep leaves the archive for the next step,
  // else it is removed.
  Cost Start(int archiver, int level, std::uint64_t& archiveSize, bool oneCore = false, bool testAfterRun = false,
             bool keep = false) const;
  // The program with other arguments, in the same world.
  Cost Run(const std::vector<std::string>& arguments) const;
  // Removes what the runs left in the archive folder.
  void EmptyArchiveFolder() const;

 private:
  std::map<std::string, std::string> Environment() const;

  std::filesystem::path folder_;
  std::filesystem::path executable_;
};

}  // namespace bench
