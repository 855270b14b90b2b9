#pragma once

#include <stdexcept>

// A failure of a remote connection or transfer; what() says why in words fit
// for the run log (never with a password in it).
class ERemoteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The server says that what was asked for is not there: a folder that cannot
// be entered, a path without a file.
class ERemoteNotFound : public ERemoteError {
 public:
  using ERemoteError::ERemoteError;
};
