#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// The command-line verbs that test and restore archives without a window:
//   LIST ARCHIVE
//   TEST ARCHIVE
//   EXTRACT ARCHIVE DESTINATION [NAME-MASK...] [--replace]
// The verb's letter case does not matter. Output goes to out, reasons to err.
// Returns nothing when the arguments name none of these verbs (the program
// then starts as usual), else the exit code: 0 all good, 2 done with errors
// (or stopped), 1 nothing done.
std::optional<int> RunRestoreCommand(const std::vector<std::string>& arguments, std::ostream& out,
                                     std::ostream& err);
