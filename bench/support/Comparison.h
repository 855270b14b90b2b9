#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ProgramWorld.h"

namespace bench {

double Median(std::vector<double> values);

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

// Runs the sides in turns (every other round in the reverse order, so a
// change of machine load falls on all of them) and prints their medians and
// each side's ratio to the first.
void Compare(const std::string& title, std::vector<Side>& sides, int rounds);

}  // namespace bench
