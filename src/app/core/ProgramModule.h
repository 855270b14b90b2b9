#pragma once

#include <string>

// A module of this installation (a shared object the programs load only when
// a run needs what it holds, as its libraries cost memory): the named entry
// of the named module, or null with the reason in problem. A loaded module
// stays for the life of the process, as the objects it makes run its code.
void* ProgramModuleEntry(const char* moduleName, const char* entryName, std::string& problem);
