/*
 * Small text checks the settings dialog runs on boxes before taking their values over: whole
 * numbers, exclusion masks and line breaks.
 */
#include "ui/settings/SettingsChecks.h"

#include <vector>

#include "platform/IntegerText.h"
#include "runs/PathMask.h"
#include "runs/SourceSelection.h"

namespace checks {

std::optional<int> WholeNumber(std::string_view text) {
  text = platform::TrimBlanks(text);
  // Only digits pass, so a sign, a decimal point or inner blanks give empty; ParseInteger then
  // decides the upper range.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  return platform::ParseInteger(text);
}

std::optional<std::string> MalformedExclusionMask(const std::string& masks) {
  std::vector<std::string> split;
  SplitMasks(split, masks);
  for (const std::string& mask : split) {
    if (TPathMask(mask).IsMalformed()) return mask;
  }
  return std::nullopt;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace checks
