#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The delay an argument containing "STARTDELAY=" asks for: the first such
// argument (letter case not significant) counts; the text after the marker is
// seconds with fractions, written with the user's decimal separator or a point.
// Text that is no number, and a negative number, give no delay. The arguments
// are those after the program path.
std::int64_t StartDelayMilliseconds(const std::vector<std::string>& arguments, char decimalSeparator);

// The decimal separator of the user's locale.
char UserDecimalSeparator();

// Sleeps for the delay the arguments ask for, before anything else runs.
void HonourStartDelay(const std::vector<std::string>& arguments);

}  // namespace platform
