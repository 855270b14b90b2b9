#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BenchCompare.h"

// The built program as the benchmarks run it.
namespace bench {

int CoreCount();
// The program benchmarks' corpus: the folder named by --corpus, else one made
// in work/corpus; says what it holds.
std::filesystem::path ProgramCorpus(const Arguments& arguments, const std::filesystem::path& work);
// The small-files corpus (MakeSmallFilesCorpus), made in work/small-files; says what it holds.
std::filesystem::path SmallFilesCorpus(const std::filesystem::path& work);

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

  // One `nolt2 START` with the engine at the level and the further setting
  // lines; its cost and the size of the archive it made. keep leaves the
  // archive for the next step, else it is removed.
  Cost Start(int archiver, int level, const std::vector<std::string>& settings = {}, bool oneCore = false,
             bool keep = false) const;
  // One `nolt2 START` told to terminate after the delay: the seconds it took
  // to end.
  double Terminate(int archiver, int level, double delaySeconds) const;
  // The program with other arguments, in the same world.
  Cost Run(const std::vector<std::string>& arguments) const;
  // Removes what the runs left in the archive folder.
  void EmptyArchiveFolder() const;

 private:
  void Configure(int archiver, int level, const std::vector<std::string>& settings) const;
  std::map<std::string, std::string> Environment() const;

  std::filesystem::path folder_;
  std::filesystem::path executable_;
};

}  // namespace bench
