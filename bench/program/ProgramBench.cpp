// Times the real program, `nolt2 START`, as a user gets it: a whole ZIP run
// at level 6 against `zip -6 -r`, a whole 7z run at level 5 (solid) against
// `7z a -t7z -mx=5 -ms=on`, each against its engine alone over the same files,
// the ZIP run on one core against all cores, and how long each run takes to
// end once told to terminate (SIGTERM, as a shutdown does) halfway, against
// the peer tool told the same. The part "small" packs 100 000 files of 100
// bytes with both engines, with and without the test after the run, where
// the cost per file rules. The part "lean" weighs, in one run, what the
// command costs beyond its work: the peak memory of a 7z START against
// `7z a`, that of a ZIP START against its engine alone, and the time of
// `nolt2 LIST` of a one-entry archive against `unzip -l` (its start-up). The
// part "encrypted" times a 7z run that encrypts data and names against
// `7z a -p... -mhe=on` at the same level, and against that peer followed by
// `7z t`, as the run tests what it made (--setting lines make further runs
// of this part too). The part "encrypted-zip" times a ZIP run that encrypts
// against the same run without, as the user gets both: packed, synced and
// tested. The sides of a part take turns in
// every round, so a change of machine load falls on all of them.
//
// Run: program_bench [--rounds N]
//                    [--part zip|7z|small|threads|sigterm|lean|encrypted|encrypted-zip|all]
//                    [--program another built nolt2] [--setting KEY=VALUE]...
//                    [--corpus a folder to pack instead of the generated one]
//                    [work folder]
// A --setting line joins the program's settings for a further side of the
// ZIP and 7z parts, the run "with" it (such as the test after each run
// switched off), so the run is timed with and without it.
// Nothing is left behind; the program runs in a private world (its own
// program folder, configuration and runtime folder, no display).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BenchCompare.h"
#include "ProgramWorld.h"
#include "config/ArchiverSettings.h"
#include "engines/sevenzip/SevenZip.h"
#include "engines/zip/ZipWriter.h"
#include "runs/FileCollection.h"

namespace fs = std::filesystem;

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
bench::Cost EngineCost(const std::string& engine, const fs::path& list, const fs::path& archive) {
  const std::string command = "'" + fs::read_symlink("/proc/self/exe").string() + "' --engine " + engine + " '" +
                              list.string() + "' '" + archive.string() + "'";
  FILE* child = popen(command.c_str(), "r");
  bench::Cost cost;
  if (child == nullptr || std::fscanf(child, "%lf %ld", &cost.seconds, &cost.peakKiB) != 2) {
    std::fprintf(stderr, "the engine failed\n");
    std::exit(1);
  }
  pclose(child);
  cost.size = fs::file_size(archive);
  fs::remove(archive);
  return cost;
}

// The peer packs the corpus by the path the program stores, from the root,
// so that both archives hold the same names.
std::vector<std::string> PeerCommand(std::vector<std::string> command, const fs::path& archive,
                                     const fs::path& corpus) {
  command.insert(command.end(), {archive.string(), corpus.relative_path().string()});
  return command;
}

bench::Cost PeerCost(const std::vector<std::string>& command, const fs::path& archive) {
  bench::Cost cost = bench::RunCommand(command, "/", bench::InheritedEnvironment());
  cost.size = fs::file_size(archive);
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

// One engine: the peer tool, the whole run (also with the further settings)
// and the engine alone over the same files.
struct EngineComparison {
  std::string title;
  int archiver = 0;  // as the settings name it
  int level = 0;
  std::string engine;  // also the archive extension
  std::vector<std::string> peerCommand;  // the archive and the corpus follow
  std::string peerName;
  std::string runName;
  double runTarget = 0;  // the run's time ratio to the peer it must reach
};

// A run with a further setting line, and the ratio to the peer it must reach.
struct FurtherRun {
  std::string setting;
  double target = 0;
};

void CompareEngine(const EngineComparison& c, const bench::ProgramWorld& world, const fs::path& work,
                   const fs::path& corpus, const std::vector<FurtherRun>& furtherRuns, int rounds) {
  const fs::path list = work / (c.engine + ".lst");
  WriteLines(list, Collected(corpus, c.archiver));
  const fs::path peer = work / ("peer." + c.engine);
  const std::vector<std::string> peerCommand = PeerCommand(c.peerCommand, peer, corpus);
  std::vector<bench::Side> sides{
      {c.peerName, [&] { return PeerCost(peerCommand, peer); }},
      {c.runName, [&] { return world.Start(c.archiver, c.level); }, c.runTarget},
      {c.title + " engine alone", [&] { return EngineCost(c.engine, list, work / ("engine." + c.engine)); }},
  };
  for (const FurtherRun& further : furtherRuns) {
    sides.emplace_back(c.runName + " with " + further.setting,
                       [&] { return world.Start(c.archiver, c.level, {further.setting}); }, further.target);
  }
  bench::Compare(c.title, sides, rounds);
  std::printf("  run overhead (nolt2 START / engine alone): %.3f\n", bench::MedianRatio(sides[1], sides[2]));
}

// How long each run takes to end when told to terminate halfway through, as a
// shutdown tells it, against the peer tool told the same at the same point.
// Halfway is half of the side's whole run, timed first.
void CompareTermination(const EngineComparison& c, const bench::ProgramWorld& world, const fs::path& work,
                        const fs::path& corpus, int rounds) {
  const fs::path peer = work / ("peer." + c.engine);
  const std::vector<std::string> peerCommand = PeerCommand(c.peerCommand, peer, corpus);
  const double peerHalf = PeerCost(peerCommand, peer).seconds / 2;
  const double runHalf = world.Start(c.archiver, c.level).seconds / 2;
  std::vector<double> peerSeconds;
  std::vector<double> runSeconds;
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) {
    peerSeconds.push_back(bench::SecondsToEndAfterTerm(peerCommand, "/", bench::InheritedEnvironment(), peerHalf));
    // What the peer left of its archive, under any name.
    for (const auto& entry : fs::directory_iterator(work)) {
      if (entry.is_regular_file() && !entry.path().filename().string().ends_with(".lst")) fs::remove(entry.path());
    }
    runSeconds.push_back(world.Terminate(c.archiver, c.level, runHalf));
    ratios.push_back(runSeconds.back() / peerSeconds.back());
  }
  std::printf("\nSIGTERM halfway through a %s run (%d rounds, median)\n", c.title.c_str(), rounds);
  std::printf("  %-34s %7.3f s to end (told %.2f s after its start)\n", c.peerName.c_str(),
              bench::Median(peerSeconds), peerHalf);
  std::printf("  %-34s %7.3f s to end (told %.2f s after its start)\n", c.runName.c_str(), bench::Median(runSeconds),
              runHalf);
  std::printf("  ratio %s / %s: %.3f (median of the rounds' ratios)\n", c.runName.c_str(), c.peerName.c_str(),
              bench::Median(ratios));
}

// Peak memory of whole runs against a peer and against the engine alone,
// and the start-up of a verb against unzip's.
void CompareLean(const EngineComparison& zip, const EngineComparison& sevenZip, const bench::ProgramWorld& world,
                 const fs::path& work, const fs::path& corpus, int rounds) {
  const fs::path peer = work / "peer.7z";
  const std::vector<std::string> peerCommand = PeerCommand(sevenZip.peerCommand, peer, corpus);
  std::vector<bench::Side> sevenZipSides{
      {sevenZip.peerName, [&] { return PeerCost(peerCommand, peer); }},
      {sevenZip.runName, [&] { return world.Start(sevenZip.archiver, sevenZip.level); }},
  };
  bench::Compare("Lean: 7z START against 7z a (target: peak memory at most 1.03 x)", sevenZipSides, rounds);

  const fs::path list = work / "zip.lst";
  WriteLines(list, Collected(corpus, zip.archiver));
  std::vector<bench::Side> zipSides{
      {"ZIP engine alone", [&] { return EngineCost(zip.engine, list, work / "engine.zip"); }},
      {zip.runName, [&] { return world.Start(zip.archiver, zip.level); }},
  };
  bench::Compare("Lean: ZIP START against its engine alone (target: peak memory at most 1.5 x)", zipSides, rounds);

  const fs::path one = work / "one";
  fs::create_directories(one);
  std::ofstream(one / "notes.txt") << "kept safe\n";
  const fs::path archive = work / "one.zip";
  bench::RunCommand({"zip", "-q", archive.string(), "notes.txt"}, one, bench::InheritedEnvironment());
  std::vector<bench::Side> listSides{
      {"unzip -l", [&] { return bench::RunCommand({"unzip", "-l", archive.string()}, work, bench::InheritedEnvironment()); }},
      {"nolt2 LIST", [&] { return world.Run({"LIST", archive.string()}); }, 4.0},
  };
  bench::Compare("Lean: LIST of a one-entry archive against unzip -l", listSides, rounds * 10);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--engine") return PackWithEngine(argv[2], argv[3], argv[4]);
  const bench::Arguments arguments(argc, argv);
  const int rounds = arguments.Rounds(5);
  const fs::path program = arguments.Value("program", NOLT2_EXECUTABLE);
  const fs::path base = arguments.Other(fs::temp_directory_path());
  const fs::path work = fs::absolute(base) / ("nolt2-programbench-" + std::to_string(getpid()));

  const EngineComparison zip{"ZIP", 0, 6, "zip", {"zip", "-6", "-r", "-q"}, "zip -6 -r", "nolt2 START, ZIP level 6",
                             0.35};
  const EngineComparison sevenZip{"7z", 1, 5, "7z", {"7z", "a", "-t7z", "-mx=5", "-ms=on", "-bd"},
                                  "7z a -t7z -mx=5 -ms=on", "nolt2 START, 7z level 5 solid", 1.0};
  std::vector<FurtherRun> furtherRuns;
  for (const std::string& setting : arguments.Values("setting")) furtherRuns.push_back({setting, zip.runTarget});

  if (arguments.Runs("zip") || arguments.Runs("7z") || arguments.Runs("sigterm") || arguments.Runs("threads")) {
    const fs::path corpus = bench::ProgramCorpus(arguments, work);
    const bench::ProgramWorld world(work / "world", corpus, program);
    for (const EngineComparison* comparison : {&zip, &sevenZip}) {
      if (arguments.Runs(comparison->engine)) {
        CompareEngine(*comparison, world, work, corpus, furtherRuns, rounds);
      }
    }
    if (arguments.Runs("sigterm")) {
      for (const EngineComparison* comparison : {&zip, &sevenZip}) {
        CompareTermination(*comparison, world, work, corpus, rounds);
      }
    }
    if (arguments.Runs("threads")) {
      std::vector<bench::Side> sides{
          {"nolt2 START ZIP, one core", [&] { return world.Start(0, 6, {}, true); }},
          {"nolt2 START ZIP, all cores", [&] { return world.Start(0, 6); }, 0.55},
      };
      bench::Compare("Threads", sides, rounds);
    }
  }
  if (arguments.Runs("lean")) {
    const fs::path corpus = bench::ProgramCorpus(arguments, work);
    const bench::ProgramWorld world(work / "lean-world", corpus, program);
    CompareLean(zip, sevenZip, world, work, corpus, rounds);
  }
  // The peer takes it on its command line; the program from its file.
  const std::string password = "bench password";
  const fs::path passwordFile = work / "archive.pass";
  const std::vector<std::string> encrypting{"Шифроване=1", "Файл с паролата=" + passwordFile.string()};
  if (arguments.Runs("encrypted") || arguments.Runs("encrypted-zip")) {
    fs::create_directories(work);
    WriteLines(passwordFile, {password});
    fs::permissions(passwordFile, fs::perms::owner_read | fs::perms::owner_write);
  }
  if (arguments.Runs("encrypted-zip")) {
    const fs::path corpus = bench::ProgramCorpus(arguments, work);
    const bench::ProgramWorld world(work / "encrypted-zip-world", corpus, program);
    std::vector<bench::Side> sides{
        {zip.runName, [&] { return world.Start(zip.archiver, zip.level); }},
        {zip.runName + ", AES-256", [&] { return world.Start(zip.archiver, zip.level, encrypting); }, 1.10},
    };
    bench::Compare("ZIP encrypted", sides, rounds);
  }
  if (arguments.Runs("encrypted")) {
    const fs::path corpus = bench::ProgramCorpus(arguments, work);
    const bench::ProgramWorld world(work / "encrypted-world", corpus, program);
    const fs::path peer = work / "peer.7z";
    const std::vector<std::string> peerCommand =
        PeerCommand({"7z", "a", "-t7z", "-mx=5", "-ms=on", "-mhe=on", "-p" + password, "-bd"}, peer, corpus);
    std::vector<bench::Side> sides{
        {"7z a -p... -mhe=on", [&] { return PeerCost(peerCommand, peer); }},
        {"nolt2 START, 7z level 5 encrypted", [&] { return world.Start(1, 5, encrypting); }, 1.0},
    };
    // The run also reads its archive back: so does this peer.
    const std::vector<std::string> peerTest{"7z", "t", "-p" + password, "-bd", peer.string()};
    sides.emplace_back("7z a -p... -mhe=on, then 7z t", [&] {
      bench::Cost made = bench::RunCommand(peerCommand, "/", bench::InheritedEnvironment());
      const bench::Cost tested = bench::RunCommand(peerTest, "/", bench::InheritedEnvironment());
      made.seconds += tested.seconds;
      made.peakKiB = std::max(made.peakKiB, tested.peakKiB);
      made.size = fs::file_size(peer);
      fs::remove(peer);
      return made;
    });
    for (const std::string& setting : arguments.Values("setting")) {
      std::vector<std::string> further = encrypting;
      further.push_back(setting);
      sides.emplace_back("nolt2 START, 7z level 5 encrypted, with " + setting,
                         [&, further] { return world.Start(1, 5, further); });
    }
    bench::Compare("7z encrypted", sides, rounds);
  }
  if (arguments.Runs("small")) {
    const fs::path corpus = bench::SmallFilesCorpus(work);
    const bench::ProgramWorld world(work / "small-world", corpus, program);
    EngineComparison smallZip = zip;
    smallZip.title = "ZIP, 100 000 small files";
    smallZip.runTarget = 1.0;
    EngineComparison smallSevenZip = sevenZip;
    smallSevenZip.title = "7z, 100 000 small files";
    CompareEngine(smallZip, world, work, corpus, {{"Тестване на архива=0", 0.8}}, rounds);
    CompareEngine(smallSevenZip, world, work, corpus, {}, rounds);
  }
  fs::remove_all(work);
  return 0;
}
