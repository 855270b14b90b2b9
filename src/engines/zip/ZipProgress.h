#pragma once

#include <cstdint>
#include <functional>

// Percentage of the bytes handled so far against a total that files can
// join and leave; rounded, never above 100, 0 while the total is 0.
class ZipProgress {
 public:
  explicit ZipProgress(const std::function<void(int Percent)>& report) : report_(report) {}

  void AddToTotal(std::uint64_t bytes) { total_ += bytes; }
  void RemoveFromTotal(std::uint64_t bytes) { total_ -= bytes < total_ ? bytes : total_; }
  // Counts bytes handled and reports the new percentage.
  void Advance(std::uint64_t bytes);
  void Finish() const;
  int Percent() const;

 private:
  const std::function<void(int)>& report_;
  std::uint64_t total_ = 0;
  std::uint64_t done_ = 0;
};
