#pragma once

namespace platform {

// Nice values that stand for the priority classes of the settings.
constexpr int kNiceIdle = 19;
constexpr int kNiceNormal = 0;
constexpr int kNiceHigh = -10;
constexpr int kNiceRealTime = -20;

// Gives every thread of this process the nice value. False when the system
// refuses (raising the priority needs a privilege); the priority is then
// unchanged.
bool SetProcessNiceValue(int nice);
int ProcessNiceValue();

}  // namespace platform
