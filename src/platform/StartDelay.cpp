/*
 * Reads a start delay from the arguments and sleeps for it. The parsing takes the decimal
 * separator as a parameter, and HonourStartDelay passes the one from the user's locale.
 */
#include "platform/StartDelay.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <locale>
#include <stdexcept>
#include <thread>

#include "platform/CaseInsensitive.h"
#include "platform/IntegerText.h"

namespace platform {
namespace {

constexpr std::string_view kMarker = "STARTDELAY=";
constexpr std::size_t kMaxValueLength = 255;
// Keeps the conversion to milliseconds in range.
constexpr double kMaxSeconds = 1.0e12;

}  // namespace

std::int64_t StartDelayMilliseconds(const std::vector<std::string>& arguments, char decimalSeparator) {
  for (const auto& argument : arguments) {
    // The position found in the upper-cased copy is used on the original argument, which relies on
    // upper-casing keeping the length.
    const auto marker = ToUpperAscii(argument).find(kMarker);
    if (marker == std::string::npos) continue;
    // At most 255 characters after the marker are read, and blanks are trimmed before parsing.
    std::string text(TrimBlanks(std::string_view(argument).substr(marker + kMarker.size(), kMaxValueLength)));
    for (auto& c : text) {
      // With separator ',' the text "1,5" becomes "1.5" and gives 1500 ms.
      if (c == decimalSeparator) c = '.';
    }
    double seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds,
                                              std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) || seconds <= 0) {
      return 0;
    }
    // The cap gives at most 1e15 ms, well inside int64; 0.0004 s rounds to 0 ms, which means no
    // sleep.
    return std::llround(std::min(seconds, kMaxSeconds) * 1000.0);
  }
  return 0;
}

char UserDecimalSeparator() {
  try {
    return std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
  } catch (const std::runtime_error&) {
    return '.';  // the environment names a locale that is not installed
  }
}

void HonourStartDelay(const std::vector<std::string>& arguments) {
  const auto delay = StartDelayMilliseconds(arguments, UserDecimalSeparator());
  if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
}

}  // namespace platform
