#include "ProgramWorld.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "BenchCorpus.h"

namespace fs = std::filesystem;

namespace bench {

Cost RunProgram(const std::vector<std::string>& command, const fs::path& folder,
                const std::map<std::string, std::string>& environment, bool oneCore) {
  std::vector<std::string> variables;
  for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
  std::vector<char*> argv;
  for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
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
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const Cost cost{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), usage.ru_maxrss};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s ended with status %d\n", command[0].c_str(), status);
    std::exit(1);
  }
  return cost;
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

int CoreCount() {
  cpu_set_t cores;
  sched_getaffinity(0, sizeof cores, &cores);
  return CPU_COUNT(&cores);
}

BenchOptions ReadBenchOptions(int argc, char** argv, const fs::path& builtProgram) {
  BenchOptions options;
  options.program = builtProgram;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--rounds" && i + 1 < argc) {
      options.rounds = std::atoi(argv[++i]);
    } else if (argument == "--part" && i + 1 < argc) {
      options.part = argv[++i];
    } else if (argument == "--program" && i + 1 < argc) {
      options.program = argv[++i];
    } else {
      options.base = argument;
    }
  }
  return options;
}

fs::path MakeProgramCorpusIn(const fs::path& work) {
  const fs::path corpus = work / "corpus";
  CorpusMaker maker(corpus);
  MakeProgramCorpus(maker);
  std::printf("corpus: %llu files, %.1f MB, %d cores\n", static_cast<unsigned long long>(maker.Files()),
              static_cast<double>(maker.Total()) / 1e6, CoreCount());
  return corpus;
}

ProgramWorld::ProgramWorld(const fs::path& folder, const fs::path& corpus, const fs::path& program)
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

std::map<std::string, std::string> ProgramWorld::Environment() const {
  auto environment = InheritedEnvironment();
  environment["HOME"] = (folder_ / "home").string();
  environment["NOLT2_HOME"] = (folder_ / "program/").string();
  environment["XDG_CONFIG_HOME"] = (folder_ / "config").string();
  environment["XDG_RUNTIME_DIR"] = (folder_ / "runtime").string();
  environment["NOLT2_SHUTDOWN_COMMAND"] = "true";
  return environment;
}

Cost ProgramWorld::Start(int archiver, int level, std::uint64_t& archiveSize, bool oneCore, bool testAfterRun,
                         bool keep) const {
  WriteText(folder_ / "program/Nolt2.ini",
            "[Архивиране]\r\nПът до архивите=" + ArchiveFolder().string() + "/\r\nАрхиватор=" +
                std::to_string(archiver) + "\r\nНиво на компресия=" + std::to_string(level) +
                "\r\nСолиден архив=1\r\nПриоритет=1\r\nФайлове без компресия=\r\n"
                "Предоставено дисково пространство=0\r\nТестване на архива=" +
                (testAfterRun ? "1" : "0") + "\r\n");
  const Cost cost = RunProgram({executable_.string(), "START"}, folder_, Environment(), oneCore);
  archiveSize = fs::file_size(FirstArchive(archiver));
  if (!keep) EmptyArchiveFolder();
  return cost;
}

Cost ProgramWorld::Run(const std::vector<std::string>& arguments) const {
  std::vector<std::string> command{executable_.string()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunProgram(command, folder_, Environment());
}

void ProgramWorld::EmptyArchiveFolder() const {
  fs::remove_all(ArchiveFolder());
  fs::create_directories(ArchiveFolder());
}

}  // namespace bench
