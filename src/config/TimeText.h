#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/DateTime.h"

// Times of day as the settings file stores them: "HH:MM:SS", 24-hour,
// zero-padded. A negative value (a derived end before midnight) is the time of
// day it stands for, so -1 second is "23:59:59".
std::string FormatTimeText(TDateTime time);

// The fraction of a day. Also reads what the Windows program wrote in other
// locales: one-digit hours, no seconds, "." between the parts, AM/PM and the
// Bulgarian hour mark "ч.". Empty when the text is no time of day.
std::optional<TDateTime> ParseTimeText(std::string_view text);
