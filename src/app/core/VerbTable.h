#pragma once

#include <optional>
#include <string>
#include <vector>

// The command-line verbs: a command line whose first argument is one of them
// (in any letter case) is served by it and the program ends with its exit
// code. A verb needs no window, so it runs without Qt Gui or Qt Widgets
// (SiblingProgram.h).
bool IsVerb(const std::string& argument);

// Runs the verb the command line names (argv as main got it); empty when the
// first argument is no verb.
std::optional<int> RunVerb(int argc, char** argv);
