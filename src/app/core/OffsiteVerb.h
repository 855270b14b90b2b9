#pragma once

#include <string>
#include <vector>

// OFFSITE: the second copy of every archive that waits for one, for cron,
// in the user's language; ends with 0, 2 or 1 as START does.
int RunOffsiteVerb(int argc, char** argv, const std::vector<std::string>& arguments);
