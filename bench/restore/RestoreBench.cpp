// Times testing and restoring as a user runs them, on the program benchmark's
// corpus, side by side with the peer tools in the same run:
//   the test after a run / the run itself: `nolt2 START` with the test less
//     the same run without it, over the run without it (ZIP level 6, 7z
//     level 5 solid, as the program benchmark packs);
//   `nolt2 EXTRACT` / `unzip -q` and / `7z x` over the same archive;
//   `nolt2 TEST` / `unzip -tq` and / `7z t`.
//
// Run: restore_bench [--rounds N] [--part after-run|extract|test|all]
//                    [--program another built nolt2] [work folder]
// RESTORE_BENCH_ENGINE=zip or 7z runs the parts for that engine alone.
// Nothing is left behind; the program runs in a private world.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Comparison.h"
#include "ProgramWorld.h"

namespace fs = std::filesystem;
using namespace bench;

namespace {

struct Engine {
  const char* name;
  int archiver;
  int level;
  const char* extension;
  std::vector<std::string> peerExtract;  // the archive and the destination follow as the tool wants them
  std::vector<std::string> peerTest;
};

const Engine kZip{"ZIP", 0, 6, "zip", {"unzip", "-q", "-o"}, {"unzip", "-tq"}};
const Engine kSevenZip{"7z", 1, 5, "7z", {"7z", "x", "-y", "-bd"}, {"7z", "t", "-bd"}};

// The run with its test against the run alone; what the test adds, over the run.
void CompareTestAfterRun(const ProgramWorld& world, const Engine& engine, int rounds) {
  std::vector<Side> sides{
      {std::string("nolt2 START, ") + engine.name + ", no test",
       [&](std::uint64_t& size) { return world.Start(engine.archiver, engine.level, size); }},
      {std::string("nolt2 START, ") + engine.name + ", tested",
       [&](std::uint64_t& size) { return world.Start(engine.archiver, engine.level, size, false, true); }},
  };
  Compare(std::string("Test after the run, ") + engine.name, sides, rounds);
  std::vector<double> added;
  for (int round = 0; round < rounds; ++round) {
    added.push_back((sides[1].seconds[round] - sides[0].seconds[round]) / sides[0].seconds[round]);
  }
  std::printf("  ratio test after the run / the run itself, %s: %.3f (median of the rounds)\n", engine.name,
              Median(added));
}

fs::path MakeArchive(const ProgramWorld& world, const Engine& engine, const fs::path& work) {
  std::uint64_t size = 0;
  world.Start(engine.archiver, engine.level, size, false, false, true);
  const fs::path archive = work / (std::string("bench.") + engine.extension);
  fs::rename(world.FirstArchive(engine.archiver), archive);
  world.EmptyArchiveFolder();
  return archive;
}

// A fresh destination for every round, with what the last round wrote on
// the disk, so that no side pays for another's writing; not timed.
fs::path Fresh(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  sync();
  return folder;
}

void CompareExtract(const ProgramWorld& world, const Engine& engine, const fs::path& archive, const fs::path& work,
                    int rounds) {
  const fs::path out = work / "out";
  std::vector<std::string> peer = engine.peerExtract;
  if (engine.archiver == 0) {
    peer.insert(peer.end(), {archive.string(), "-d", out.string()});
  } else {
    peer.insert(peer.end(), {"-o" + out.string(), archive.string()});
  }
  std::vector<Side> sides{
      {peer[0] + " " + peer[1],
       [&](std::uint64_t& size) {
         size = fs::file_size(archive);
         return RunProgram(peer, Fresh(out), InheritedEnvironment());
       }},
      {std::string("nolt2 EXTRACT ") + engine.name,
       [&](std::uint64_t& size) {
         size = fs::file_size(archive);
         Fresh(out);
         return world.Run({"EXTRACT", archive.string(), out.string()});
       }},
  };
  Compare(std::string("Extract, ") + engine.name, sides, rounds);
  fs::remove_all(out);
}

void CompareTest(const ProgramWorld& world, const Engine& engine, const fs::path& archive, const fs::path& work,
                 int rounds) {
  std::vector<std::string> peer = engine.peerTest;
  peer.push_back(archive.string());
  std::vector<Side> sides{
      {peer[0] + " " + peer[1],
       [&](std::uint64_t& size) {
         size = fs::file_size(archive);
         return RunProgram(peer, work, InheritedEnvironment());
       }},
      {std::string("nolt2 TEST ") + engine.name,
       [&](std::uint64_t& size) {
         size = fs::file_size(archive);
         return world.Run({"TEST", archive.string()});
       }},
  };
  Compare(std::string("Test, ") + engine.name, sides, rounds);
}

}  // namespace

int main(int argc, char** argv) {
  const BenchOptions options = ReadBenchOptions(argc, argv, NOLT2_EXECUTABLE);
  const fs::path work = fs::absolute(options.base) / ("nolt2-restorebench-" + std::to_string(getpid()));
  const fs::path corpus = MakeProgramCorpusIn(work);
  const ProgramWorld world(work / "world", corpus, options.program);
  const std::string& part = options.part;
  const char* only = std::getenv("RESTORE_BENCH_ENGINE");
  for (const Engine* engine : {&kZip, &kSevenZip}) {
    if (only != nullptr && std::string(only) != engine->extension) continue;
    if (part == "all" || part == "after-run") CompareTestAfterRun(world, *engine, options.rounds);
    if (part != "all" && part != "extract" && part != "test") continue;
    const fs::path archive = MakeArchive(world, *engine, work);
    if (part == "all" || part == "extract") CompareExtract(world, *engine, archive, work, options.rounds);
    if (part == "all" || part == "test") CompareTest(world, *engine, archive, work, options.rounds);
  }
  fs::remove_all(work);
  return 0;
}
