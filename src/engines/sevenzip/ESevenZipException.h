#pragma once

#include <stdexcept>

// A hard failure of the 7-Zip binding: the library cannot be used, or the
// archive file cannot be made.
class ESevenZipException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
