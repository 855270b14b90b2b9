/*
 * Maps the settings' priority index to a nice value and applies it to the process.
 */
#include "config/Priority.h"

#include <iterator>

#include "platform/ProcessPriority.h"

bool SetProcessPriority(int index) {
  constexpr int kNiceByIndex[] = {platform::kNiceIdle, platform::kNiceNormal, platform::kNiceHigh,
                                  platform::kNiceRealTime};
  // An index out of range has nothing to apply, so no refusal is reported.
  if (index < 0 || index >= static_cast<int>(std::size(kNiceByIndex))) return true;
  return platform::SetProcessNiceValue(kNiceByIndex[index]);
}
