#pragma once

#include <memory>
#include <vector>

// An allocator whose elements start uninitialised where a vector grows: a
// block is filled by a read or the compressor, and zeroing a mebibyte first
// for every file, however small, cost as much as reading it.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  explicit UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}

  template <typename U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Arguments>
  void construct(U* place, Arguments&&... arguments) {
    ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
  }
};

// Bytes read from a source or packed from them.
using ByteBuffer = std::vector<char, UninitialisedAllocator<char>>;
