#include "app/core/VerbTable.h"

#include <array>
#include <iostream>
#include <string_view>

#include "app/core/SiblingProgram.h"
#include "platform/CaseInsensitive.h"
#include "restore/RestoreCommandLine.h"

namespace {

// The restoring verbs read their own arguments.
int RunRestoreVerb(int, char**, const std::vector<std::string>& arguments) {
  return RunRestoreCommand(arguments, std::cout, std::cerr).value_or(1);
}

// START needs the remote fetch and the meeting place of the copies, and
// OFFSITE rclone's copy, whose libraries would slow every listing's start:
// they have a program of their own.
int RunStartProgram(int, char** argv, const std::vector<std::string>&) {
  return ExecSiblingProgram(kStartProgramName, argv);
}

struct TVerb {
  std::string_view Name;  // upper case
  int (*Run)(int argc, char** argv, const std::vector<std::string>& arguments);
};

// A new verb is one line here.
constexpr std::array kVerbs = {
    TVerb{"START", RunStartProgram},
    TVerb{"OFFSITE", RunStartProgram},
    TVerb{"LIST", RunRestoreVerb},
    TVerb{"TEST", RunRestoreVerb},
    TVerb{"EXTRACT", RunRestoreVerb},
};

const TVerb* FindVerb(const std::string& argument) {
  const std::string name = platform::ToUpperAscii(argument);
  for (const TVerb& verb : kVerbs) {
    if (verb.Name == name) return &verb;
  }
  return nullptr;
}

}  // namespace

bool IsVerb(const std::string& argument) { return FindVerb(argument) != nullptr; }

std::optional<int> RunVerb(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  const TVerb* verb = FindVerb(argv[1]);
  if (verb == nullptr) return std::nullopt;
  return verb->Run(argc, argv, std::vector<std::string>(argv + 1, argv + argc));
}
