/*
 * Runs every side once per round, alternating forward and reverse order, and records each side's
 * seconds and highest peak memory. It then prints each side's median time, archive size and peak,
 * and each later side's time ratio to the first.
 */
#include "Comparison.h"

#include <algorithm>
#include <cstdio>

namespace bench {

// The vector is taken by value, so sorting leaves the caller's order alone. For example, {3,1,2}
// gives 2, and {4,1,3,2} gives (2+3)/2 = 2.5.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void Compare(const std::string& title, std::vector<Side>& sides, int rounds) {
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t turn = 0; turn < sides.size(); ++turn) {
      // With 3 sides, even rounds run indices 0,1,2 and odd rounds run 2,1,0.
      Side& side = sides[round % 2 == 0 ? turn : sides.size() - 1 - turn];
      // run receives side.size by reference and so can set the archive size that is printed below.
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
    // Each side adds one time per round, so index round pairs times taken close together. Taking
    // the median of these ratios rather than the ratio of medians keeps load drift out.
    for (int round = 0; round < rounds; ++round) ratios.push_back(sides[s].seconds[round] / base.seconds[round]);
    std::printf("  ratio %s / %s: %.3f (median of the rounds' ratios), size %.4f\n", sides[s].name.c_str(),
                base.name.c_str(), Median(ratios), static_cast<double>(sides[s].size) / static_cast<double>(base.size));
  }
}

}  // namespace bench
