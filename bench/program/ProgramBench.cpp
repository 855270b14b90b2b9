// Times the real program, `nolt2 START`, as a user gets it: a whole ZIP run
// at level 6 against `zip -6 -r`, a whole 7z run at level 5 (solid) against
// `7z a -t7z -mx=5 -ms=on`, each against its engine alone over the same files,
// and the ZIP run on one core against all cores. The sides of a part take
// turns in every round, so a change of machine load falls on all of them.
//
// Run: program_bench [--rounds N] [--part zip|7z|threads|all]
//                    [--program another built nolt2] [work folder]
// Nothing is left behind; the program runs in a private world (its own
// program folder, configuration and runtime folder, no display).
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Comparison.h"
#include "ProgramWorld.h"
#include "config/ArchiverSettings.h"
#include "engines/sevenzip/SevenZip.h"
#include "engines/zip/ZipWriter.h"
#include "runs/FileCollection.h"

namespace fs = std::filesystem;
using namespace bench;

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> ReadLines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void WriteLines(const fs::path& path, const std::vector<std::string>& lines) {
  std::ofstream out(path);
  for (const auto& line : lines) out << line << '\n';
}

void PrintSecondsAndPeak(double seconds) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%.6f %ld\n", seconds, usage.ru_maxrss);
}

// The engine alone, in a process of its own: packs the listed files as the
// run would and prints the seconds of the packing and the peak memory.
int PackWithEngine(const std::string& engine, const fs::path& list, const std::string& archive) {
  const auto start = Clock::now();
  if (engine == "zip") {
    TZipWriter writer;
    writer.SetZipName(archive);
    writer.FilesList = ReadLines(list);
    writer.PackLevel = 6;
    writer.StorePaths = true;
    writer.BuildArchive();
  } else {
    TSevenZip sevenZip;
    sevenZip.Files = ReadLines(list);
    sevenZip.AddOptions = AddSolid;
    sevenZip.LZMACompressStrength = 5;
    sevenZip.SZFileName = archive;
    if (sevenZip.Add() != 0) return 1;
  }
  PrintSecondsAndPeak(std::chrono::duration<double>(Clock::now() - start).count());
  return 0;
}

// The engine child's own figures: the packing alone, without the start of a process.
Cost EngineCost(const std::string& engine, const fs::path& list, const fs::path& archive, std::uint64_t& size) {
  const std::string command = "'" + fs::read_symlink("/proc/self/exe").string() + "' --engine " + engine + " '" +
                              list.string() + "' '" + archive.string() + "'";
  FILE* child = popen(command.c_str(), "r");
  Cost cost;
  if (child == nullptr || std::fscanf(child, "%lf %ld", &cost.seconds, &cost.peakKiB) != 2) {
    std::fprintf(stderr, "the engine failed\n");
    std::exit(1);
  }
  pclose(child);
  size = fs::file_size(archive);
  fs::remove(archive);
  return cost;
}

Cost PeerCost(const std::vector<std::string>& command, const fs::path& corpus, const fs::path& archive,
              std::uint64_t& size) {
  const Cost cost = RunProgram(command, corpus, InheritedEnvironment());
  size = fs::file_size(archive);
  fs::remove(archive);
  return cost;
}

std::vector<std::string> Collected(const fs::path& corpus, int archiver) {
  ArchiverSettings settings;
  settings.ArchiverType = archiver;
  settings.NoCompressMasks.clear();
  const SourceList sources{(corpus / "*" / "*.*").string()};
  const TCollectionProgress quiet{[](int, int) {}, [](std::int64_t) {}, [] {}, [](const TUnreadableFolder&) {}};
  return archiver == 0 ? CollectForZip(sources, std::nullopt, settings, quiet).FilesList
                       : CollectForSevenZip(sources, std::nullopt, settings, quiet);
}

// One engine: the peer tool, the whole run and the engine alone over the same files.
struct EngineComparison {
  std::string title;
  int archiver = 0;  // as the settings name it
  int level = 0;
  std::string engine;  // also the archive extension
  std::vector<std::string> peerCommand;  // the archive and "." follow
  std::string peerName;
  std::string runName;
};

void CompareEngine(const EngineComparison& c, const ProgramWorld& world, const fs::path& work,
                   const fs::path& corpus, int rounds) {
  const fs::path list = work / (c.engine + ".lst");
  WriteLines(list, Collected(corpus, c.archiver));
  const fs::path peer = work / ("peer." + c.engine);
  std::vector<std::string> peerCommand = c.peerCommand;
  peerCommand.insert(peerCommand.end(), {peer.string(), "."});
  std::vector<Side> sides{
      {c.peerName, [&](std::uint64_t& size) { return PeerCost(peerCommand, corpus, peer, size); }},
      {c.runName, [&](std::uint64_t& size) { return world.Start(c.archiver, c.level, size); }},
      {c.title + " engine alone",
       [&](std::uint64_t& size) { return EngineCost(c.engine, list, work / ("engine." + c.engine), size); }},
  };
  Compare(c.title, sides, rounds);
  std::vector<double> overhead;
  for (int round = 0; round < rounds; ++round) overhead.push_back(sides[1].seconds[round] / sides[2].seconds[round]);
  std::printf("  run overhead (nolt2 START / engine alone): %.3f\n", Median(overhead));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--engine") return PackWithEngine(argv[2], argv[3], argv[4]);
  const BenchOptions options = ReadBenchOptions(argc, argv, NOLT2_EXECUTABLE);
  const int rounds = options.rounds;
  const std::string& part = options.part;
  const fs::path work = fs::absolute(options.base) / ("nolt2-programbench-" + std::to_string(getpid()));
  const fs::path corpus = MakeProgramCorpusIn(work);
  ProgramWorld world(work / "world", corpus, options.program);

  const EngineComparison zip{"ZIP", 0, 6, "zip", {"zip", "-6", "-r", "-q"}, "zip -6 -r", "nolt2 START, ZIP level 6"};
  const EngineComparison sevenZip{"7z", 1, 5, "7z", {"7z", "a", "-t7z", "-mx=5", "-ms=on", "-bd"},
                                  "7z a -t7z -mx=5 -ms=on", "nolt2 START, 7z level 5 solid"};
  for (const EngineComparison* comparison : {&zip, &sevenZip}) {
    if (part == "all" || part == comparison->engine) CompareEngine(*comparison, world, work, corpus, rounds);
  }
  if (part == "all" || part == "threads") {
    std::vector<Side> sides{
        {"nolt2 START ZIP, one core", [&](std::uint64_t& size) { return world.Start(0, 6, size, true); }},
        {"nolt2 START ZIP, all cores", [&](std::uint64_t& size) { return world.Start(0, 6, size); }},
    };
    Compare("Threads", sides, rounds);
  }
  fs::remove_all(work);
  return 0;
}
