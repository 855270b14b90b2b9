/*
 * Runs the sides of a benchmark and reports how they compare. Compare calls each Side's run, which
 * wraps TimeOf for work in this process or RunCommand for a child process, and collects one Cost
 * per round. It then reduces the costs to medians and to per-round ratios against the first side.
 * RunCommand and SecondsToEndAfterTerm share StartCommand, which forks a child and execs the
 * command with an explicit environment and silenced output. Arguments parses "--name value"
 * options into a multimap.
 */
#include "BenchCompare.h"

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
#include <fstream>
#include <thread>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock does not jump when the wall clock is set.
double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Pairs the sides round by round, so round r's ratio uses both sides' costs from that same round.
// It stops at the shorter of the two lists.
std::vector<double> Ratios(const Side& a, const Side& b, double Cost::*figure) {
  std::vector<double> ratios;
  for (std::size_t round = 0; round < a.costs.size() && round < b.costs.size(); ++round) {
    ratios.push_back(a.costs[round].*figure / b.costs[round].*figure);
  }
  return ratios;
}

// The member type is a parameter, so the double seconds and the long peakKiB both come out as
// doubles.
template <typename Figure>
std::vector<double> Figures(const Side& side, Figure Cost::*figure) {
  std::vector<double> values;
  for (const Cost& cost : side.costs) values.push_back(static_cast<double>(cost.*figure));
  return values;
}

}  // namespace

// Taking the values by copy keeps the sort off the caller's vector. For example, {3, 1, 2} gives
// 2, {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5, and an empty vector gives 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The result is the median of per-round ratios, which can differ from the ratio of the two median
// times.
double MedianRatio(const Side& a, const Side& b) { return Median(Ratios(a, b, &Cost::seconds)); }

void Compare(const std::string& title, std::vector<Side>& sides, int rounds) {
  const std::string loadBefore = LoadAverage();
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t turn = 0; turn < sides.size(); ++turn) {
      // Even rounds run the sides forward and odd rounds run them backward: with sides A, B, C,
      // round 1 runs A B C and round 2 runs C B A.
      Side& side = sides[round % 2 == 0 ? turn : sides.size() - 1 - turn];
      // Costs are appended and never cleared, so sides passed to Compare again would mix in the
      // earlier rounds.
      side.costs.push_back(side.run());
      std::fprintf(stderr, "  %s, round %d: %.3f s\n", side.name.c_str(), round + 1, side.costs.back().seconds);
    }
  }
  std::printf("\n%s (%d rounds, medians; %s before, %s after)\n", title.c_str(), rounds, loadBefore.c_str(),
              LoadAverage().c_str());
  for (const Side& side : sides) {
    std::printf("  %-40s %8.3f s", side.name.c_str(), Median(Figures(side, &Cost::seconds)));
    // The size comes from the last round only, while the time and peak memory are medians. A
    // figure of 0 hides its column.
    if (side.costs.back().size > 0) std::printf("  %10.1f MB", static_cast<double>(side.costs.back().size) / 1e6);
    if (side.costs.back().peakKiB > 0) std::printf("  %8.0f KiB peak", Median(Figures(side, &Cost::peakKiB)));
    std::printf("\n");
  }
  // sides must not be empty, because front() is read without a check.
  const Side& base = sides.front();
  for (std::size_t s = 1; s < sides.size(); ++s) {
    const Side& side = sides[s];
    std::printf("  ratio %s / %s: %.3f", side.name.c_str(), base.name.c_str(), MedianRatio(side, base));
    // The target is only printed next to the ratio; nothing here checks it.
    if (side.target) std::printf(" (target <= %.2f)", *side.target);
    if (side.costs.back().size > 0 && base.costs.back().size > 0) {
      std::printf(", size %.4f", static_cast<double>(side.costs.back().size) / static_cast<double>(base.costs.back().size));
    }
    if (side.costs.back().peakKiB > 0 && base.costs.back().peakKiB > 0) {
      std::printf(", peak memory %.3f",
                  Median(Figures(side, &Cost::peakKiB)) / Median(Figures(base, &Cost::peakKiB)));
    }
    std::printf("\n");
  }
  // Flushing makes the table appear at once, even when stdout is a pipe.
  std::fflush(stdout);
}

Cost TimeOf(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  // TimeOf leaves peakKiB and size at 0, so Compare shows neither for in-process sides.
  return {SecondsSince(start), 0, 0};
}

namespace {

pid_t StartCommand(const std::vector<std::string>& command, const std::filesystem::path& folder,
                   const std::map<std::string, std::string>& environment, bool oneCore) {
  // The argument and environment arrays are built before fork and point into command and
  // variables, which stay alive until exec. The child then only changes folder, binds a core,
  // redirects output and execs.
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
    // Exit code 126 marks a failed chdir and 127 a failed exec, so RunCommand sees a non-zero
    // status and ends the benchmark.
    if (chdir(folder.c_str()) != 0) _exit(126);
    if (oneCore) {
      cpu_set_t cores;
      // Binds the child to the lowest-numbered core in its current affinity mask.
      sched_getaffinity(0, sizeof cores, &cores);
      int first = 0;
      while (!CPU_ISSET(first, &cores)) ++first;
      CPU_ZERO(&cores);
      CPU_SET(first, &cores);
      sched_setaffinity(0, sizeof cores, &cores);
    }
    // Only stdout and stderr go to /dev/null; stdin is inherited.
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    // execvpe searches for the program as execvp does but gives it envp as its whole environment.
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return child;
}

}  // namespace

Cost RunCommand(const std::vector<std::string>& command, const std::filesystem::path& folder,
                const std::map<std::string, std::string>& environment, bool oneCore) {
  // The clock starts before fork, so the time includes starting the process.
  const auto start = Clock::now();
  const pid_t child = StartCommand(command, folder, environment, oneCore);
  int status = 0;
  rusage usage{};
  // wait4 returns the child's resource usage; on Linux, ru_maxrss is in kilobytes.
  wait4(child, &status, 0, &usage);
  const Cost cost{SecondsSince(start), usage.ru_maxrss, 0};
  // A child killed by a signal or exiting non-zero prints the raw wait status and ends the
  // benchmark.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s ended with status %d\n", command[0].c_str(), status);
    std::exit(1);
  }
  return cost;
}

double SecondsToEndAfterTerm(const std::vector<std::string>& command, const std::filesystem::path& folder,
                             const std::map<std::string, std::string>& environment, double delaySeconds) {
  const pid_t child = StartCommand(command, folder, environment, false);
  // The time runs from just before the SIGTERM to the child's end, and the child's exit status is
  // ignored.
  std::this_thread::sleep_for(std::chrono::duration<double>(delaySeconds));
  const auto signalled = Clock::now();
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  return SecondsSince(signalled);
}

std::map<std::string, std::string> InheritedEnvironment() {
  std::map<std::string, std::string> environment;
  // Only these two variables are passed on, and an unset one is left out.
  for (const char* name : {"PATH", "LANG"}) {
    if (const char* value = std::getenv(name)) environment[name] = value;
  }
  return environment;
}

std::string LoadAverage() {
  // /proc/loadavg starts with the 1, 5 and 15 minute load averages. If it cannot be read, the
  // three fields stay empty.
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return "load " + one + " " + five + " " + fifteen;
}

}  // namespace bench

namespace bench {

// argv[0] is skipped. A "--" word takes the next word as its value, and a "--" word that comes
// last becomes the other word. For "--rounds 5 /work --part scan", rounds is 5, part is scan and
// the other word is /work; of several other words, the last one wins.
Arguments::Arguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--", 0) == 0 && i + 1 < argc) {
      options_.emplace(argument.substr(2), argv[++i]);
    } else {
      other_ = argument;
    }
  }
}

std::string Arguments::Value(const std::string& name, const std::string& fallback) const {
  const auto found = options_.find(name);
  return found == options_.end() ? fallback : found->second;
}

// equal_range keeps repeated options in the order they were given.
std::vector<std::string> Arguments::Values(const std::string& name) const {
  std::vector<std::string> values;
  for (auto [at, end] = options_.equal_range(name); at != end; ++at) values.push_back(at->second);
  return values;
}

// atoi turns a non-number into 0, and the max turns 0 or a negative count into 1.
int Arguments::Rounds(int fallback) const { return std::max(1, std::atoi(Value("rounds", std::to_string(fallback)).c_str())); }

bool Arguments::Runs(const std::string& part) const {
  const std::string chosen = Value("part", "all");
  return chosen == "all" || chosen == part;
}

}  // namespace bench
