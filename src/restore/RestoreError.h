#pragma once

#include <stdexcept>
#include <string>

// Restoring cannot begin: the archive cannot be opened, the destination
// cannot be made, nothing is selected. The text says why, in English.
class ERestoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The archive's data is encrypted and the password was not given or is not
// the one it was made with.
class EArchivePasswordError : public ERestoreError {
 public:
  enum class TReason { Missing, Wrong };
  EArchivePasswordError(TReason reason, const std::string& text) : ERestoreError(text), Reason(reason) {}
  TReason Reason;
};
