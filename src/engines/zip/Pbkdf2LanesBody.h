// The lane code of Pbkdf2Lanes.h, included by one source file per
// instruction set, each compiled for its own. It uses nothing with external
// linkage: an inline function compiled for AVX-512 here could otherwise be
// the copy the linker keeps for the whole program.
#pragma once

#include <cstddef>
#include <cstdint>

#include <string.h>

namespace {

template <typename V>
[[gnu::always_inline]] inline V Rotate(V x, int bits) {
  return (x << bits) | (x >> (32 - bits));
}

// One SHA-1 compression of a block per lane into h, written out in full so
// that the constant words of the padded block fold away.
template <typename V>
[[gnu::always_inline]] inline void Compress(V (&h)[5], const V (&block)[16]) {
  V w[16];
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) w[i] = block[i];
  V a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
#pragma GCC unroll 80
  for (int t = 0; t < 80; ++t) {
    if (t >= 16) w[t & 15] = Rotate(w[(t - 3) & 15] ^ w[(t - 8) & 15] ^ w[(t - 14) & 15] ^ w[t & 15], 1);
    V f;
    std::uint32_t k;
    if (t < 20) {
      f = d ^ (b & (c ^ d));
      k = 0x5A827999u;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1u;
    } else if (t < 60) {
      f = (b & c) | (d & (b | c));
      k = 0x8F1BBCDCu;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6u;
    }
    const V next = Rotate(a, 5) + f + e + w[t & 15] + k;
    e = d;
    d = c;
    c = Rotate(b, 30);
    b = a;
    a = next;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
}

// Width chains of five words each, in u and t; see IteratePbkdf2.
template <typename V, std::size_t Width>
[[gnu::always_inline]] inline void IterateLanes(const std::uint32_t* inner, const std::uint32_t* outer,
                                                std::uint32_t* u, std::uint32_t* t, int iterations) {
  // A digest as the next message: its 20 bytes, then the padding of a
  // message of one key block and 20 bytes, the same every time.
  V block[16];
  V sum[5];
  for (int word = 0; word < 5; ++word) {
    for (std::size_t lane = 0; lane < Width; ++lane) {
      block[word][lane] = u[5 * lane + word];
      sum[word][lane] = t[5 * lane + word];
    }
  }
  block[5] = V{} + 0x80000000u;
  for (int word = 6; word < 15; ++word) block[word] = V{};
  block[15] = V{} + static_cast<std::uint32_t>((64 + 20) * 8);
  for (int iteration = 1; iteration < iterations; ++iteration) {
    V h[5];
    for (int word = 0; word < 5; ++word) h[word] = V{} + inner[word];
    Compress(h, block);
    for (int word = 0; word < 5; ++word) block[word] = h[word];
    for (int word = 0; word < 5; ++word) h[word] = V{} + outer[word];
    Compress(h, block);
    for (int word = 0; word < 5; ++word) {
      block[word] = h[word];
      sum[word] ^= h[word];
    }
  }
  for (int word = 0; word < 5; ++word) {
    for (std::size_t lane = 0; lane < Width; ++lane) {
      u[5 * lane + word] = block[word][lane];
      t[5 * lane + word] = sum[word][lane];
    }
  }
  // The caller wipes u and t.
  explicit_bzero(block, sizeof block);
  explicit_bzero(sum, sizeof sum);
}

}  // namespace
