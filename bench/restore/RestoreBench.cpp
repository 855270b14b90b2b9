// Times testing and restoring as a user runs them, on the program benchmark's
// corpus, side by side with the peer tools in the same run:
//   the test after a run / the run itself: `nolt2 START` with the test less
//     the same run without it, over the run without it (ZIP level 6, 7z
//     level 5 solid, as the program benchmark packs);
//   `nolt2 EXTRACT` / `unzip -q` and / `7z x` over the same archive;
//   `nolt2 TEST` / `unzip -tq` and / `7z t`;
//   `nolt2 LIST` / `unzip -l` and / `7z l` of an archive of one entry and of
//     8 000 (at one entry the program's start is all there is to time).
//
// Run: restore_bench [--rounds N] [--part after-run|extract|test|list|all]
//                    [--engine zip|7z] [--program another built nolt2]
//                    [--corpus a folder to pack instead of the generated one]
//                    [work folder]
// Nothing is left behind; the program runs in a private world.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchCompare.h"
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
  double testAfterRunGoal;  // what the test may add to the run, as a share of it
};

const Engine kZip{"ZIP", 0, 6, "zip", {"unzip", "-q", "-o"}, {"unzip", "-tq"}, 0.25};
const Engine kSevenZip{"7z", 1, 5, "7z", {"7z", "x", "-y", "-bd"}, {"7z", "t", "-bd"}, 0.3};

constexpr const char* kTestOff = "Тестване на архива=0";
constexpr const char* kTestOn = "Тестване на архива=1";

// The run with its test against the run alone; what the test adds, over the run.
void CompareTestAfterRun(const ProgramWorld& world, const Engine& engine, int rounds) {
  std::vector<Side> sides{
      {std::string("nolt2 START, ") + engine.name + ", no test",
       [&] { return world.Start(engine.archiver, engine.level, {kTestOff}); }},
      {std::string("nolt2 START, ") + engine.name + ", tested",
       [&] { return world.Start(engine.archiver, engine.level, {kTestOn}); }},
  };
  Compare(std::string("Test after the run, ") + engine.name, sides, rounds);
  std::printf("  ratio test after the run / the run itself, %s: %.3f (median of the rounds; goal %.2f)\n",
              engine.name, MedianRatio(sides[1], sides[0]) - 1, engine.testAfterRunGoal);
}

fs::path MakeArchive(const ProgramWorld& world, const Engine& engine, const fs::path& work) {
  world.Start(engine.archiver, engine.level, {kTestOff}, false, true);
  const fs::path archive = work / (std::string("bench.") + engine.extension);
  fs::rename(world.FirstArchive(engine.archiver), archive);
  world.EmptyArchiveFolder();
  return archive;
}

// The cost of a side that reads the archive, with the archive's size.
Cost Sized(Cost cost, const fs::path& archive) {
  cost.size = fs::file_size(archive);
  return cost;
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
       [&] { return Sized(RunCommand(peer, Fresh(out), InheritedEnvironment()), archive); }, 1.0},
      {std::string("nolt2 EXTRACT ") + engine.name,
       [&] {
         Fresh(out);
         return Sized(world.Run({"EXTRACT", archive.string(), out.string()}), archive);
       },
       1.0},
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
       [&] { return Sized(RunCommand(peer, work, InheritedEnvironment()), archive); }},
      {std::string("nolt2 TEST ") + engine.name,
       [&] { return Sized(world.Run({"TEST", archive.string()}), archive); }, 1.0},
  };
  Compare(std::string("Test, ") + engine.name, sides, rounds);
}

constexpr const char* kMakeListedArchive = R"(
import os, subprocess, sys
folder, archive, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
for i in range(count):
    path = os.path.join(folder, 'docs', 'project%d' % (i // 100), 'file%05d.txt' % i)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w') as f:
        f.write('entry %d\n' % i)
tool = ['zip', '-qr'] if archive.endswith('.zip') else ['7z', 'a', '-bd', '-mx=1']
subprocess.run(tool + [archive, 'docs'], cwd=folder, check=True, stdout=subprocess.DEVNULL)
)";

// An archive of count small entries in folders of a hundred, made by the
// engine's own tool.
fs::path MakeListedArchive(const Engine& engine, const fs::path& work, int count) {
  const fs::path folder = work / ("listed-" + std::to_string(count));
  fs::create_directories(folder);
  const fs::path archive = work / ("listed-" + std::to_string(count) + "." + engine.extension);
  RunCommand({"python3", "-c", kMakeListedArchive, folder.string(), archive.string(), std::to_string(count)}, work,
             InheritedEnvironment());
  fs::remove_all(folder);
  return archive;
}

void CompareList(const ProgramWorld& world, const Engine& engine, const fs::path& work, int rounds) {
  for (const int count : {1, 8000}) {
    const fs::path archive = MakeListedArchive(engine, work, count);
    std::vector<Side> sides;
    if (engine.archiver == 0) {
      sides.emplace_back("unzip -l", [&] { return RunCommand({"unzip", "-l", archive.string()}, work, InheritedEnvironment()); });
    }
    sides.emplace_back("7z l", [&] { return RunCommand({"7z", "l", archive.string()}, work, InheritedEnvironment()); });
    sides.emplace_back(std::string("nolt2 LIST ") + engine.name, [&] { return world.Run({"LIST", archive.string()}); });
    const std::string entries = std::to_string(count) + (count == 1 ? " entry" : " entries");
    Compare("List, " + std::string(engine.name) + " of " + entries, sides, rounds);
    if (sides.size() == 3) {
      std::printf("  ratio nolt2 LIST / 7z l, %s of %s: %.3f (median of the rounds)\n", engine.name, entries.c_str(),
                  MedianRatio(sides[2], sides[1]));
    }
    fs::remove(archive);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Arguments arguments(argc, argv);
  const int rounds = arguments.Rounds(5);
  const fs::path base = arguments.Other(fs::temp_directory_path());
  const fs::path work = fs::absolute(base) / ("nolt2-restorebench-" + std::to_string(getpid()));
  const fs::path corpus = ProgramCorpus(arguments, work);
  const ProgramWorld world(work / "world", corpus, arguments.Value("program", NOLT2_EXECUTABLE));
  const std::string only = arguments.Value("engine", "");
  for (const Engine* engine : {&kZip, &kSevenZip}) {
    if (!only.empty() && only != engine->extension) continue;
    if (arguments.Runs("after-run")) CompareTestAfterRun(world, *engine, rounds);
    if (arguments.Runs("list")) CompareList(world, *engine, work, rounds);
    if (!arguments.Runs("extract") && !arguments.Runs("test")) continue;
    const fs::path archive = MakeArchive(world, *engine, work);
    if (arguments.Runs("extract")) CompareExtract(world, *engine, archive, work, rounds);
    if (arguments.Runs("test")) CompareTest(world, *engine, archive, work, rounds);
  }
  fs::remove_all(work);
  return 0;
}
