// The `nolt2` command. Its verbs (START, LIST, TEST, EXTRACT) run in a
// process that never loads Qt Gui or Qt Widgets: no window, platform plug-in
// or font is needed from cron, a timer or a server, and the start costs
// little. Every other command line is the tray program's, which takes over
// this process. Executables of their own are needed for this: the loader
// maps every library an executable is linked with at each start, whether a
// window is made or not (SiblingProgram.h).
#include <iostream>
#include <string>
#include <vector>

#include "app/core/HelpAndVersion.h"
#include "app/core/SiblingProgram.h"
#include "app/core/VerbTable.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (const auto answered = AnswerStandardOptions(arguments, std::cout, std::cerr)) return *answered;
  if (const auto exitCode = RunVerb(argc, argv)) return *exitCode;
  return ExecSiblingProgram(kTrayProgramName, argv);
}
