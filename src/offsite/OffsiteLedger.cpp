/*
 * Reads and writes the destination's record of copied sets and picks the sets the rotation may
 * delete. ParseLedger drops every line whose stem, run time or files fail the checks and passes
 * the rest through RecordSet, so a later line for a stem replaces an earlier one. FormatLedger
 * writes the same layout back. SetsBeyondKept ranks a copy newest first and returns what falls
 * past the kept count.
 */
#include "offsite/OffsiteLedger.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/ControlCharacters.h"

namespace offsite {
namespace {

// Always yields at least one field; adjacent tabs give an empty field ("a\t\tb" gives "a", "",
// "b"), which as a file name then fails BelongsToSet and drops its line.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t begin = 0;
  while (true) {
    const std::size_t tab = line.find('\t', begin);
    fields.push_back(line.substr(begin, tab == std::string::npos ? std::string::npos : tab - begin));
    if (tab == std::string::npos) return fields;
    begin = tab + 1;
  }
}

bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         !platform::HasControlCharacter(name);
}

// The stem, a dot and at least one more character: for "Data03", "Data03.7z" passes, while
// "Data03." and "Data030.7z" fail.
bool BelongsToSet(const std::string& file, const std::string& stem) {
  return IsPlainName(file) && file.size() > stem.size() + 1 && file.compare(0, stem.size(), stem) == 0 &&
         file[stem.size()] == '.';
}

// Stable, so sets with equal run times keep their order in the record.
std::vector<TLedgerSet> NewestFirst(std::vector<TLedgerSet> sets) {
  std::stable_sort(sets.begin(), sets.end(),
                   [](const TLedgerSet& a, const TLedgerSet& b) { return a.RunTime > b.RunTime; });
  return sets;
}

}  // namespace

std::vector<TLedgerSet> ParseLedger(const std::string& text) {
  std::vector<TLedgerSet> sets;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    const std::vector<std::string> fields = SplitTabs(text.substr(begin, end - begin));
    begin = end + 1;
    // At least a stem, a run time and one file are needed.
    if (fields.size() < 3 || !IsPlainName(fields[0])) continue;
    TLedgerSet set{fields[0], 0, {fields.begin() + 2, fields.end()}};
    // The whole field must be the number: "45000.5x" drops the line.
    const auto [rest, error] = std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), set.RunTime);
    if (error != std::errc() || rest != fields[1].data() + fields[1].size()) continue;
    if (!std::all_of(set.Files.begin(), set.Files.end(),
                     [&](const std::string& file) { return BelongsToSet(file, set.Stem); })) {
      continue;
    }
    RecordSet(sets, std::move(set));
  }
  return sets;
}

std::string FormatLedger(const std::vector<TLedgerSet>& sets) {
  std::string text;
  for (const auto& set : sets) {
    char runTime[64];
    // Fixed notation with nine decimals, which from_chars reads back on the next parse.
    std::snprintf(runTime, sizeof runTime, "%.9f", set.RunTime);
    text += set.Stem + "\t" + runTime;
    for (const auto& file : set.Files) text += "\t" + file;
    text += "\n";
  }
  return text;
}

void RecordSet(std::vector<TLedgerSet>& sets, TLedgerSet set) {
  // The replaced set goes to the end, so the vector holds record order, not run-time order.
  std::erase_if(sets, [&](const TLedgerSet& old) { return old.Stem == set.Stem; });
  sets.push_back(std::move(set));
}

std::vector<TLedgerSet> SetsBeyondKept(const std::vector<TLedgerSet>& sets, std::size_t kept,
                                       const std::string& verified) {
  std::vector<TLedgerSet> newest = NewestFirst(sets);
  std::vector<TLedgerSet> beyond;
  std::size_t keptSoFar = 0;
  // A kept count of 0 still keeps one set.
  const std::size_t keep = std::max<std::size_t>(kept, 1);
  for (auto& set : newest) {
    // The verified set always counts toward the kept ones: with kept 2 and sets A, B, C newest
    // first, verifying C keeps all three, verifying A leaves C beyond.
    if (set.Stem == verified || keptSoFar < keep) {
      ++keptSoFar;
      continue;
    }
    // Inserting at the front turns newest-first into oldest-first, so deletions start with the
    // oldest.
    beyond.insert(beyond.begin(), std::move(set));
  }
  return beyond;
}

}  // namespace offsite
