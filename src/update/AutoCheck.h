#pragma once

#include "platform/DateTime.h"
#include "platform/RegFile.h"

// When the update check runs by itself: the user's choice and the day of the
// last automatic check, kept in the update window's store section.
namespace update {

enum AutoCheckChoice { kNoAutoCheck = 0, kCheckMonthly = 1, kCheckWeekly = 2, kCheckDaily = 3 };

// A stored choice outside the list reads as the default, weekly.
int ReadAutoCheck(const platform::TMyRegFile& store);
bool WriteAutoCheck(platform::TMyRegFile& store, int choice);
// Days since 1899-12-30; 0 when no automatic check ran yet.
int ReadLastCheck(const platform::TMyRegFile& store);
bool WriteLastCheck(platform::TMyRegFile& store, int day);

int DayNumber(TDateTime moment);
bool IsCheckDue(int choice, int lastCheck, int today);

}  // namespace update
