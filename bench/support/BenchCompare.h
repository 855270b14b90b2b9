#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// What one turn of a side cost.
struct Cost {
  double seconds = 0;
  long peakKiB = 0;        // 0: not measured
  std::uint64_t size = 0;  // of what it made; 0: nothing to compare
};

// One side of a comparison; the first side of a comparison is the peer or
// reference that every other side is divided by.
struct Side {
  Side(std::string sideName, std::function<Cost()> sideRun, std::optional<double> sideTarget = std::nullopt)
      : name(std::move(sideName)), run(std::move(sideRun)), target(sideTarget) {}

  std::string name;
  std::function<Cost()> run;
  std::optional<double> target;  // the time ratio to the first side it must reach
  std::vector<Cost> costs;       // one a round
};

// Runs the sides in turns, round after round (every other round in the
// reverse order, so a change of the machine's load falls on every side),
// then prints each side's medians and, for every side after the first, the
// median of the rounds' time ratios to the first side, the ratio of the
// sizes and of the peak memory, and the load of the machine.
void Compare(const std::string& title, std::vector<Side>& sides, int rounds);

// The median of the rounds' ratios of side a's seconds to side b's.
double MedianRatio(const Side& a, const Side& b);
double Median(std::vector<double> values);

// The wall time of work, in this process.
Cost TimeOf(const std::function<void()>& work);

// Runs a command in folder with exactly the environment, its output thrown
// away, optionally bound to one core; its wall time and peak memory. A
// command that fails ends the benchmark.
Cost RunCommand(const std::vector<std::string>& command, const std::filesystem::path& folder,
                const std::map<std::string, std::string>& environment, bool oneCore = false);
// Starts a command as RunCommand does, tells it to terminate (SIGTERM) after
// the delay, and returns the seconds from the signal to its end.
double SecondsToEndAfterTerm(const std::vector<std::string>& command, const std::filesystem::path& folder,
                             const std::map<std::string, std::string>& environment, double delaySeconds);
// PATH and LANG of this process, for peer tools.
std::map<std::string, std::string> InheritedEnvironment();

// "load 1.23 0.98 0.75", the machine's load averages.
std::string LoadAverage();

}  // namespace bench

namespace bench {

// A benchmark's command line: options "--name value", which may repeat, and
// one further word, such as a work folder.
class Arguments {
 public:
  Arguments(int argc, char** argv);

  std::string Value(const std::string& name, const std::string& fallback) const;
  std::vector<std::string> Values(const std::string& name) const;
  int Rounds(int fallback) const;
  // Whether the part of that name is to run: "--part" names it, or is "all" or missing.
  bool Runs(const std::string& part) const;
  std::string Other(const std::string& fallback) const { return other_.empty() ? fallback : other_; }

 private:
  std::multimap<std::string, std::string> options_;
  std::string other_;
};

}  // namespace bench
