#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// Where a verb finds the password of an encrypted archive that
// --password-file did not give: asked in this order, each at most once.
struct TPasswordSources {
  std::function<std::optional<std::string>(const std::string& archive)> Terminal;
  std::function<std::optional<std::string>()> Keyring;
};
// The terminal that stdin is, without echo; the keyring's entry of the
// program folder.
TPasswordSources StandardPasswordSources();

// The command-line verbs that test and restore archives without a window:
//   LIST ARCHIVE [--password-file FILE]
//   TEST ARCHIVE [--password-file FILE]
//   EXTRACT ARCHIVE DESTINATION [NAME-MASK...] [--replace] [--password-file FILE]
// The verb's letter case does not matter. Output goes to out, reasons to err.
// Returns nothing when the arguments name none of these verbs (the program
// then starts as usual), else the exit code: 0 all good, 2 done with errors
// (or stopped), 1 nothing done (a wrong password among the reasons).
std::optional<int> RunRestoreCommand(const std::vector<std::string>& arguments, std::ostream& out,
                                     std::ostream& err, const TPasswordSources& sources = StandardPasswordSources());
