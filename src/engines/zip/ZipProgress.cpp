/*
 * Advance reports after every count; Percent rounds done_ against total_, caps at 100 because the
 * total can shrink, and gives 0 with no total.
 */
#include "engines/zip/ZipProgress.h"

#include <algorithm>
#include <cmath>

void ZipProgress::Advance(std::uint64_t bytes) {
  done_ += bytes;
  if (report_) report_(Percent());
}

void ZipProgress::Finish() const {
  if (report_) report_(100);
}

int ZipProgress::Percent() const {
  if (total_ == 0) return 0;
  const double percent = std::round(static_cast<double>(done_) * 100.0 / static_cast<double>(total_));
  return static_cast<int>(std::min(percent, 100.0));
}
