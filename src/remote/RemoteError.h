#pragma once

#include <stdexcept>

// A failure of a remote connection or transfer; what() says why in words fit
// for the run log (never with a password in it).
class ERemoteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
