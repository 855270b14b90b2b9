/*
 * Builds a private folder tree for the program. It holds a copy of the executable and of the
 * sibling files that exist, a configuration file, and a source list that points at the corpus.
 * Start and Terminate rewrite the settings file before each run. Every run uses the folder as its
 * working directory, with HOME, the config folder and the runtime folder redirected into it. The
 * corpus helpers make or take a corpus and print its file count, size and usable cores.
 */
#include "ProgramWorld.h"

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "BenchCorpus.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The temporary stream truncates any earlier file and closes at the end of the statement. Binary
  // mode keeps the \r\n line ends as written.
  std::ofstream(path, std::ios::binary) << text;
}

// Says what the corpus holds.
void DescribeCorpus(const fs::path& corpus) {
  const std::vector<std::string> files = FilesUnder(corpus);
  std::uintmax_t total = 0;
  for (const std::string& file : files) total += fs::file_size(file);
  std::printf("corpus %s: %zu files, %.1f MB, %d cores\n", corpus.c_str(), files.size(),
              static_cast<double>(total) / 1e6, CoreCount());
}

}  // namespace

int CoreCount() {
  cpu_set_t cores;
  // Pid 0 means the calling thread. The count is of the CPUs in its affinity mask, so a process
  // limited to fewer CPUs reports fewer cores.
  sched_getaffinity(0, sizeof cores, &cores);
  return CPU_COUNT(&cores);
}

fs::path ProgramCorpus(const Arguments& arguments, const fs::path& work) {
  // The empty default stands for no --corpus given.
  const fs::path given = arguments.Value("corpus", "");
  fs::path corpus = work / "corpus";
  if (given.empty()) {
    CorpusMaker maker(corpus);
    MakeProgramCorpus(maker);
  } else {
    // Made absolute because the path is written into the source list, and the program runs with
    // folder_ as its working directory.
    corpus = fs::absolute(given);
  }
  DescribeCorpus(corpus);
  return corpus;
}

fs::path SmallFilesCorpus(const fs::path& work) {
  const fs::path corpus = work / "small-files";
  CorpusMaker maker(corpus);
  MakeSmallFilesCorpus(maker);
  DescribeCorpus(corpus);
  return corpus;
}

ProgramWorld::ProgramWorld(const fs::path& folder, const fs::path& corpus, const fs::path& program)
    : folder_(folder) {
  fs::create_directories(folder / "bin");
  fs::create_directories(folder / "runtime");
  // owner_all is mode 0700, the access the XDG base directory rules require of XDG_RUNTIME_DIR.
  fs::permissions(folder / "runtime", fs::perms::owner_all);
  fs::create_directories(ArchiveFolder());
  // The name carries this process's pid.
  executable_ = folder / "bin" / ("nolt2-bench-" + std::to_string(getpid()));
  // Default copy options throw if the target exists, so folder must not already hold this copy.
  fs::copy_file(program, executable_);
  // The command hands START and a plain start to the programs beside it, and
  // the start program loads its remote fetch from there.
  for (const char* sibling : {"nolt2-start", "nolt2-tray", "nolt2-remote-fetch.so"}) {
    // Only the siblings present beside the program are copied; missing ones are skipped.
    if (fs::exists(program.parent_path() / sibling)) fs::copy_file(program.parent_path() / sibling, folder / "bin" / sibling);
  }
  // Written under config, which Environment points XDG_CONFIG_HOME to.
  WriteText(folder / "config/Corvalen/Nolt2.conf", "[WebUpdateForm]\nAutoCheck=0\n");
  // One wildcard pattern under the corpus, ending with \r\n like the settings file.
  WriteText(folder / "program/Nolt.lst", (corpus / "*" / "*.*").string() + "\r\n");
}

void ProgramWorld::Configure(int archiver, int level, const std::vector<std::string>& settings) const {
  // The archive folder path is given with a trailing slash. The archiver and level are inserted as
  // decimal numbers.
  std::string ini = "[Архивиране]\r\nПът до архивите=" + ArchiveFolder().string() +
                    "/\r\nАрхиватор=" + std::to_string(archiver) + "\r\nНиво на компресия=" + std::to_string(level) +
                    "\r\nСолиден архив=1\r\nПриоритет=1\r\nФайлове без компресия=\r\n"
                    "Предоставено дисково пространство=0\r\n";
  // The extra lines follow the fixed ones. The whole file is rewritten on every call, so lines
  // from an earlier call do not carry over.
  for (const std::string& line : settings) ini += line + "\r\n";
  WriteText(folder_ / "program/Nolt2.ini", ini);
}

std::map<std::string, std::string> ProgramWorld::Environment() const {
  // The inherited variables are kept, except those overridden below.
  auto environment = InheritedEnvironment();
  environment["HOME"] = (folder_ / "home").string();
  environment["NOLT2_HOME"] = (folder_ / "program/").string();
  environment["XDG_CONFIG_HOME"] = (folder_ / "config").string();
  environment["XDG_RUNTIME_DIR"] = (folder_ / "runtime").string();
  // The command true exits at once, so the shutdown the program asks for does nothing.
  environment["NOLT2_SHUTDOWN_COMMAND"] = "true";
  return environment;
}

Cost ProgramWorld::Start(int archiver, int level, const std::vector<std::string>& settings, bool oneCore,
                         bool keep) const {
  Configure(archiver, level, settings);
  Cost cost = RunCommand({executable_.string(), "START"}, folder_, Environment(), oneCore);
  // std::filesystem::file_size throws if the run made no first archive for this archiver.
  cost.size = fs::file_size(FirstArchive(archiver));
  // With keep set, the archive stays for a later Run; otherwise the folder is emptied for the next
  // Start.
  if (!keep) EmptyArchiveFolder();
  return cost;
}

double ProgramWorld::Terminate(int archiver, int level, double delaySeconds) const {
  // Empty settings, so lines from an earlier Start are dropped.
  Configure(archiver, level, {});
  const double seconds = SecondsToEndAfterTerm({executable_.string(), "START"}, folder_, Environment(), delaySeconds);
  EmptyArchiveFolder();
  return seconds;
}

Cost ProgramWorld::Run(const std::vector<std::string>& arguments) const {
  std::vector<std::string> command{executable_.string()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunCommand(command, folder_, Environment());
}

void ProgramWorld::EmptyArchiveFolder() const {
  // The folder is recreated so it exists, empty, for the next run.
  fs::remove_all(ArchiveFolder());
  fs::create_directories(ArchiveFolder());
}

}  // namespace bench
