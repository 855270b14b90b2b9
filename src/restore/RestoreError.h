#pragma once

#include <stdexcept>

// Restoring cannot begin: the archive cannot be opened, the destination
// cannot be made, nothing is selected. The text says why, in English.
class ERestoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
