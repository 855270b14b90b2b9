// Times the real program, `nolt2 START`, as a user gets it: a whole ZIP run
// at level 6 against `zip -6 -r`, a whole 7z run at level 5 (solid) against
// `7z a -t7z -mx=5 -ms=on`, each against its engine alone over the same files,
// the ZIP run on one core against all cores, and how long each run takes to
// end once told to terminate (SIGTERM, as a shutdown does) halfway, against
// the peer tool told the same. The sides of a part take turns in every round,
// so a change of machine load falls on all of them.
//
// Run: program_bench [--rounds N] [--part zip|7z|threads|sigterm|all]
//                    [--program another built nolt2] [work folder]
// Nothing is left behind; the program runs in a private world (its own
// program folder, configuration and runtime folder, no display).
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "BenchCorpus.h"
#include "config/ArchiverSettings.h"
#include "engines/sevenzip/SevenZip.h"
#include "engines/zip/ZipWriter.h"
#include "runs/FileCollection.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// About 210 MB in three size classes; a third of the bytes cannot be compressed.
void MakeCorpus(bench::CorpusMaker& maker) {
  for (int i = 0; i < 10; ++i) maker.Write("photos/img" + std::to_string(i) + ".jpg", maker.Random(5 << 20));
  for (int i = 0; i < 200; ++i) {
    maker.Write("archives/pack" + std::to_string(i) + ".dat", maker.Random(60000 + (i * 4099) % 80000));
  }
  for (int i = 0; i < 10; ++i) maker.Write("books/book" + std::to_string(i) + ".txt", maker.Prose(4 << 20));
  maker.Write("books/journal.log", maker.Mixed(24 << 20));
  for (int i = 0; i < 600; ++i) {
    const std::size_t size = 50000 + (i * 7919) % 100000;
    maker.Write("reports/r" + std::to_string(i / 100) + "/report" + std::to_string(i) + ".txt",
                i % 2 == 0 ? maker.Prose(size) : maker.Source(size));
  }
  for (int i = 0; i < 3200; ++i) {
    maker.Write("src/module" + std::to_string(i / 100) + "/file" + std::to_string(i) + ".cpp",
                maker.Source(1000 + (i * 7919) % 18000));
  }
}

struct Cost {
  double seconds = 0;
  long peakKiB = 0;
};

// Starts a program in folder with the environment, its output thrown away,
// optionally bound to one core.
pid_t Launch(const std::vector<std::string>& command, const fs::path& folder,
             const std::map<std::string, std::string>& environment, bool oneCore = false) {
  std::vector<std::string> variables;
  for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
  std::vector<char*> argv;
  for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    if (oneCore) {
      cpu_set_t cores;
      sched_getaffinity(0, sizeof cores, &cores);
      int first = 0;
      while (!CPU_ISSET(first, &cores)) ++first;
      CPU_ZERO(&cores);
      CPU_SET(first, &cores);
      sched_setaffinity(0, sizeof cores, &cores);
    }
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return child;
}

// Waits for a started program; its wait status, and its peak memory in cost.
int Wait(pid_t child, Cost& cost) {
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  cost.peakKiB = usage.ru_maxrss;
  return status;
}

// Runs a program to its end: the wall time and the child's peak memory.
Cost RunProgram(const std::vector<std::string>& command, const fs::path& folder,
                const std::map<std::string, std::string>& environment, bool oneCore = false) {
  const auto start = Clock::now();
  Cost cost;
  const int status = Wait(Launch(command, folder, environment, oneCore), cost);
  cost.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s ended with status %d\n", command[0].c_str(), status);
    std::exit(1);
  }
  return cost;
}

// Starts a program, tells it to terminate after the delay, and returns the
// seconds from the signal to its end.
double SecondsToEndAfterTerm(const std::vector<std::string>& command, const fs::path& folder,
                             const std::map<std::string, std::string>& environment, double delaySeconds) {
  const pid_t child = Launch(command, folder, environment);
  std::this_thread::sleep_for(std::chrono::duration<double>(delaySeconds));
  const auto signalled = Clock::now();
  kill(child, SIGTERM);
  Cost ignored;
  Wait(child, ignored);
  return std::chrono::duration<double>(Clock::now() - signalled).count();
}

std::map<std::string, std::string> InheritedEnvironment() {
  std::map<std::string, std::string> environment;
  for (const char* name : {"PATH", "LANG"}) {
    if (const char* value = std::getenv(name)) environment[name] = value;
  }
  return environment;
}

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The program in a world of its own: program folder with the settings and
// the source list, configuration, runtime folder, no display, and a shutdown
// command that does nothing. Its copies meet no other copy of the program.
class ProgramWorld {
 public:
  ProgramWorld(const fs::path& folder, const fs::path& corpus, const fs::path& program)
      : folder_(folder) {
    fs::create_directories(folder / "bin");
    fs::create_directories(folder / "runtime");
    fs::permissions(folder / "runtime", fs::perms::owner_all);
    fs::create_directories(ArchiveFolder());
    executable_ = folder / "bin" / ("nolt2-bench-" + std::to_string(getpid()));
    fs::copy_file(program, executable_);
    WriteText(folder / "config/Corvalen/Nolt2.conf", "[WebUpdateForm]\nAutoCheck=0\n");
    WriteText(folder / "program/Nolt.lst", (corpus / "*" / "*.*").string() + "\r\n");
  }

  fs::path ArchiveFolder() const { return folder_ / "archives"; }

  // One `nolt2 START` with the engine (0 ZIP, 1 7z) at the level; returns
  // its cost and the size of the archive it made, then removes the archive.
  Cost Start(int archiver, int level, std::uint64_t& archiveSize, bool oneCore = false) const {
    Configure(archiver, level);
    const Cost cost = RunProgram({executable_.string(), "START"}, folder_, Environment(), oneCore);
    const fs::path archive = ArchiveFolder() / (archiver == 0 ? "Data01.zip" : "Data01.7z");
    archiveSize = fs::file_size(archive);
    EmptyArchiveFolder();
    return cost;
  }

  // One `nolt2 START` told to terminate after the delay: the seconds it took
  // to end.
  double Terminate(int archiver, int level, double delaySeconds) const {
    Configure(archiver, level);
    const double seconds = SecondsToEndAfterTerm({executable_.string(), "START"}, folder_, Environment(), delaySeconds);
    EmptyArchiveFolder();
    return seconds;
  }

 private:
  void Configure(int archiver, int level) const {
    WriteText(folder_ / "program/Nolt2.ini",
              "[Архивиране]\r\nПът до архивите=" + ArchiveFolder().string() +
                  "/\r\nАрхиватор=" + std::to_string(archiver) + "\r\nНиво на компресия=" + std::to_string(level) +
                  "\r\nСолиден архив=1\r\nПриоритет=1\r\nФайлове без компресия=\r\n"
                  "Предоставено дисково пространство=0\r\n");
  }
  std::map<std::string, std::string> Environment() const {
    auto environment = InheritedEnvironment();
    environment["HOME"] = (folder_ / "home").string();
    environment["NOLT2_HOME"] = (folder_ / "program/").string();
    environment["XDG_CONFIG_HOME"] = (folder_ / "config").string();
    environment["XDG_RUNTIME_DIR"] = (folder_ / "runtime").string();
    environment["NOLT2_SHUTDOWN_COMMAND"] = "true";
    return environment;
  }
  void EmptyArchiveFolder() const {
    fs::remove_all(ArchiveFolder());
    fs::create_directories(ArchiveFolder());
  }

  fs::path folder_;
  fs::path executable_;
};

int CoreCount() {
  cpu_set_t cores;
  sched_getaffinity(0, sizeof cores, &cores);
  return CPU_COUNT(&cores);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The sides of one comparison, run in turns; the first side is the peer or
// reference every other side is divided by.
struct Side {
  Side(std::string sideName, std::function<Cost(std::uint64_t& size)> sideRun)
      : name(std::move(sideName)), run(std::move(sideRun)) {}

  std::string name;
  std::function<Cost(std::uint64_t& size)> run;
  std::vector<double> seconds;
  long peakKiB = 0;
  std::uint64_t size = 0;
};

void Compare(const std::string& title, std::vector<Side>& sides, int rounds) {
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t turn = 0; turn < sides.size(); ++turn) {
      // Every other round in the reverse order.
      Side& side = sides[round % 2 == 0 ? turn : sides.size() - 1 - turn];
      const Cost cost = side.run(side.size);
      side.seconds.push_back(cost.seconds);
      side.peakKiB = std::max(side.peakKiB, cost.peakKiB);
      std::fprintf(stderr, "  %s round %d: %.2f s\n", side.name.c_str(), round + 1, cost.seconds);
    }
  }
  std::printf("\n%s (%d rounds, median)\n", title.c_str(), rounds);
  for (const Side& side : sides) {
    std::printf("  %-34s %7.2f s  %9.1f MB archive  %8ld KiB peak memory\n", side.name.c_str(),
                Median(side.seconds), static_cast<double>(side.size) / 1e6, side.peakKiB);
  }
  const Side& base = sides.front();
  for (std::size_t s = 1; s < sides.size(); ++s) {
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) ratios.push_back(sides[s].seconds[round] / base.seconds[round]);
    std::printf("  ratio %s / %s: %.3f (median of the rounds' ratios), size %.4f\n", sides[s].name.c_str(),
                base.name.c_str(), Median(ratios), static_cast<double>(sides[s].size) / static_cast<double>(base.size));
  }
}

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

// How long each run takes to end when told to terminate halfway through, as a
// shutdown tells it, against the peer tool told the same at the same point.
// Halfway is half of the side's whole run, timed first.
void CompareTermination(const EngineComparison& c, const ProgramWorld& world, const fs::path& work,
                        const fs::path& corpus, int rounds) {
  const fs::path peer = work / ("peer." + c.engine);
  std::vector<std::string> peerCommand = c.peerCommand;
  peerCommand.insert(peerCommand.end(), {peer.string(), "."});
  std::uint64_t size = 0;
  const double peerHalf = PeerCost(peerCommand, corpus, peer, size).seconds / 2;
  const double runHalf = world.Start(c.archiver, c.level, size).seconds / 2;
  std::vector<double> peerSeconds;
  std::vector<double> runSeconds;
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) {
    peerSeconds.push_back(SecondsToEndAfterTerm(peerCommand, corpus, InheritedEnvironment(), peerHalf));
    // What the peer left of its archive, under any name.
    for (const auto& entry : fs::directory_iterator(work)) {
      if (entry.is_regular_file() && !entry.path().filename().string().ends_with(".lst")) fs::remove(entry.path());
    }
    runSeconds.push_back(world.Terminate(c.archiver, c.level, runHalf));
    ratios.push_back(runSeconds.back() / peerSeconds.back());
    std::fprintf(stderr, "  %s round %d: %.3f s, peer %.3f s\n", c.title.c_str(), round + 1, runSeconds.back(),
                 peerSeconds.back());
  }
  std::printf("\nSIGTERM halfway through a %s run (%d rounds, median)\n", c.title.c_str(), rounds);
  std::printf("  %-34s %7.3f s to end (told %.2f s after its start)\n", c.peerName.c_str(), Median(peerSeconds),
              peerHalf);
  std::printf("  %-34s %7.3f s to end (told %.2f s after its start)\n", c.runName.c_str(), Median(runSeconds),
              runHalf);
  std::printf("  ratio %s / %s: %.3f (median of the rounds' ratios)\n", c.runName.c_str(), c.peerName.c_str(),
              Median(ratios));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--engine") return PackWithEngine(argv[2], argv[3], argv[4]);
  int rounds = 5;
  std::string part = "all";
  fs::path program = NOLT2_EXECUTABLE;
  fs::path base = fs::temp_directory_path();
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--rounds" && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
    } else if (argument == "--part" && i + 1 < argc) {
      part = argv[++i];
    } else if (argument == "--program" && i + 1 < argc) {
      program = argv[++i];
    } else {
      base = argument;
    }
  }
  const fs::path work = fs::absolute(base) / ("nolt2-programbench-" + std::to_string(getpid()));
  const fs::path corpus = work / "corpus";
  bench::CorpusMaker maker(corpus);
  MakeCorpus(maker);
  std::printf("corpus: %llu files, %.1f MB, %d cores\n", static_cast<unsigned long long>(maker.Files()),
              static_cast<double>(maker.Total()) / 1e6, CoreCount());
  ProgramWorld world(work / "world", corpus, program);

  const EngineComparison zip{"ZIP", 0, 6, "zip", {"zip", "-6", "-r", "-q"}, "zip -6 -r", "nolt2 START, ZIP level 6"};
  const EngineComparison sevenZip{"7z", 1, 5, "7z", {"7z", "a", "-t7z", "-mx=5", "-ms=on", "-bd"},
                                  "7z a -t7z -mx=5 -ms=on", "nolt2 START, 7z level 5 solid"};
  for (const EngineComparison* comparison : {&zip, &sevenZip}) {
    if (part == "all" || part == comparison->engine) CompareEngine(*comparison, world, work, corpus, rounds);
  }
  if (part == "all" || part == "sigterm") {
    for (const EngineComparison* comparison : {&zip, &sevenZip}) CompareTermination(*comparison, world, work, corpus, rounds);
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
