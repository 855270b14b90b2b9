#pragma once

#include <cstdint>
#include <functional>
#include <string>

// What became of one item.
enum class TItemOutcome {
  Passed,    // tested: its data is whole
  Restored,  // extracted under its name, or "name (n).ext"
  Skipped,   // not extracted: the user kept the file of its name
  Failed,    // refused, damaged or not written; Reason says which
};

struct TItemReport {
  std::string Name;  // as shown, UTF-8
  std::string Path;  // where it was restored, below the chosen folder
  TItemOutcome Outcome = TItemOutcome::Failed;
  std::string Reason;  // in English; empty for Passed and Restored
};

// The counts of a test or an extraction. Passed counts the files (and links)
// that passed a test or were restored; folders are not counted.
struct TRestoreSummary {
  std::int64_t Passed = 0;
  std::int64_t Skipped = 0;
  std::int64_t Failed = 0;
  bool Stopped = false;  // the user stopped it: items may be left unread

  void Count(const TItemReport& report);
};

// The question about a file that is there already, and its answers.
enum class TOverwriteAnswer { Replace, KeepBoth, Skip, Stop };
struct TOverwriteChoice {
  TOverwriteAnswer Answer = TOverwriteAnswer::Skip;
  bool ForAll = false;  // the same answer for every later file that is there
};
// Asked with the path below the chosen folder, as shown (UTF-8).
using TOverwriteQuestion = std::function<TOverwriteChoice(const std::string& path)>;
