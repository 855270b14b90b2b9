#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

// The free space of the destination's file system against what the files
// being restored still need, so that a file too large for it (a "zip bomb"
// among them) is refused before its first byte instead of filling the disk.
// Safe from any thread.
class TSpaceBudget {
 public:
  // The bytes one file still needs; what it did not use goes back when the
  // reservation ends.
  class TReservation {
   public:
    TReservation() = default;
    TReservation(TSpaceBudget& budget, std::uint64_t bytes) : budget_(&budget), left_(bytes) {}
    ~TReservation() { Consume(left_); }
    TReservation(TReservation&& other) noexcept;
    TReservation& operator=(TReservation&& other) noexcept;
    TReservation(const TReservation&) = delete;
    TReservation& operator=(const TReservation&) = delete;

    // Bytes written: they are no longer needed, they are taken.
    void Consume(std::uint64_t bytes);

   private:
    TSpaceBudget* budget_ = nullptr;
    std::uint64_t left_ = 0;
  };

  // Reserves bytes for a file going into the open folder; none, with the
  // reason, when the file system has less free than that beyond what the
  // other files still need. A file system that does not tell its free space
  // is not limited.
  std::optional<TReservation> Reserve(int folder, std::uint64_t bytes, std::string& reason);

 private:
  std::atomic<std::uint64_t> pending_{0};
};
