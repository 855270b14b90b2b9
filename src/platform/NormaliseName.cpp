/*
 * Cuts the part from the last '_' onward when ParseInteger accepts it: "Form4_1" gives "Form4",
 * while "Form4_" and "Form_a" stay as they are.
 */
#include "platform/NormaliseName.h"

#include "platform/IntegerText.h"

namespace platform {

std::string NormaliseName(std::string_view name) {
  const auto underscore = name.rfind('_');
  if (underscore == std::string_view::npos) return std::string(name);
  const std::string_view suffix = name.substr(underscore + 1, 100);
  return ParseInteger(suffix) ? std::string(name.substr(0, underscore)) : std::string(name);
}

}  // namespace platform
