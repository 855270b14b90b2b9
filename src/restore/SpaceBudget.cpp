/*
 * Tracks in one atomic counter the bytes that files being written still need. Each reservation
 * subtracts its bytes as they are written, and gives back its unused remainder when it is
 * destroyed or replaced by a move.
 */
#include "restore/SpaceBudget.h"

#include <sys/statvfs.h>

#include <algorithm>

#include <utility>

TSpaceBudget::TReservation::TReservation(TReservation&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), left_(std::exchange(other.left_, 0)) {}

TSpaceBudget::TReservation& TSpaceBudget::TReservation::operator=(TReservation&& other) noexcept {
  if (this != &other) {
    // This reservation's unused bytes are given back before it takes over the other's.
    Consume(left_);
    budget_ = std::exchange(other.budget_, nullptr);
    left_ = std::exchange(other.left_, 0);
  }
  return *this;
}

void TSpaceBudget::TReservation::Consume(std::uint64_t bytes) {
  bytes = std::min(bytes, left_);
  if (budget_ == nullptr || bytes == 0) return;
  left_ -= bytes;
  budget_->pending_ -= bytes;
}

std::optional<TSpaceBudget::TReservation> TSpaceBudget::Reserve(int folder, std::uint64_t bytes,
                                                                 std::string& reason) {
  struct statvfs facts {};
  if (::fstatvfs(folder, &facts) != 0 || facts.f_blocks == 0) return TReservation(*this, 0);
  const std::uint64_t free = static_cast<std::uint64_t>(facts.f_bavail) * facts.f_frsize;
  const std::uint64_t pending = pending_ += bytes;
  // Written bytes leave pending as they enter used space, so free space now is compared with
  // pending. With 1000 bytes free, 600 pending and 500 asked, the total of 1100 is over: the
  // addition is undone and 400 bytes are reported free.
  if (pending > free) {
    pending_ -= bytes;
    reason = "it needs " + std::to_string(bytes) + " bytes, but the destination has only " +
             std::to_string(free > pending - bytes ? free - (pending - bytes) : 0) +
             " bytes free, so it was not restored; free some space or choose another folder";
    return std::nullopt;
  }
  return TReservation(*this, bytes);
}
