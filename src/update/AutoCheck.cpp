#include "update/AutoCheck.h"

#include <cmath>

#include "update/UpdateSettings.h"

namespace update {

namespace {

constexpr const char* kAutoCheck = "AutoCheck";
constexpr const char* kLastCheck = "LastCheck";

}  // namespace

int ReadAutoCheck(const platform::TMyRegFile& store) {
  const int choice = store.ReadInteger(kUpdateSection, kAutoCheck, kCheckWeekly);
  return choice >= kNoAutoCheck && choice <= kCheckDaily ? choice : kCheckWeekly;
}

bool WriteAutoCheck(platform::TMyRegFile& store, int choice) {
  return store.WriteInteger(kUpdateSection, kAutoCheck, choice);
}

int ReadLastCheck(const platform::TMyRegFile& store) { return store.ReadInteger(kUpdateSection, kLastCheck, 0); }

bool WriteLastCheck(platform::TMyRegFile& store, int day) {
  return store.WriteInteger(kUpdateSection, kLastCheck, day);
}

int DayNumber(TDateTime moment) { return static_cast<int>(std::floor(moment)); }

bool IsCheckDue(int choice, int lastCheck, int today) {
  // A day still to come was stored by a clock that was wrong once, or is
  // damaged: it counts as no check yet, or the checks could stop for years.
  // Wide, so that a damaged stored day cannot overflow.
  const long long last = lastCheck > today ? 0 : lastCheck;
  switch (choice) {
    case kCheckMonthly:
      return today > last + 29;
    case kCheckWeekly:
      return today > last + 6;
    case kCheckDaily:
      return today > last;
    default:
      return false;
  }
}

}  // namespace update
