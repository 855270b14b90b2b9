#pragma once

#include <string>

// One exclusion mask of a 7z run, matched against whole paths: "*" any run of
// characters, "/" included; "?" one character; "[...]" one character of a set
// or range, "[!...]" of its complement; letters match without regard to case.
// A mask with a set that is never closed is malformed and matches nothing, so
// a typing error in the settings cannot exclude files the user wants kept.
class TPathMask {
 public:
  explicit TPathMask(std::string mask);
  bool Matches(const std::string& path) const;
  bool IsMalformed() const { return malformed_; }

 private:
  std::string mask_;
  bool malformed_;
};
