// Stands in for the installed program: once it has started it says so, waits
// for a line (the test replaces its file meanwhile, as a package upgrade
// does), then writes the autostart entry as saving the settings does.
#include <iostream>
#include <string>

#include "config/Autostart.h"

int main() {
  std::cout << "started" << std::endl;
  std::string line;
  std::getline(std::cin, line);
  return TAutostartEntry::ForThisProgram().Write(true) ? 0 : 1;
}
