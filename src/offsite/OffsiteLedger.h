#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/DateTime.h"

namespace offsite {

// The destination's own record of the files this program copied there, kept
// beside them: the rotation there deletes nothing else, also once the local
// archive and its log are gone.
constexpr const char* kLedgerName = ".nolt2-copies";

struct TLedgerSet {
  std::string Stem;  // the archive's name without extension ("Data03")
  TDateTime RunTime = 0;
  std::vector<std::string> Files;
  bool operator==(const TLedgerSet&) const = default;
};

// One set per line: stem, run time and files, separated by tabs. A line that
// is not understood, or names a file that is not one of its set's (a "/",
// another stem), is left out: a hand-edited record never steers a deletion
// elsewhere.
std::vector<TLedgerSet> ParseLedger(const std::string& text);
std::string FormatLedger(const std::vector<TLedgerSet>& sets);

// Adds the set, replacing one of the same stem (numbers are used again).
void RecordSet(std::vector<TLedgerSet>& sets, TLedgerSet set);

// The sets beyond the newest `kept` by run time, oldest first; never the
// set named `verified` (the copy just checked), and never the last one.
std::vector<TLedgerSet> SetsBeyondKept(const std::vector<TLedgerSet>& sets, std::size_t kept,
                                       const std::string& verified);

}  // namespace offsite
