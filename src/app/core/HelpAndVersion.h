#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// What every command-line program answers before anything else runs:
// --help, --version, and an option it does not know. A command line that
// begins with a verb (START, LIST, TEST, EXTRACT) belongs to that verb, which
// takes its own options.

enum class TStandardOption { None, Help, Version, Unknown };

struct TStandardOptionFound {
  TStandardOption Kind = TStandardOption::None;
  std::string Argument;  // as given
};

// The first option on the command line (the arguments after the program
// path) that is not one of Qt's; None when there is none or the first
// argument is a verb.
TStandardOptionFound FindStandardOption(const std::vector<std::string>& arguments);

// Answers the option the command line holds: the usage or the version on
// `out`, or the unknown option and the usage on `err`. The exit code the
// program ends with, or empty when it is to start.
std::optional<int> AnswerStandardOptions(const std::vector<std::string>& arguments, std::ostream& out,
                                         std::ostream& err);
